// The control operations on real list views and combo boxes.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "controls.h"
#include "dialog_harness.h"
#include "resource.h"

TEST(Controls, BeginningACombRefillLeavesOneEmptyEntry)
{
    HWND dialog = StartDialog({{1, 1, "C", "1s", "C"}, {2, 1, "O", "1s", "O"}});
    ASSERT_NE(dialog, nullptr);
    HWND combo = GetDlgItem(dialog, IDC_ELEMENT);
    RefillControl(combo, REFILL_BEGIN | REFILL_COMBO);
    EXPECT_EQ(ComboEntries(dialog), std::vector<std::string>({""}));
    RefillControl(combo, REFILL_COMBO);
    CloseDialog(dialog);
}

TEST(Controls, RowsTakeTheirColumnsFromAStringList)
{
    HWND dialog = StartDialog({{1, 1, "C", "1s", "C"}});
    ASSERT_NE(dialog, nullptr);
    HWND results = GetDlgItem(dialog, IDC_RESULTS);
    EXPECT_EQ(AddListRow(results, "a\0b\0c\0d\0e\0", 5, 0), 0);
    EXPECT_EQ(AddListRow(results, "only\0", 1, 0), 1);
    EXPECT_EQ(AddListRow(results, "x\0\0\0z\0w\0", 5, 0), 2) << "empty strings keep later columns";
    std::vector<std::string> rows = {"a|b|c|d|e", "only||||", "x|||z|w"};
    EXPECT_EQ(ListRows(dialog, IDC_RESULTS, 5), rows);
    RefillControl(results, REFILL_BEGIN);
    EXPECT_EQ(SendMessageA(results, LVM_GETITEMCOUNT, 0, 0), 0);
    RefillControl(results, 0);
    CloseDialog(dialog);
}

TEST(Controls, InvertFlipsEveryCheck)
{
    HWND dialog =
        StartDialog({{1, 1, "C", "a", "C"}, {1, 1, "C", "b", "C"}, {1, 1, "C", "c", "C"}});
    ASSERT_NE(dialog, nullptr);
    ChooseElement(dialog, "C");
    SetLineChecked(dialog, "b", false);
    InvertChecks(GetDlgItem(dialog, IDC_LINES));
    std::vector<std::pair<std::string, bool>> expected = {{"a", false}, {"b", true}, {"c", false}};
    EXPECT_EQ(LineChecks(dialog), expected);
    CloseDialog(dialog);
}

TEST(Controls, DisablingTheFocusedButtonMovesTheFocusFirst)
{
    HWND dialog = StartDialog({{1, 1, "C", "1s", "C"}});
    ASSERT_NE(dialog, nullptr);
    ChooseElement(dialog, "C");
    HWND showThis = GetDlgItem(dialog, IDC_SHOW_THIS);
    SetFocus(showThis);
    ASSERT_EQ(GetFocus(), showThis);
    EnableItem(dialog, IDC_SHOW_THIS, FALSE);
    EXPECT_FALSE(IsWindowEnabled(showThis));
    EXPECT_NE(GetFocus(), showThis);
    EXPECT_NE(GetFocus(), nullptr);

    HWND energy = GetDlgItem(dialog, IDC_ENERGY);
    SetFocus(energy);
    EnableItem(dialog, IDC_INVERT, FALSE);
    EXPECT_EQ(GetFocus(), energy) << "disabling a button without focus leaves the focus";
    CloseDialog(dialog);
}

TEST(Controls, ElementDropDownShowsEightEntries)
{
    HWND dialog = StartDialog({{1, 1, "C", "1s", "C"}});
    ASSERT_NE(dialog, nullptr);
    HWND combo = GetDlgItem(dialog, IDC_ELEMENT);
    EXPECT_EQ(GetWindowLongPtrA(combo, GWL_STYLE) & CBS_NOINTEGRALHEIGHT, 0);
    CloseDialog(dialog);
}
