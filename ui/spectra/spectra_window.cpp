#include "spectra_window.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <new>

#include "dpi.h"
#include "plot.h"
#include "record_text.h"
#include "spectra_resource.h"
#include "spectra_state.h"
#include "strings.h"

// The window's size at 96 DPI when it opens, kept inside the work area.
#define SPECTRA_WIDTH 1040
#define SPECTRA_HEIGHT 740

SpectraState* GetSpectraState(HWND window)
{
    return (SpectraState*)GetWindowLongPtrA(window, GWLP_USERDATA);
}

namespace
{

// The work area of the window's display, or of the primary one.
RECT GetWorkArea(HWND window)
{
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    RECT area = {0, 0, 1024, 768};
    HMONITOR found = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
    if (found != NULL && GetMonitorInfoA(found, &monitor))
        area = monitor.rcWork;
    return area;
}

void PlaceOnDisplay(HWND window, const SpectraState* state)
{
    RECT area = GetWorkArea(window);
    int width = std::min((int)ScaleToDpi(SPECTRA_WIDTH, state->dpi), (int)(area.right - area.left));
    int height =
        std::min((int)ScaleToDpi(SPECTRA_HEIGHT, state->dpi), (int)(area.bottom - area.top));
    SetWindowPos(window, NULL, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL OnCreate(HWND window, const CREATESTRUCTA* create)
{
    const SpectraStart* start = (const SpectraStart*)create->lpCreateParams;
    SpectraState* state = new (std::nothrow) SpectraState();
    if (state == NULL)
        return FALSE;
    ResetDatabase(&state->db);
    state->dpi = GetWindowDpi(window);
    state->quitOnClose = start != NULL && start->quitOnClose;
    SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)state);
    if (!CreateSpectraControls(window, state))
        return FALSE;
    std::vector<std::string> paths;
    for (size_t i = 0; start != NULL && i < start->dataPathCount; i++)
        paths.push_back(start->dataPaths[i]);
    OpenSpectraData(state, paths);
    SendDlgItemMessageA(window, IDC_SPECTRA_STATUS, SB_SETTEXTA, 2,
                        (LPARAM)state->dataProblem.c_str());
    SetDlgItemTextA(window, IDC_SPECTRA_RECORDS_LABEL,
                    FormatText(state->db.records != NULL ? IDS_SPECTRA_RECORDS_LABEL
                                                         : IDS_SPECTRA_RECORDS_NO_DATA)
                        .c_str());
    SetWindowTextA(window, FormatText(IDS_SPECTRA_TITLE).c_str());
    DragAcceptFiles(window, TRUE);
    PlaceOnDisplay(window, state);
    return TRUE;
}

void OnDestroy(HWND window, SpectraState* state)
{
    // The records list's rows point into the mapped data file.
    EmptyRecordRows(window);
    CloseDatabase(&state->db);
    ReleaseWindowIcons(window);
    if (state->quitOnClose)
        PostQuitMessage(0);
}

void OnNcDestroy(HWND window, SpectraState* state)
{
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    if (state->font != NULL)
        DeleteObject(state->font);
    delete state;
}

// The window moved to a display of another scale, or the scale changed:
// the font, the columns and the icons are made again for the new DPI, then
// the window takes the rectangle Windows suggests and lays itself out.
void OnDpiChanged(HWND window, SpectraState* state, UINT dpi, const RECT* suggested)
{
    if (dpi == 0)
        return;
    state->dpi = dpi;
    ApplySpectraDpi(window, state, FALSE);
    if (suggested != NULL)
        SetWindowPos(window, NULL, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    LayOutSpectraControls(window, state);
    RedrawWindow(window, NULL, NULL, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// Leaving the window, the control with the focus is kept; coming back, it
// has the focus again (the first time, the peaks list).
void OnActivate(HWND window, SpectraState* state, WPARAM wParam)
{
    HWND focus = GetFocus();
    if (LOWORD(wParam) == WA_INACTIVE && focus != NULL && IsChild(window, focus))
        state->focus = focus;
}

void OnSetFocus(HWND window, const SpectraState* state)
{
    HWND focus = state->focus != NULL && IsChild(window, state->focus)
                     ? state->focus
                     : GetDlgItem(window, IDC_SPECTRA_PEAKS);
    SetFocus(focus);
}

void OnMinimumSize(HWND window, const SpectraState* state, MINMAXINFO* limits)
{
    SIZE smallest = GetSpectraMinimumSize(window, state);
    limits->ptMinTrackSize.x = smallest.cx;
    limits->ptMinTrackSize.y = smallest.cy;
}

void OnDropFiles(HWND window, HDROP drop)
{
    char* path = NULL;
    if (DragQueryFileA(drop, 0xFFFFFFFF, NULL, 0) > 0) {
        UINT length = DragQueryFileA(drop, 0, NULL, 0);
        path = (char*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, (SIZE_T)length + 1);
        if (path != NULL)
            DragQueryFileA(drop, 0, path, length + 1);
    }
    DragFinish(drop);
    // Several files dropped: the first is opened.
    if (path != NULL)
        OpenSpectrumFile(window, path);
    FreeText(path);
}

void OnOpen(HWND window)
{
    char* path = AskFileToOpen(window);
    if (path != NULL)
        OpenSpectrumFile(window, path);
    FreeText(path);
}

void OnCopy(HWND window)
{
    const EnergyRecord* record = GetSelectedRecordRow(window);
    if (record != NULL)
        CopyRecordDetails(window, record);
}

void OnMenu(HWND window, SpectraState* state, int id)
{
    switch (id) {
    case IDM_OPEN:
        OnOpen(window);
        break;
    case IDM_SAVE_PICTURE:
        SavePicture(window, state);
        break;
    case IDM_SAVE_PEAKS:
        SavePeaks(window, state);
        break;
    case IDM_SAVE_RECORDS:
        SaveRecords(window, state);
        break;
    case IDM_COPY:
        OnCopy(window);
        break;
    case IDM_WHOLE_BLOCK:
        SendDlgItemMessageA(window, IDC_SPECTRA_PLOT, PLM_SHOWWHOLE, 0, 0);
        break;
    case IDM_EXIT:
    case IDCANCEL: // Escape
        DestroyWindow(window);
        break;
    }
}

void OnCommand(HWND window, SpectraState* state, WPARAM wParam)
{
    if (wParam == MAKEWPARAM(IDC_SPECTRA_BLOCKS, CBN_SELCHANGE)) {
        LRESULT chosen = SendDlgItemMessageA(window, IDC_SPECTRA_BLOCKS, CB_GETCURSEL, 0, 0);
        if (chosen >= 0)
            ChooseSpectrumBlock(window, (size_t)chosen);
        return;
    }
    // Menu items and keys (HIWORD 0 or 1), Escape's IDCANCEL.
    if (HIWORD(wParam) <= 1)
        OnMenu(window, state, LOWORD(wParam));
}

// A list's type-ahead may ask in UTF-16 whatever its notifications' form:
// the typed text is taken to the code page of everything else.
LRESULT OnFindItemWide(HWND window, const NMLVFINDITEMW* request)
{
    const wchar_t* typed = request->lvfi.psz;
    int bytes = typed != NULL ? WideCharToMultiByte(CP_ACP, 0, typed, -1, NULL, 0, NULL, NULL) : 0;
    std::string text(bytes > 0 ? (size_t)bytes : 1, '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_ACP, 0, typed, -1, &text[0], bytes, NULL, NULL);
    LVFINDINFOA find = {};
    find.flags = request->lvfi.flags;
    find.psz = text.c_str();
    return FindTypedRow(window, (int)request->hdr.idFrom, find, request->iStart);
}

LRESULT OnNotify(HWND window, SpectraState* state, NMHDR* header)
{
    if (header->code == LVN_GETDISPINFOA) {
        FillListCell(window, (NMLVDISPINFOA*)header);
    } else if (header->code == LVN_ODFINDITEMA) {
        const NMLVFINDITEMA* find = (const NMLVFINDITEMA*)header;
        return FindTypedRow(window, (int)header->idFrom, find->lvfi, find->iStart);
    } else if (header->code == LVN_ODFINDITEMW) {
        return OnFindItemWide(window, (const NMLVFINDITEMW*)header);
    } else if (header->idFrom == IDC_SPECTRA_PLOT && header->code == PLN_SELECTPEAK) {
        SelectPeakRow(window, ((const NMPLOTPEAK*)header)->peak);
    } else if (header->idFrom == IDC_SPECTRA_PLOT && header->code == PLN_POINTER) {
        const NMPLOTPOINTER* pointer = (const NMPLOTPOINTER*)header;
        ShowPointer(window, pointer->inside, pointer->energy, pointer->intensity);
    } else if (header->idFrom == IDC_SPECTRA_PEAKS && header->code == LVN_ITEMCHANGED) {
        const NMLISTVIEW* change = (const NMLISTVIEW*)header;
        if ((change->uChanged & LVIF_STATE) &&
            ((change->uOldState ^ change->uNewState) & LVIS_SELECTED) != 0) {
            int peak = GetSelectedPeakRow(window);
            SendDlgItemMessageA(window, IDC_SPECTRA_PLOT, PLM_SETSELECTED, (WPARAM)peak, 0);
            ShowPeakRecords(window, state, peak);
        }
    }
    return 0;
}

LRESULT CALLBACK SpectraWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        // The state is made in WM_CREATE; until then nothing is handled here.
        return DefWindowProcA(window, message, wParam, lParam);
    }
    if (message == WM_CREATE)
        return OnCreate(window, (const CREATESTRUCTA*)lParam) ? 0 : -1;
    SpectraState* state = GetSpectraState(window);
    if (state == NULL)
        return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_COMMAND:
        OnCommand(window, state, wParam);
        return 0;
    case WM_NOTIFY:
        return OnNotify(window, state, (NMHDR*)lParam);
    case WM_SIZE:
        LayOutSpectraControls(window, state);
        return 0;
    case WM_ACTIVATE:
        OnActivate(window, state, wParam);
        break;
    case WM_SETFOCUS:
        OnSetFocus(window, state);
        return 0;
    case WM_GETMINMAXINFO:
        OnMinimumSize(window, state, (MINMAXINFO*)lParam);
        return 0;
    case WM_DPICHANGED:
        OnDpiChanged(window, state, LOWORD(wParam), (const RECT*)lParam);
        return 0;
    case WM_DROPFILES:
        OnDropFiles(window, (HDROP)wParam);
        return 0;
    case WM_DESTROY:
        OnDestroy(window, state);
        return 0;
    case WM_NCDESTROY:
        OnNcDestroy(window, state);
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

BOOL RegisterSpectraWindow(HINSTANCE instance)
{
    if (!RegisterSpectrumPlot(instance))
        return FALSE;
    WNDCLASSEXA type = {};
    if (GetClassInfoExA(instance, SPECTRA_WINDOW_CLASS, &type))
        return TRUE;
    type.cbSize = sizeof type;
    type.lpfnWndProc = SpectraWindowProc;
    type.hInstance = instance;
    type.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
    type.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    type.lpszMenuName = MAKEINTRESOURCEA(IDM_SPECTRA_MENU);
    type.lpszClassName = SPECTRA_WINDOW_CLASS;
    return RegisterClassExA(&type) != 0;
}

HWND CreateSpectraWindow(HINSTANCE instance, const SpectraStart* start, int show)
{
    if (!RegisterSpectraWindow(instance))
        return NULL;
    HWND window =
        CreateWindowExA(WS_EX_CONTROLPARENT, SPECTRA_WINDOW_CLASS, "",
                        WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, NULL, NULL, instance, (LPVOID)start);
    if (window == NULL)
        return NULL;
    // The file is opened before the first paint, which then shows it whole.
    ShowWindow(window, show);
    if (start != NULL && start->file != NULL)
        OpenSpectrumFile(window, start->file);
    UpdateWindow(window);
    return window;
}

BOOL TranslateSpectraMessage(HWND window, HACCEL keys, MSG* message)
{
    if (!IsWindow(window))
        return FALSE;
    // The wheel goes to the window with the focus: over the plot, the plot
    // takes it, as a user expects.
    if (message->message == WM_MOUSEWHEEL) {
        POINT at = {GET_X_LPARAM(message->lParam), GET_Y_LPARAM(message->lParam)};
        HWND plot = GetDlgItem(window, IDC_SPECTRA_PLOT);
        if (WindowFromPoint(at) == plot && message->hwnd != plot) {
            SendMessageA(plot, WM_MOUSEWHEEL, message->wParam, message->lParam);
            return TRUE;
        }
    }
    if (keys != NULL && TranslateAcceleratorA(window, keys, message))
        return TRUE;
    return IsDialogMessageA(window, message);
}

char* GetCommandLineFile(const wchar_t* commandLine)
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(commandLine, &count);
    char* file = NULL;
    if (arguments != NULL && count > 1) {
        int bytes = WideCharToMultiByte(CP_ACP, 0, arguments[1], -1, NULL, 0, NULL, NULL);
        file = bytes > 0 ? (char*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, (SIZE_T)bytes) : NULL;
        if (file != NULL)
            WideCharToMultiByte(CP_ACP, 0, arguments[1], -1, file, bytes, NULL, NULL);
    }
    if (arguments != NULL)
        LocalFree(arguments);
    return file;
}
