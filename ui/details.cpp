#include "details.h"

#include <commctrl.h>

#include "controls.h"
#include "record.h"
#include "resource.h"
#include "strings.h"

// The record shown in the box is kept in the dialog's own DWLP_USER word, so
// that See details opens its page whatever the box's lines look like. No
// other code writes that word (the layout tags the controls' GWLP_USERDATA
// words and keeps its record in the dialog's).
static const EnergyRecord* GetShownRecord(HWND dialog)
{
    return (const EnergyRecord*)GetWindowLongPtrA(dialog, DWLP_USER);
}

static const EnergyRecord* GetSelectedRecord(HWND results)
{
    int row = (int)SendMessageA(results, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
    if (row < 0)
        return NULL;
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!SendMessageA(results, LVM_GETITEMA, 0, (LPARAM)&item))
        return NULL;
    return (const EnergyRecord*)item.lParam;
}

// The five record strings laid into the details format.
static void FormatDetails(const EnergyRecord* record, char* text)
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

void ShowRecordDetails(HWND dialog)
{
    const EnergyRecord* record = GetSelectedRecord(GetDlgItem(dialog, IDC_RESULTS));
    if (record == NULL)
        return;
    char text[RECORD_TEXT_BUFFER_SIZE];
    FormatDetails(record, text);
    SetDlgItemTextA(dialog, IDC_INFO, text);
    SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)record);
    EnableItem(dialog, IDC_COPY_INFO, TRUE);
    EnableItem(dialog, IDC_SEE_DETAILS, TRUE);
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

void CopyInfo(HWND dialog)
{
    // The box's text is selected, as the user sees it copied.
    SendDlgItemMessageA(dialog, IDC_INFO, EM_SETSEL, 0, -1);
    const EnergyRecord* record = GetShownRecord(dialog);
    if (record == NULL)
        return;
    // The clipboard gets Unicode text made from the record's UTF-8 texts.
    // The edit control's own WM_COPY may hand over ANSI text that the system
    // turns into Unicode with the keyboard locale's code page, not UTF-8.
    char text[RECORD_TEXT_BUFFER_SIZE];
    FormatDetails(record, text);
    HGLOBAL memory = MakeClipboardText(text);
    if (memory != NULL && OpenClipboard(dialog)) {
        if (EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, memory) != NULL)
            memory = NULL; // the clipboard owns it now
        CloseClipboard();
    }
    if (memory != NULL)
        GlobalFree(memory);
}

static BOOL IsAddressSafe(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

void BuildDetailsAddress(UINT32 detailCode, char* address)
{
    static const char HEX[] = "0123456789ABCDEF";
    char code[16];
    FormatDetailCode(detailCode, code);
    char* out = address + wsprintfA(address, "%s", DETAILS_ADDRESS_PREFIX);
    for (const char* c = code; *c != '\0'; c++) {
        if (IsAddressSafe(*c)) {
            *out++ = *c;
        } else {
            *out++ = '%';
            *out++ = HEX[(unsigned char)*c >> 4];
            *out++ = HEX[(unsigned char)*c & 0xF];
        }
    }
    *out = '\0';
}

void SeeDetails(HWND dialog)
{
    const EnergyRecord* record = GetShownRecord(dialog);
    if (record == NULL)
        return;
    char address[DETAILS_ADDRESS_SIZE];
    BuildDetailsAddress(RecordDetailCode(record), address);
    OpenAddress(dialog, address);
}
