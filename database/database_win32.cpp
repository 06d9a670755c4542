// Opening the data file on Windows: the file stays open and mapped read-only
// for the life of the dialog, and records are used in place.
#include <windows.h>

#include "database.h"

void OpenDatabase(const char* path, Database* db)
{
    if (path == NULL || db == NULL)
        return;
    ResetDatabase(db);
    db->file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (db->file == INVALID_HANDLE_VALUE)
        return;

    DWORD sizeHigh = 0;
    DWORD size = GetFileSize(db->file, &sizeHigh);
    // A file of 4 GiB or more cannot be described by the header's size field.
    if ((size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || sizeHigh != 0 ||
        size < DATABASE_HEADER_SIZE)
        goto done;
    db->mapping = CreateFileMappingA(db->file, NULL, PAGE_READONLY, 0, 0, NULL);
    if (db->mapping == NULL)
        goto done;
    db->view = (const unsigned char*)MapViewOfFile(db->mapping, FILE_MAP_READ, 0, 0, 0);
    if (db->view == NULL)
        goto done;
    if (CheckDatabaseImage(db->view, size).status == DATABASE_OK)
        db->records = (const EnergyRecord*)(db->view + DATABASE_HEADER_SIZE);
done:
    if (db->records == NULL)
        CloseDatabase(db);
}

void CloseDatabase(Database* db)
{
    if (db == NULL)
        return;
    if (db->view != NULL)
        UnmapViewOfFile(db->view);
    if (db->mapping != NULL)
        CloseHandle(db->mapping);
    if (db->file != INVALID_HANDLE_VALUE)
        CloseHandle(db->file);
    ResetDatabase(db);
}
