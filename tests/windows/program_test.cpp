// The real Vantelix.exe started as a user would: with and without its data.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "fixture_image.h"
#include "resource.h"
#include "vantelix_version.h"

namespace {

struct FoundWindow {
    DWORD processId;
    bool wantResults;  // the main dialog has a results list, the message box not
    HWND window;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM context)
{
    FoundWindow* found = (FoundWindow*)context;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char title[64] = "";
    GetWindowTextA(window, title, sizeof title);
    if (owner != found->processId || strcmp(title, VANTELIX_WINDOW_TITLE) != 0 || !IsWindowVisible(window))
        return TRUE;
    if ((GetDlgItem(window, IDC_RESULTS) != NULL) != found->wantResults)
        return TRUE;
    found->window = window;
    return FALSE;
}

HWND WaitForWindow(DWORD processId, bool wantResults)
{
    FoundWindow found = {processId, wantResults, NULL};
    for (int tries = 0; tries < 200 && found.window == NULL; tries++) {
        EnumWindows(MatchWindow, (LPARAM)&found);
        if (found.window == NULL)
            Sleep(50);
    }
    return found.window;
}

BOOL CALLBACK FindStaticText(HWND child, LPARAM text)
{
    char buffer[128] = "";
    GetWindowTextA(child, buffer, sizeof buffer);
    if (strcmp(buffer, "Can't open Vantelix database file!") == 0)
        *(bool*)text = true;
    return TRUE;
}

// Starts the program in folder and returns its process.
PROCESS_INFORMATION StartProgram(const std::string& folder)
{
    char path[MAX_PATH];
    GetModuleFileNameA(NULL, path, sizeof path);
    std::string exe = path;
    exe = exe.substr(0, exe.find_last_of("\\/") + 1) + "Vantelix.exe";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::string command = "\"" + exe + "\"";
    CreateProcessA(exe.c_str(), &command[0], NULL, NULL, FALSE, 0, NULL, folder.c_str(), &startup,
                   &process);
    return process;
}

DWORD WaitForExit(PROCESS_INFORMATION process)
{
    DWORD code = 0xDEAD;
    if (WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

}  // namespace

TEST(Program, OpensItsWindowOnTheDataAndEscapeEndsIt)
{
    CreateDirectoryA("with_data", NULL);
    ASSERT_TRUE(WriteBytes("with_data\\Vantelix.bin", BuildImage({{28480, 1, "C", "1s", "C"}})));
    PROCESS_INFORMATION process = StartProgram("with_data");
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
    PROCESS_INFORMATION process = StartProgram("without_data");
    ASSERT_NE(process.hProcess, nullptr);
    HWND box = WaitForWindow(process.dwProcessId, false);
    ASSERT_NE(box, nullptr);
    bool saysCantOpen = false;
    EnumChildWindows(box, FindStaticText, (LPARAM)&saysCantOpen);
    EXPECT_TRUE(saysCantOpen);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(WaitForExit(process), 0u);
}
