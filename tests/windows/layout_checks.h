// Checks of the anchored layout shared by the layout and scale tests.
#pragma once

#include <windows.h>

#include <vector>

// Every control of the dialog, in template order.
extern const int ALL_CONTROLS[12];

// The rectangles of ALL_CONTROLS in the dialog's client coordinates.
std::vector<RECT> AllRects(HWND dialog);
void ExpectSameRects(const std::vector<RECT>& a, const std::vector<RECT>& b);

// Column widths of the results list.
std::vector<int> ColumnWidths(HWND dialog);

SIZE WindowSize(HWND window);
void Resize(HWND dialog, int width, int height);

// Grows the window by dx, dy from its current size and expects each control
// to follow its anchors; then sizes it back and expects every control where
// it was.
void ExpectGrowthFollowsAnchors(HWND dialog, int dx, int dy);
