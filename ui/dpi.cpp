#include "dpi.h"

#include "resource.h"

// Our own names of the function types, so that neither the headers nor the
// import library need to know them.
typedef UINT(WINAPI* DpiForWindowFunction)(HWND);
typedef int(WINAPI* MetricForDpiFunction)(int, UINT);
typedef BOOL(WINAPI* DialogDpiBehaviourFunction)(HWND, int, int);

// DIALOG_DPI_CHANGE_BEHAVIORS: the dialog manager leaves DPI changes alone.
#define DIALOG_DPI_DISABLE_ALL 1

static FARPROC FindUserFunction(const char* name)
{
    HMODULE user = GetModuleHandleA("user32.dll");
    return user != NULL ? GetProcAddress(user, name) : NULL;
}

static UINT GetDeviceDpi(HWND window)
{
    HDC dc = GetDC(window);
    if (dc == NULL)
        return DPI_DEFAULT;
    int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(window, dc);
    return dpi > 0 ? (UINT)dpi : DPI_DEFAULT;
}

UINT GetWindowDpi(HWND window)
{
    DpiForWindowFunction dpiForWindow =
        (DpiForWindowFunction)(void*)FindUserFunction("GetDpiForWindow");
    UINT dpi = dpiForWindow != NULL ? dpiForWindow(window) : 0;
    return dpi != 0 ? dpi : GetDeviceDpi(window);
}

int ScaleToDpi(int pixels, UINT dpi)
{
    return MulDiv(pixels, (int)dpi, DPI_DEFAULT);
}

int GetMetricForDpi(int index, UINT dpi)
{
    MetricForDpiFunction metricForDpi =
        (MetricForDpiFunction)(void*)FindUserFunction("GetSystemMetricsForDpi");
    if (metricForDpi != NULL)
        return metricForDpi(index, dpi);
    return MulDiv(GetSystemMetrics(index), (int)dpi, (int)GetDeviceDpi(NULL));
}

void KeepDpiChangesToProgram(HWND dialog)
{
    DialogDpiBehaviourFunction setBehaviour =
        (DialogDpiBehaviourFunction)(void*)FindUserFunction("SetDialogDpiChangeBehavior");
    if (setBehaviour != NULL)
        setBehaviour(dialog, DIALOG_DPI_DISABLE_ALL, DIALOG_DPI_DISABLE_ALL);
}

// Sets one of the window's icons and destroys the one it replaces: every
// icon the window has was loaded here, at its own size.
static void ReplaceWindowIcon(HWND window, WPARAM which, HICON icon)
{
    HICON previous = (HICON)SendMessageA(window, WM_SETICON, which, (LPARAM)icon);
    if (previous != NULL && previous != icon)
        DestroyIcon(previous);
}

// The icon images drawn for the sizes Windows shows at this DPI: the title
// bar and taskbar take the small one, Alt+Tab the big one. LoadIconA would
// give the system-DPI size, stretched by the window at any other.
void SetWindowIcons(HWND window, UINT dpi)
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
            ReplaceWindowIcon(window, icon.which, loaded);
    }
}

void ReleaseWindowIcons(HWND window)
{
    ReplaceWindowIcon(window, ICON_BIG, NULL);
    ReplaceWindowIcon(window, ICON_SMALL, NULL);
}

typedef BOOL(WINAPI* ParametersForDpiFunction)(UINT, UINT, PVOID, UINT, UINT);

HFONT CreateMessageFont(UINT dpi)
{
    // SystemParametersInfoForDpi has only a wide form: it fills the wide
    // structure, whose font takes the wide call.
    ParametersForDpiFunction parametersForDpi =
        (ParametersForDpiFunction)(void*)FindUserFunction("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW wide = {};
    wide.cbSize = sizeof wide;
    if (parametersForDpi != NULL &&
        parametersForDpi(SPI_GETNONCLIENTMETRICS, sizeof wide, &wide, 0, dpi))
        return CreateFontIndirectW(&wide.lfMessageFont);
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return NULL;
    // The system's metrics are given at the system DPI.
    metrics.lfMessageFont.lfHeight =
        MulDiv(metrics.lfMessageFont.lfHeight, (int)dpi, (int)GetDeviceDpi(NULL));
    return CreateFontIndirectA(&metrics.lfMessageFont);
}
