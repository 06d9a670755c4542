#include "layout_checks.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>

#include "dialog_harness.h"
#include "resource.h"

const int ALL_CONTROLS[12] = {IDC_ENERGY,  IDC_DISPERSION, IDC_ELEMENT,   IDC_FIND,
                              IDC_RESULTS, IDC_INFO,       IDC_COPY_INFO, IDC_SEE_DETAILS,
                              IDC_INVERT,  IDC_SHOW_THIS,  IDC_LINES,     IDC_LINES_LABEL};

std::vector<RECT> AllRects(HWND dialog)
{
    std::vector<RECT> rects;
    for (int id : ALL_CONTROLS)
        rects.push_back(ControlRect(dialog, id));
    return rects;
}

void ExpectSameRects(const std::vector<RECT>& a, const std::vector<RECT>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++) {
        SCOPED_TRACE(ALL_CONTROLS[i]);
        EXPECT_EQ(a[i].left, b[i].left);
        EXPECT_EQ(a[i].top, b[i].top);
        EXPECT_EQ(a[i].right, b[i].right);
        EXPECT_EQ(a[i].bottom, b[i].bottom);
    }
}

std::vector<int> ColumnWidths(HWND dialog)
{
    std::vector<int> widths;
    for (int i = 0; i < 5; i++)
        widths.push_back((int)SendDlgItemMessageA(dialog, IDC_RESULTS, LVM_GETCOLUMNWIDTH, i, 0));
    return widths;
}

SIZE WindowSize(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

void Resize(HWND dialog, int width, int height)
{
    SetWindowPos(dialog, NULL, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
}

void ExpectGrowthFollowsAnchors(HWND dialog, int dx, int dy)
{
    SIZE start = WindowSize(dialog);
    std::vector<RECT> before = AllRects(dialog);
    Resize(dialog, start.cx + dx, start.cy + dy);
    std::vector<RECT> after = AllRects(dialog);

    // How far each edge moves: left, top, right, bottom.
    struct {
        int id;
        int left, top, right, bottom;
    } moves[] = {
        {IDC_RESULTS, 0, 0, dx, dy},     {IDC_INFO, 0, dy, dx, dy},
        {IDC_COPY_INFO, dx, dy, dx, dy}, {IDC_SEE_DETAILS, dx, dy, dx, dy},
        {IDC_INVERT, dx, 0, dx, 0},      {IDC_SHOW_THIS, dx, 0, dx, 0},
        {IDC_LINES, dx, 0, dx, dy},      {IDC_LINES_LABEL, dx, 0, dx, 0},
        {IDC_ENERGY, 0, 0, 0, 0},        {IDC_DISPERSION, 0, 0, 0, 0},
        {IDC_ELEMENT, 0, 0, 0, 0},       {IDC_FIND, 0, 0, 0, 0},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.id);
        size_t i = std::find(std::begin(ALL_CONTROLS), std::end(ALL_CONTROLS), move.id) -
                   std::begin(ALL_CONTROLS);
        EXPECT_EQ(after[i].left - before[i].left, move.left);
        EXPECT_EQ(after[i].top - before[i].top, move.top);
        EXPECT_EQ(after[i].right - before[i].right, move.right);
        EXPECT_EQ(after[i].bottom - before[i].bottom, move.bottom);
    }
    Resize(dialog, start.cx, start.cy);
    ExpectSameRects(AllRects(dialog), before);
}
