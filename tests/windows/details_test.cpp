// The details box, Copy info and See details.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "details.h"
#include "layout.h"
#include "dialog_harness.h"
#include "resource.h"

namespace
{

#define ADDRESS "http://srdata.nist.gov/xps/XPSDetailPage.aspx?AllDataNo="

struct DetailsCase {
    FixtureRecord record;
    std::string box;
    std::string address;
};

const DetailsCase DETAILS_CASES[] = {
    {{71080, 12345, "Fe", "2p3/2", "Fe2O3"},
     "Element: Fe\r\nSpectral Line: 2p3/2\r\nFormula: Fe2O3\r\nEnergy (eV): 710.80\r\n"
     "Details: " ADDRESS "12345",
     ADDRESS "12345"},
    {{28480, 0xC1000007, "C", "1s", ""},
     "Element: C\r\nSpectral Line: 1s\r\nFormula: \r\nEnergy (eV): 284.80\r\n"
     "Details: " ADDRESS "A-7",
     ADDRESS "A-7"},
    {{9990, 0x42000063, "Si", "2p", "SiO2"},
     "Element: Si\r\nSpectral Line: 2p\r\nFormula: SiO2\r\nEnergy (eV): 99.90\r\n"
     "Details: " ADDRESS "B99",
     ADDRESS "B99"},
    {{0, 0x80000000, "O", "1s", "H2O"},
     "Element: O\r\nSpectral Line: 1s\r\nFormula: H2O\r\nEnergy (eV): 0.00\r\nDetails: " ADDRESS
     "0",
     ADDRESS "0"},
    // A formula that looks like an address, with line breaks, cannot steer
    // what See details opens.
    {{53100, 42, "O", "1s", "x: file:///C:/Windows/notepad.exe\r\n\r\n\r\nDetails: x: evil"},
     "Element: O\r\nSpectral Line: 1s\r\nFormula: x: file:///C:/Windows/notepad.exe\r\n\r\n\r\n"
     "Details: x: evil\r\nEnergy (eV): 531.00\r\nDetails: " ADDRESS "42",
     ADDRESS "42"},
    // A prefix character that is not a letter is percent-encoded.
    {{100, 0x26000001, "C", "1s", "C"},
     "Element: C\r\nSpectral Line: 1s\r\nFormula: C\r\nEnergy (eV): 1.00\r\nDetails: " ADDRESS "&1",
     ADDRESS "%261"},
    {{100, 0xA0000002, "C", "1s", "C"},
     "Element: C\r\nSpectral Line: 1s\r\nFormula: C\r\nEnergy (eV): 1.00\r\nDetails: " ADDRESS
     " -2",
     ADDRESS "%20-2"},
};

HWND StartWithRecord(const FixtureRecord& record)
{
    HWND dialog = StartDialog({record, {99999, 1, "Zn", "2p3/2", "other"}});
    SearchEnergy(dialog, "0", "999");
    return dialog;
}

std::string ReadClipboardText()
{
    std::string text;
    if (!OpenClipboard(NULL))
        return text;
    HANDLE data = GetClipboardData(CF_TEXT);
    const char* locked = data != NULL ? (const char*)GlobalLock(data) : NULL;
    if (locked != NULL) {
        text = locked;
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

} // namespace

TEST(DetailsBox, SelectingARowShowsItsRecordAndSeeDetailsOpensItsPage)
{
    for (const DetailsCase& c : DETAILS_CASES) {
        SCOPED_TRACE(c.address);
        HWND dialog = StartWithRecord(c.record);
        ASSERT_NE(dialog, nullptr);
        SelectRow(dialog, 0);
        EXPECT_EQ(ReadText(dialog, IDC_INFO), c.box);
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_COPY_INFO));
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_SEE_DETAILS));
        g_openedAddresses.clear();
        ClickButton(dialog, IDC_SEE_DETAILS);
        EXPECT_EQ(g_openedAddresses, std::vector<std::string>({c.address}));
        CloseDialog(dialog);
    }
}

TEST(DetailsBox, ASearchThatClearsTheSelectionLeavesBoxAndButtons)
{
    HWND dialog = StartWithRecord(DETAILS_CASES[0].record);
    ASSERT_NE(dialog, nullptr);
    SelectRow(dialog, 0);
    SearchEnergy(dialog, "5000", "0");
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_RESULTS, LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(ReadText(dialog, IDC_INFO), DETAILS_CASES[0].box);
    EXPECT_TRUE(IsItemEnabled(dialog, IDC_COPY_INFO));
    EXPECT_TRUE(IsItemEnabled(dialog, IDC_SEE_DETAILS));
    g_openedAddresses.clear();
    ClickButton(dialog, IDC_SEE_DETAILS);
    EXPECT_EQ(g_openedAddresses, std::vector<std::string>({DETAILS_CASES[0].address}));
    CloseDialog(dialog);
}

TEST(DetailsBox, CopyInfoPutsTheBoxTextOnTheClipboard)
{
    HWND dialog = StartWithRecord(DETAILS_CASES[0].record);
    ASSERT_NE(dialog, nullptr);
    SelectRow(dialog, 0);
    ClickButton(dialog, IDC_COPY_INFO);
    EXPECT_EQ(ReadClipboardText(), DETAILS_CASES[0].box);
    CloseDialog(dialog);
}

TEST(DetailsBox, NothingHappensBeforeARecordIsShown)
{
    HWND dialog = StartWithRecord(DETAILS_CASES[0].record);
    ASSERT_NE(dialog, nullptr);
    g_openedAddresses.clear();
    ClickButton(dialog, IDC_SEE_DETAILS);
    EXPECT_TRUE(g_openedAddresses.empty());
    CloseDialog(dialog);
}

// The layout tags the info box's user-data word; had its capture failed, the
// tag would stay there. See details must still open the shown record's page.
TEST(DetailsBox, SeeDetailsIgnoresTheLayoutTagsOfTheBox)
{
    HWND dialog = StartWithRecord(DETAILS_CASES[0].record);
    ASSERT_NE(dialog, nullptr);
    SelectRow(dialog, 0);
    SetAnchor(GetDlgItem(dialog, IDC_INFO), ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_BOTTOM);
    g_openedAddresses.clear();
    ClickButton(dialog, IDC_SEE_DETAILS);
    EXPECT_EQ(g_openedAddresses, std::vector<std::string>({DETAILS_CASES[0].address}));
    CloseDialog(dialog);
}
