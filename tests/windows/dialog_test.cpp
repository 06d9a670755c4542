// The main dialog end to end: start-up, searches, line checks and ordering.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialog_harness.h"
#include "resource.h"
#include "strings.h"
#include "vantelix_version.h"

namespace
{

// C records around the window 284.30-285.30, lines differing only in case,
// an empty formula, a record without a symbol, F beside Fe, and a line that
// occurs many times; every detail-code form.
std::vector<FixtureRecord> SearchRecords()
{
    std::vector<FixtureRecord> records = {
        {28430, 1, "C", "1s", "C-low-edge"},
        {28530, 0x41000002, "C", "1s", "C-high-edge"},
        {28429, 3, "C", "1s", "C-below"},
        {28531, 4, "C", "1s", "C-above"},
        {28470, 0xC1000005, "C", "1S", "C-upper-line"},
        {28490, 0x80000006, "C", "1s", ""},
        {28480, 9, "", "1s", "no-symbol"},
        {68600, 7, "F", "1s", "LiF"},
        {71080, 12345, "Fe", "2p3/2", "Fe2O3"},
        {68500, 8, "Fe", "2p1/2", "FeF3"},
    };
    for (int i = 0; i < 40; i++)
        records.push_back(
            {(uint32_t)(5500 + i), (uint32_t)(100 + i), "Fe", "3p", "FeO-" + std::to_string(i)});
    return records;
}

struct SearchScenario {
    const char* name;
    const char* energy;
    const char* dispersion;
    const char* element;
    std::vector<const char*> uncheckedLines;
    bool showThis;
    std::vector<std::string> formulas; // the rows' formulas, top to bottom
};

const SearchScenario SCENARIOS[] = {
    {"both window ends inclusive",
     "284.8",
     "0.5",
     "",
     {},
     false,
     {"C-low-edge", "C-upper-line", "", "C-high-edge"}},
    {"chosen element with every line checked",
     "284.8",
     "0.5",
     "C",
     {},
     false,
     {"C-low-edge", "C-upper-line", "", "C-high-edge"}},
    {"unchecking a line hides its other-case twin too", "284.8", "0.5", "C", {"1s"}, false, {}},
    {"dispersion larger than energy starts at zero", "0.5", "700", "F", {}, false, {"LiF"}},
    {"F and Fe both match without an element", "686", "1", "", {}, false, {"FeF3", "LiF"}},
    {"a zero dispersion is one exact energy", "710.8", "0", "Fe", {"2p1/2"}, false, {"Fe2O3"}},
    {"an unchecked line excludes its record", "710.8", "0", "Fe", {"2p3/2"}, false, {}},
    {"Show this ignores the energies, rows stay in file order",
     "1",
     "0",
     "Fe",
     {"3p"},
     true,
     {"Fe2O3", "FeF3"}},
    {"a huge dispersion reaches every energy",
     "2000",
     "9999999999",
     "Fe",
     {"3p"},
     false,
     {"FeF3", "Fe2O3"}},
};

void RunScenario(HWND dialog, const SearchScenario& scenario)
{
    ChooseElement(dialog, scenario.element);
    for (const char* line : scenario.uncheckedLines)
        SetLineChecked(dialog, line, false);
    TypeText(dialog, IDC_ENERGY, scenario.energy);
    TypeText(dialog, IDC_DISPERSION, scenario.dispersion);
    ClickButton(dialog, scenario.showThis ? IDC_SHOW_THIS : IDC_FIND);
}

// True when every neighbour pair of cells is in order under compare.
template <typename Compare> bool IsOrdered(const std::vector<std::string>& cells, Compare compare)
{
    for (size_t i = 1; i < cells.size(); i++)
        if (compare(cells[i - 1], cells[i]) > 0)
            return false;
    return true;
}

int CompareEnergyText(const std::string& a, const std::string& b)
{
    double x = atof(a.c_str()), y = atof(b.c_str());
    return (x > y) - (x < y);
}

int CompareLinguistic(const std::string& a, const std::string& b)
{
    return lstrcmpA(a.c_str(), b.c_str());
}

} // namespace

TEST(MainDialog, SearchScenariosGiveExactlyTheirRows)
{
    for (const SearchScenario& scenario : SCENARIOS) {
        SCOPED_TRACE(scenario.name);
        HWND dialog = StartDialog(SearchRecords());
        ASSERT_NE(dialog, nullptr);
        RunScenario(dialog, scenario);
        EXPECT_EQ(ResultColumn(dialog, 2), scenario.formulas);
        CloseDialog(dialog);
    }
}

