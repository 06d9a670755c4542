#include "sorting.h"

#include <commctrl.h>

// The platform's own comparison, so that rows sort as users expect there.
static int CompareWindowsText(const char* a, const char* b)
{
    return lstrcmpA(a, b);
}

int CALLBACK CompareRecords(LPARAM a, LPARAM b, LPARAM key)
{
    return CompareRecordsBy((const EnergyRecord*)a, (const EnergyRecord*)b, (SortKey)key,
                            CompareWindowsText);
}

SortKey GetSortKey(HWND results)
{
    // Only the low 16 bits hold the key; the anchor tag may sit in bits 28-31.
    return (SortKey)(GetWindowLongPtrA(results, GWLP_USERDATA) & 0xFFFF);
}

void SetSortKey(HWND results, SortKey key)
{
    SetWindowLongPtrA(results, GWLP_USERDATA, (LONG_PTR)key);
}

void SortResults(HWND results)
{
    SendMessageA(results, LVM_SORTITEMS, GetSortKey(results), (LPARAM)CompareRecords);
}

void SortByColumn(HWND results, int column)
{
    SortKey key = NextSortKey(GetSortKey(results), (unsigned)column);
    SendMessageA(results, LVM_SORTITEMS, key, (LPARAM)CompareRecords);
    SetSortKey(results, key);
}
