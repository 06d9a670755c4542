// Files for the command-line tools: reading an input whole, telling files
// apart by identity, writing every output by one rule, and finishing
// standard output.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <ctype.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "commands.h"
#include "database.h"

int FinishOutput(const char* program, FILE* out, FILE* err, int status)
{
    // A tool that stopped at a failed write comes here with that write's
    // reason still in errno, and the flush may have nothing left to retry.
    int earlier = ferror(out) ? errno : 0;
    errno = 0;
    bool flushed = fflush(out) == 0;
    if (flushed && !ferror(out))
        return status;
    int reason = errno != 0 ? errno : earlier;
    if (reason == EPIPE)
        return status;
    fprintf(err, "%s: cannot write the output: %s\n", program,
            reason != 0 ? strerror(reason) : "a write failed");
    return EXIT_TOOL_BAD_DATA;
}

int ReportOutOfMemory(const char* program, FILE* err)
{
    fprintf(err, "%s: not enough memory to finish; any output file is left as it was\n", program);
    return EXIT_TOOL_BAD_DATA;
}

// --- Reading -------------------------------------------------------------------

static const char FILE_NOT_REGULAR[] = "not a regular file (a directory, a pipe or a device)";
static const char FILE_TOO_LARGE[] = "larger than 4 GiB";
static const char FILE_TOO_LARGE_FOR_SPECTRUM[] = "larger than 64 MiB";

// What a file over its size limit is told.
static const char* DescribeTooLarge(uint64_t maxSize)
{
    if (maxSize == TOOL_MAX_SPECTRUM_BYTES)
        return FILE_TOO_LARGE_FOR_SPECTRUM;
    return maxSize == UINT32_MAX ? FILE_TOO_LARGE : "larger than this tool reads";
}

#ifdef _WIN32

static HANDLE OpenForReading(const char* path)
{
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, NULL);
}

static const char* DescribeLastError()
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "No such file or directory";
    case ERROR_ACCESS_DENIED:
        return "Permission denied";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "No space left on device";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return "another program has it open";
    case ERROR_INVALID_NAME:
        return "not a valid file name";
    default:
        return "the system refused it";
    }
}

static FileIdentity IdentityOfHandle(HANDLE file)
{
    FileIdentity identity = {false, false, 0, 0};
    BY_HANDLE_FILE_INFORMATION info;
    // Only disk files have an index: a console or a pipe has none.
    if (file != INVALID_HANDLE_VALUE && GetFileType(file) == FILE_TYPE_DISK &&
        GetFileInformationByHandle(file, &info)) {
        identity.known = true;
        identity.regular = !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        identity.volume = info.dwVolumeSerialNumber;
        identity.index = ((uint64_t)info.nFileIndexHigh << 32) | info.nFileIndexLow;
    }
    return identity;
}

FILE* OpenInputFile(const char* path, uint64_t maxSize, uint64_t* size, FileIdentity* identity,
                    const char** reason)
{
    FILE* stream = NULL;
    LARGE_INTEGER length;
    DWORD attributes = GetFileAttributesA(path);
    HANDLE file = INVALID_HANDLE_VALUE;
    int descriptor = -1;
    *reason = NULL;
    // A folder cannot be opened as a file at all: say what it is.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *reason = FILE_NOT_REGULAR;
        goto done;
    }
    file = OpenForReading(path);
    if (file == INVALID_HANDLE_VALUE) {
        *reason = DescribeLastError();
        goto done;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        *reason = FILE_NOT_REGULAR;
        goto done;
    }
    if (!GetFileSizeEx(file, &length)) {
        *reason = DescribeLastError();
        goto done;
    }
    if ((uint64_t)length.QuadPart > maxSize) {
        *reason = DescribeTooLarge(maxSize);
        goto done;
    }
    *size = (uint64_t)length.QuadPart;
    *identity = IdentityOfHandle(file);
    descriptor = _open_osfhandle((intptr_t)file, _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        *reason = strerror(errno);
        goto done;
    }
    file = INVALID_HANDLE_VALUE; // the descriptor owns it now
    stream = _fdopen(descriptor, "rb");
    if (stream == NULL)
        *reason = strerror(errno);
    else
        descriptor = -1; // and now the stream
