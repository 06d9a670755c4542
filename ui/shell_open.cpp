// The program's one call to the shell: open an address in the browser.
#include <windows.h>
#include <shellapi.h>

#include "details.h"

void OpenAddress(HWND owner, const char* address)
{
    // Neither result says whether a browser came up, so neither is examined.
    CoInitialize(NULL);
    ShellExecuteA(owner, NULL, address, NULL, NULL, SW_SHOWNORMAL);
    CoUninitialize();
}
