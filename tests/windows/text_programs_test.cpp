// The UTF-8 sample table through the real programs: vantelix-pack, the
// window, vantelix-dump and vantelix-find, with file and folder names that
// are not ASCII, output redirected to files and shown in a console.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "dialog_harness.h"
#include "process_runner.h"
#include "resource.h"
#include "vantelix_version.h"

namespace
{

// The folder and the names the sample lives under, as a user might name them.
#define SAMPLE_FOLDER L"donn\u00E9es \u03B1"
#define SAMPLE_CSV SAMPLE_FOLDER L"\\\u00E9tats naturels.csv"
#define SAMPLE_BIN SAMPLE_FOLDER L"\\Vantelix.bin"

std::wstring FromUtf8(const std::string& text)
{
    std::wstring wide(text.size() + 1, L'\0');
    int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), &wide[0], (int)wide.size());
    wide.resize(length > 0 ? length : 0);
    return wide;
}

std::wstring Quoted(const std::wstring& text)
{
    return L"\"" + text + L"\"";
}

// The sample CSV (copied beside the tests by the build) under a non-ASCII
// name, packed by vantelix-pack into the same folder. Returns pack's status.
DWORD PackSample()
{
    CreateDirectoryW(SAMPLE_FOLDER, NULL);
    if (!CopyFileW(L"natural_forms.csv", SAMPLE_CSV, FALSE))
        return 0xDEAD;
    return RunTool(L"vantelix-pack.exe", Quoted(SAMPLE_CSV) + L" " + Quoted(SAMPLE_BIN),
                   SAMPLE_FOLDER L"\\pack.txt");
}

// Text mode of the C library on Windows: each line ends in CR LF.
std::string WithWindowsLineEnds(const std::string& text)
{
    std::string converted;
    for (char c : text) {
        if (c == '\n')
            converted += '\r';
        converted += c;
    }
    return converted;
}

std::wstring WindowText(HWND window)
{
    wchar_t text[1024] = L"";
    SendMessageW(window, WM_GETTEXT, 1024, (LPARAM)text);
    return text;
}

// The bytes of a resource of the program file, or "" when it has none.
std::string ProgramResource(HMODULE program, LPCWSTR name, LPCWSTR type)
{
    HRSRC found = FindResourceW(program, name, type);
    const char* data =
        found != NULL ? (const char*)LockResource(LoadResource(program, found)) : NULL;
    return data != NULL ? std::string(data, SizeofResource(program, found)) : std::string();
}

void Command(HWND dialog, int id)
{
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
}

} // namespace

