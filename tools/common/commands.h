// What the command-line tools share: exit statuses, reading input files,
// writing outputs safely and finishing a run.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>

// Exit statuses shared by the tools.
enum {
    EXIT_TOOL_OK = 0,
    EXIT_TOOL_BAD_DATA = 1,
    EXIT_TOOL_USAGE = 2,
};

// An argument or a file name as every message of the tools shows it, so that
// a message stays one line and nothing in a name acts on the terminal. Valid
// UTF-8 text is kept as it is, backslashes included (Windows paths are full
// of them). Shown as escapes instead: line feed, carriage return and tab as
// \n, \r and \t; other C0 controls, DEL and each byte that is not part of
// valid UTF-8 as \xHH; C1 controls, U+2028/U+2029 and the bidirectional
// controls as \uHHHH.
std::string EscapeForMessage(const std::string& text);

struct Database;
struct DatabaseCheck;

// Opens the data file into db. When it cannot be used, db stays closed and
// the file is read once more to say exactly why: the returned check.
DatabaseCheck OpenDatabaseOrExplain(const char* path, Database* db);

// Ends a tool's run: flushes out and turns a failed write (a full disk, a
// closed descriptor) into status 1 with the reason on err. A reader that has
// gone away (a broken pipe) is not an error. Returns the final status.
int FinishOutput(const char* program, FILE* out, FILE* err, int status);

// Reads a whole regular file of at most maxSize bytes into a new buffer
// (NUL-terminated, released with free). Anything else (a folder, a FIFO, a
// device, a larger file) is refused before a byte is read; reason then
// says why in a few words.
bool ReadWholeFile(const char* path, uint64_t maxSize, char** data, size_t* size,
                   const char** reason);

// True when both names lead to one existing file (links and other spellings too).
bool IsSameFile(const char* first, const char* second);

// Writes bytes to a new, exclusively created temporary file beside path and
// renames it over path only when everything was written, so an existing
// file is never left half-written and keeps its permissions. The temporary
// file is removed on failure and on an interrupt. reason says why it failed.
bool ReplaceFileAtomically(const char* path, const void* data, size_t size, const char** reason);
