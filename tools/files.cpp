#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#define GetProcessNumber _getpid
#else
#include <unistd.h>
#define GetProcessNumber getpid
#endif

#include "commands.h"
#include "database.h"

int FinishOutput(const char* program, FILE* out, FILE* err, int status)
{
    errno = 0;
    bool flushed = fflush(out) == 0;
    if (flushed && !ferror(out))
        return status;
    if (errno == EPIPE)
        return status;
    fprintf(err, "%s: cannot write the output: %s\n", program,
            errno != 0 ? strerror(errno) : "a write failed");
    return EXIT_TOOL_BAD_DATA;
}

bool ReadWholeFile(const char* path, char** data, size_t* size)
{
    bool ok = false;
    char* buffer = NULL;
    long length = 0;
    FILE* file = fopen(path, "rb");
    if (file == NULL)
        goto done;
    if (fseek(file, 0, SEEK_END) != 0 || (length = ftell(file)) < 0 || fseek(file, 0, SEEK_SET) != 0)
        goto done;
    buffer = (char*)malloc((size_t)length + 1);
    if (buffer == NULL || fread(buffer, 1, (size_t)length, file) != (size_t)length)
        goto done;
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

static bool RenameOver(const char* from, const char* to)
{
#ifdef _WIN32
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return rename(from, to) == 0;
#endif
}

bool ReplaceFileAtomically(const char* path, const void* data, size_t size)
{
    std::string temporary = std::string(path) + ".tmp" + std::to_string(GetProcessNumber());
    FILE* file = fopen(temporary.c_str(), "wb");
    if (file == NULL)
        return false;
    bool written = fwrite(data, 1, size, file) == size;
    written = (fflush(file) == 0) && written;
    written = (fclose(file) == 0) && written;
    if (written && RenameOver(temporary.c_str(), path))
        return true;
    remove(temporary.c_str());
    return false;
}

DatabaseCheck OpenDatabaseOrExplain(const char* path, Database* db)
{
    DatabaseCheck check = {DATABASE_OK, 0, 0};
    OpenDatabase(path, db);
    if (db->records != NULL)
        return check;
    char* data = NULL;
    size_t size = 0;
    check.status = DATABASE_CANNOT_OPEN;
    if (ReadWholeFile(path, &data, &size))
        check = CheckDatabaseImage((const unsigned char*)data, size);
    free(data);
    return check;
}