TEST(MainDialog, FindRewritesTheFieldsAndShowsFiveColumns)
{
    HWND dialog = StartDialog(SearchRecords());
    ASSERT_NE(dialog, nullptr);
    SearchEnergy(dialog, "284.8", "0.5");
    EXPECT_EQ(ReadText(dialog, IDC_ENERGY), "284.80");
    EXPECT_EQ(ReadText(dialog, IDC_DISPERSION), "0.50");
    std::vector<std::string> expected = {
        "C|1s|C-low-edge|284.30|1",
        "C|1S|C-upper-line|284.70|A-5",
        "C|1s||284.90|6", // an empty formula keeps its energy and detail code
        "C|1s|C-high-edge|285.30|A2",
    };
    EXPECT_EQ(ListRows(dialog, IDC_RESULTS, 5), expected);

    // Typed numbers saturate: the text written back reads back the same.
    TypeText(dialog, IDC_ENERGY, "9999999999");
    ClickButton(dialog, IDC_FIND);
    EXPECT_EQ(ReadText(dialog, IDC_ENERGY), "9999999.99");
    CloseDialog(dialog);
}

TEST(MainDialog, EmptyElementMatchesEveryElementButNotSymbolLessRecords)
{
    HWND dialog = StartDialog(SearchRecords());
    ASSERT_NE(dialog, nullptr);
    SearchEnergy(dialog, "0", "100000");
    std::vector<std::string> formulas = ResultColumn(dialog, 2);
    EXPECT_EQ(formulas.size(), SearchRecords().size() - 1);
    EXPECT_EQ(std::find(formulas.begin(), formulas.end(), "no-symbol"), formulas.end());
    CloseDialog(dialog);
}

TEST(MainDialog, InvertChangesChecksOnlyUntilTheNextFind)
{
    HWND dialog = StartDialog(SearchRecords());
    ASSERT_NE(dialog, nullptr);
    ChooseElement(dialog, "Fe");
    SetLineChecked(dialog, "3p", false);
    SearchEnergy(dialog, "700", "20");
    std::vector<std::string> before = ResultColumn(dialog, 2);
    ASSERT_EQ(before, std::vector<std::string>({"FeF3", "Fe2O3"}));

    ClickButton(dialog, IDC_INVERT);
    std::vector<std::pair<std::string, bool>> inverted = {
        {"2p1/2", false}, {"2p3/2", false}, {"3p", true}};
    EXPECT_EQ(LineChecks(dialog), inverted);
    EXPECT_EQ(ResultColumn(dialog, 2), before) << "results wait for the next Find";
    ClickButton(dialog, IDC_FIND);
    EXPECT_TRUE(ResultColumn(dialog, 2).empty());

    // All unchecked gives nothing; Invert then gives everything.
    SetLineChecked(dialog, "3p", false);
    ClickButton(dialog, IDC_SHOW_THIS);
    EXPECT_TRUE(ResultColumn(dialog, 2).empty());
    ClickButton(dialog, IDC_INVERT);
    ClickButton(dialog, IDC_SHOW_THIS);
    EXPECT_EQ(ResultColumn(dialog, 2).size(), 42u);
    CloseDialog(dialog);
}

TEST(MainDialog, StartUpListsElementsAndWaitsForAChoice)
{
    HWND dialog = StartDialog(SearchRecords());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ComboEntries(dialog), std::vector<std::string>({"", "C", "F", "Fe"}));
    EXPECT_EQ(ReadText(dialog, IDC_ELEMENT), "");
    EXPECT_TRUE(LineChecks(dialog).empty());
    EXPECT_FALSE(IsItemEnabled(dialog, IDC_INVERT));
    EXPECT_FALSE(IsItemEnabled(dialog, IDC_SHOW_THIS));
    EXPECT_FALSE(IsItemEnabled(dialog, IDC_COPY_INFO));
    EXPECT_FALSE(IsItemEnabled(dialog, IDC_SEE_DETAILS));
    EXPECT_EQ(ReadText(dialog, IDC_ENERGY), "0.00");
    EXPECT_EQ(ReadText(dialog, IDC_DISPERSION), "0.00");
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_ENERGY, EM_GETLIMITTEXT, 0, 0), 10);

    char* help = LoadStringAlloc(IDS_HELP);
    ASSERT_NE(help, nullptr);
    EXPECT_GT(strlen(help), 1500u);
    EXPECT_EQ(ReadText(dialog, IDC_INFO), help);
    EXPECT_EQ(std::string(help).rfind(VANTELIX_WINDOW_TITLE "\r\n", 0), 0u);
    FreeText(help);

    // Choosing an element lists each of its lines once, checked.
    ChooseElement(dialog, "C");
    std::vector<std::pair<std::string, bool>> lines = {{"1s", true}};
    EXPECT_EQ(LineChecks(dialog), lines);
    EXPECT_TRUE(IsItemEnabled(dialog, IDC_INVERT));
    EXPECT_TRUE(IsItemEnabled(dialog, IDC_SHOW_THIS));
    ChooseElement(dialog, "Fe");
    EXPECT_EQ(LineChecks(dialog).size(), 3u) << "a line of forty records is listed once";
    ChooseElement(dialog, "");
    EXPECT_TRUE(LineChecks(dialog).empty());
    EXPECT_FALSE(IsItemEnabled(dialog, IDC_INVERT));
    EXPECT_FALSE(IsItemEnabled(dialog, IDC_SHOW_THIS));
    CloseDialog(dialog);
}

