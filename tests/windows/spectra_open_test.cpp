// Opening a spectrum file in the window: named on the command line, dropped
// on the window, chosen in the Open dialog, and by the real program started
// as Explorer starts it; file names that are not ASCII; the blocks of a file
// of several.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "plot.h"
#include "process_runner.h"
#include "spectra_harness.h"
#include "spectra_resource.h"
#include "spectra_window.h"
#include "strings.h"

namespace
{

const char SURVEY[] = "mgfe2o4-spent-survey.vms";
// A name and a folder as a user might give them: accents, Greek, CJK.
const char NON_ASCII_FOLDER[] = u8"spectres \u00E9t\u00E9 \u03B1";
const char NON_ASCII_NAME[] = u8"MgFe\u2082O\u2084 \u8868\u9762.vms";

std::string TitleOf(const std::string& name)
{
    return name + " \xE2\x80\x94 Vantelix Spectra";
}

// The window shows a file: its peaks listed and the plot drawing them.
void ExpectShowsASpectrum(HWND window)
{
    EXPECT_GT(ListCells(window, IDC_SPECTRA_PEAKS).size(), 5u);
    PlotView view = {};
    SendDlgItemMessageA(window, IDC_SPECTRA_PLOT, PLM_GETVIEW, 0, (LPARAM)&view);
    EXPECT_GT(view.wholeHigh - view.wholeLow, 100.0);
}

// A survey copied under a folder and a name that are not ASCII.
std::string NonAsciiSurvey()
{
    std::string path = WorkPath(std::string(NON_ASCII_FOLDER) + "\\" + NON_ASCII_NAME);
    EXPECT_TRUE(CopyTestFile(ScanPath(SURVEY), path));
    return path;
}

// The drop of one file, as Explorer makes it: a DROPFILES head and the
// path in UTF-16, ended by two NULs.
HGLOBAL MakeDrop(const std::string& path)
{
    std::wstring wide = Widen(path);
    SIZE_T bytes = sizeof(DROPFILES) + (wide.size() + 2) * sizeof(wchar_t);
    HGLOBAL drop = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    DROPFILES* head = (DROPFILES*)GlobalLock(drop);
    head->pFiles = sizeof(DROPFILES);
    head->fWide = TRUE;
    memcpy(head + 1, wide.c_str(), wide.size() * sizeof(wchar_t));
    GlobalUnlock(drop);
    return drop;
}

} // namespace

TEST(SpectraOpen, TheFileNamedOnTheCommandLineOpens)
{
    std::string path = NonAsciiSurvey();
    // As Explorer's "Open with" starts the program: the path quoted.
    std::wstring commandLine =
        L"\"C:\\Program Files\\Vantelix\\VantelixSpectra.exe\" \"" + Widen(path) + L"\"";
    char* file = GetCommandLineFile(commandLine.c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::string(file), path);
    HWND window = StartSpectra(file);
    FreeText(file);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(WindowTitle(window), TitleOf(NON_ASCII_NAME));
    ExpectShowsASpectrum(window);
    CloseSpectra(window);

    char* none = GetCommandLineFile(L"VantelixSpectra.exe");
    EXPECT_EQ(none, nullptr);
    FreeText(none);
}

TEST(SpectraOpen, AFileDroppedOnTheWindowOpens)
{
    HWND window = StartSpectra(NULL);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(WindowTitle(window), "Vantelix Spectra");
    EXPECT_TRUE(ListCells(window, IDC_SPECTRA_PEAKS).empty());
    // The window takes drops.
    EXPECT_TRUE(GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    SendMessageA(window, WM_DROPFILES, (WPARAM)MakeDrop(NonAsciiSurvey()), 0);
    EXPECT_EQ(WindowTitle(window), TitleOf(NON_ASCII_NAME));
    ExpectShowsASpectrum(window);
    CloseSpectra(window);
}

TEST(SpectraOpen, AFileChosenInTheOpenDialogOpens)
{
    HWND window = StartSpectra(NULL);
    ASSERT_NE(window, nullptr);
    std::string path = NonAsciiSurvey();
    FileDialogSeen seen = RunAnsweringFileDialog(
        [&] { SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDM_OPEN, 0), 0); }, path);
    EXPECT_TRUE(seen.appeared);
    EXPECT_EQ(seen.types, (std::vector<std::string>{"Spectrum files", "VAMAS (*.vms, *.npl)",
                                                    "SPECS Prodigy (*.xy)",
                                                    "Text (*.txt, *.csv, *.dat)", "All files"}));
    EXPECT_EQ(WindowTitle(window), TitleOf(NON_ASCII_NAME));
    ExpectShowsASpectrum(window);
    CloseSpectra(window);
}

