// Files the window cannot show: each is refused with one message box that
// says what vantelix-find says of it on the same file ("FILE:LINE: reason"
// from the readers, the reason the file cannot be read otherwise), and the
// window keeps showing what it showed.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "plot.h"
#include "spectra_harness.h"
#include "spectra_resource.h"
#include "spectra_state.h"

namespace
{

const char SURVEY[] = "al-foil-survey.vms";

bool WriteText(const std::string& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD written = 0;
    bool ok = file != INVALID_HANDLE_VALUE &&
              WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, NULL) &&
              written == bytes.size();
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return ok;
}

// A file one byte over the 64 MiB the readers take, without writing it:
// its end set past what it holds.
bool WriteHugeFile(const std::string& path)
{
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    LARGE_INTEGER size;
    size.QuadPart = (64LL << 20) + 1;
    bool ok = file != INVALID_HANDLE_VALUE && SetFilePointerEx(file, size, NULL, FILE_BEGIN) &&
              SetEndOfFile(file);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return ok;
}

// Bytes that are no text: NULs and every byte value, as a program or an
// image would be.
std::string BinaryBytes()
{
    std::string bytes;
    unsigned value = 12345;
    for (int i = 0; i < 4096; i++) {
        value = value * 1103515245u + 12345u;
        bytes += (char)(value >> 16);
    }
    return bytes;
}

// The real survey with one of its intensities made a word.
std::string DamagedSurvey()
{
    std::string text = ReadWholeText(ScanPath(SURVEY));
    size_t at = text.rfind("\n", text.size() / 2);
    return text.substr(0, at + 1) + "twelve" + text.substr(text.find('\n', at + 1));
}

// What vantelix-find says of the file, without its own name in front.
std::string FindSays(const std::string& path)
{
    return RunFindProgram("--spectrum \"" + path + "\" --list-peaks", "", NULL, true);
}

struct Shown {
    std::string title;
    std::vector<std::vector<std::string>> peaks;
    double low, high;
};

Shown WhatIsShown(HWND window)
{
    PlotView view = {};
    SendDlgItemMessageA(window, IDC_SPECTRA_PLOT, PLM_GETVIEW, 0, (LPARAM)&view);
    return Shown{WindowTitle(window), ListCells(window, IDC_SPECTRA_PEAKS), view.low, view.high};
}

// One class of file that cannot be shown: how to make it.
struct HostileFile {
    const char* what; // the test's name
    const char* name; // the file's, in the working folder
    bool (*make)(const std::string& path);
};

bool MakeDamaged(const std::string& path)
{
    return WriteText(path, DamagedSurvey());
}

bool MakeCut(const std::string& path)
{
    std::string text = ReadWholeText(ScanPath(SURVEY));
    return WriteText(path, text.substr(0, text.size() / 3));
}

bool MakeEmpty(const std::string& path)
{
    return WriteText(path, "");
}

bool MakeBinary(const std::string& path)
{
    return WriteText(path, BinaryBytes());
}

bool MakeFolder(const std::string& path)
{
    CreateDirectoryW(Widen(path).c_str(), NULL);
    DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool MakeNothing(const std::string& path)
{
    DeleteFileW(Widen(path).c_str());
    return GetFileAttributesW(Widen(path).c_str()) == INVALID_FILE_ATTRIBUTES;
}

const HostileFile HOSTILE_FILES[] = {
    {"Damaged", "damaged.vms", MakeDamaged},
    {"Cut", "cut.vms", MakeCut},
    {"Empty", "empty.vms", MakeEmpty},
    {"Binary", "binary.vms", MakeBinary},
    {"OverTheSizeLimit", "huge.vms", WriteHugeFile},
    {"AFolder", "a folder.vms", MakeFolder},
    {"MissingWithANameNotAscii", u8"\u0441\u043F\u0435\u043A\u0442\u0440 \u00E9\u00E9.vms",
     MakeNothing},
};

// Named by its class in the tests' names.
void PrintTo(const HostileFile& file, std::ostream* out)
{
    *out << file.what;
}

class SpectraHostile : public testing::TestWithParam<HostileFile>
{
};

} // namespace

TEST_P(SpectraHostile, GetsOneMessageAsVantelixFindSaysAndTheWindowKeepsItsSpectrum)
{
    const HostileFile& file = GetParam();
    std::string path = WorkPath(file.name);
    ASSERT_TRUE(file.make(path));
    HWND window = StartSpectra(ScanPath(SURVEY).c_str());
    ASSERT_NE(window, nullptr);
    Shown before = WhatIsShown(window);
    ASSERT_FALSE(before.peaks.empty());
    std::string message = RunExpectingMessage([&] { OpenSpectrumFile(window, path.c_str()); });
    // vantelix-find's one line: "vantelix-find: FILE:LINE: reason".
    std::string said = FindSays(path);
    std::string prefix = "vantelix-find: ";
    ASSERT_EQ(said.find(prefix), 0u) << said;
    said = said.substr(prefix.size(), said.find_first_of("\r\n") - prefix.size());
    EXPECT_EQ(message, said);
    EXPECT_EQ(message.find(path), 0u) << message;
    Shown after = WhatIsShown(window);
    EXPECT_EQ(after.title, before.title);
    EXPECT_EQ(after.peaks, before.peaks);
    EXPECT_EQ(after.low, before.low);
    EXPECT_EQ(after.high, before.high);
    CloseSpectra(window);
    // The huge file is sparse, but 64 MiB to a listing all the same.
    DeleteFileW(Widen(path).c_str());
    RemoveDirectoryW(Widen(path).c_str());
}

INSTANTIATE_TEST_SUITE_P(Files, SpectraHostile, testing::ValuesIn(HOSTILE_FILES),
                         [](const testing::TestParamInfo<HostileFile>& file) {
                             return std::string(file.param.what);
                         });
