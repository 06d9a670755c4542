// Operations on the dialog's list-view and combo-box controls.
#pragma once

#include <windows.h>

// RefillControl flags: bit 1 begins a refill (clear: ends it), bit 0 marks a
// combo box.
#define REFILL_COMBO 1
#define REFILL_BEGIN 2

// Check-box state images of a list row, under LVIS_STATEIMAGEMASK.
#define CHECK_STATE_MASK 0xF000
#define CHECK_STATE_UNCHECKED 0x1000
#define CHECK_STATE_CHECKED 0x2000
#define CHECK_IMAGE_SHIFT 12
#define CHECK_IMAGE_UNCHECKED 1

// Begin: redrawing off, then the control emptied (a combo box keeps one empty
// entry). End: redrawing on and one repaint.
void RefillControl(HWND control, int flags);

// Appends a row from the first columns strings of a string list and returns
// its index; a list that sorts itself reports the sorted position.
int AddListRow(HWND list, const char* strings, int columns, LPARAM param);

// Flips the check box of every row; rows without one become unchecked.
void InvertChecks(HWND list);

// Enables or disables a control, first moving the focus on when it would be
// left on a disabled control.
void EnableItem(HWND dialog, int id, BOOL enable);

// Makes a drop-down combo box show the given number of entries.
void SetDropHeight(HWND combo, int entries);
// The entries the element box shows when it drops down.
#define ELEMENT_DROP_ENTRIES 8

// The state image of a row (1 unchecked, 2 checked, 0 none).
UINT GetCheckImage(HWND list, int row);
// Sets a row's check box: CHECK_STATE_CHECKED or CHECK_STATE_UNCHECKED.
void SetCheckState(HWND list, int row, UINT state);

// The row whose first column is text (the list's own whole-string,
// case-insensitive search), or -1.
int FindListRow(HWND list, const char* text);

// Creates a list view's columns, or with insert FALSE gives them their widths
// again: titles a run of NUL-terminated strings, widths in pixels at 96 DPI
// ended by 0. Each column takes its width scaled to dpi, or more when its
// title needs it in the list's font.
void SizeListColumns(HWND list, const char* titles, const int* widths, UINT dpi, BOOL insert);
