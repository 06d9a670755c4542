// The real Vantelix.exe started as a user would: with and without its data.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "fixture_image.h"
#include "process_runner.h"
#include "resource.h"

namespace
{

BOOL CALLBACK FindStaticText(HWND child, LPARAM text)
{
    char buffer[128] = "";
    GetWindowTextA(child, buffer, sizeof buffer);
    if (strcmp(buffer, "Can't open Vantelix database file!") == 0)
        *(bool*)text = true;
    return TRUE;
}

} // namespace

TEST(Program, OpensItsWindowOnTheDataAndEscapeEndsIt)
{
    CreateDirectoryA("with_data", NULL);
    ASSERT_TRUE(WriteBytes("with_data\\Vantelix.bin", BuildImage({{28480, 1, "C", "1s", "C"}})));
    PROCESS_INFORMATION process = StartProgram(L"Vantelix.exe", L"", L"with_data", NULL);
    ASSERT_NE(process.hProcess, nullptr);
    HWND dialog = WaitForWindow(process.dwProcessId, true);
    ASSERT_NE(dialog, nullptr);
    // Escape in the focused control: the dialog manager turns it into IDCANCEL.
    HWND focus = GetDlgItem(dialog, IDC_ENERGY);
    PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageA(focus, WM_KEYUP, VK_ESCAPE, 0xC0010001);
    EXPECT_EQ(WaitForExit(process), 0u);
}

TEST(Program, WithoutDataItSaysSoAndEndsWithCodeZero)
{
    CreateDirectoryA("without_data", NULL);
    DeleteFileA("without_data\\Vantelix.bin");
    PROCESS_INFORMATION process = StartProgram(L"Vantelix.exe", L"", L"without_data", NULL);
    ASSERT_NE(process.hProcess, nullptr);
    HWND box = WaitForWindow(process.dwProcessId, false);
    ASSERT_NE(box, nullptr);
    bool saysCantOpen = false;
    EnumChildWindows(box, FindStaticText, (LPARAM)&saysCantOpen);
    EXPECT_TRUE(saysCantOpen);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(WaitForExit(process), 0u);
}
