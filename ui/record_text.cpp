#include "record_text.h"

#include <commctrl.h>

#include "resource.h"
#include "strings.h"

const char RECORD_COLUMN_TITLES[] = "Element\0Spectral Line\0Formula\0Energy (eV)\0Details\0";
const int RECORD_COLUMN_WIDTHS[] = {50, 80, 199, 70, 60, 0};

void FormatRecordDetails(const EnergyRecord* record, char* text)
{
    char strings[RECORD_TEXT_BUFFER_SIZE];
    FormatRecord(record, strings);
    text[0] = '\0';
    char* format = LoadStringAlloc(IDS_DETAILS_FORMAT);
    if (format == NULL)
        return;
    const char* fields[RECORD_FIELD_COUNT];
    const char* at = strings;
    for (int i = 0; i < RECORD_FIELD_COUNT; i++, at = NextString(at))
        fields[i] = at;
    wsprintfA(text, format, fields[0], fields[1], fields[2], fields[3], fields[4]);
    FreeText(format);
}

// The text as UTF-16 in a new movable global block, the form the clipboard
// takes; null when memory runs out.
static HGLOBAL MakeClipboardText(const char* utf8)
{
    int units = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, NULL, 0);
    HGLOBAL memory = units > 0 ? GlobalAlloc(GMEM_MOVEABLE, (SIZE_T)units * sizeof(WCHAR)) : NULL;
    WCHAR* locked = memory != NULL ? (WCHAR*)GlobalLock(memory) : NULL;
    if (locked == NULL) {
        if (memory != NULL)
            GlobalFree(memory);
        return NULL;
    }
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, locked, units);
    GlobalUnlock(memory);
    return memory;
}

BOOL CopyRecordDetails(HWND owner, const EnergyRecord* record)
{
    // The clipboard gets Unicode text made from the record's UTF-8 texts.
    // An edit control's own WM_COPY may hand over ANSI text that the system
    // turns into Unicode with the keyboard locale's code page, not UTF-8.
    char text[RECORD_TEXT_BUFFER_SIZE];
    FormatRecordDetails(record, text);
    HGLOBAL memory = MakeClipboardText(text);
    BOOL copied = FALSE;
    if (memory != NULL && OpenClipboard(owner)) {
        if (EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, memory) != NULL) {
            memory = NULL; // the clipboard owns it now
            copied = TRUE;
        }
        CloseClipboard();
    }
    if (memory != NULL)
        GlobalFree(memory);
    return copied;
}

const EnergyRecord* GetSelectedRecord(HWND list)
{
    int row = (int)SendMessageA(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
    if (row < 0)
        return NULL;
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!SendMessageA(list, LVM_GETITEMA, 0, (LPARAM)&item))
        return NULL;
    return (const EnergyRecord*)item.lParam;
}
