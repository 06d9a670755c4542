// Vantelix.exe: runs the main dialog and exits when it closes.
#include <windows.h>
#include <commctrl.h>

#include "main_dialog.h"
#include "resource.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    InitCommonControls();
    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_MAIN), NULL, MainDialogProc, 0);
    ExitProcess(0);
}
