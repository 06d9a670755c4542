#include "database.h"

#include <string.h>

static bool IsPrintableAscii(unsigned char c)
{
    return c >= 0x20 && c <= 0x7E;
}

// A symbol is a printable byte followed by a printable byte or 0, or two 0
// bytes (a record of no element). Anything else would shift the columns of
// every text made from the record.
static bool IsSymbolValid(const EnergyRecord* record)
{
    if (record->symbol1 == 0)
        return record->symbol2 == 0;
    return IsPrintableAscii(record->symbol1) &&
           (record->symbol2 == 0 || IsPrintableAscii(record->symbol2));
}

static bool IsDetailPrefixValid(const EnergyRecord* record)
{
    unsigned prefix = DetailPrefix(RecordDetailCode(record));
    return prefix == 0 || IsPrintableAscii((unsigned char)prefix);
}

// Validates one record at offset against the end of the image. Returns the
// offset of the next record through next.
static DatabaseStatus CheckRecord(const unsigned char* base, uint64_t offset, uint64_t size,
                                  uint64_t* next)
{
    if (size - offset < RECORD_HEAD_SIZE)
        return DATABASE_RECORD_TRUNCATED;
    const EnergyRecord* record = (const EnergyRecord*)(base + offset);
    if (record->lineLength == 0 || record->formulaLength == 0)
        return DATABASE_EMPTY_LENGTH;
    if (!IsSymbolValid(record))
        return DATABASE_BAD_SYMBOL;
    if (!IsDetailPrefixValid(record))
        return DATABASE_BAD_DETAIL_PREFIX;
    uint64_t recordSize = RecordSize(record);
    if (size - offset < recordSize)
        return DATABASE_RECORD_TRUNCATED;
    const unsigned char* texts[2] = {(const unsigned char*)RecordLine(record),
                                     (const unsigned char*)RecordFormula(record)};
    const unsigned lengths[2] = {record->lineLength, record->formulaLength};
    for (int i = 0; i < 2; i++) {
        if (texts[i][lengths[i] - 1] != 0)
            return DATABASE_TEXT_UNTERMINATED;
        if (memchr(texts[i], 0, lengths[i] - 1) != NULL)
            return DATABASE_TEXT_HAS_NUL;
    }
    *next = offset + recordSize;
    return DATABASE_OK;
}

DatabaseCheck CheckDatabaseImage(const unsigned char* base, uint64_t size)
{
    DatabaseCheck check = {DATABASE_OK, 0, 0};
    if (size > UINT32_MAX) {
        check.status = DATABASE_TOO_LARGE;
        return check;
    }
    if (base == NULL || size < DATABASE_HEADER_SIZE) {
        check.status = DATABASE_TOO_SMALL;
        return check;
    }
    if (memcmp(base, DATABASE_MAGIC, DATABASE_MAGIC_SIZE) != 0) {
        check.status = DATABASE_BAD_MAGIC;
        return check;
    }
    if (ReadU32(base + DATABASE_SIZE_OFFSET) != size) {
        check.status = DATABASE_BAD_SIZE_FIELD;
        check.offset = DATABASE_SIZE_OFFSET;
        return check;
    }
    uint32_t count = ReadU32(base + DATABASE_COUNT_OFFSET);
    uint64_t offset = DATABASE_HEADER_SIZE;
    for (uint32_t i = 0; i < count; i++) {
        check.recordIndex = i;
        check.offset = offset;
        check.status = CheckRecord(base, offset, size, &offset);
        if (check.status != DATABASE_OK)
            return check;
    }
    check.recordIndex = count;
    check.offset = offset;
    return check;
}

namespace
{

struct DatabaseStatusEntry {
    DatabaseStatus status;
    const char* name;
    bool atRecord;
    const char* description;
};

#define DATABASE_STATUS_TABLE_ENTRY(name, atRecord, description)                                   \
    {name, #name, atRecord, description},
const DatabaseStatusEntry DATABASE_STATUSES[] = {DATABASE_STATUS_LIST(DATABASE_STATUS_TABLE_ENTRY)};
#undef DATABASE_STATUS_TABLE_ENTRY

const size_t DATABASE_STATUS_COUNT = sizeof DATABASE_STATUSES / sizeof DATABASE_STATUSES[0];

// The entry of a status, found by position: the table is the enum in order.
const DatabaseStatusEntry* FindStatusEntry(DatabaseStatus status)
{
    size_t at = (size_t)status;
    if (at >= DATABASE_STATUS_COUNT)
        return NULL;
    return &DATABASE_STATUSES[at];
}

} // namespace

const char* DescribeDatabaseStatus(DatabaseStatus status)
{
    const DatabaseStatusEntry* entry = FindStatusEntry(status);
    return entry != NULL ? entry->description : "unknown error";
}

const char* DatabaseStatusName(DatabaseStatus status)
{
    const DatabaseStatusEntry* entry = FindStatusEntry(status);
    return entry != NULL ? entry->name : NULL;
}

bool IsDatabaseStatusAtRecord(DatabaseStatus status)
{
    const DatabaseStatusEntry* entry = FindStatusEntry(status);
    return entry != NULL && entry->atRecord;
}

bool FindDatabaseStatus(const char* name, DatabaseStatus* status)
{
    for (const DatabaseStatusEntry& entry : DATABASE_STATUSES) {
        if (strcmp(entry.name, name) == 0) {
            *status = entry.status;
            return true;
        }
    }
    return false;
}

DatabaseCheck AttachDatabaseImage(Database* db, const unsigned char* base, uint64_t size)
{
    DatabaseCheck check = CheckDatabaseImage(base, size);
    ResetDatabase(db);
    if (check.status == DATABASE_OK) {
        db->view = base;
        db->records = (const EnergyRecord*)(base + DATABASE_HEADER_SIZE);
    }
    return check;
}

void ResetDatabase(Database* db)
{
    db->view = NULL;
    db->records = NULL;
    db->mapping = NULL;
    db->file = DATABASE_NO_FILE;
}

uint32_t DatabaseRecordCount(const Database* db)
{
    if (db == NULL || db->records == NULL)
        return 0;
    return ReadU32(db->view + DATABASE_COUNT_OFFSET);
}

uint32_t DatabaseFileSize(const Database* db)
{
    if (db == NULL || db->records == NULL)
        return 0;
    return ReadU32(db->view + DATABASE_SIZE_OFFSET);
}

uint64_t DatabaseRecordsEnd(const Database* db)
{
    if (db == NULL || db->records == NULL)
        return 0;
    // The records were checked against the size when the file was opened.
    uint32_t count = DatabaseRecordCount(db);
    uint64_t end = DATABASE_HEADER_SIZE;
    for (uint32_t i = 0; i < count; i++)
        end += RecordSize((const EnergyRecord*)(db->view + end));
    return end;
}