TEST(SpectraOpen, CtrlOOpensTheOpenDialog)
{
    HWND window = StartSpectra(NULL);
    ASSERT_NE(window, nullptr);
    HACCEL keys = LoadAcceleratorsA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDM_SPECTRA_KEYS));
    ASSERT_NE(keys, nullptr);
    BYTE state[256];
    GetKeyboardState(state);
    BYTE pressed[256];
    memcpy(pressed, state, sizeof pressed);
    pressed[VK_CONTROL] = 0x80;
    SetKeyboardState(pressed);
    MSG key = {GetDlgItem(window, IDC_SPECTRA_PEAKS), WM_KEYDOWN, 'O', 0x00180001, 0, {0, 0}};
    std::string path = ScanPath(SURVEY);
    BOOL handled = FALSE;
    FileDialogSeen seen = RunAnsweringFileDialog(
        [&] { handled = TranslateSpectraMessage(window, keys, &key); }, path);
    SetKeyboardState(state);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(seen.appeared);
    EXPECT_EQ(WindowTitle(window), TitleOf(SURVEY));
    CloseSpectra(window);
}

// The real program as Explorer starts it for "Open with": the path as its
// argument, from another folder; it closes on Escape with status 0.
TEST(SpectraOpen, TheProgramOpensItsArgumentAndEscapeEndsIt)
{
    std::string path = NonAsciiSurvey();
    PROCESS_INFORMATION process =
        StartProgram(L"VantelixSpectra.exe", L"\"" + Widen(path) + L"\"", L"", NULL);
    ASSERT_NE(process.hProcess, nullptr);
    std::wstring title = Widen(TitleOf(NON_ASCII_NAME));
    HWND window = NULL;
    for (int tries = 0; tries < 400 && window == NULL; tries++) {
        window = FindWindowW(L"VantelixSpectraWindow", title.c_str());
        if (window == NULL)
            Sleep(50);
    }
    ASSERT_NE(window, nullptr);
    // The demonstration data beside the program: records can be listed.
    EXPECT_EQ(StatusText(window, 2), "");
    HWND focus = GetDlgItem(window, IDC_SPECTRA_PEAKS);
    PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageA(focus, WM_KEYUP, VK_ESCAPE, 0xC0010001);
    EXPECT_EQ(WaitForExit(process), 0u);
}

// Of several blocks the widest comes first, and the chooser lists them all
// as --list-blocks does; choosing one shows its peaks as --block finds them.
TEST(SpectraOpen, TheWidestBlockComesFirstAndAnotherCanBeChosen)
{
    // Eleven blocks, the widest (a survey) the last.
    std::string path = ScanPath("cu-cuo-references.vms");
    std::string listing =
        RunFindProgram("--spectrum \"" + path + "\" --list-blocks --format csv", "");
    auto blocks = CsvRecords(listing);
    ASSERT_EQ(blocks.size(), 11u);
    std::string table = RunFindProgram("--spectrum \"" + path + "\" --list-blocks", "");
    size_t at = table.find("the widest energy range is block ");
    ASSERT_NE(at, std::string::npos);
    int widest = atoi(table.c_str() + at + strlen("the widest energy range is block "));

    HWND window = StartSpectra(path.c_str());
    ASSERT_NE(window, nullptr);
    HWND chooser = GetDlgItem(window, IDC_SPECTRA_BLOCKS);
    ASSERT_EQ(SendMessageA(chooser, CB_GETCOUNT, 0, 0), 11);
    EXPECT_EQ(SendMessageA(chooser, CB_GETCURSEL, 0, 0), widest);
    for (size_t i = 0; i < blocks.size(); i++) {
        char entry[256] = "";
        SendMessageA(chooser, CB_GETLBTEXT, i, (LPARAM)entry);
        SCOPED_TRACE(entry);
        std::string text = entry;
        EXPECT_EQ(text.find(Field(blocks[i], "block") + " "), 0u);
        EXPECT_NE(text.find(Field(blocks[i], "first_eV") + " to " + Field(blocks[i], "last_eV") +
                            " eV, " + Field(blocks[i], "points") + " points"),
                  std::string::npos);
    }

    // Another block: its peaks are those --block gives.
    int other = widest == 0 ? 1 : 0;
    SendMessageA(chooser, CB_SETCURSEL, other, 0);
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_SPECTRA_BLOCKS, CBN_SELCHANGE),
                 (LPARAM)chooser);
    std::string peaks = RunFindProgram("--spectrum \"" + path + "\" --block " +
                                           std::to_string(other) + " --list-peaks --format csv",
                                       "");
    std::vector<std::string> expected, shown;
    for (const auto& peak : CsvRecords(peaks))
        expected.push_back(Field(peak, "measured_eV"));
    for (const auto& row : ListCells(window, IDC_SPECTRA_PEAKS))
        shown.push_back(row[0]);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(shown, expected);
    CloseSpectra(window);
}