TEST(MainDialog, HeaderClicksSortAndTheKeySurvivesANewFind)
{
    HWND dialog = StartDialog(SearchRecords());
    ASSERT_NE(dialog, nullptr);
    SearchEnergy(dialog, "0", "100000");
    EXPECT_TRUE(IsOrdered(ResultColumn(dialog, 3), CompareEnergyText)) << "initially by energy";

    // The key already names Energy, so the first click there sorts descending.
    ClickHeader(dialog, 3);
    EXPECT_TRUE(IsOrdered(ResultColumn(dialog, 3), [](const std::string& a, const std::string& b) {
        return -CompareEnergyText(a, b);
    }));
    EXPECT_EQ(ResultColumn(dialog, 3).front(), "710.80");

    // Another column starts ascending; the same one again alternates.
    ClickHeader(dialog, 0);
    std::vector<std::string> elements = ResultColumn(dialog, 0);
    EXPECT_EQ(elements.front(), "C");
    EXPECT_EQ(elements.back(), "Fe") << "F sorts before Fe ascending";
    ClickHeader(dialog, 0);
    EXPECT_EQ(ResultColumn(dialog, 0).front(), "Fe");

    ClickHeader(dialog, 2);
    ClickHeader(dialog, 2);
    ClickButton(dialog, IDC_FIND);
    EXPECT_TRUE(IsOrdered(ResultColumn(dialog, 2), [](const std::string& a, const std::string& b) {
        return -CompareLinguistic(a, b);
    })) << "a new Find keeps the formula order, descending";

    // Show this leaves file order until the next header click.
    ChooseElement(dialog, "Fe");
    ClickButton(dialog, IDC_SHOW_THIS);
    EXPECT_EQ(ResultColumn(dialog, 2).front(), "Fe2O3");
    ClickHeader(dialog, 2);
    EXPECT_TRUE(IsOrdered(ResultColumn(dialog, 2), CompareLinguistic));
    CloseDialog(dialog);
}

TEST(MainDialog, DetailCodesSortByPrefixThenNumber)
{
    HWND dialog = StartDialog({
        {100, 0x41000000 | 12, "C", "1s", "A12"},
        {101, 12345, "C", "1s", "plain"},
        {102, 0xC1000000 | 12, "C", "1s", "A-12"},
        {103, 0x41000001, "C", "1s", "A1"},
    });
    ASSERT_NE(dialog, nullptr);
    TypeText(dialog, IDC_DISPERSION, "100");
    ClickButton(dialog, IDC_FIND);
    ClickHeader(dialog, 4);
    std::vector<std::string> details = ResultColumn(dialog, 4);
    ASSERT_EQ(details.size(), 4u);
    EXPECT_EQ(details[0], "12345");
    EXPECT_EQ(details[1], "A1");
    // A12 and A-12 are equal keys: both follow A1 in either order.
    EXPECT_TRUE((details[2] == "A12" && details[3] == "A-12") ||
                (details[2] == "A-12" && details[3] == "A12"));
    CloseDialog(dialog);
}

TEST(MainDialog, ClosingEmptiesTheListAndReleasesTheFile)
{
    HWND dialog = StartDialog(SearchRecords());
    ASSERT_NE(dialog, nullptr);
    ClickButton(dialog, IDC_SHOW_THIS);
    TypeText(dialog, IDC_DISPERSION, "100000");
    ClickButton(dialog, IDC_FIND);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_RESULTS, LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(GetWindowLongPtrA(dialog, GWLP_USERDATA), 0);
    // Nothing holds the data file any more: it can be replaced.
    EXPECT_TRUE(DeleteFileA("Vantelix.bin"));
    DestroyWindow(dialog);
}
