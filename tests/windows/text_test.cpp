// Texts as users write them: UTF-8 from the data file to the results list,
// the details box, the clipboard and the line list. The test program carries
// the same manifest as Vantelix.exe, so its ANSI functions speak UTF-8 too.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "controls.h"
#include "dialog_harness.h"
#include "resource.h"
#include "strings.h"

namespace
{

std::wstring FromUtf8(const std::string& text)
{
    std::wstring wide(text.size() + 1, L'\0');
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), (int)text.size(),
                                     &wide[0], (int)wide.size());
    wide.resize(length > 0 ? length : 0);
    return wide;
}

// A cell as the list holds it, read through the wide form.
std::wstring WideCell(HWND dialog, int id, int row, int column)
{
    wchar_t text[512] = L"";
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 512;
    SendDlgItemMessageW(dialog, id, LVM_GETITEMTEXTW, row, (LPARAM)&item);
    return text;
}

std::wstring WideText(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    std::wstring text(GetWindowTextLengthW(control) + 1, L'\0');
    text.resize(GetWindowTextW(control, &text[0], (int)text.size()));
    return text;
}

#define ADDRESS "http://srdata.nist.gov/xps/XPSDetailPage.aspx?AllDataNo="

// The issue's own examples: subscripts, superscripts, Greek letters and a
// middle dot, in formulas and line names.
const std::vector<FixtureRecord> UTF8_RECORDS = {
    {71080, 12345, "Fe", u8"2p₃/₂", u8"α-Fe₂O₃"},
    {85560, 0x41000007, "Ni", u8"2p₃/₂", u8"Ni(OH)₂·H₂O"},
    {88250, 3, "Ce", u8"3d₅/₂", u8"Ce⁴⁺ in CeO₂"},
};

std::string DetailsOf(const FixtureRecord& record, const char* energy, const char* code)
{
    return "Element: " + record.symbol + "\r\nSpectral Line: " + record.line +
           "\r\nFormula: " + record.formula + "\r\nEnergy (eV): " + energy +
           "\r\nDetails: " ADDRESS + code;
}

// Searches everything and returns the dialog, rows in energy order.
HWND StartAndFindAll(const std::vector<FixtureRecord>& records)
{
    HWND dialog = StartDialog(records);
    if (dialog != NULL)
        SearchEnergy(dialog, "0", "100000");
    return dialog;
}

} // namespace

TEST(Utf8Text, TheProgramsAnsiCodePageIsUtf8)
{
    EXPECT_EQ(GetACP(), (UINT)CP_UTF8);
}

TEST(Utf8Text, ResultsListHoldsTheExactCharacters)
{
    HWND dialog = StartAndFindAll(UTF8_RECORDS);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(SendDlgItemMessageA(dialog, IDC_RESULTS, LVM_GETITEMCOUNT, 0, 0), 3);
    for (int row = 0; row < 3; row++) {
        const FixtureRecord& record = UTF8_RECORDS[row];
        SCOPED_TRACE(record.formula);
        EXPECT_EQ(WideCell(dialog, IDC_RESULTS, row, 1), FromUtf8(record.line));
        EXPECT_EQ(WideCell(dialog, IDC_RESULTS, row, 2), FromUtf8(record.formula));
    }
    // The ANSI form gives back the file's own bytes.
    EXPECT_EQ(ResultColumn(dialog, 2),
              std::vector<std::string>(
                  {UTF8_RECORDS[0].formula, UTF8_RECORDS[1].formula, UTF8_RECORDS[2].formula}));
    CloseDialog(dialog);
}

TEST(Utf8Text, DetailsBoxAndClipboardHoldTheExactCharacters)
{
    const std::string expected[] = {
        DetailsOf(UTF8_RECORDS[0], "710.80", "12345"),
        DetailsOf(UTF8_RECORDS[1], "855.60", "A7"),
        DetailsOf(UTF8_RECORDS[2], "882.50", "3"),
    };
    HWND dialog = StartAndFindAll(UTF8_RECORDS);
    ASSERT_NE(dialog, nullptr);
    for (int row = 0; row < 3; row++) {
        SCOPED_TRACE(UTF8_RECORDS[row].formula);
        SelectRow(dialog, row);
        EXPECT_EQ(ReadText(dialog, IDC_INFO), expected[row]);
        EXPECT_EQ(WideText(dialog, IDC_INFO), FromUtf8(expected[row]));
        ClickButton(dialog, IDC_COPY_INFO);
        EXPECT_EQ(ReadClipboardUnicode(), FromUtf8(expected[row]));
        // Copy info leaves the whole text selected, as before.
        DWORD end = 0;
        SendDlgItemMessageA(dialog, IDC_INFO, EM_GETSEL, 0, (LPARAM)&end);
        EXPECT_EQ(end, (DWORD)FromUtf8(expected[row]).size());
    }
    CloseDialog(dialog);
}

