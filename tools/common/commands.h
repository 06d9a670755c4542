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

struct Database;
struct DatabaseCheck;

// Opens the data file into db. When it cannot be used, db stays closed and
// the file is read once more to say exactly why: the returned check.
DatabaseCheck OpenDatabaseOrExplain(const char* path, Database* db);

// Ends a tool's run: flushes out and turns a failed write (a full disk, a
// closed descriptor) into status 1 with the reason on err. A reader that has
// gone away (a broken pipe) is not an error. Returns the final status.
int FinishOutput(const char* program, FILE* out, FILE* err, int status);

// The largest spectrum file the tools read: its points are held several
// times over while its peaks are searched.
#define TOOL_MAX_SPECTRUM_BYTES ((uint64_t)64 << 20)

// Reads a whole regular file of at most maxSize bytes into a new buffer
// (NUL-terminated, released with free). Anything else (a folder, a FIFO, a
// device, a larger file) is refused before a byte is read; reason then
// says why in a few words.
bool ReadWholeFile(const char* path, uint64_t maxSize, char** data, size_t* size,
                   const char** reason);

// Reads a whole stream (standard input) of at most maxSize bytes into data;
// reason says why not, with the same words as ReadWholeFile.
bool ReadWholeStream(FILE* in, uint64_t maxSize, std::string* data, const char** reason);

// True when both names lead to one existing file (links and other spellings too).
bool IsSameFile(const char* first, const char* second);

// Writes bytes to a new, exclusively created temporary file beside path and
// renames it over path only when everything was written, so an existing
// file is never left half-written and keeps its permissions. The temporary
// file is removed on failure and on an interrupt. reason says why it failed.
bool ReplaceFileAtomically(const char* path, const void* data, size_t size, const char** reason);