done:
    if (descriptor >= 0)
        _close(descriptor);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return stream;
}

#else

static FileIdentity IdentityOf(const struct stat& info)
{
    FileIdentity identity = {true, S_ISREG(info.st_mode) != 0, (uint64_t)info.st_dev,
                             (uint64_t)info.st_ino};
    return identity;
}

FILE* OpenInputFile(const char* path, uint64_t maxSize, uint64_t* size, FileIdentity* identity,
                    const char** reason)
{
    FILE* stream = NULL;
    struct stat info;
    // Non-blocking, so that a FIFO is refused instead of waiting for a writer.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    *reason = NULL;
    if (fd < 0 || fstat(fd, &info) != 0) {
        *reason = strerror(errno);
        goto done;
    }
    if (!S_ISREG(info.st_mode)) {
        *reason = FILE_NOT_REGULAR;
        goto done;
    }
    if ((uint64_t)info.st_size > maxSize) {
        *reason = DescribeTooLarge(maxSize);
        goto done;
    }
    *size = (uint64_t)info.st_size;
    *identity = IdentityOf(info);
    stream = fdopen(fd, "rb");
    if (stream == NULL)
        *reason = strerror(errno);
    else
        fd = -1; // the stream owns it now
done:
    if (fd >= 0)
        close(fd);
    return stream;
}

#endif

bool ReadWholeFile(const char* path, uint64_t maxSize, char** data, size_t* size,
                   const char** reason)
{
    uint64_t length = 0;
    FileIdentity identity;
    FILE* file = OpenInputFile(path, maxSize, &length, &identity, reason);
    char* buffer = NULL;
    bool ok = false;
    if (file == NULL)
        goto done;
    buffer = length < SIZE_MAX ? (char*)malloc((size_t)length + 1) : NULL;
    if (buffer == NULL) {
        *reason = "not enough memory to read it";
        goto done;
    }
    if (fread(buffer, 1, (size_t)length, file) != (size_t)length) {
        *reason = ferror(file) ? strerror(errno) : "the file became shorter while it was read";
        goto done;
    }
    buffer[length] = '\0';
    *data = buffer;
    *size = (size_t)length;
    buffer = NULL;
    ok = true;
done:
    free(buffer);
    if (file != NULL)
        fclose(file);
    return ok;
}

// --- Who a file is -------------------------------------------------------------

bool IsSameIdentity(FileIdentity first, FileIdentity second)
{
    return first.known && second.known && first.volume == second.volume &&
           first.index == second.index;
}

int FindRunInput(FileIdentity identity, const std::vector<RunInput>& inputs)
{
    if (!identity.regular)
        return -1;
    for (size_t i = 0; i < inputs.size(); i++)
        if (inputs[i].identity.regular && IsSameIdentity(identity, inputs[i].identity))
            return (int)i;
    return -1;
}

bool CheckStandardOutput(const char* program, FILE* standardOutput,
                         const std::vector<RunInput>& inputs, FILE* err)
{
    int input = FindRunInput(IdentifyStream(standardOutput), inputs);
    if (input < 0)
        return true;
    fprintf(err, "%s: standard output is %s; nothing written\n", program, inputs[input].role);
    return false;
}

bool NamesStandardOutput(const char* name, FILE* standardOutput)
{
    return strcmp(name, "-") == 0 ||
           IsSameIdentity(IdentifyPath(name), IdentifyStream(standardOutput));
}

