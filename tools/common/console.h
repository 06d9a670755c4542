// The console as the tools' output: characters, not code-page guesses.
#pragma once

// On Windows, when standard output or standard error is a console, switches
// the console's output code page to UTF-8 for the run (restored at exit), so
// the tools' UTF-8 text shows as written. Redirected output is left alone:
// it stays UTF-8 bytes. A console stream is put in binary mode so that the
// C library hands the bytes over unchanged. Elsewhere it does nothing.
void PrepareConsoleOutput(void);
