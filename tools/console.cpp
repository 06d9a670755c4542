#include "console.h"

#ifdef _WIN32
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

// The console's output code page before the run, put back at exit.
static UINT g_savedOutputCodePage;

static void RestoreConsoleOutput(void)
{
    // Text still buffered was written for UTF-8: it goes out first.
    fflush(stdout);
    fflush(stderr);
    SetConsoleOutputCP(g_savedOutputCodePage);
}

static bool IsConsole(DWORD handleId)
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(handleId), &mode) != 0;
}

void PrepareConsoleOutput(void)
{
    if (!IsConsole(STD_OUTPUT_HANDLE) && !IsConsole(STD_ERROR_HANDLE))
        return;
    UINT current = GetConsoleOutputCP();
    if (current == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8))
        return;
    g_savedOutputCodePage = current;
    atexit(RestoreConsoleOutput);
}
#else
void PrepareConsoleOutput(void)
{
}
#endif