TEST(TextPrograms, EveryToolCarriesTheUtf8ManifestAndAVersionRecord)
{
    for (const wchar_t* tool :
         {L"vantelix-pack.exe", L"vantelix-dump.exe", L"vantelix-gen.exe", L"vantelix-find.exe"}) {
        SCOPED_TRACE(std::wstring(tool));
        HMODULE program = LoadLibraryExW(tool, NULL, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(program, nullptr);
        std::string manifest = ProgramResource(program, MAKEINTRESOURCEW(1), (LPCWSTR)RT_MANIFEST);
        EXPECT_NE(manifest.find("<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/"
                                "WindowsSettings\">UTF-8</activeCodePage>"),
                  std::string::npos);
        std::string version =
            ProgramResource(program, MAKEINTRESOURCEW(VS_VERSION_INFO), (LPCWSTR)RT_VERSION);
        size_t fixed = version.find("\xBD\x04\xEF\xFE");
        ASSERT_NE(fixed, std::string::npos);
        const VS_FIXEDFILEINFO* info = (const VS_FIXEDFILEINFO*)(version.data() + fixed);
        const DWORD versionMS = (VANTELIX_VERSION_MAJOR << 16) | VANTELIX_VERSION_MINOR;
        EXPECT_EQ(info->dwFileVersionMS, versionMS);
        EXPECT_EQ(info->dwProductVersionMS, versionMS);
        // The version record's texts are UTF-16: the tool's own file name.
        std::wstring texts((const wchar_t*)version.data(), version.size() / 2);
        EXPECT_NE(texts.find(tool), std::wstring::npos);
        FreeLibrary(program);
    }
}

TEST(TextPrograms, PackAndDumpTakeNonAsciiFileNamesAndRoundTrip)
{
    ASSERT_EQ(PackSample(), 0u) << ReadFileText(SAMPLE_FOLDER L"\\pack.txt");
    std::wstring dumped = SAMPLE_FOLDER L"\\dump \u2082.csv";
    ASSERT_EQ(RunTool(L"vantelix-dump.exe", Quoted(SAMPLE_BIN), dumped), 0u);
    // What reaches the redirected file: the sample's UTF-8 bytes, no mark in
    // front, the lines ended the Windows way by the C library.
    EXPECT_EQ(ReadFileText(dumped), WithWindowsLineEnds(ReadFileText(L"natural_forms.csv")));

    // That CSV packs to the same data file again.
    std::wstring again = SAMPLE_FOLDER L"\\again \u03B2.bin";
    ASSERT_EQ(RunTool(L"vantelix-pack.exe", Quoted(dumped) + L" " + Quoted(again),
                      SAMPLE_FOLDER L"\\pack.txt"),
              0u);
    EXPECT_EQ(ReadFileText(again), ReadFileText(SAMPLE_BIN));

    // A missing file is named in the message as it was typed.
    std::wstring message = SAMPLE_FOLDER L"\\message.txt";
    EXPECT_EQ(RunTool(L"vantelix-dump.exe", L"\"manquant \u00FC.bin\"", message), 1u);
    EXPECT_EQ(ReadFileText(message).rfind(u8"vantelix-dump: manquant ü.bin: ", 0), 0u)
        << ReadFileText(message);
}

TEST(TextPrograms, FindWritesUtf8JsonToARedirectedFile)
{
    ASSERT_EQ(PackSample(), 0u);
    std::wstring found = SAMPLE_FOLDER L"\\found.json";
    ASSERT_EQ(RunTool(L"vantelix-find.exe",
                      L"--data " + Quoted(SAMPLE_BIN) + L" 706.8 --tol 0.1 --format json", found),
              0u);
    std::string json = ReadFileText(found);
    EXPECT_NE(json.find(u8"\"line\": \"2p₃/₂\", \"formula\": \"α-Fe\", \"energy_eV\": 706.80"),
              std::string::npos)
        << json;
}

TEST(TextPrograms, TheWindowShowsAndCopiesThePackedSample)
{
    ASSERT_EQ(PackSample(), 0u);
    PROCESS_INFORMATION process = StartProgram(L"Vantelix.exe", L"", SAMPLE_FOLDER, NULL);
    ASSERT_NE(process.hProcess, nullptr);
    HWND dialog = WaitForWindow(process.dwProcessId, true);
    ASSERT_NE(dialog, nullptr);
    SendMessageW(GetDlgItem(dialog, IDC_ENERGY), WM_SETTEXT, 0, (LPARAM)L"700");
    SendMessageW(GetDlgItem(dialog, IDC_DISPERSION), WM_SETTEXT, 0, (LPARAM)L"20");
    Command(dialog, IDC_FIND);
    HWND results = GetDlgItem(dialog, IDC_RESULTS);
    EXPECT_EQ(SendMessageW(results, LVM_GETITEMCOUNT, 0, 0), 3);
    // The last row by energy, selected from the keyboard as a user would.
    SendMessageW(results, WM_KEYDOWN, VK_END, 0);
    std::wstring expected =
        FromUtf8(u8"Element: Fe\r\nSpectral Line: 2p₁/₂\r\nFormula: α-Fe\r\nEnergy (eV): 719.90\r\n"
                 u8"Details: http://srdata.nist.gov/xps/XPSDetailPage.aspx?AllDataNo=0");
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_INFO)), expected);
    Command(dialog, IDC_COPY_INFO);
    EXPECT_EQ(ReadClipboardUnicode(), expected);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(WaitForExit(process), 0u);
}

TEST(TextPrograms, AConsoleShowsTheCharactersAndKeepsItsCodePage)
{
    ASSERT_EQ(PackSample(), 0u);
    // A console of its own, in the OEM code page cmd.exe uses on a Western
    // Windows, where UTF-8 bytes would show as box-drawing characters.
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    ASSERT_TRUE(SetConsoleOutputCP(437));
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    HANDLE screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE);
    DWORD status = WaitForExit(StartProgram(
        L"vantelix-find.exe", L"--data " + Quoted(SAMPLE_BIN) + L" 706.8 --tol 0.1", L"", screen));
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(GetConsoleOutputCP(), 437u) << "the console's code page is put back";

    CONSOLE_SCREEN_BUFFER_INFO info = {};
    GetConsoleScreenBufferInfo(screen, &info);
    std::wstring shown;
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; row++) {
        std::wstring line(info.dwSize.X, L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen, &line[0], info.dwSize.X, COORD{0, row}, &read);
        line.resize(read);
        shown += line.substr(0, line.find_last_not_of(L' ') + 1) + L"\n";
    }
    CloseHandle(screen);
    FreeConsole();
    EXPECT_NE(shown.find(FromUtf8(u8"706.80 eV ± 0.10 eV: 1 match")), std::wstring::npos) << shown;
    EXPECT_NE(shown.find(FromUtf8(u8"Δ (eV)")), std::wstring::npos);
    EXPECT_NE(shown.find(FromUtf8(u8"2p₃/₂")), std::wstring::npos);
    EXPECT_NE(shown.find(FromUtf8(u8"α-Fe")), std::wstring::npos);
}
