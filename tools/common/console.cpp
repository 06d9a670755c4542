#include "console.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#define CONSOLE_BUFFER_SIZE 16384

// The console's output code page before the run, put back at exit.
static UINT g_savedOutputCodePage;

static void RestoreConsoleOutput(void)
{
    // Text still buffered was written for UTF-8: it goes out first.
    fflush(stdout);
    fflush(stderr);
    SetConsoleOutputCP(g_savedOutputCodePage);
}

// When the stream is a console, sets it to binary mode with a whole buffer
// and says so. In text mode a C library may convert the bytes on their way to
// a console from its locale's code page (not UTF-8); in binary mode they
// reach the console as written, and the console itself starts a new line at
// each line feed. Unbuffered, a character's bytes could reach the console one
// write each, which a console that does not join them shows as garbage.
static bool PassBytesToConsole(FILE* stream, DWORD handleId)
{
    DWORD mode = 0;
    if (!GetConsoleMode(GetStdHandle(handleId), &mode))
        return false;
    setvbuf(stream, NULL, _IOFBF, CONSOLE_BUFFER_SIZE);
    _setmode(_fileno(stream), _O_BINARY);
    return true;
}

void PrepareConsoleOutput(void)
{
    bool console = PassBytesToConsole(stdout, STD_OUTPUT_HANDLE);
    console = PassBytesToConsole(stderr, STD_ERROR_HANDLE) || console;
    UINT current = GetConsoleOutputCP();
    if (!console || current == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8))
        return;
    g_savedOutputCodePage = current;
    atexit(RestoreConsoleOutput);
}
#else
void PrepareConsoleOutput(void) {}
#endif
