// What the command-line tools share: exit statuses, reading input files,
// writing outputs safely and finishing a run.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "text.h"

// Exit statuses shared by the tools.
enum {
    EXIT_TOOL_OK = 0,
    EXIT_TOOL_BAD_DATA = 1,
    EXIT_TOOL_USAGE = 2,
};

struct Database;
struct DatabaseCheck;

// Opens the data file into db. When it cannot be used, db stays closed and
// the file is read once more to say exactly why: the returned check. When it
// cannot be opened at all, systemReason (if given) receives the system's
// reason ("No such file or directory"), else NULL.
DatabaseCheck OpenDatabaseOrExplain(const char* path, Database* db,
                                    const char** systemReason = NULL);

// Bytes after the last record the header counts are allowed by the open
// rule, but no walk reads them: a tool that kept quiet about them would hide
// records. Says so on err, naming where they start; false when there are some.
bool ReportUnreadBytes(const char* program, FILE* err, const std::string& name, const Database* db);

// Ends a tool's run: flushes out and turns a failed write (a full disk, a
// closed descriptor) into status 1 with the reason on err. A reader that has
// gone away (a broken pipe) is not an error. Returns the final status.
int FinishOutput(const char* program, FILE* out, FILE* err, int status);

// Says on err in one line that the run ran out of memory (a std::bad_alloc
// caught at the tool's edge, its Run... function) and returns status 1: a
// file or an answer too large for the memory left is a refusal, not an abort.
int ReportOutOfMemory(const char* program, FILE* err);

// The largest spectrum file the tools read: its points are held several
// times over while its peaks are searched.
#define TOOL_MAX_SPECTRUM_BYTES ((uint64_t)64 << 20)

// Reads a whole regular file of at most maxSize bytes into a new buffer
// (NUL-terminated, released with free). Anything else (a folder, a FIFO, a
// device, a larger file) is refused before a byte is read; reason then
// says why in a few words.
bool ReadWholeFile(const char* path, uint64_t maxSize, char** data, size_t* size,
                   const char** reason);

// Opens a regular file of at most maxSize bytes for reading in binary mode,
// with its size and identity. Anything else is refused as ReadWholeFile
// refuses it, before a byte is read.
struct FileIdentity;
FILE* OpenInputFile(const char* path, uint64_t maxSize, uint64_t* size, FileIdentity* identity,
                    const char** reason);

// On Windows, puts a stream (standard input or output) in binary mode: no
// CR LF translation, no end of the input at a Ctrl+Z byte. Elsewhere the
// bytes are always passed as they are.
void UseBinaryMode(FILE* stream);

// --- Who a file is ---------------------------------------------------------

// The identity of an open file or of the file a name leads to, the same for
// all its names and streams: device and inode number on POSIX systems,
// volume serial number and file index on Windows. Only regular files count
// when outputs are compared with inputs: a run may read and write one
// terminal, but never one file.
struct FileIdentity {
    bool known;
    bool regular;
    uint64_t volume;
    uint64_t index;
};

// The identity of what path leads to (links followed); unknown when it
// does not exist or cannot be opened.
FileIdentity IdentifyPath(const char* path);
// The identity of what an open stream reads or writes.
FileIdentity IdentifyStream(FILE* stream);
// True when both are known and are one object.
bool IsSameIdentity(FileIdentity first, FileIdentity second);

// A file the run reads, and what messages call it ("the data file").
struct RunInput {
    FileIdentity identity;
    const char* role;
};

// The index of the input that is this regular file, or -1.
int FindRunInput(FileIdentity identity, const std::vector<RunInput>& inputs);

// Reads a whole stream (standard input) of at most maxSize bytes into data;
// reason says why not, with the same words as ReadWholeFile.
bool ReadWholeStream(FILE* in, uint64_t maxSize, std::string* data, const char** reason);

// Standard output must not be a file the run reads (vantelix-dump x.bin >>
// x.bin would damage it while it is mapped). When it is, says so on err in
// one line and returns false.
bool CheckStandardOutput(const char* program, FILE* standardOutput,
                         const std::vector<RunInput>& inputs, FILE* err);

// --- Writing an output -------------------------------------------------------

// Every file a tool writes goes through these: the name is resolved once,
// links are followed to the file they lead to (so a link stays a link), and
// what the name stands for decides how it is written.
enum OutputKind {
    OUTPUT_REPLACE,  // a regular file, existing or new: a new file is written
                     // beside it and renamed over it when complete
    OUTPUT_STANDARD, // "-", or another name of the standard output itself
    OUTPUT_STREAM,   // a named pipe: written in place, never renamed over
};

struct OutputFile {
    OutputKind kind;
    std::string target;    // the file or pipe written, at the end of any links
    std::string temporary; // OUTPUT_REPLACE: the new file until it is renamed
    FILE* stream;          // where the bytes go while the output is open
    int input;             // after a refusal for being an input: its index; else -1
};

// Decides where the output called name goes, before anything is written:
// "-" and other names of standard output (/dev/stdout, or the very file it is
// redirected to) are standard output; a link is followed, loops refused;
// a link that leads nowhere makes its target on POSIX systems and is
// refused on Windows; a regular file or a missing one is replaced; a named
// pipe is written as a stream; a folder, a device, a socket or another
// process's descriptor is refused. An output that is one of the inputs, by
// identity, is refused with EXIT_TOOL_USAGE (output->input says which);
// other refusals are EXIT_TOOL_BAD_DATA. Returns EXIT_TOOL_OK when the
// output can be written.
int PlanOutput(const char* name, const std::vector<RunInput>& inputs, FILE* standardOutput,
               OutputFile* output, const char** reason);
// Opens a planned output: creates the temporary file beside the target,
// opens the pipe (refused when no reader is there, instead of waiting), or
// takes standard output, in binary mode on Windows when binary is set.
bool OpenOutput(OutputFile* output, FILE* standardOutput, bool binary, const char** reason);
// Ends an open output: flushes it and renames the temporary file over the
// target. On failure the temporary file is removed and the target untouched.
// A reader that went away from a pipe is not a failure. Standard output is
// only flushed: the tool's FinishOutput reports a failed write there.
bool CommitOutput(OutputFile* output, const char** reason);
// Gives up an open output: the temporary file is removed, the target untouched.
void AbandonOutput(OutputFile* output);
// All of the above for bytes in memory. Returns the status.
int WriteOutputFile(const char* name, const void* data, size_t size,
                    const std::vector<RunInput>& inputs, FILE* standardOutput, bool binary,
                    const char** reason);
// True when name stands for the standard output itself: "-", or another name
// of the same file, pipe or terminal.
bool NamesStandardOutput(const char* name, FILE* standardOutput);