bool ReadWholeStream(FILE* in, uint64_t maxSize, std::string* data, const char** reason)
{
    char chunk[65536];
    data->clear();
    errno = 0;
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, in)) > 0;) {
        if (data->size() + got > maxSize) {
            *reason = DescribeTooLarge(maxSize);
            return false;
        }
        data->append(chunk, got);
    }
    if (ferror(in)) {
        *reason = errno != 0 ? strerror(errno) : "a read failed";
        return false;
    }
    return true;
}

// --- The temporary file ------------------------------------------------------------

// The temporary file being written, removed if the program is interrupted.
// A fixed buffer, so that the signal handler only reads it.
static char g_temporaryPath[4096];

// The signals that end the program while the temporary file exists, and the
// handling each had before, given back when the file is gone.
#ifdef _WIN32
static const int WATCHED_SIGNALS[] = {SIGINT, SIGTERM};
#else
static const int WATCHED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
static void (*g_previousFileSizeHandler)(int);
#endif
static const size_t WATCHED_SIGNAL_COUNT = sizeof WATCHED_SIGNALS / sizeof WATCHED_SIGNALS[0];
static void (*g_previousHandlers[WATCHED_SIGNAL_COUNT])(int);

static void RemoveTemporaryAndStop(int signalNumber)
{
    if (g_temporaryPath[0] != '\0')
        remove(g_temporaryPath);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

static void WatchTemporary(const std::string& path)
{
    if (path.size() < sizeof g_temporaryPath)
        memcpy(g_temporaryPath, path.c_str(), path.size() + 1);
    for (size_t i = 0; i < WATCHED_SIGNAL_COUNT; i++) {
        // A signal the caller ignores (nohup, a background job) stays ignored.
        g_previousHandlers[i] = signal(WATCHED_SIGNALS[i], SIG_IGN);
        if (g_previousHandlers[i] != SIG_IGN)
            signal(WATCHED_SIGNALS[i], RemoveTemporaryAndStop);
    }
#ifndef _WIN32
    // Past a file-size limit (ulimit -f) a write then fails with its reason
    // instead of the signal ending the program beside its temporary file.
    g_previousFileSizeHandler = signal(SIGXFSZ, SIG_IGN);
#endif
}

static void ForgetTemporary()
{
    for (size_t i = 0; i < WATCHED_SIGNAL_COUNT; i++)
        signal(WATCHED_SIGNALS[i], g_previousHandlers[i]);
#ifndef _WIN32
    signal(SIGXFSZ, g_previousFileSizeHandler);
#endif
    g_temporaryPath[0] = '\0';
}

// The folder part of path, with its separator ("" for a bare name). A
// backslash separates folders on Windows only: elsewhere it may be part of
// a name.
static std::string FolderOf(const std::string& path)
{
#ifdef _WIN32
    size_t slash = path.find_last_of("/\\");
#else
    size_t slash = path.find_last_of('/');
#endif
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// --- Deciding an output --------------------------------------------------------------

static const char OUTPUT_IS_INPUT[] = "it is a file this run reads";
static const char OUTPUT_FOLDER[] = "not a regular file (a directory)";
static const char OUTPUT_DEVICE[] = "not a regular file (a device)";
// Links followed before a name is taken for a loop, as the system does.
static const int OUTPUT_MAX_LINKS = 40;

static int RefuseOutput(const char* why, const char** reason)
{
    *reason = why;
    return EXIT_TOOL_BAD_DATA;
}

#ifdef _WIN32

FileIdentity IdentifyPath(const char* path)
{
    // No access asked: only the file's information is read, and a file
    // open elsewhere without sharing is still identified.
    HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    FileIdentity identity = IdentityOfHandle(file);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return identity;
}

FileIdentity IdentifyStream(FILE* stream)
{
    int descriptor = stream != NULL ? _fileno(stream) : -1;
    return IdentityOfHandle(descriptor >= 0 ? (HANDLE)_get_osfhandle(descriptor)
                                            : INVALID_HANDLE_VALUE);
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices in every folder and
// with any extension ("nul.svg"); CONIN$ and CONOUT$ the console.
static bool IsDeviceName(const char* path)
{
    static const char* const DEVICES[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (strncmp(path, "\\\\.\\", 4) == 0)
        return true; // the device namespace
    std::string base = path;
    size_t slash = base.find_last_of("/\\:");
    if (slash != std::string::npos)
        base = base.substr(slash + 1);
    base = base.substr(0, base.find('.'));
    base.erase(base.find_last_not_of(' ') + 1);
    for (char& c : base)
        c = (char)toupper((unsigned char)c);
    for (const char* device : DEVICES)
        if (base == device)
            return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

// The name the system gives an open file at the end of any links, without
// the "\\?\" prefix; "" when it cannot say.
static std::string FinalPathOf(HANDLE file)
{
    char path[MAX_PATH * 4];
    DWORD length = GetFinalPathNameByHandleA(file, path, sizeof path, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= sizeof path)
        return "";
    std::string final(path, length);
    if (final.compare(0, 8, "\\\\?\\UNC\\") == 0)
        return "\\\\" + final.substr(8);
    if (final.compare(0, 4, "\\\\?\\") == 0)
        return final.substr(4);
    return final;
}

// A name that leads nowhere yet: the file is made there, when its folder exists.
static int PlanNewFile(const char* path, OutputFile* output, const char** reason)
{
    std::string folder = FolderOf(path);
    DWORD attributes = GetFileAttributesA(folder.empty() ? "." : folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return RefuseOutput(DescribeLastError(), reason);
    output->kind = OUTPUT_REPLACE;
    output->target = path;
    return EXIT_TOOL_OK;
}

static int ResolveOutput(const char* name, OutputFile* output, const char** reason)
{
    if (IsDeviceName(name))
        return RefuseOutput(OUTPUT_DEVICE, reason);
    HANDLE file = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND)
            return RefuseOutput(DescribeLastError(), reason);
        // A link whose target is missing: replacing it would swap the link
        // for a file.
        DWORD attributes = GetFileAttributesA(name);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return RefuseOutput("a link to a file that does not exist", reason);
        return PlanNewFile(name, output, reason);
    }
    int status = EXIT_TOOL_OK;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        status = RefuseOutput(OUTPUT_DEVICE, reason);
    } else if (!GetFileInformationByHandle(file, &info)) {
        status = RefuseOutput(DescribeLastError(), reason);
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        status = RefuseOutput(OUTPUT_FOLDER, reason);
    } else {
        output->kind = OUTPUT_REPLACE;
        output->target = FinalPathOf(file);
        if (output->target.empty())
            output->target = name;
    }
    CloseHandle(file);
    return status;
}

// Creates a new file of a unique name in the target's folder, exclusively.
static FILE* CreateTemporaryBeside(const std::string& path, std::string* temporary,
                                   const char** reason)
{
    char name[MAX_PATH];
    std::string folder = FolderOf(path);
    if (GetTempFileNameA(folder.empty() ? "." : folder.c_str(), "vtx", 0, name) == 0) {
        *reason = DescribeLastError();
        return NULL;
    }
    FILE* file = fopen(name, "wb");
    if (file == NULL) {
        *reason = strerror(errno);
        remove(name);
        return NULL;
    }
    *temporary = name;
    return file;
}

static bool RenameOver(const char* from, const char* to, const char** reason)
{
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    *reason = DescribeLastError();
    return false;
}

// Windows has no named pipes in the file system's folders: nothing streams.
static FILE* OpenPipe(const std::string&, const char** reason)
{
    *reason = OUTPUT_DEVICE;
    return NULL;
}

void UseBinaryMode(FILE* stream)
{
    fflush(stream);
    _setmode(_fileno(stream), _O_BINARY);
}

static bool SaveToDisk(FILE* file)
{
    return _commit(_fileno(file)) == 0;
}

#else

FileIdentity IdentifyPath(const char* path)
{
    struct stat info;
    FileIdentity unknown = {false, false, 0, 0};
    return stat(path, &info) == 0 ? IdentityOf(info) : unknown;
}

FileIdentity IdentifyStream(FILE* stream)
{
    struct stat info;
    FileIdentity unknown = {false, false, 0, 0};
    return stream != NULL && fstat(fileno(stream), &info) == 0 ? IdentityOf(info) : unknown;
}

// A link of /proc (what /dev/stdout and /dev/fd/N lead to) names an open
// descriptor: its text ("pipe:[123]", or a file's name that may since have
// been removed or renamed) is no name to write to.
static bool IsDescriptorLink(const struct stat& link)
{
    struct stat proc;
    return stat("/proc/self", &proc) == 0 && proc.st_dev == link.st_dev;
}

// Where a link leads: its text, taken from the link's folder when relative.
static bool FollowLink(std::string* path, const struct stat& link, const char** reason)
{
    std::vector<char> text((size_t)link.st_size + 2 > 256 ? (size_t)link.st_size + 2 : 256);
    ssize_t length = readlink(path->c_str(), text.data(), text.size());
    if (length < 0 || (size_t)length >= text.size()) {
        // A link that changed while it was read is refused rather than cut.
        *reason = length < 0 ? strerror(errno) : "the link changed while it was read";
        return false;
    }
    std::string target(text.data(), (size_t)length);
    *path = target[0] == '/' ? target : FolderOf(*path) + target;
    return true;
}

// A name that leads nowhere yet: the file is made there, when its folder
// exists. After a link, this is the link's missing target.
static int PlanNewFile(const std::string& path, OutputFile* output, const char** reason)
{
    std::string folder = FolderOf(path);
    struct stat info;
    if (stat(folder.empty() ? "." : folder.c_str(), &info) != 0)
        return RefuseOutput(strerror(errno), reason);
    if (!S_ISDIR(info.st_mode))
        return RefuseOutput(strerror(ENOTDIR), reason);
    output->kind = OUTPUT_REPLACE;
    output->target = path;
    return EXIT_TOOL_OK;
}

// An existing name at the end of its links.
static int PlanExisting(const std::string& path, const struct stat& info, OutputFile* output,
                        const char** reason)
{
    if (S_ISDIR(info.st_mode))
        return RefuseOutput(OUTPUT_FOLDER, reason);
    if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode))
        return RefuseOutput(OUTPUT_DEVICE, reason);
    output->kind = S_ISREG(info.st_mode) ? OUTPUT_REPLACE : OUTPUT_STREAM;
    output->target = path;
    return EXIT_TOOL_OK;
}

static int ResolveOutput(const char* name, OutputFile* output, const char** reason)
{
    std::string path = name;
    for (int links = 0; links <= OUTPUT_MAX_LINKS; links++) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) {
            if (errno != ENOENT)
                return RefuseOutput(strerror(errno), reason);
            return PlanNewFile(path, output, reason);
        }
        if (!S_ISLNK(info.st_mode))
            return PlanExisting(path, info, output, reason);
        if (IsDescriptorLink(info)) {
            // Standard output was recognised before: what is left may be a
            // pipe (a shell's >(command)), written in place.
            if (stat(path.c_str(), &info) != 0)
                return RefuseOutput(strerror(errno), reason);
            if (!S_ISFIFO(info.st_mode))
                return RefuseOutput("an open descriptor other than standard output; name the "
                                    "file itself",
                                    reason);
            return PlanExisting(path, info, output, reason);
        }
        if (!FollowLink(&path, info, reason))
            return EXIT_TOOL_BAD_DATA;
    }
    return RefuseOutput(strerror(ELOOP), reason);
}

