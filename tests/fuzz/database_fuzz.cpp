// Fuzz target: any bytes as a data file. Whatever validation accepts must walk,
// format and compare without reading outside the buffer, and every record
// the dump would write must pack back to itself.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "csv_records.h"
#include "database.h"
#include "ordering.h"

namespace
{

struct WalkState {
    const EnergyRecord* first;
    unsigned long long checksum;
    unsigned roundTrips; // records already packed back
};

// Packing a row back is slow beside the walk: the first records of each
// input are enough, since the fuzzer varies every record's place.
const unsigned FUZZ_ROUND_TRIPS = 8;

// A row pack would read as another record would change the file on its
// way through CSV: the dump must leave such a record out.
void CheckCsvRoundTrip(const EnergyRecord* record)
{
    if (!FindRecordCsvProblem(record).empty())
        return;
    char* text = NULL;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (out == NULL)
        abort();
    fputs(CSV_HEADER "\n", out);
    WriteRecordCsv(out, record);
    fclose(out);
    std::vector<unsigned char> image;
    std::vector<CsvProblem> problems;
    size_t problemCount = 0;
    bool packed = PackCsvText(text, size, CSV_ENCODING_UTF8, &image, &problems, &problemCount);
    free(text);
    size_t recordSize = RecordSize(record);
    if (!packed || image.size() != DATABASE_HEADER_SIZE + recordSize ||
        memcmp(image.data() + DATABASE_HEADER_SIZE, record, recordSize) != 0)
        abort();
}

int VisitRecordForFuzz(const EnergyRecord* record, void* context)
{
    WalkState* state = (WalkState*)context;
    if (state->roundTrips++ < FUZZ_ROUND_TRIPS)
        CheckCsvRoundTrip(record);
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A private copy, so the fuzzer's bounds checks see exactly size bytes.
    unsigned char* copy = new unsigned char[size];
    if (size > 0)
        memcpy(copy, data, size);
    Database db;
    AttachDatabaseImage(&db, copy, size);
    WalkState state = {NULL, 0, 0};
    WalkRecords(&db, VisitRecordForFuzz, &state);
    delete[] copy;
    return 0;
}
