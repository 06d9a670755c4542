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

// Why a file image was rejected: every reason, defined here once, as
//   X(NAME, AT_RECORD, DESCRIPTION)
// AT_RECORD is true when the check stops at a record, so that the check's
// recordIndex and offset say which one. The enum, DescribeDatabaseStatus,
// IsDatabaseStatusAtRecord and FindDatabaseStatus are all made from this
// list; tests/corpus/expected.txt names the reasons as written here.
#define DATABASE_STATUS_LIST(X)                                                                    \
    X(DATABASE_OK, false, "valid")                                                                 \
    X(DATABASE_CANNOT_OPEN, false, "the file cannot be opened")                                    \
    X(DATABASE_NOT_REGULAR_FILE, false, "not a regular file (a directory, a pipe or a device)")    \
    X(DATABASE_TOO_LARGE, false, "the file is larger than 4 GiB")                                  \
    X(DATABASE_TOO_SMALL, false, "the file is shorter than its 16-byte header")                    \
    X(DATABASE_CANNOT_MAP, false, "the file cannot be mapped into memory")                         \
    X(DATABASE_BAD_MAGIC, false, "the file does not start with VANTELIX")                          \
    X(DATABASE_BAD_SIZE_FIELD, false, "the header's size field differs from the file's size")      \
    X(DATABASE_RECORD_TRUNCATED, true, "a record runs past the end of the file")                   \
    X(DATABASE_EMPTY_LENGTH, true, "a line or formula length byte is 0")                           \
    X(DATABASE_TEXT_UNTERMINATED, true, "a line or formula text does not end with its NUL")        \
    X(DATABASE_TEXT_HAS_NUL, true, "a line or formula text holds a NUL before its end")            \
    X(DATABASE_BAD_SYMBOL, true, "an element symbol is not one or two printable ASCII characters") \
    X(DATABASE_BAD_DETAIL_PREFIX, true, "a detail-code prefix is not a printable ASCII character")

#define DATABASE_STATUS_ENUM_ENTRY(name, atRecord, description) name,
enum DatabaseStatus { DATABASE_STATUS_LIST(DATABASE_STATUS_ENUM_ENTRY) };
#undef DATABASE_STATUS_ENUM_ENTRY

// Where validation stopped: the record's index and its byte offset in the file.
struct DatabaseCheck {
    DatabaseStatus status;
    uint32_t recordIndex;
    uint64_t offset;
};

// Checks a whole file image in one pass: header, then every record against
// the size. Bytes after the last record are allowed.
DatabaseCheck CheckDatabaseImage(const unsigned char* base, uint64_t size);

// The reason in words, for users; "unknown error" for a value outside the list.
const char* DescribeDatabaseStatus(DatabaseStatus status);
// The reason's name as in the list ("DATABASE_BAD_MAGIC"); NULL outside it.
const char* DatabaseStatusName(DatabaseStatus status);
// True when a check that ended with status names a record (index and offset).
bool IsDatabaseStatusAtRecord(DatabaseStatus status);
// Looks a reason up by its name; false when no reason has that name.
bool FindDatabaseStatus(const char* name, DatabaseStatus* status);

// Makes db use an image already in memory (tests, fuzzing, tools) when it
// validates; otherwise leaves db closed. Returns the check.
DatabaseCheck AttachDatabaseImage(Database* db, const unsigned char* base, uint64_t size);

uint32_t DatabaseRecordCount(const Database* db);
// The file's size as its header states it, checked against the real size
// when the file was opened; 0 when closed.
uint32_t DatabaseFileSize(const Database* db);
// The byte offset just past the last record the header counts; 0 when
// closed. The open rule allows bytes after it, which no walk reads: a count
// that is too small, or bytes after the records, hide them. For every file
// vantelix-pack writes it is the file's size.
uint64_t DatabaseRecordsEnd(const Database* db);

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
