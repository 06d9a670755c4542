// The data file: header, validation, opening and the record walk.
// The format code works on a base pointer and a size and never reads outside
// them; only OpenDatabase/CloseDatabase touch the operating system.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "record.h"

#define DATABASE_FILE_NAME "Vantelix.bin"
#define DATABASE_MAGIC "VANTELIX"

enum {
    DATABASE_MAGIC_SIZE = 8,
    DATABASE_HEADER_SIZE = 16,
    DATABASE_COUNT_OFFSET = 8,
    DATABASE_SIZE_OFFSET = 12,
};

// A handle of the operating system: a Windows HANDLE, or on POSIX systems a
// file descriptor (file) and the length of the view (mapping) cast to a pointer.
typedef void* DatabaseHandle;

// Matches INVALID_HANDLE_VALUE on Windows and a closed descriptor (-1) elsewhere.
#define DATABASE_NO_FILE ((DatabaseHandle)(intptr_t)-1)

// The open data file; records is non-null exactly when it is open and valid.
struct Database {
    const unsigned char* view;
    const EnergyRecord* records;
    DatabaseHandle mapping;
    DatabaseHandle file;
};

// Why a file image was rejected.
enum DatabaseStatus {
    DATABASE_OK = 0,
    DATABASE_CANNOT_OPEN,
    DATABASE_NOT_REGULAR_FILE,  // a directory, a pipe or a device
    DATABASE_TOO_LARGE,         // size does not fit in 32 bits
    DATABASE_TOO_SMALL,         // 15 bytes or less
    DATABASE_CANNOT_MAP,
    DATABASE_BAD_MAGIC,
    DATABASE_BAD_SIZE_FIELD,    // size field differs from the real size
    DATABASE_RECORD_TRUNCATED,  // a record head or text runs past the end
    DATABASE_EMPTY_LENGTH,      // a line or formula length byte of 0
    DATABASE_TEXT_UNTERMINATED, // a text's last byte is not NUL
    DATABASE_TEXT_HAS_NUL,      // a NUL inside a text before its end
    DATABASE_BAD_SYMBOL,        // symbol bytes that are not a printable symbol
    DATABASE_BAD_DETAIL_PREFIX, // a detail-code prefix that is a control byte
};

// Where validation stopped: the record's index and its byte offset in the file.
struct DatabaseCheck {
    DatabaseStatus status;
    uint32_t recordIndex;
    uint64_t offset;
};

// Checks a whole file image in one pass: header, then every record against
// the size. Bytes after the last record are allowed.
DatabaseCheck CheckDatabaseImage(const unsigned char* base, uint64_t size);

const char* DescribeDatabaseStatus(DatabaseStatus status);

// Makes db use an image already in memory (tests, fuzzing, tools) when it
// validates; otherwise leaves db closed. Returns the check.
DatabaseCheck AttachDatabaseImage(Database* db, const unsigned char* base, uint64_t size);

uint32_t DatabaseRecordCount(const Database* db);

// The closed state: nothing held, records null, file DATABASE_NO_FILE.
void ResetDatabase(Database* db);

// Opens, validates and maps the file; success shows in db->records.
void OpenDatabase(const char* path, Database* db);
// Releases whatever is held; safe on a closed or failed state.
void CloseDatabase(Database* db);

// Returns nonzero to go on, zero to stop the walk.
typedef int (*RecordVisitor)(const EnergyRecord* record, void* context);

// Defined here, inline, so that a call with a known visitor can inline it:
// the walk is the inner loop of every query.
inline void WalkRecords(const Database* db, RecordVisitor visitor, void* context)
{
    if (db == NULL || db->records == NULL || visitor == NULL)
        return;
    // The image was checked whole when it was opened, so every record of
    // the count lies inside it.
    uint32_t count = DatabaseRecordCount(db);
    const unsigned char* at = (const unsigned char*)db->records;
    for (uint32_t i = 0; i < count; i++) {
        const EnergyRecord* record = (const EnergyRecord*)at;
        if (!visitor(record, context))
            return;
        at += RecordSize(record);
    }
}
