#include "dpi.h"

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
