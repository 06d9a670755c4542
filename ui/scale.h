// Rescaling the dialog's controls and their font from one DPI to another.
#pragma once

#include <windows.h>

// How the dialog's lengths change: each is taken as a count of perBase-ths
// of the old base unit (dialog units: 4 across, 8 down), rounded, and that
// count is laid out with the new base unit. When no font could be measured
// from and to are the DPIs and perBase the old DPI, so lengths scale with
// the DPI.
struct DialogScale {
    SIZE from;
    SIZE to;
    SIZE perBase;
};

// A horizontal (vertical FALSE) or vertical length at the new scale.
int ScaleDialogLength(const DialogScale* scale, int pixels, BOOL vertical);

// The dialog base units of a font, measured as the dialog manager measures
// them: the average width of the 52 letters, rounded, and the character
// height. Zero when it cannot be measured.
SIZE GetBaseUnits(HWND window, HFONT font);

// Gives every child of the dialog a font of the same point size at the new
// DPI, and moves each child, its position and size taken in the dialog's
// client coordinates, by the dialog units of the old font to where those
// units fall with the new font: where a dialog made at the new DPI puts it
// (bitmap fonts do not grow in step with the DPI; where no font can be
// measured, it scales with the DPI).
// The program owns the new font until RestoreDialogFont or the next scaling.
DialogScale ScaleControls(HWND dialog, UINT from, UINT to);

// Gives the children the dialog's own font back (the one the dialog manager
// made from the template and deletes itself) and deletes the program's
// scaled font, if they had one.
void RestoreDialogFont(HWND dialog);
