// The record details box under the results list, Copy info and See details.
#pragma once

#include <windows.h>

#define DETAILS_ADDRESS_PREFIX "http://srdata.nist.gov/xps/XPSDetailPage.aspx?AllDataNo="
// Room for the prefix and a fully percent-encoded detail code.
#define DETAILS_ADDRESS_SIZE 128

// Shows the selected row's record as five labelled lines and enables Copy
// info and See details. With no row selected it changes nothing.
void ShowRecordDetails(HWND dialog);

// Selects the text of the details box and puts it on the clipboard as
// Unicode text, the record's UTF-8 texts converted.
void CopyInfo(HWND dialog);

// Opens the details page of the record shown in the box.
void SeeDetails(HWND dialog);

// The details page of a detail code: the prefix above and the code's text,
// every character but ASCII letters, digits and '-' percent-encoded.
void BuildDetailsAddress(UINT32 detailCode, char* address);

// Hands an address to the shell. Kept in its own file so that tests can
// replace it and see the address without starting a browser.
void OpenAddress(HWND owner, const char* address);
