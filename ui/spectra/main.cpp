// VantelixSpectra.exe: the spectrum window, opened on the file named on the
// command line (Explorer's "Open with", a file dropped on the program's
// icon), with the data file from the current folder or beside the program.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "database.h"
#include "spectra_resource.h"
#include "spectra_window.h"
#include "strings.h"

// Vantelix.bin beside the program.
static std::string GetProgramDataPath()
{
    char path[MAX_PATH * 3] = "";
    DWORD length = GetModuleFileNameA(NULL, path, sizeof path);
    std::string folder(path, length < sizeof path ? length : 0);
    size_t slash = folder.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : folder.substr(0, slash + 1)) +
           DATABASE_FILE_NAME;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    OleInitialize(NULL); // the common file dialogs
    // As vantelix-find looks: the current folder first, then the program's.
    std::string beside = GetProgramDataPath();
    const char* dataPaths[] = {DATABASE_FILE_NAME, beside.c_str()};
    char* file = GetCommandLineFile(GetCommandLineW());
    SpectraStart start = {dataPaths, 2, file, TRUE};
    HWND window = CreateSpectraWindow(instance, &start, show);
    FreeText(file);
    HACCEL keys = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDM_SPECTRA_KEYS));
    MSG message;
    while (window != NULL && GetMessageA(&message, NULL, 0, 0) > 0) {
        if (TranslateSpectraMessage(window, keys, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    OleUninitialize();
    ExitProcess(0);
}
