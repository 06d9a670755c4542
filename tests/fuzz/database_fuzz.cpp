// Fuzz target: any bytes as a data file. Whatever validation accepts must walk,
// format and compare without reading outside the buffer.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "database.h"
#include "ordering.h"

namespace {

struct WalkState {
    const EnergyRecord* first;
    unsigned long long checksum;
};

int VisitRecordForFuzz(const EnergyRecord* record, void* context)
{
    WalkState* state = (WalkState*)context;
    char strings[RECORD_TEXT_BUFFER_SIZE];
    FormatRecord(record, strings);
    const char* at = strings;
    for (int i = 0; i < RECORD_FIELD_COUNT; i++)
        at = NextString(at);
    state->checksum += (unsigned long long)(at - strings);
    // An accepted record's element and detail code are printable: they end
    // up in CSV rows, JSON strings and terminal tables.
    const char* fields[2] = {strings, NULL};
    fields[1] = NextString(NextString(NextString(NextString(strings))));
    for (const char* field : fields)
        for (const char* c = field; *c != '\0'; c++)
            if (*c < 0x20 || *c > 0x7E)
                abort();
    if (state->first == NULL)
        state->first = record;
    for (SortKey key = 0; key <= SORT_DETAILS; key++)
        state->checksum += (unsigned)CompareRecordsBy(state->first, record, key | 0x100, strcmp);
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A private copy, so the fuzzer's bounds checks see exactly size bytes.
    unsigned char* copy = new unsigned char[size];
    if (size > 0)
        memcpy(copy, data, size);
    Database db;
    AttachDatabaseImage(&db, copy, size);
    WalkState state = {NULL, 0};
    WalkRecords(&db, VisitRecordForFuzz, &state);
    delete[] copy;
    return 0;
}
