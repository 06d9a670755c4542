// VantelixSpectra.exe as built: its manifest (common controls 6, per-monitor
// DPI awareness, the UTF-8 code page), its version record, its icon, its
// menu and keys, and the details format it shares with the dialog.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "spectra_harness.h"
#include "spectra_resource.h"
#include "vantelix_version.h"

namespace
{

HMODULE LoadProgram(const char* name)
{
    return LoadLibraryExA((TestProgramFolder() + name).c_str(), NULL,
                          LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

std::string ProgramResource(HMODULE program, LPCSTR name, LPCSTR type)
{
    HRSRC found = FindResourceA(program, name, type);
    const char* data =
        found != NULL ? (const char*)LockResource(LoadResource(program, found)) : NULL;
    return data != NULL ? std::string(data, SizeofResource(program, found)) : std::string();
}

std::wstring ProgramString(HMODULE program, UINT id)
{
    const wchar_t* text = NULL;
    int length = LoadStringW(program, id, (LPWSTR)&text, 0);
    return length > 0 ? std::wstring(text, length) : std::wstring();
}

} // namespace

TEST(SpectraResources, TheProgramCarriesItsManifestVersionIconMenuAndKeys)
{
    HMODULE program = LoadProgram("VantelixSpectra.exe");
    ASSERT_NE(program, nullptr);
    std::string manifest = ProgramResource(program, MAKEINTRESOURCEA(1), (LPCSTR)RT_MANIFEST);
    for (const char* entry : {"name=\"VantelixSpectra\"",
                              "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                              ">PerMonitorV2, PerMonitor</dpiAwareness>", ">true/pm</dpiAware>",
                              ">UTF-8</activeCodePage>"})
        EXPECT_NE(manifest.find(entry), std::string::npos) << entry;
    std::string version =
        ProgramResource(program, MAKEINTRESOURCEA(VS_VERSION_INFO), (LPCSTR)RT_VERSION);
    size_t fixed = version.find("\xBD\x04\xEF\xFE");
    ASSERT_NE(fixed, std::string::npos);
    const VS_FIXEDFILEINFO* info = (const VS_FIXEDFILEINFO*)(version.data() + fixed);
    EXPECT_EQ(info->dwFileVersionMS,
              (DWORD)((VANTELIX_VERSION_MAJOR << 16) | VANTELIX_VERSION_MINOR));
    std::wstring texts((const wchar_t*)version.data(), version.size() / 2);
    EXPECT_NE(texts.find(L"VantelixSpectra.exe"), std::wstring::npos);
    EXPECT_FALSE(
        ProgramResource(program, MAKEINTRESOURCEA(IDI_MAIN), (LPCSTR)RT_GROUP_ICON).empty());
    HMENU menu = LoadMenuA(program, MAKEINTRESOURCEA(IDM_SPECTRA_MENU));
    ASSERT_NE(menu, nullptr);
    for (UINT command : {IDM_OPEN, IDM_SAVE_PICTURE, IDM_SAVE_PEAKS, IDM_SAVE_RECORDS, IDM_EXIT,
                         IDM_COPY, IDM_WHOLE_BLOCK}) {
        char text[64] = "";
        EXPECT_GT(GetMenuStringA(menu, command, text, sizeof text, MF_BYCOMMAND), 0) << command;
    }
    DestroyMenu(menu);
    HACCEL keys = LoadAcceleratorsA(program, MAKEINTRESOURCEA(IDM_SPECTRA_KEYS));
    ACCEL entries[8];
    int count = keys != NULL ? CopyAcceleratorTableA(keys, entries, 8) : 0;
    ASSERT_EQ(count, 2);
    EXPECT_EQ(entries[0].key, 'O');
    EXPECT_EQ(entries[0].cmd, IDM_OPEN);
    EXPECT_EQ(entries[1].key, 'C');
    EXPECT_EQ(entries[1].cmd, IDM_COPY);
    FreeLibrary(program);
}

TEST(SpectraResources, ARecordReadsAsInTheDialogAndTheCodePageIsUtf8)
{
    HMODULE spectra = LoadProgram("VantelixSpectra.exe");
    HMODULE dialog = LoadProgram("Vantelix.exe");
    ASSERT_NE(spectra, nullptr);
    ASSERT_NE(dialog, nullptr);
    std::wstring format = ProgramString(spectra, IDS_DETAILS_FORMAT);
    EXPECT_FALSE(format.empty());
    EXPECT_EQ(format, ProgramString(dialog, IDS_DETAILS_FORMAT));
    // The dialog's own strings stay whole beside the shared one.
    EXPECT_EQ(ProgramString(dialog, IDS_OPEN_FAILED), L"Can't open Vantelix database file!");
    EXPECT_EQ(ProgramString(spectra, IDS_SPECTRA_FILE_TITLE), L"%1 \x2014 Vantelix Spectra");
    FreeLibrary(dialog);
    FreeLibrary(spectra);
    // The tests carry the program's manifest: their ANSI texts are UTF-8 too.
    EXPECT_EQ(GetACP(), (UINT)CP_UTF8);
}
