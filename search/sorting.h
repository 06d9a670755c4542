// Sorting the results list by the remembered sort key.
#pragma once

#include <windows.h>

#include "ordering.h"

// The LVM_SORTITEMS comparator: a and b are record addresses, key a SortKey.
int CALLBACK CompareRecords(LPARAM a, LPARAM b, LPARAM key);

// The sort key kept in the results list's user-data word (bits 0-15).
SortKey GetSortKey(HWND results);
void SetSortKey(HWND results, SortKey key);

// Sorts the rows by the stored key (after a Find).
void SortResults(HWND results);

// A click on a column header: toggles or starts ascending, sorts, stores.
void SortByColumn(HWND results, int column);
