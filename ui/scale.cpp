#include "scale.h"

#define POINTS_PER_INCH 72
// Dialog units in one base unit: a quarter of the average character width,
// an eighth of its height.
#define DIALOG_UNITS_ACROSS 4
#define DIALOG_UNITS_DOWN 8

static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

SIZE GetBaseUnits(HWND window, HFONT font)
{
    SIZE units = {0, 0};
    HDC dc = GetDC(window);
    if (dc == NULL || font == NULL) {
        if (dc != NULL)
            ReleaseDC(window, dc);
        return units;
    }
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICA metrics;
    SIZE letters;
    if (GetTextMetricsA(dc, &metrics) && GetTextExtentPoint32A(dc, ALPHABET, 52, &letters)) {
        units.cx = (letters.cx / 26 + 1) / 2;
        units.cy = metrics.tmHeight;
    }
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return units;
}

// With at least one pixel to a dialog unit, the units a length was laid out
// from are found again exactly, so no change of scale drifts.
int ScaleDialogLength(const DialogScale* scale, int pixels, BOOL vertical)
{
    LONG from = vertical ? scale->from.cy : scale->from.cx;
    LONG to = vertical ? scale->to.cy : scale->to.cx;
    LONG perBase = vertical ? scale->perBase.cy : scale->perBase.cx;
    return MulDiv(MulDiv(pixels, perBase, from), to, perBase);
}

// The font all children share; null when they have none.
static HFONT GetControlsFont(HWND dialog)
{
    HWND child = FindWindowExA(dialog, NULL, NULL, NULL);
    return child != NULL ? (HFONT)SendMessageA(child, WM_GETFONT, 0, 0) : NULL;
}

static void SetControlsFont(HWND dialog, HFONT font)
{
    for (HWND child = FindWindowExA(dialog, NULL, NULL, NULL); child != NULL;
         child = FindWindowExA(dialog, child, NULL, NULL))
        SendMessageA(child, WM_SETFONT, (WPARAM)font, FALSE);
}

// The font's point size at the new DPI. A negative height is a character
// height, as the dialog manager makes from the template's point size:
// rounding it back to whole points first gives the height a dialog made at
// the new DPI has, however many changes came before.
static HFONT CreateScaledFont(HFONT font, UINT from, UINT to)
{
    LOGFONTA description;
    if (font == NULL || GetObjectA(font, sizeof description, &description) != sizeof description)
        return NULL;
    if (description.lfHeight < 0) {
        int points = MulDiv(-description.lfHeight, POINTS_PER_INCH, (int)from);
        description.lfHeight = -MulDiv(points, (int)to, POINTS_PER_INCH);
    } else {
        description.lfHeight = MulDiv(description.lfHeight, (int)to, (int)from);
    }
    description.lfWidth = MulDiv(description.lfWidth, (int)to, (int)from);
    return CreateFontIndirectA(&description);
}

// A font other than the dialog's own is the program's.
static void DeleteProgramFont(HWND dialog, HFONT font)
{
    if (font != NULL && font != (HFONT)SendMessageA(dialog, WM_GETFONT, 0, 0))
        DeleteObject(font);
}

DialogScale ScaleControls(HWND dialog, UINT from, UINT to)
{
    HFONT previous = GetControlsFont(dialog);
    HFONT scaled = CreateScaledFont(previous, from, to);
    DialogScale scale = {{(LONG)from, (LONG)from}, {(LONG)to, (LONG)to}, {(LONG)from, (LONG)from}};
    if (scaled != NULL) {
        SIZE before = GetBaseUnits(dialog, previous);
        SIZE after = GetBaseUnits(dialog, scaled);
        if (before.cx > 0 && before.cy > 0 && after.cx > 0 && after.cy > 0)
            scale = DialogScale{before, after, {DIALOG_UNITS_ACROSS, DIALOG_UNITS_DOWN}};
        SetControlsFont(dialog, scaled);
        DeleteProgramFont(dialog, previous);
    }
    // Position and size each on their own, as the dialog manager computes
    // them from the template.
    for (HWND child = FindWindowExA(dialog, NULL, NULL, NULL); child != NULL;
         child = FindWindowExA(dialog, child, NULL, NULL)) {
        RECT rect;
        GetWindowRect(child, &rect);
        MapWindowPoints(NULL, dialog, (POINT*)&rect, 2);
        MoveWindow(child, ScaleDialogLength(&scale, rect.left, FALSE),
                   ScaleDialogLength(&scale, rect.top, TRUE),
                   ScaleDialogLength(&scale, rect.right - rect.left, FALSE),
                   ScaleDialogLength(&scale, rect.bottom - rect.top, TRUE), FALSE);
    }
    return scale;
}

void RestoreDialogFont(HWND dialog)
{
    HFONT current = GetControlsFont(dialog);
    HFONT own = (HFONT)SendMessageA(dialog, WM_GETFONT, 0, 0);
    if (current == NULL || current == own)
        return;
    SetControlsFont(dialog, own);
    DeleteObject(current);
}
