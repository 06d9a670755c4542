// The anchored layout: the window resizes and maximises, never below its
// initial size, and eight controls follow its edges.
#pragma once

#include <windows.h>

#define ANCHOR_LEFT 1
#define ANCHOR_RIGHT 2
#define ANCHOR_TOP 4
#define ANCHOR_BOTTOM 8
#define ANCHOR_TAG_SHIFT 28
#define ANCHOR_TAG_CLEAR 0x0FFFFFFF

// Entry 0 describes the dialog (left: entry count; right, bottom: minimum
// size; dpi: the DPI of the capture); entries 1 to n the anchored controls
// (right, bottom: margins to the dialog's outer edges; dpi unused, 0).
struct LayoutEntry {
    UINT32 flags;
    HWND window;
    INT32 left;
    INT32 top;
    INT32 right;
    INT32 bottom;
    UINT32 dpi;
};

// ORs the anchor flags into bits 28-31 of the control's user-data word.
void SetAnchor(HWND control, UINT flags);

// Captures every tagged child's geometry, taken at dpi, into a new
// LocalAlloc record and clears the tags; null when the dialog is gone or
// memory runs out.
LayoutEntry* CaptureLayout(HWND dialog, UINT dpi);

// With a sizing rectangle: pushes its right and bottom edges out to the
// minimum size. Without: moves the controls for the dialog's current size.
void ApplyLayout(const LayoutEntry* layout, RECT* sizingRect);

// Tags the anchored controls, captures them at dpi and keeps the record in
// the dialog's user-data word.
void StartLayout(HWND dialog, UINT dpi);
// Releases the record and clears the word.
void EndLayout(HWND dialog);
const LayoutEntry* GetLayout(HWND dialog);

// Moves the dialog from the DPI of its layout record to dpi: the anchored
// controls go back to their captured places, every control and the font are
// scaled (ScaleControls), the window is set to its minimum size at the new
// scale and the layout is captured again there, so that the anchors and the
// minimum size hold at the new scale. The window keeps its top-left corner.
// False, and nothing changed, when there is no record.
BOOL RescaleLayout(HWND dialog, UINT dpi);
