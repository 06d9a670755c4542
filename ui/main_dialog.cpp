#include "main_dialog.h"

#include <commctrl.h>

#include "controls.h"
#include "details.h"
#include "energy_field.h"
#include "layout.h"
#include "queries.h"
#include "resource.h"
#include "sorting.h"
#include "strings.h"

Database g_database = {NULL, NULL, NULL, INVALID_HANDLE_VALUE};

// Results-list columns: titles as a run of NUL-terminated strings, widths in
// pixels ended by 0.
static const char RESULT_COLUMN_TITLES[] = "Element\0Spectral Line\0Formula\0Energy (eV)\0Details\0";
static const BYTE RESULT_COLUMN_WIDTHS[] = {50, 80, 199, 70, 60, 0};

#define ENERGY_FIELD_INITIAL_TEXT "0.00"
#define SHOW_ALL_DISPERSION 0xFFFFFFFFu

static void SetWindowIcon(HWND dialog)
{
    HICON icon = LoadIconA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDI_MAIN));
    SendMessageA(dialog, WM_SETICON, ICON_BIG, (LPARAM)icon);
    SendMessageA(dialog, WM_SETICON, ICON_SMALL, (LPARAM)icon);
}

static void ShowHelpText(HWND dialog)
{
    char* help = LoadStringAlloc(IDS_HELP);
    if (help != NULL)
        SetDlgItemTextA(dialog, IDC_INFO, help);
    FreeText(help);
}

static void PrepareEnergyFields(HWND dialog)
{
    static const int FIELDS[] = {IDC_ENERGY, IDC_DISPERSION};
    for (int id : FIELDS) {
        SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, ENERGY_FIELD_MAX_CHARS, 0);
        SetDlgItemTextA(dialog, id, ENERGY_FIELD_INITIAL_TEXT);
    }
}

static void PrepareResultsList(HWND dialog)
{
    HWND results = GetDlgItem(dialog, IDC_RESULTS);
    LVCOLUMNA column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt = LVCFMT_LEFT;
    const char* title = RESULT_COLUMN_TITLES;
    for (int i = 0; RESULT_COLUMN_WIDTHS[i] != 0; i++, title += lstrlenA(title) + 1) {
        column.cx = RESULT_COLUMN_WIDTHS[i];
        column.pszText = (LPSTR)title;
        SendMessageA(results, LVM_INSERTCOLUMNA, i, (LPARAM)&column);
    }
    SendMessageA(results, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
    SetSortKey(results, SORT_KEY_INITIAL);
}

static void PrepareLineList(HWND dialog)
{
    HWND lines = GetDlgItem(dialog, IDC_LINES);
    RECT client;
    GetClientRect(lines, &client);
    LVCOLUMNA column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH;
    column.fmt = LVCFMT_LEFT;
    column.cx = client.right - client.left - GetSystemMetrics(SM_CXVSCROLL);
    SendMessageA(lines, LVM_INSERTCOLUMNA, 0, (LPARAM)&column);
    SendMessageA(lines, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
}

static BOOL OnInitDialog(HWND dialog)
{
    SetWindowIcon(dialog);
    OpenDatabase(DATABASE_FILE_NAME, &g_database);
    if (g_database.records == NULL) {
        ShowMessage(dialog, MAKEINTRESOURCEA(IDS_OPEN_FAILED), MB_ICONERROR);
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return FALSE;
    }
    ShowHelpText(dialog);
    PrepareEnergyFields(dialog);
    PrepareResultsList(dialog);
    PrepareLineList(dialog);
    FillElements(dialog, &g_database);
    StartLayout(dialog);
    return TRUE;
}

static void OnCancel(HWND dialog)
{
    EndLayout(dialog);
    // Rows point into the mapped file: empty the list before releasing it.
    RefillControl(GetDlgItem(dialog, IDC_RESULTS), REFILL_BEGIN);
    CloseDatabase(&g_database);
    EndDialog(dialog, 0);
}

static void OnFind(HWND dialog)
{
    uint32_t dispersion = NormalizeEnergyField(GetDlgItem(dialog, IDC_DISPERSION));
    uint32_t energy = NormalizeEnergyField(GetDlgItem(dialog, IDC_ENERGY));
    RunSearch(dialog, &g_database, energy, dispersion);
    SortResults(GetDlgItem(dialog, IDC_RESULTS));
}

static void OnShowThis(HWND dialog)
{
    // Every energy of the chosen element and lines, left in file order.
    RunSearch(dialog, &g_database, 0, SHOW_ALL_DISPERSION);
}

static void OnButton(HWND dialog, int id)
{
    switch (id) {
    case IDCANCEL:
        OnCancel(dialog);
        break;
    case IDC_FIND:
        OnFind(dialog);
        break;
    case IDC_COPY_INFO:
        CopyInfo(dialog);
        break;
    case IDC_SEE_DETAILS:
        SeeDetails(dialog);
        break;
    case IDC_INVERT:
        InvertChecks(GetDlgItem(dialog, IDC_LINES));
        break;
    case IDC_SHOW_THIS:
        OnShowThis(dialog);
        break;
    }
}

static void OnCommand(HWND dialog, WPARAM wParam)
{
    if (HIWORD(wParam) == 0)
        OnButton(dialog, LOWORD(wParam));
    if (wParam == MAKEWPARAM(IDC_ELEMENT, CBN_SELCHANGE))
        FillLines(dialog, &g_database);
}

static void OnNotify(HWND dialog, WPARAM wParam, const NMHDR* header)
{
    if (wParam != IDC_RESULTS)
        return;
    if (header->code == LVN_ITEMCHANGED) {
        ShowRecordDetails(dialog);
    } else if (header->code == LVN_COLUMNCLICK) {
        const NMLISTVIEW* click = (const NMLISTVIEW*)header;
        if (click->iItem == -1)
            SortByColumn(header->hwndFrom, click->iSubItem);
    }
}

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(dialog);
    case WM_COMMAND:
        OnCommand(dialog, wParam);
        return FALSE;
    case WM_NOTIFY:
        OnNotify(dialog, wParam, (const NMHDR*)lParam);
        return FALSE;
    case WM_SIZE:
        ApplyLayout(GetLayout(dialog), NULL);
        return TRUE;
    case WM_SIZING:
        ApplyLayout(GetLayout(dialog), (RECT*)lParam);
        return TRUE;
    }
    return FALSE;
}
