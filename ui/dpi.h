// The display scale of a window. The per-DPI functions of user32 exist only
// on newer Windows (10 version 1607 and later, some 1703): each is looked up
// when it is used, and its older equivalent stands in when it is missing, so
// that the program still starts on older Windows and imports nothing new.
#pragma once

#include <windows.h>

// The DPI at which pixel sizes in the program's tables are given (100 %).
#define DPI_DEFAULT 96

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

// The window's DPI: GetDpiForWindow, or the DPI of its device context.
UINT GetWindowDpi(HWND window);

// A size given for 96 DPI, at dpi.
int ScaleToDpi(int pixels, UINT dpi);

// GetSystemMetricsForDpi, or the system-DPI metric scaled to dpi.
int GetMetricForDpi(int index, UINT dpi);

// Tells the dialog manager of Windows 10 1703 and later not to rescale the
// dialog itself on a DPI change: the program does it (RescaleLayout and the
// dialog's WM_DPICHANGED handler).
void KeepDpiChangesToProgram(HWND dialog);

// Sets the window's big and small icons (IDI_MAIN) at the sizes Windows shows
// at this DPI, destroying the ones they replace.
void SetWindowIcons(HWND window, UINT dpi);
// Takes the icons off the window and destroys them.
void ReleaseWindowIcons(HWND window);

// The font of message boxes at this DPI (SystemParametersInfoForDpi, or the
// system DPI's font scaled), for windows that lay themselves out in pixels;
// null when none can be had. The caller deletes it.
HFONT CreateMessageFont(UINT dpi);