// Creates a new file of an unguessable name in the target's folder,
// exclusively, with the permissions of the file it will replace (or those
// a new file gets under the umask).
static FILE* CreateTemporaryBeside(const std::string& path, std::string* temporary,
                                   const char** reason)
{
    std::string name = FolderOf(path) + ".vantelix-new.XXXXXX";
    int fd = mkstemp(&name[0]);
    if (fd < 0) {
        *reason = strerror(errno);
        return NULL;
    }
    struct stat target;
    mode_t mode;
    if (stat(path.c_str(), &target) == 0) {
        mode = target.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    FILE* file = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : NULL;
    if (file == NULL) {
        *reason = strerror(errno);
        close(fd);
        remove(name.c_str());
        return NULL;
    }
    *temporary = name;
    return file;
}

static bool RenameOver(const char* from, const char* to, const char** reason)
{
    if (rename(from, to) == 0)
        return true;
    *reason = strerror(errno);
    return false;
}

// Opens a named pipe for writing. Without a reader the open would wait
// forever: it is refused instead.
static FILE* OpenPipe(const std::string& path, const char** reason)
{
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info;
    FILE* pipe = NULL;
    if (fd < 0) {
        *reason = errno == ENXIO ? "a named pipe with no reader" : strerror(errno);
        return NULL;
    }
    // It was a pipe when the output was planned; anything else now is refused.
    if (fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode))
        *reason = OUTPUT_DEVICE;
    else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
             (pipe = fdopen(fd, "wb")) == NULL)
        *reason = strerror(errno);
    if (pipe == NULL)
        close(fd);
    return pipe;
}

