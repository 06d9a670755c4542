// The window says what vantelix-find says of the same file, run on it now:
// the elements and every peak's element, line and evidence; the records
// under a peak, within the identification's tolerance, by energy; a peak
// taken by a click in the plot; Ctrl+C as the dialog's Copy info; and what
// Save writes. Nothing here names an element: the command line is the judge.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <string>
#include <vector>

#include "plot.h"
#include "spectra_harness.h"
#include "spectra_resource.h"
#include "spectra_window.h"

namespace
{

// Real public surveys of three instruments.
const char* const SURVEYS[] = {"mgfe2o4-spent-survey.vms", "al-foil-survey.vms", "kratos_ni_w.vms"};
const char MAIN_SURVEY[] = "mgfe2o4-spent-survey.vms";

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string DataOption()
{
    return " --data " + Quoted(DemoDataPath());
}

struct PeakSaid {
    std::string element, line, evidence;
};

// vantelix-find --spectrum's rows by peak; a peak of more than one row
// (more than one element) joined in the order of its rows.
std::map<std::string, PeakSaid>
FindSurvey(const std::string& path, std::vector<std::pair<std::string, std::string>>* elements)
{
    std::string csv =
        RunFindProgram("--spectrum " + Quoted(path) + " --format csv" + DataOption(), "");
    std::map<std::string, PeakSaid> peaks;
    for (const auto& row : CsvRecords(csv)) {
        PeakSaid& said = peaks[Field(row, "measured_eV")];
        std::string joint = said.element.empty() && said.evidence.empty() ? "" : " / ";
        said.element += (said.element.empty() ? "" : joint) + Field(row, "element");
        said.line += (said.line.empty() ? "" : joint) + Field(row, "line");
        said.evidence += joint + Field(row, "evidence");
        std::pair<std::string, std::string> element = {Field(row, "element"),
                                                       Field(row, "confidence")};
        if (!element.first.empty() && (elements->empty() || elements->back() != element))
            elements->push_back(element);
    }
    return peaks;
}

// "Records within ±0.50 eV of 531.15 eV": the tolerance and the energy.
// A peak's row that some element explains and that has records.
int NamedPeakWithRecords(HWND window)
{
    auto peaks = ListCells(window, IDC_SPECTRA_PEAKS);
    for (size_t i = 0; i < peaks.size(); i++) {
        if (peaks[i][1].empty())
            continue;
        SelectListRow(window, IDC_SPECTRA_PEAKS, (int)i);
        if (!ListCells(window, IDC_SPECTRA_RECORDS).empty())
            return (int)i;
    }
    return -1;
}

void PressControlAnd(HWND window, HWND focus, WPARAM key)
{
    HACCEL keys = LoadAcceleratorsA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDM_SPECTRA_KEYS));
    BYTE state[256], pressed[256];
    GetKeyboardState(state);
    memcpy(pressed, state, sizeof pressed);
    pressed[VK_CONTROL] = 0x80;
    SetKeyboardState(pressed);
    MSG message = {focus, WM_KEYDOWN, key, 0x00000001, 0, {0, 0}};
    EXPECT_TRUE(TranslateSpectraMessage(window, keys, &message));
    SetKeyboardState(state);
}

