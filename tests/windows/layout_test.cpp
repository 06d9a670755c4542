// The anchored layout: controls follow the window's edges, never below its
// initial size.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "dialog_harness.h"
#include "layout.h"
#include "layout_checks.h"
#include "resource.h"

namespace
{

const std::vector<FixtureRecord> RECORDS = {{28480, 1, "C", "1s", "C"}};

} // namespace

TEST(Layout, GrowingMovesEachControlByItsAnchors)
{
    HWND dialog = StartDialog(RECORDS);
    ASSERT_NE(dialog, nullptr);
    ExpectGrowthFollowsAnchors(dialog, 100, 50);
    CloseDialog(dialog);
}

TEST(Layout, CaptureRecordsMarginsAgainstTheOuterSize)
{
    HWND dialog = StartDialog(RECORDS);
    ASSERT_NE(dialog, nullptr);
    const LayoutEntry* layout = GetLayout(dialog);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout[0].left, 9) << "the dialog and its eight anchored controls";
    SIZE initial = WindowSize(dialog);
    EXPECT_EQ(layout[0].right, initial.cx);
    EXPECT_EQ(layout[0].bottom, initial.cy);
    RECT frame;
    GetWindowRect(dialog, &frame);
    MapWindowPoints(NULL, dialog, (POINT*)&frame, 2);
    for (int i = 1; i < layout[0].left; i++) {
        RECT rect;
        GetWindowRect(layout[i].window, &rect);
        MapWindowPoints(NULL, dialog, (POINT*)&rect, 2);
        EXPECT_EQ(layout[i].right, (frame.right - frame.left) - rect.right);
        EXPECT_EQ(layout[i].bottom, (frame.bottom - frame.top) - rect.bottom);
        EXPECT_EQ(GetWindowLongPtrA(layout[i].window, GWLP_USERDATA) >> 28, 0)
            << "the tags are cleared after capture";
    }
    // The results list keeps its sort key in the same word.
    EXPECT_EQ(GetWindowLongPtrA(GetDlgItem(dialog, IDC_RESULTS), GWLP_USERDATA), 3);
    CloseDialog(dialog);
}

TEST(Layout, TheWorkedExampleOfTheInfoBox)
{
    // Captured: dialog -3,-22 to 633,287 (636 x 309); the box 10,198 to 490,271.
    LayoutEntry layout[2] = {
        {0, NULL, 2, -22, 636, 309, 96},
        {0xB, NULL, 10, 198, 146, 38, 0},
    };
    HWND dialog = StartDialog(RECORDS);
    ASSERT_NE(dialog, nullptr);
    HWND box = CreateWindowA("STATIC", "", WS_CHILD, 0, 0, 1, 1, dialog, NULL, NULL, NULL);
    layout[0].window = dialog;
    layout[1].window = box;
    SetWindowPos(dialog, NULL, 0, 0, 736, 359, SWP_NOMOVE | SWP_NOZORDER);
    ApplyLayout(layout, NULL);
    RECT rect;
    GetWindowRect(box, &rect);
    MapWindowPoints(NULL, dialog, (POINT*)&rect, 2);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 248);
    EXPECT_EQ(rect.right - rect.left, 580);
    EXPECT_EQ(rect.bottom - rect.top, 73);
    DestroyWindow(box);
    CloseDialog(dialog);
}

TEST(Layout, MaximiseThenRestorePutsEveryControlBack)
{
    HWND dialog = StartDialog(RECORDS);
    ASSERT_NE(dialog, nullptr);
    std::vector<RECT> before = AllRects(dialog);
    std::vector<int> widths = ColumnWidths(dialog);
    ShowWindow(dialog, SW_MAXIMIZE);
    RECT results = ControlRect(dialog, IDC_RESULTS);
    EXPECT_GT(results.right, before[4].right);
    EXPECT_GT(results.bottom, before[4].bottom);
    EXPECT_EQ(ColumnWidths(dialog), widths);
    ShowWindow(dialog, SW_RESTORE);
    ExpectSameRects(AllRects(dialog), before);
    EXPECT_EQ(ColumnWidths(dialog), widths);
    CloseDialog(dialog);
}

TEST(Layout, NeverSmallerThanTheInitialSize)
{
    HWND dialog = StartDialog(RECORDS);
    ASSERT_NE(dialog, nullptr);
    SIZE initial = WindowSize(dialog);
    std::vector<RECT> before = AllRects(dialog);

    // Dragging the left edge inwards pushes the right edge out instead.
    RECT sizing = {300, 200, 300 + initial.cx - 80, 200 + initial.cy - 40};
    SendMessageA(dialog, WM_SIZING, WMSZ_LEFT, (LPARAM)&sizing);
    EXPECT_EQ(sizing.left, 300);
    EXPECT_EQ(sizing.top, 200);
    EXPECT_EQ(sizing.right, 300 + initial.cx);
    EXPECT_EQ(sizing.bottom, 200 + initial.cy);
    RECT large = {0, 0, initial.cx + 5, initial.cy + 5};
    SendMessageA(dialog, WM_SIZING, WMSZ_RIGHT, (LPARAM)&large);
    EXPECT_EQ(large.right, initial.cx + 5);

    // A size change that bypasses WM_SIZING is set back to the minimum.
    Resize(dialog, initial.cx / 2, initial.cy / 2);
    SIZE after = WindowSize(dialog);
    EXPECT_EQ(after.cx, initial.cx);
    EXPECT_EQ(after.cy, initial.cy);
    ExpectSameRects(AllRects(dialog), before);
    CloseDialog(dialog);
}
