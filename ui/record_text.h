// A record as the windows show it: the columns of a list of records, the
// details text the lookup dialog shows and copies, and the clipboard. The
// lookup dialog and the spectrum window share these, so that a record reads
// and copies the same in both.
#pragma once

#include <windows.h>

#include "record.h"

// The columns of a list of records: titles as a run of NUL-terminated
// strings, widths in pixels at 96 DPI ended by 0.
extern const char RECORD_COLUMN_TITLES[];
extern const int RECORD_COLUMN_WIDTHS[];

// The five record strings laid into the details format (string
// IDS_DETAILS_FORMAT); text holds RECORD_TEXT_BUFFER_SIZE bytes. Empty when
// the format cannot be loaded.
void FormatRecordDetails(const EnergyRecord* record, char* text);

// Puts the record's details text on the clipboard as Unicode text, made from
// its UTF-8 bytes. False when the clipboard or memory could not be had.
BOOL CopyRecordDetails(HWND owner, const EnergyRecord* record);

// The record of a list's selected row (its item parameter), or null.
const EnergyRecord* GetSelectedRecord(HWND list);