void UseBinaryMode(FILE*) {}

static bool SaveToDisk(FILE* file)
{
    return fsync(fileno(file)) == 0;
}

#endif

int PlanOutput(const char* name, const std::vector<RunInput>& inputs, FILE* standardOutput,
               OutputFile* output, const char** reason)
{
    output->kind = OUTPUT_STANDARD;
    output->target.clear();
    output->temporary.clear();
    output->stream = NULL;
    output->input = -1;
    *reason = NULL;
    FileIdentity identity;
    if (name[0] == '\0')
        return RefuseOutput("an empty name", reason);
    if (NamesStandardOutput(name, standardOutput)) {
        identity = IdentifyStream(standardOutput);
    } else {
        int status = ResolveOutput(name, output, reason);
        if (status != EXIT_TOOL_OK)
            return status;
        identity = IdentifyPath(output->target.c_str());
    }
    output->input = FindRunInput(identity, inputs);
    if (output->input >= 0) {
        *reason = OUTPUT_IS_INPUT;
        return EXIT_TOOL_USAGE;
    }
    return EXIT_TOOL_OK;
}

bool OpenOutput(OutputFile* output, FILE* standardOutput, bool binary, const char** reason)
{
    switch (output->kind) {
    case OUTPUT_STANDARD:
        output->stream = standardOutput;
        if (binary)
            UseBinaryMode(standardOutput);
        break;
    case OUTPUT_STREAM:
        output->stream = OpenPipe(output->target, reason);
        break;
    case OUTPUT_REPLACE:
        output->stream = CreateTemporaryBeside(output->target, &output->temporary, reason);
        if (output->stream != NULL)
            WatchTemporary(output->temporary);
        break;
    }
    return output->stream != NULL;
}

