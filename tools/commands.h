// The command-line tools as functions, so tests run them in-process.
#pragma once

#include <stdio.h>

// Exit statuses shared by the tools.
enum {
    EXIT_TOOL_OK = 0,
    EXIT_TOOL_BAD_DATA = 1,
    EXIT_TOOL_USAGE = 2,
};

// vantelix-pack INPUT.csv OUTPUT.bin
int RunPack(int argc, char** argv, FILE* out, FILE* err);
// vantelix-dump [--check] FILE.bin
int RunDump(int argc, char** argv, FILE* out, FILE* err);

struct Database;
struct DatabaseCheck;

// Opens the data file into db. When it cannot be used, db stays closed and
// the file is read once more to say exactly why: the returned check.
DatabaseCheck OpenDatabaseOrExplain(const char* path, Database* db);

// Ends a tool's run: flushes out and turns a failed write (a full disk, a
// closed descriptor) into status 1 with the reason on err. A reader that has
// gone away (a broken pipe) is not an error. Returns the final status.
int FinishOutput(const char* program, FILE* out, FILE* err, int status);

// Reads a whole file into a new buffer; false when it cannot be read.
bool ReadWholeFile(const char* path, char** data, size_t* size);
// Writes bytes to a temporary file beside path and renames it over path only
// when everything was written, so an existing file is never left half-written.
bool ReplaceFileAtomically(const char* path, const void* data, size_t size);
