#include "main_dialog.h"

#include <commctrl.h>

#include "controls.h"
#include "details.h"
#include "dpi.h"
#include "energy_field.h"
#include "layout.h"
#include "queries.h"
#include "record_text.h"
#include "resource.h"
#include "scale.h"
#include "sorting.h"
#include "strings.h"

Database g_database = {NULL, NULL, NULL, INVALID_HANDLE_VALUE};

#define ENERGY_FIELD_INITIAL_TEXT "0.00"
#define SHOW_ALL_DISPERSION 0xFFFFFFFFu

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

// Creates the columns, or with insert FALSE gives them their widths again.
static void SizeResultColumns(HWND dialog, UINT dpi, BOOL insert)
{
    SizeListColumns(GetDlgItem(dialog, IDC_RESULTS), RECORD_COLUMN_TITLES, RECORD_COLUMN_WIDTHS,
                    dpi, insert);
}

static void PrepareResultsList(HWND dialog, UINT dpi)
{
    SizeResultColumns(dialog, dpi, TRUE);
    HWND results = GetDlgItem(dialog, IDC_RESULTS);
    SendMessageA(results, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
    SetSortKey(results, SORT_KEY_INITIAL);
}

// The line list's one column fills the list beside its scroll bar, whose
// width depends on the DPI.
static int GetLineColumnWidth(HWND lines, UINT dpi)
{
    RECT client;
    GetClientRect(lines, &client);
    return client.right - client.left - GetMetricForDpi(SM_CXVSCROLL, dpi);
}

static void PrepareLineList(HWND dialog, UINT dpi)
{
    HWND lines = GetDlgItem(dialog, IDC_LINES);
    LVCOLUMNA column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH;
    column.fmt = LVCFMT_LEFT;
    column.cx = GetLineColumnWidth(lines, dpi);
    SendMessageA(lines, LVM_INSERTCOLUMNA, 0, (LPARAM)&column);
    SendMessageA(lines, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
}

static BOOL OnInitDialog(HWND dialog)
{
    UINT dpi = GetWindowDpi(dialog);
    KeepDpiChangesToProgram(dialog);
    SetWindowIcons(dialog, dpi);
    OpenDatabase(DATABASE_FILE_NAME, &g_database);
    if (g_database.records == NULL) {
        ShowMessage(dialog, MAKEINTRESOURCEA(IDS_OPEN_FAILED), MB_ICONERROR);
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return FALSE;
    }
    ShowHelpText(dialog);
    PrepareEnergyFields(dialog);
    PrepareResultsList(dialog, dpi);
    PrepareLineList(dialog, dpi);
    FillElements(dialog, &g_database);
    StartLayout(dialog, dpi);
    return TRUE;
}

static void OnCancel(HWND dialog)
{
    EndLayout(dialog);
    // Rows point into the mapped file: empty the list before releasing it.
    RefillControl(GetDlgItem(dialog, IDC_RESULTS), REFILL_BEGIN);
    CloseDatabase(&g_database);
    ReleaseWindowIcons(dialog);
    RestoreDialogFont(dialog);
    EndDialog(dialog, 0);
}

// The window moved to a display of another scale, or the scale changed:
// everything given in pixels is made again for the new DPI, then the window
// takes the rectangle Windows suggests.
static void OnDpiChanged(HWND dialog, UINT dpi, const RECT* suggested)
{
    if (dpi == 0)
        return;
    RescaleLayout(dialog, dpi);
    SizeResultColumns(dialog, dpi, FALSE);
    HWND lines = GetDlgItem(dialog, IDC_LINES);
    SendMessageA(lines, LVM_SETCOLUMNWIDTH, 0, GetLineColumnWidth(lines, dpi));
    SetDropHeight(GetDlgItem(dialog, IDC_ELEMENT), ELEMENT_DROP_ENTRIES);
    SetWindowIcons(dialog, dpi);
    if (suggested != NULL)
        SetWindowPos(dialog, NULL, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    RedrawWindow(dialog, NULL, NULL, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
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
    case WM_DPICHANGED:
        OnDpiChanged(dialog, LOWORD(wParam), (const RECT*)lParam);
        return TRUE;
    }
    return FALSE;
}
