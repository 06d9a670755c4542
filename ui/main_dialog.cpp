#include "main_dialog.h"

#include <commctrl.h>

#include "controls.h"
#include "details.h"
#include "dpi.h"
#include "energy_field.h"
#include "layout.h"
#include "queries.h"
#include "resource.h"
#include "scale.h"
#include "sorting.h"
#include "strings.h"

Database g_database = {NULL, NULL, NULL, INVALID_HANDLE_VALUE};

// Results-list columns: titles as a run of NUL-terminated strings, widths in
// pixels at 96 DPI ended by 0.
static const char RESULT_COLUMN_TITLES[] =
    "Element\0Spectral Line\0Formula\0Energy (eV)\0Details\0";
static const BYTE RESULT_COLUMN_WIDTHS[] = {50, 80, 199, 70, 60, 0};
// Room beside a column's title at 96 DPI: the header draws its text three
// edge widths in from either side (2 x 3 x 2 pixels).
#define HEADER_TEXT_PADDING 12

#define ENERGY_FIELD_INITIAL_TEXT "0.00"
#define SHOW_ALL_DISPERSION 0xFFFFFFFFu

// Sets one of the window's icons and destroys the one it replaces: every
// icon the window has was loaded here, at its own size.
static void ReplaceWindowIcon(HWND dialog, WPARAM which, HICON icon)
{
    HICON previous = (HICON)SendMessageA(dialog, WM_SETICON, which, (LPARAM)icon);
    if (previous != NULL && previous != icon)
        DestroyIcon(previous);
}

// The icon images drawn for the sizes Windows shows at this DPI: the title
// bar and taskbar take the small one, Alt+Tab the big one. LoadIconA would
// give the system-DPI size, stretched by the window at any other.
static void SetWindowIcons(HWND dialog, UINT dpi)
{
    static const struct {
        WPARAM which;
        int width, height;
    } ICONS[] = {{ICON_BIG, SM_CXICON, SM_CYICON}, {ICON_SMALL, SM_CXSMICON, SM_CYSMICON}};
    for (const auto& icon : ICONS) {
        HICON loaded = (HICON)LoadImageA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDI_MAIN),
                                         IMAGE_ICON, GetMetricForDpi(icon.width, dpi),
                                         GetMetricForDpi(icon.height, dpi), LR_DEFAULTCOLOR);
        if (loaded != NULL)
            ReplaceWindowIcon(dialog, icon.which, loaded);
    }
}

static void ReleaseWindowIcons(HWND dialog)
{
    ReplaceWindowIcon(dialog, ICON_BIG, NULL);
    ReplaceWindowIcon(dialog, ICON_SMALL, NULL);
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

// A results column's width at this DPI: its 96-DPI width scaled, or wider
// when the list's font at this DPI needs more room for the title (fonts do
// not all grow in step with the DPI).
static int GetResultColumnWidth(HWND results, const char* title, int width, UINT dpi)
{
    int scaled = ScaleToDpi(width, dpi);
    int needed = (int)SendMessageA(results, LVM_GETSTRINGWIDTHA, 0, (LPARAM)title) +
                 ScaleToDpi(HEADER_TEXT_PADDING, dpi);
    return scaled > needed ? scaled : needed;
}

// Creates the columns, or with insert FALSE gives them their widths again.
static void SizeResultColumns(HWND dialog, UINT dpi, BOOL insert)
{
    HWND results = GetDlgItem(dialog, IDC_RESULTS);
    LVCOLUMNA column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt = LVCFMT_LEFT;
    const char* title = RESULT_COLUMN_TITLES;
    for (int i = 0; RESULT_COLUMN_WIDTHS[i] != 0; i++, title += lstrlenA(title) + 1) {
        column.cx = GetResultColumnWidth(results, title, RESULT_COLUMN_WIDTHS[i], dpi);
        column.pszText = (LPSTR)title;
        if (insert)
            SendMessageA(results, LVM_INSERTCOLUMNA, i, (LPARAM)&column);
        else
            SendMessageA(results, LVM_SETCOLUMNWIDTH, i, column.cx);
    }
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