std::wstring ClipboardText()
{
    std::wstring text;
    if (!OpenClipboard(NULL))
        return text;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const wchar_t* locked = data != NULL ? (const wchar_t*)GlobalLock(data) : NULL;
    if (locked != NULL) {
        text = locked;
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// The drawing below the SVG's title, the one text the window words its own
// way: a title of another length takes other rows, and moves the drawing
// and the picture's height by their height.
std::string WithoutTitle(const std::string& svg)
{
    const std::string row = "<text class=\"title\"";
    size_t last = svg.rfind(row);
    if (last == std::string::npos)
        return svg;
    std::string body = svg.substr(svg.find('\n', last) + 1);
    const std::string moved = "<g transform=\"translate(0,";
    if (body.compare(0, moved.size(), moved) == 0) {
        body.erase(0, body.find('\n') + 1);
        size_t close = body.rfind("</g>\n</svg>\n");
        if (close != std::string::npos)
            body.erase(close, 5);
    }
    return body;
}

} // namespace

TEST(SpectraAnswer, ThePeaksAndElementsAreThoseVantelixFindNames)
{
    for (const char* name : SURVEYS) {
        SCOPED_TRACE(name);
        std::string path = ScanPath(name);
        std::vector<std::pair<std::string, std::string>> elements;
        std::map<std::string, PeakSaid> said = FindSurvey(path, &elements);
        ASSERT_FALSE(said.empty());
        HWND window = StartSpectra(path.c_str());
        ASSERT_NE(window, nullptr);
        size_t named = 0;
        for (const auto& row : ListCells(window, IDC_SPECTRA_PEAKS)) {
            SCOPED_TRACE(row[0]);
            ASSERT_EQ(row.size(), 4u);
            auto found = said.find(row[0]);
            if (found == said.end()) {
                // A peak vantelix-find leaves out of the survey (outside the
                // energies a record can have) is named by nothing here either.
                EXPECT_EQ(row[1], "");
                continue;
            }
            EXPECT_EQ(row[1], found->second.element);
            EXPECT_EQ(row[2], found->second.line);
            EXPECT_EQ(row[3], found->second.evidence);
            named += !row[1].empty();
            said.erase(found);
        }
        EXPECT_TRUE(said.empty()) << said.size() << " peaks of vantelix-find not listed";
        EXPECT_GT(named, 0u);
        std::vector<std::pair<std::string, std::string>> shown;
        for (const auto& row : ListCells(window, IDC_SPECTRA_ELEMENTS))
            shown.push_back({row[0], row[1]});
        EXPECT_EQ(shown, elements);
        CloseSpectra(window);
    }
}

TEST(SpectraAnswer, APeakSelectedListsTheRecordsVantelixFindGivesForItsEnergy)
{
    std::string path = ScanPath(MAIN_SURVEY);
    HWND window = StartSpectra(path.c_str());
    ASSERT_NE(window, nullptr);
    auto peaks = ListCells(window, IDC_SPECTRA_PEAKS);
    ASSERT_FALSE(peaks.empty());
    std::string tolerance, input;
    std::map<std::string, std::vector<std::vector<std::string>>> shown;
    for (size_t i = 0; i < peaks.size(); i++) {
        SelectListRow(window, IDC_SPECTRA_PEAKS, (int)i);
        EXPECT_EQ(SendDlgItemMessageA(window, IDC_SPECTRA_PLOT, PLM_GETSELECTED, 0, 0), (LRESULT)i);
        std::string searched, measured;
        ReadRecordsLabel(window, &tolerance, &searched, &measured);
        EXPECT_EQ(measured, peaks[i][0]);
        input += searched + "\n";
        shown[searched] = ListCells(window, IDC_SPECTRA_RECORDS);
    }
    // The same energies, after the window's shift, at its tolerance, by
    // energy as the window sorts them.
    std::string csv = RunFindProgram(
        "- --tol " + tolerance + " --sort energy --format csv" + DataOption(), input);
    std::map<std::string, std::vector<std::vector<std::string>>> expected;
    for (const auto& row : CsvRecords(csv))
        expected[Field(row, "measured_eV")].push_back(
            {Field(row, "element"), Field(row, "line"), Field(row, "formula"),
             Field(row, "energy_eV"), Field(row, "detail_code")});
    size_t withRecords = 0;
    for (const auto& entry : shown) {
        SCOPED_TRACE(entry.first);
        EXPECT_EQ(entry.second, expected[entry.first]);
        withRecords += !entry.second.empty();
    }
    EXPECT_GT(withRecords, 0u);
    CloseSpectra(window);
}

TEST(SpectraAnswer, AClickOnAPeakInThePlotSelectsItsRowAndListsItsRecords)
{
    HWND window = StartSpectra(ScanPath(MAIN_SURVEY).c_str());
    ASSERT_NE(window, nullptr);
    HWND plot = GetDlgItem(window, IDC_SPECTRA_PLOT);
    UpdateWindow(plot);
    // A click on a label in the band above the curve.
    PlotLabelBox labels[64];
    int count = (int)SendMessageA(plot, PLM_GETLABELS, 64, (LPARAM)labels);
    ASSERT_GT(count, 2);
    const PlotLabelBox& label = labels[count / 2];
    int x = (label.box.left + label.box.right) / 2, y = (label.box.top + label.box.bottom) / 2;
    SendMessageA(plot, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(plot, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    EXPECT_EQ(SelectedRow(window, IDC_SPECTRA_PEAKS), label.peak);
    EXPECT_EQ(SendMessageA(plot, PLM_GETSELECTED, 0, 0), label.peak);
    std::string tolerance, searched, measured;
    ReadRecordsLabel(window, &tolerance, &searched, &measured);
    EXPECT_EQ(measured, ListCells(window, IDC_SPECTRA_PEAKS)[label.peak][0]);

    // A click on the curve at another peak.
    const PlotLabelBox& other = labels[0];
    double peakEnergy = atof(ListCells(window, IDC_SPECTRA_PEAKS)[other.peak][0].c_str());
    PlotView view = {};
    SendMessageA(plot, PLM_GETVIEW, 0, (LPARAM)&view);
    RECT client;
    GetClientRect(plot, &client);
    x = (int)(EnergyToX(view, peakEnergy) + 0.5);
    y = client.bottom * 3 / 4;
    SendMessageA(plot, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(plot, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    EXPECT_EQ(SelectedRow(window, IDC_SPECTRA_PEAKS), other.peak);
    CloseSpectra(window);
}

TEST(SpectraAnswer, CtrlCCopiesTheSelectedRecordAsTheDialogsCopyInfoDoes)
{
    HWND window = StartSpectra(ScanPath(MAIN_SURVEY).c_str());
    ASSERT_NE(window, nullptr);
    ASSERT_GE(NamedPeakWithRecords(window), 0);
    SelectListRow(window, IDC_SPECTRA_RECORDS, 0);
    std::vector<std::string> cells = ListCells(window, IDC_SPECTRA_RECORDS)[0];
    PressControlAnd(window, GetDlgItem(window, IDC_SPECTRA_RECORDS), 'C');
    std::string expected =
        "Element: " + cells[0] + "\r\nSpectral Line: " + cells[1] + "\r\nFormula: " + cells[2] +
        "\r\nEnergy (eV): " + cells[3] +
        "\r\nDetails: http://srdata.nist.gov/xps/XPSDetailPage.aspx?AllDataNo=" + cells[4];
    EXPECT_EQ(ClipboardText(), Widen(expected));
    CloseSpectra(window);
}

TEST(SpectraAnswer, SaveWritesThePictureOfTheCommandLineAndTheListsAsCsv)
{
    std::string path = ScanPath(MAIN_SURVEY);
    HWND window = StartSpectra(path.c_str());
    ASSERT_NE(window, nullptr);

    // New names each: Save asks before it replaces a file.
    std::string picture = WorkPath("saved picture.svg"), peaks = WorkPath("saved peaks.csv"),
                records = WorkPath("saved records.csv");
    for (const std::string& name : {picture, peaks, records})
        DeleteFileW(Widen(name).c_str());
    FileDialogSeen seen = RunAnsweringFileDialog(
        [&] { SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDM_SAVE_PICTURE, 0), 0); }, picture);
    EXPECT_TRUE(seen.appeared);
    EXPECT_FALSE(seen.another);
    std::string drawn = WorkPath("find picture.svg");
    RunFindProgram("--spectrum " + Quoted(path) + " --svg " + Quoted(drawn) + DataOption(), "");
    std::string saved = ReadWholeText(picture);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(WithoutTitle(saved), WithoutTitle(ReadWholeText(drawn)));

    RunAnsweringFileDialog(
        [&] { SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDM_SAVE_PEAKS, 0), 0); }, peaks);
    auto rows = CsvRecords(ReadWholeText(peaks));
    auto listed = ListCells(window, IDC_SPECTRA_PEAKS);
    ASSERT_EQ(rows.size(), listed.size());
    for (size_t i = 0; i < rows.size(); i++)
        EXPECT_EQ(
            (std::vector<std::string>{Field(rows[i], "measured_eV"), Field(rows[i], "element"),
                                      Field(rows[i], "line"), Field(rows[i], "evidence")}),
            listed[i]);

    ASSERT_GE(NamedPeakWithRecords(window), 0);
    RunAnsweringFileDialog(
        [&] { SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDM_SAVE_RECORDS, 0), 0); }, records);
    std::vector<std::vector<std::string>> written = ParseCsv(ReadWholeText(records));
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written[0],
              (std::vector<std::string>{"element", "line", "formula", "energy_eV", "detail_code"}));
    written.erase(written.begin());
    EXPECT_EQ(written, ListCells(window, IDC_SPECTRA_RECORDS));
    CloseSpectra(window);
}

