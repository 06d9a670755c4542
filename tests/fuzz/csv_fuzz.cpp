// Fuzz target: any bytes as the CSV input of vantelix-pack. Every input gives
// a data file or problems; a data file that is given must open, and dumping
// it and packing the dump again must give the same file, byte for byte.
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "csv_records.h"
#include "database.h"

namespace
{

struct DumpContext {
    FILE* out;
    char separator;
};

int DumpRecordForFuzz(const EnergyRecord* record, void* context)
{
    DumpContext* dump = (DumpContext*)context;
    WriteRecordCsv(dump->out, record, dump->separator);
    return 1;
}

std::string DumpImage(const std::vector<unsigned char>& image, char separator)
{
    Database db;
    if (AttachDatabaseImage(&db, image.data(), image.size()).status != DATABASE_OK)
        abort(); // the packer wrote a file that does not open
    if (DatabaseRecordsEnd(&db) != image.size())
        abort(); // the packer wrote bytes no walk reads
    char* text = NULL;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (out == NULL)
        abort();
    fputs(separator == ';' ? CSV_SEMICOLON_HEADER "\n" : CSV_HEADER "\n", out);
    DumpContext context = {out, separator};
    WalkRecords(&db, DumpRecordForFuzz, &context);
    fclose(out);
    std::string dumped(text, size);
    free(text);
    return dumped;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the encoding and the form of the dump.
    CsvEncoding encoding = (data[0] & 1) ? CSV_ENCODING_CP1252 : CSV_ENCODING_UTF8;
    char separator = (data[0] & 2) ? ';' : ',';
    std::vector<unsigned char> image;
    std::vector<CsvProblem> problems;
    size_t problemCount = 0;
    if (!PackCsvText((const char*)data + 1, size - 1, encoding, &image, &problems, &problemCount)) {
        if (problemCount == 0 || problems.empty())
            abort(); // refused without saying why
        return 0;
    }
    std::string dumped = DumpImage(image, separator);
    std::vector<unsigned char> again;
    if (!PackCsvText(dumped.data(), dumped.size(), CSV_ENCODING_UTF8, &again, &problems,
                     &problemCount) ||
        again != image)
        abort(); // the dump does not pack back to the same file
    return 0;
}
