#include "dialog_harness.h"

#include <commctrl.h>

#include "details.h"
#include "main_dialog.h"
#include "resource.h"

std::vector<std::string> g_openedAddresses;

// Stands in for the shell call of the program.
void OpenAddress(HWND, const char* address)
{
    g_openedAddresses.push_back(address);
}

HWND StartDialog(const std::vector<FixtureRecord>& records)
{
    if (!WriteBytes("Vantelix.bin", BuildImage(records)))
        return NULL;
    InitCommonControls();
    return CreateDialogParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDD_MAIN), NULL,
                              MainDialogProc, 0);
}

void CloseDialog(HWND dialog)
{
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    DestroyWindow(dialog);
}

void TypeText(HWND dialog, int id, const char* text)
{
    SetDlgItemTextA(dialog, id, text);
}

std::string ReadText(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    std::string text(GetWindowTextLengthA(control) + 1, '\0');
    text.resize(GetWindowTextA(control, &text[0], (int)text.size()));
    return text;
}

void ClickButton(HWND dialog, int id)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
}

void SearchEnergy(HWND dialog, const char* energy, const char* dispersion)
{
    TypeText(dialog, IDC_ENERGY, energy);
    TypeText(dialog, IDC_DISPERSION, dispersion);
    ClickButton(dialog, IDC_FIND);
}

void ChooseElement(HWND dialog, const char* symbol)
{
    HWND combo = GetDlgItem(dialog, IDC_ELEMENT);
    LRESULT index = SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)symbol);
    SendMessageA(combo, CB_SETCURSEL, index, 0);
    // CB_SETCURSEL notifies nobody; the user's choice sends this.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_ELEMENT, CBN_SELCHANGE), (LPARAM)combo);
}

void ClickHeader(HWND dialog, int column)
{
    NMLISTVIEW click = {};
    click.hdr.hwndFrom = GetDlgItem(dialog, IDC_RESULTS);
    click.hdr.idFrom = IDC_RESULTS;
    click.hdr.code = LVN_COLUMNCLICK;
    click.iItem = -1;
    click.iSubItem = column;
    SendMessageA(dialog, WM_NOTIFY, IDC_RESULTS, (LPARAM)&click);
}

void SelectRow(HWND dialog, int row)
{
    LVITEMA item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendDlgItemMessageA(dialog, IDC_RESULTS, LVM_SETITEMSTATE, row, (LPARAM)&item);
}

static std::string CellText(HWND list, int row, int column)
{
    char text[512] = "";
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, row, (LPARAM)&item);
    return text;
}

std::vector<std::string> ListRows(HWND dialog, int id, int columns)
{
    HWND list = GetDlgItem(dialog, id);
    std::vector<std::string> rows;
    int count = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    for (int row = 0; row < count; row++) {
        std::string text = CellText(list, row, 0);
        for (int column = 1; column < columns; column++)
            text += "|" + CellText(list, row, column);
        rows.push_back(text);
    }
    return rows;
}

std::vector<std::string> ResultColumn(HWND dialog, int column)
{
    HWND list = GetDlgItem(dialog, IDC_RESULTS);
    std::vector<std::string> cells;
    int count = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    for (int row = 0; row < count; row++)
        cells.push_back(CellText(list, row, column));
    return cells;
}

std::vector<std::pair<std::string, bool>> LineChecks(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_LINES);
    std::vector<std::pair<std::string, bool>> lines;
    int count = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    for (int row = 0; row < count; row++) {
        UINT state = (UINT)SendMessageA(list, LVM_GETITEMSTATE, row, 0xF000);
        lines.push_back({CellText(list, row, 0), state == 0x2000});
    }
    return lines;
}

void SetLineChecked(HWND dialog, const char* line, bool checked)
{
    HWND list = GetDlgItem(dialog, IDC_LINES);
    LVFINDINFOA find = {};
    find.flags = LVFI_STRING;
    find.psz = line;
    int row = (int)SendMessageA(list, LVM_FINDITEMA, (WPARAM)-1, (LPARAM)&find);
    LVITEMA item = {};
    item.stateMask = 0xF000;
    item.state = checked ? 0x2000 : 0x1000;
    SendMessageA(list, LVM_SETITEMSTATE, row, (LPARAM)&item);
}

std::vector<std::string> ComboEntries(HWND dialog)
{
    HWND combo = GetDlgItem(dialog, IDC_ELEMENT);
    std::vector<std::string> entries;
    int count = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; i++) {
        char text[16] = "";
        SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)text);
        entries.push_back(text);
    }
    return entries;
}

BOOL IsItemEnabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id));
}

RECT ControlRect(HWND dialog, int id)
{
    RECT rect;
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    MapWindowPoints(NULL, dialog, (POINT*)&rect, 2);
    return rect;
}

std::wstring ReadClipboardUnicode()
{
    std::wstring text;
    if (!OpenClipboard(NULL))
        return text;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const wchar_t* locked = data != NULL ? (const wchar_t*)GlobalLock(data) : NULL;
    if (locked != NULL) {
        text = locked;
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}