// Without a data file the spectrum and its peaks still show; the records
// list says why it stays empty, and the status bar says it whole.
TEST(SpectraAnswer, WithoutTheDataFileThePeaksShowAndRecordsCannotBeListed)
{
    std::string path = ScanPath(MAIN_SURVEY);
    std::string damaged = WorkPath("damaged data.bin");
    HANDLE file = CreateFileW(Widen(damaged).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD written = 0;
    WriteFile(file, "NOTVANTELIX-----", 16, &written, NULL);
    CloseHandle(file);
    const struct {
        std::string data;
        std::string note;
    } cases[] = {
        {WorkPath("no such folder\\Vantelix.bin"),
         "Records cannot be listed: there is no Vantelix.bin in the current folder or beside "
         "the program."},
        {damaged,
         "Records cannot be listed: " + damaged + ": the file does not start with VANTELIX"},
    };
    std::string listing =
        RunFindProgram("--spectrum " + Quoted(path) + " --list-peaks --format csv", "");
    std::vector<std::string> found;
    for (const auto& row : CsvRecords(listing))
        found.push_back(Field(row, "measured_eV"));
    for (const auto& each : cases) {
        SCOPED_TRACE(each.data);
        HWND window = StartSpectra(path.c_str(), each.data.c_str());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(StatusText(window, 2), each.note);
        std::vector<std::string> listed;
        for (const auto& row : ListCells(window, IDC_SPECTRA_PEAKS))
            listed.push_back(row[0]);
        EXPECT_EQ(listed, found);
        SelectListRow(window, IDC_SPECTRA_PEAKS, 0);
        EXPECT_TRUE(ListCells(window, IDC_SPECTRA_RECORDS).empty());
        EXPECT_EQ(ControlText(window, IDC_SPECTRA_RECORDS_LABEL),
                  "&Records: none without the data file");
        CloseSpectra(window);
    }
}
