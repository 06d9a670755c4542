#include "details.h"

#include <commctrl.h>

#include "controls.h"
#include "record.h"
#include "record_text.h"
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

void ShowRecordDetails(HWND dialog)
{
    const EnergyRecord* record = GetSelectedRecord(GetDlgItem(dialog, IDC_RESULTS));
    if (record == NULL)
        return;
    char text[RECORD_TEXT_BUFFER_SIZE];
    FormatRecordDetails(record, text);
    SetDlgItemTextA(dialog, IDC_INFO, text);
    SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)record);
    EnableItem(dialog, IDC_COPY_INFO, TRUE);
    EnableItem(dialog, IDC_SEE_DETAILS, TRUE);
}

void CopyInfo(HWND dialog)
{
    // The box's text is selected, as the user sees it copied.
    SendDlgItemMessageA(dialog, IDC_INFO, EM_SETSEL, 0, -1);
    const EnergyRecord* record = GetShownRecord(dialog);
    if (record == NULL)
        return;
    CopyRecordDetails(dialog, record);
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
