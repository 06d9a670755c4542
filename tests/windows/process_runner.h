// Starting the real programs beside the tests, as a user would, and finding
// their windows.
#pragma once

#include <windows.h>

#include <string>

// Starts the program of that name from the tests' own folder, with the
// arguments after its name, in folder. When output is not null, standard
// output and standard error both go there. Wide forms throughout, so that
// names reach the program the same whatever the tests' own code page.
PROCESS_INFORMATION StartProgram(const std::wstring& name, const std::wstring& arguments,
                                 const std::wstring& folder, HANDLE output);

// Waits up to ten seconds for the process to end and returns its exit code
// (0xDEAD when it had to be ended), closing its handles.
DWORD WaitForExit(PROCESS_INFORMATION process);

// A visible top-level window of the process titled like the program's: the
// main dialog (with its results list) or, when wantResults is false, the
// message box; null after ten seconds.
HWND WaitForWindow(DWORD processId, bool wantResults);

// Runs a tool to its end with standard output and error into outputPath
// (created or emptied) and returns the exit code.
DWORD RunTool(const std::wstring& name, const std::wstring& arguments,
              const std::wstring& outputPath);

// A whole file's bytes, or "" when it cannot be read.
std::string ReadFileText(const std::wstring& path);