TEST(Utf8Text, TextsOfTheLargestSizeStayWhole)
{
    // 254 bytes each: 127 two-byte letters, and two letters before 84
    // three-byte subscripts. A buffer counted in characters would cut them.
    std::string formula, line = "ab";
    for (int i = 0; i < 127; i++)
        formula += u8"α";
    for (int i = 0; i < 84; i++)
        line += u8"₂";
    ASSERT_EQ(formula.size(), 254u);
    ASSERT_EQ(line.size(), 254u);
    FixtureRecord record = {28480, 1, "C", line, formula};
    HWND dialog = StartAndFindAll({record});
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(WideCell(dialog, IDC_RESULTS, 0, 1), FromUtf8(line));
    EXPECT_EQ(WideCell(dialog, IDC_RESULTS, 0, 2), FromUtf8(formula));
    SelectRow(dialog, 0);
    EXPECT_EQ(ReadText(dialog, IDC_INFO), DetailsOf(record, "284.80", "1"));
    char* whole = GetWindowTextAlloc(GetDlgItem(dialog, IDC_INFO));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(std::string(whole), DetailsOf(record, "284.80", "1"));
    FreeText(whole);
    ChooseElement(dialog, "C");
    EXPECT_EQ(LineChecks(dialog), (std::vector<std::pair<std::string, bool>>{{line, true}}));
    CloseDialog(dialog);
}

TEST(Utf8Text, FormulasAndLinesSortAsReadersExpect)
{
    // Letters with marks sort beside their base letter, Greek after Latin,
    // whatever their bytes: by byte, "b" and "Z" would come before "Å3".
    const std::vector<std::string> sorted = {"A2", u8"Å3", "b", u8"ü", "Z", u8"α"};
    const std::vector<std::string> fileOrder = {u8"ü", "Z", u8"α", "b", u8"Å3", "A2"};
    std::vector<FixtureRecord> records;
    for (size_t i = 0; i < fileOrder.size(); i++)
        records.push_back({(uint32_t)(10000 + i), 1, "C", fileOrder[i], fileOrder[i]});
    HWND dialog = StartAndFindAll(records);
    ASSERT_NE(dialog, nullptr);
    for (int column : {1, 2}) {
        SCOPED_TRACE(column);
        ClickHeader(dialog, column);
        EXPECT_EQ(ResultColumn(dialog, column), sorted);
        ClickHeader(dialog, column);
        EXPECT_EQ(ResultColumn(dialog, column),
                  std::vector<std::string>(sorted.rbegin(), sorted.rend()));
    }
    CloseDialog(dialog);
}

TEST(Utf8Text, ANonAsciiLineIsListedOnceFoundAndCanBeUnchecked)
{
    HWND dialog = StartDialog({
        {70680, 1, "Fe", u8"2p₃/₂", u8"α-Fe"},
        {71080, 2, "Fe", u8"2p₃/₂", u8"α-Fe₂O₃"},
        {71000, 3, "Fe", u8"2p₃/₂", u8"γ-Fe₂O₃"},
        {71990, 4, "Fe", u8"2p₁/₂", u8"α-Fe"},
    });
    ASSERT_NE(dialog, nullptr);
    ChooseElement(dialog, "Fe");
    std::vector<std::pair<std::string, bool>> lines = {{u8"2p₁/₂", true}, {u8"2p₃/₂", true}};
    EXPECT_EQ(LineChecks(dialog), lines);
    HWND list = GetDlgItem(dialog, IDC_LINES);
    EXPECT_EQ(FindListRow(list, u8"2p₃/₂"), 1);
    EXPECT_EQ(FindListRow(list, u8"2p₁/₂"), 0);

    SearchEnergy(dialog, "710", "20");
    EXPECT_EQ(ResultColumn(dialog, 2).size(), 4u);
    SetLineChecked(dialog, u8"2p₃/₂", false);
    EXPECT_EQ(LineChecks(dialog)[1], std::make_pair(std::string(u8"2p₃/₂"), false));
    ClickButton(dialog, IDC_FIND);
    EXPECT_EQ(ListRows(dialog, IDC_RESULTS, 3), std::vector<std::string>({u8"Fe|2p₁/₂|α-Fe"}));
    ClickButton(dialog, IDC_INVERT);
    ClickButton(dialog, IDC_SHOW_THIS);
    EXPECT_EQ(ResultColumn(dialog, 2),
              std::vector<std::string>({u8"α-Fe", u8"α-Fe₂O₃", u8"γ-Fe₂O₃"}));
    CloseDialog(dialog);
}

TEST(Utf8Text, EnergyFieldsKeepEveryDigitAfterWideCharacters)
{
    // Ten characters, fourteen bytes: the digits at the end still count.
    HWND dialog = StartDialog(UTF8_RECORDS);
    ASSERT_NE(dialog, nullptr);
    SearchEnergy(dialog, u8"±±±±710.80", u8"≈0.5");
    EXPECT_EQ(ReadText(dialog, IDC_ENERGY), "710.80");
    EXPECT_EQ(ReadText(dialog, IDC_DISPERSION), "0.50");
    EXPECT_EQ(ResultColumn(dialog, 2), std::vector<std::string>({UTF8_RECORDS[0].formula}));
    CloseDialog(dialog);
}
