// Drives the spectrum window in-process: created from the program's own
// code on real spectrum files and the demonstration data, operated by
// messages, read back from its controls; message boxes and the common file
// dialogs it opens answered from a second thread, as a user would; and the
// command-line program run on the same files to compare with.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// The folder of the test program (build's bin\), ending in a backslash.
std::string TestProgramFolder();
// The demonstration data file beside the test program.
std::string DemoDataPath();
// A real spectrum file of tests/data/scans, as a full path.
std::string ScanPath(const char* name);
// A full path of a name in the working folder.
std::string WorkPath(const std::string& name);

// Creates the window on the data file (the demonstration data when dataPath
// is null) and opens file when it is given; null when it cannot be made.
HWND StartSpectra(const char* file, const char* dataPath = NULL);
void CloseSpectra(HWND window);

// Delivers the window's posted and sent messages for a moment.
void PumpMessages();

// Rows of a list as their cells, top to bottom.
std::vector<std::vector<std::string>> ListCells(HWND window, int id);
int SelectedRow(HWND window, int id);
void SelectListRow(HWND window, int id, int row);
std::string ControlText(HWND window, int id);
std::string StatusText(HWND window, int part);
// The title in UTF-8.
std::string WindowTitle(HWND window);

// Runs action, which is to show one message box; answers it with OK and
// returns its text (UTF-8), or "" when none appeared.
std::string RunExpectingMessage(const std::function<void()>& action);

// What a common file dialog showed: its file-type entries.
struct FileDialogSeen {
    bool appeared;
    bool another; // a second dialog followed the answer (and was cancelled)
    std::vector<std::string> types;
};
// Runs action, which is to show a common Open or Save dialog; types path
// into its file name field and presses its default button.
FileDialogSeen RunAnsweringFileDialog(const std::function<void()>& action, const std::string& path);

// Runs vantelix-find.exe from the test program's folder, its standard input
// the text given; returns what it wrote to standard output (and standard
// error with errorsToo), and its status.
std::string RunFindProgram(const std::string& arguments, const std::string& input,
                           DWORD* status = NULL, bool errorsToo = false);
// The text's rows as fields, quoted fields unquoted.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text);
// The rows of a CSV with a header as maps from column name to field.
std::vector<std::vector<std::pair<std::string, std::string>>> CsvRecords(const std::string& text);
std::string Field(const std::vector<std::pair<std::string, std::string>>& record,
                  const std::string& column);

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);
std::string ReadWholeText(const std::string& path);
// Copies a file to a new name (created folders included); false when it cannot.
bool CopyTestFile(const std::string& from, const std::string& to);
