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
// size); entries 1 to n the anchored controls (right, bottom: margins to the
// dialog's outer edges).
struct LayoutEntry {
    UINT32 flags;
    HWND window;
    INT32 left;
    INT32 top;
    INT32 right;
    INT32 bottom;
};

// ORs the anchor flags into bits 28-31 of the control's user-data word.
void SetAnchor(HWND control, UINT flags);

// Captures every tagged child's geometry into a new LocalAlloc record and
// clears the tags; null when the dialog is gone or memory runs out.
LayoutEntry* CaptureLayout(HWND dialog);

// With a sizing rectangle: pushes its right and bottom edges out to the
// minimum size. Without: moves the controls for the dialog's current size.
void ApplyLayout(const LayoutEntry* layout, RECT* sizingRect);

// Tags the anchored controls, captures them and keeps the record in the
// dialog's user-data word.
void StartLayout(HWND dialog);
// Releases the record and clears the word.
void EndLayout(HWND dialog);
const LayoutEntry* GetLayout(HWND dialog);