bool CommitOutput(OutputFile* output, const char** reason)
{
    FILE* stream = output->stream;
    output->stream = NULL;
    // Standard output is finished, and a failure reported, once for the
    // whole run by FinishOutput.
    if (output->kind == OUTPUT_STANDARD) {
        fflush(stream);
        return true;
    }
    // A write that failed earlier left its reason in errno and the error
    // flag set; the flush may have nothing left to retry.
    int earlier = ferror(stream) ? errno : 0;
    errno = 0;
    bool ok = fflush(stream) == 0 && !ferror(stream);
    if (ok && output->kind == OUTPUT_REPLACE)
        ok = SaveToDisk(stream);
    int failure = ok ? 0 : (errno != 0 ? errno : earlier);
    if (fclose(stream) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    // A reader that went away (| head) ends the output quietly.
    if (!ok && failure == EPIPE && output->kind == OUTPUT_STREAM)
        return true;
    if (!ok)
        *reason = failure != 0 ? strerror(failure) : "a write failed";
    if (output->kind == OUTPUT_STREAM)
        return ok;
    if (ok)
        ok = RenameOver(output->temporary.c_str(), output->target.c_str(), reason);
    if (!ok)
        remove(output->temporary.c_str());
    ForgetTemporary();
    return ok;
}

void AbandonOutput(OutputFile* output)
{
    if (output->stream == NULL)
        return;
    if (output->kind != OUTPUT_STANDARD)
        fclose(output->stream);
    output->stream = NULL;
    if (output->kind == OUTPUT_REPLACE) {
        remove(output->temporary.c_str());
        ForgetTemporary();
    }
}

int WriteOutputFile(const char* name, const void* data, size_t size,
                    const std::vector<RunInput>& inputs, FILE* standardOutput, bool binary,
                    const char** reason)
{
    OutputFile output;
    int status = PlanOutput(name, inputs, standardOutput, &output, reason);
    if (status != EXIT_TOOL_OK)
        return status;
    if (!OpenOutput(&output, standardOutput, binary, reason))
        return EXIT_TOOL_BAD_DATA;
    // After a failed write the commit finds the error and gives its reason.
    fwrite(data, 1, size, output.stream);
    return CommitOutput(&output, reason) ? EXIT_TOOL_OK : EXIT_TOOL_BAD_DATA;
}

// --- The data file -----------------------------------------------------------------

#ifdef _WIN32

// Opens the file as the window does, only to learn the system's reason when
// it cannot be (another program has it open for writing); NULL when it opens.
static const char* ExplainOpenFailure(const char* path)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return DescribeLastError();
    CloseHandle(file);
    return NULL;
}

