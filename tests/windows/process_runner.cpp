#include "process_runner.h"

#include <string.h>

#include "resource.h"
#include "vantelix_version.h"

namespace
{

struct FoundWindow {
    DWORD processId;
    bool wantResults; // the main dialog has a results list, the message box not
    HWND window;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM context)
{
    FoundWindow* found = (FoundWindow*)context;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t title[64] = L"";
    GetWindowTextW(window, title, 64);
    if (owner != found->processId || wcscmp(title, VANTELIX_WIDE(VANTELIX_WINDOW_TITLE)) != 0 ||
        !IsWindowVisible(window))
        return TRUE;
    if ((GetDlgItem(window, IDC_RESULTS) != NULL) != found->wantResults)
        return TRUE;
    found->window = window;
    return FALSE;
}

std::wstring TestFolder()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(NULL, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

} // namespace

PROCESS_INFORMATION StartProgram(const std::wstring& name, const std::wstring& arguments,
                                 const std::wstring& folder, HANDLE output)
{
    std::wstring exe = TestFolder() + name;
    std::wstring command = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (output != NULL) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = output;
        startup.hStdError = output;
    }
    PROCESS_INFORMATION process = {};
    CreateProcessW(exe.c_str(), &command[0], NULL, NULL, output != NULL, 0, NULL,
                   folder.empty() ? NULL : folder.c_str(), &startup, &process);
    return process;
}

DWORD WaitForExit(PROCESS_INFORMATION process)
{
    DWORD code = 0xDEAD;
    if (process.hProcess == NULL)
        return code;
    if (WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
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

DWORD RunTool(const std::wstring& name, const std::wstring& arguments,
              const std::wstring& outputPath)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    HANDLE output = CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (output == INVALID_HANDLE_VALUE)
        return 0xDEAD;
    DWORD code = WaitForExit(StartProgram(name, arguments, L"", output));
    CloseHandle(output);
    return code;
}

std::string ReadFileText(const std::wstring& path)
{
    std::string text;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, NULL) && read > 0)
        text.append(buffer, read);
    CloseHandle(file);
    return text;
}
