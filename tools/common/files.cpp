// Files for the command-line tools: reading an input whole, replacing an
// output safely, and finishing standard output.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#ifdef _WIN32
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

// The file's identity: volume and index, the same for every name of one file.
static bool GetFileIdentity(HANDLE file, unsigned long long identity[2])
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return false;
    identity[0] = info.dwVolumeSerialNumber;
    identity[1] = ((unsigned long long)info.nFileIndexHigh << 32) | info.nFileIndexLow;
    return true;
}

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
    default:
        return "the system refused it";
    }
}

bool ReadWholeFile(const char* path, uint64_t maxSize, char** data, size_t* size,
                   const char** reason)
{
    bool ok = false;
    char* buffer = NULL;
    LARGE_INTEGER length;
    DWORD attributes = GetFileAttributesA(path);
    HANDLE file = INVALID_HANDLE_VALUE;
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
    buffer = (char*)malloc((size_t)length.QuadPart + 1);
    if (buffer == NULL) {
        *reason = "not enough memory to read it";
        goto done;
    }
    for (size_t got = 0; got < (size_t)length.QuadPart;) {
        DWORD chunk = 0;
        DWORD want = (DWORD)(((size_t)length.QuadPart - got) > (1u << 30) ? (1u << 30)
                                                                         : (size_t)length.QuadPart - got);
        if (!ReadFile(file, buffer + got, want, &chunk, NULL) || chunk == 0) {
            *reason = "the file changed or could not be read";
            goto done;
        }
        got += chunk;
    }
    buffer[length.QuadPart] = '\0';
    *data = buffer;
    *size = (size_t)length.QuadPart;
    buffer = NULL;
    ok = true;
done:
    free(buffer);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return ok;
}

bool IsSameFile(const char* first, const char* second)
{
    unsigned long long a[2] = {0, 0};
    unsigned long long b[2] = {1, 1};
    HANDLE one = OpenForReading(first);
    HANDLE two = OpenForReading(second);
    bool same = one != INVALID_HANDLE_VALUE && two != INVALID_HANDLE_VALUE &&
                GetFileIdentity(one, a) && GetFileIdentity(two, b) && a[0] == b[0] && a[1] == b[1];
    if (one != INVALID_HANDLE_VALUE)
        CloseHandle(one);
    if (two != INVALID_HANDLE_VALUE)
        CloseHandle(two);
    return same;
}

#else

bool ReadWholeFile(const char* path, uint64_t maxSize, char** data, size_t* size,
                   const char** reason)
{
    bool ok = false;
    char* buffer = NULL;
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
    buffer = (char*)malloc((size_t)info.st_size + 1);
    if (buffer == NULL) {
        *reason = "not enough memory to read it";
        goto done;
    }
    for (size_t got = 0; got < (size_t)info.st_size;) {
        ssize_t chunk = read(fd, buffer + got, (size_t)info.st_size - got);
        if (chunk < 0 && errno == EINTR)
            continue;
        if (chunk <= 0) {
            *reason = chunk < 0 ? strerror(errno) : "the file became shorter while it was read";
            goto done;
        }
        got += (size_t)chunk;
    }
    buffer[info.st_size] = '\0';
    *data = buffer;
    *size = (size_t)info.st_size;
    buffer = NULL;
    ok = true;
done:
    free(buffer);
    if (fd >= 0)
        close(fd);
    return ok;
}

bool IsSameFile(const char* first, const char* second)
{
    struct stat a;
    struct stat b;
    return stat(first, &a) == 0 && stat(second, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

#endif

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

// --- Replacing -----------------------------------------------------------------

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

// The folder part of path, with its separator ("" for a bare name).
static std::string FolderOf(const char* path)
{
    std::string folder = path;
    size_t slash = folder.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

#ifdef _WIN32

// Creates a new file of a unique name in the target's folder, exclusively.
static FILE* CreateTemporaryBeside(const char* path, std::string* temporary, const char** reason)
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
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING))
        return true;
    *reason = DescribeLastError();
    return false;
}

// An existing output must be a file: never a device or a folder.
static bool IsReplaceable(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

#else

// Creates a new file of an unguessable name in the target's folder,
// exclusively, with the permissions of the file it will replace (or those
// a new file gets under the umask).
static FILE* CreateTemporaryBeside(const char* path, std::string* temporary, const char** reason)
{
    std::string name = FolderOf(path) + ".vantelix-new.XXXXXX";
    int fd = mkstemp(&name[0]);
    if (fd < 0) {
        *reason = strerror(errno);
        return NULL;
    }
    struct stat target;
    mode_t mode;
    if (stat(path, &target) == 0) {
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

// An existing output must be a regular file: replacing a device node or a
// folder's entry by our file would damage the system. A link is judged by
// what it leads to: a link to a folder or a device stands for it, and
// was once replaced by a file with the folder's permissions.
static bool IsReplaceable(const char* path)
{
    struct stat info;
    return stat(path, &info) != 0 || S_ISREG(info.st_mode);
}

#endif

bool ReplaceFileAtomically(const char* path, const void* data, size_t size, const char** reason)
{
    if (!IsReplaceable(path)) {
        *reason = FILE_NOT_REGULAR;
        return false;
    }
    std::string temporary;
    FILE* file = CreateTemporaryBeside(path, &temporary, reason);
    if (file == NULL)
        return false;
    WatchTemporary(temporary);
    errno = 0;
    bool ok = fwrite(data, 1, size, file) == size && fflush(file) == 0;
    ok = fclose(file) == 0 && ok;
    if (!ok)
        *reason = errno != 0 ? strerror(errno) : "a write failed";
    else
        ok = RenameOver(temporary.c_str(), path, reason);
    if (!ok)
        remove(temporary.c_str());
    ForgetTemporary();
    return ok;
}

// --- The data file -----------------------------------------------------------------

DatabaseCheck OpenDatabaseOrExplain(const char* path, Database* db)
{
    DatabaseCheck check = {DATABASE_OK, 0, 0};
    OpenDatabase(path, db);
    if (db->records != NULL)
        return check;
    // Read the file once more, bounded by what a data file can be, to say
    // exactly why it cannot be used.
    char* data = NULL;
    size_t size = 0;
    const char* reason = NULL;
    if (ReadWholeFile(path, UINT32_MAX, &data, &size, &reason))
        check = CheckDatabaseImage((const unsigned char*)data, size);
    else if (reason == FILE_NOT_REGULAR)
        check.status = DATABASE_NOT_REGULAR_FILE;
    else if (reason == FILE_TOO_LARGE)
        check.status = DATABASE_TOO_LARGE;
    else
        check.status = DATABASE_CANNOT_OPEN;
    free(data);
    return check;
}