#else

static const char* ExplainOpenFailure(const char* path)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return strerror(errno);
    close(fd);
    return NULL;
}

#endif

DatabaseCheck OpenDatabaseOrExplain(const char* path, Database* db, const char** systemReason)
{
    DatabaseCheck check = {DATABASE_OK, 0, 0};
    const char* reason = NULL;
    OpenDatabase(path, db);
    if (db->records != NULL)
        return check;
    // Read the file once more, bounded by what a data file can be, to say
    // exactly why it cannot be used.
    char* data = NULL;
    size_t size = 0;
    if (ReadWholeFile(path, UINT32_MAX, &data, &size, &reason))
        check = CheckDatabaseImage((const unsigned char*)data, size);
    else if (reason == FILE_NOT_REGULAR)
        check.status = DATABASE_NOT_REGULAR_FILE;
    else if (reason == FILE_TOO_LARGE)
        check.status = DATABASE_TOO_LARGE;
    else
        check.status = DATABASE_CANNOT_OPEN;
    // Readable and valid, yet not opened: the open itself or the mapping failed.
    if (check.status == DATABASE_OK) {
        reason = ExplainOpenFailure(path);
        check.status = reason != NULL ? DATABASE_CANNOT_OPEN : DATABASE_CANNOT_MAP;
    }
    if (systemReason != NULL)
        *systemReason = check.status == DATABASE_CANNOT_OPEN ? reason : NULL;
    free(data);
    return check;
}

bool ReportUnreadBytes(const char* program, FILE* err, const std::string& name, const Database* db)
{
    uint64_t end = DatabaseRecordsEnd(db);
    uint64_t size = DatabaseFileSize(db);
    if (end == size)
        return true;
    uint32_t count = DatabaseRecordCount(db);
    fprintf(err,
            "%s: %s: %llu unread bytes at byte offset %llu, after the %lu record%s "
            "the header counts\n",
            program, name.c_str(), (unsigned long long)(size - end), (unsigned long long)end,
            (unsigned long)count, count == 1 ? "" : "s");
    return false;
}
