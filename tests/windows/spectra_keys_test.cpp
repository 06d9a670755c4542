// The window from the keyboard: Tab reaches every control in turn, the
// arrow keys move through the peaks (and the plot and the records follow),
// the lists' labels take their mnemonics, and Escape closes the window.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "plot.h"
#include "spectra_harness.h"
#include "spectra_resource.h"
#include "spectra_window.h"

namespace
{

// A key as the message loop receives it, handed to the window's own
// translation of keys.
BOOL PressKey(HWND window, WPARAM key)
{
    MSG message = {GetFocus(), WM_KEYDOWN, key, 0x00000001, 0, {0, 0}};
    BOOL handled = TranslateSpectraMessage(window, NULL, &message);
    if (!handled) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return handled;
}

} // namespace

TEST(SpectraKeys, TabReachesEveryControlInTurn)
{
    HWND window = StartSpectra(ScanPath("kratos_ni_w.vms").c_str());
    ASSERT_NE(window, nullptr);
    SetForegroundWindow(window);
    const int ORDER[] = {IDC_SPECTRA_BLOCKS, IDC_SPECTRA_PLOT, IDC_SPECTRA_ELEMENTS,
                         IDC_SPECTRA_PEAKS, IDC_SPECTRA_RECORDS};
    SetFocus(GetDlgItem(window, ORDER[0]));
    for (size_t i = 1; i <= sizeof ORDER / sizeof *ORDER; i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(PressKey(window, VK_TAB));
        EXPECT_EQ(GetFocus(), GetDlgItem(window, ORDER[i % (sizeof ORDER / sizeof *ORDER)]));
    }
    CloseSpectra(window);
}

TEST(SpectraKeys, ArrowKeysMoveThroughThePeaksAndEscapeCloses)
{
    HWND window = StartSpectra(ScanPath("mgfe2o4-spent-survey.vms").c_str());
    ASSERT_NE(window, nullptr);
    SetForegroundWindow(window);
    HWND peaks = GetDlgItem(window, IDC_SPECTRA_PEAKS);
    SetFocus(peaks);
    SelectListRow(window, IDC_SPECTRA_PEAKS, 0);
    auto rows = ListCells(window, IDC_SPECTRA_PEAKS);
    ASSERT_GT(rows.size(), 3u);
    for (int row = 1; row <= 3; row++) {
        SCOPED_TRACE(row);
        PressKey(window, VK_DOWN);
        EXPECT_EQ(SelectedRow(window, IDC_SPECTRA_PEAKS), row);
        EXPECT_EQ(SendDlgItemMessageA(window, IDC_SPECTRA_PLOT, PLM_GETSELECTED, 0, 0), row);
        std::string label = ControlText(window, IDC_SPECTRA_RECORDS_LABEL);
        EXPECT_NE(label.find(" of " + rows[row][0] + " eV"), std::string::npos) << label;
    }
    PressKey(window, VK_UP);
    EXPECT_EQ(SelectedRow(window, IDC_SPECTRA_PEAKS), 2);
    EXPECT_TRUE(PressKey(window, VK_ESCAPE));
    EXPECT_FALSE(IsWindow(window));
    CloseSpectra(window);
}

// Typing in a list finds the row that starts so, as in any list.
TEST(SpectraKeys, TypingAnEnergyInThePeaksListSelectsItsPeak)
{
    HWND window = StartSpectra(ScanPath("mgfe2o4-spent-survey.vms").c_str());
    ASSERT_NE(window, nullptr);
    SetForegroundWindow(window);
    HWND peaks = GetDlgItem(window, IDC_SPECTRA_PEAKS);
    SetFocus(peaks);
    auto rows = ListCells(window, IDC_SPECTRA_PEAKS);
    ASSERT_GT(rows.size(), 4u);
    const std::string& wanted = rows[rows.size() - 2][0];
    for (char c : wanted)
        SendMessageA(peaks, WM_CHAR, (WPARAM)c, 0x00000001);
    EXPECT_EQ(SelectedRow(window, IDC_SPECTRA_PEAKS), (int)rows.size() - 2) << wanted;
    HWND plot = GetDlgItem(window, IDC_SPECTRA_PLOT);
    EXPECT_EQ(SendMessageA(plot, PLM_GETSELECTED, 0, 0), (LRESULT)rows.size() - 2);
    // The plot has its new selection still to paint: nothing dropped it.
    EXPECT_TRUE(GetUpdateRect(plot, NULL, FALSE));
    EXPECT_NE(ControlText(window, IDC_SPECTRA_RECORDS_LABEL).find(" of " + wanted + " eV"),
              std::string::npos);
    CloseSpectra(window);
}
