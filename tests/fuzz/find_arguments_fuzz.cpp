// Fuzz target: vantelix-find's arguments and input lines. The bytes are
// split at NUL bytes into arguments; what follows the first "\n\n" is
// standard input. Any of them must end in an answer or a message with status
// 0, 1 or 2 (a message whenever it is not 0), and JSON output must always
// parse.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "database.h"
#include "find.h"

namespace
{

const char FUZZ_DATA_FILE[] = "find-fuzz.bin";
const long FUZZ_MOST_SURVEY_PEAKS = 6;

// The records of the tools' tests, with texts that are not UTF-8 and hold
// terminal controls, and energies at the ends of the range.
struct FuzzRecord {
    uint32_t energy;
    uint32_t detailCode;
    std::string symbol;
    std::string line;
    std::string formula;
};

const std::vector<FuzzRecord> FUZZ_RECORDS = {
    {29130, 101, "C", "1s", "CO2"},
    {28480, 0x41000066, "C", "1s", "C"},
    {28420, 1, "Ru", "3d3/2", "Ru"},
    {28000, 2, "Ru", "3d5/2", "Ru"},
    {70680, 3, "Fe", "2p3/2", "Fe"},
    {71990, 4, "Fe", "2P1/2", "Fe"},
    {102180, 105, "Zn", "2p3/2", "ZnS"},
    {16190, 106, "S", "2p", "ZnS"},
    {8390, 5, "Au", "4f7/2", "Au"},
    {8760, 6, "Au", "4f5/2", "Au"},
    {10000, 7, "Xx", "2p\xff", "bad \xC3 byte"},
    {10010, 8, "Xx", "2p\x1b[2J", "\x1b]0;t\x07"},
    {0, 9, "Xx", "1s", "zero"},
    {4294967295u, 10, "Xx", "1s", "largest"},
};

void AppendU32(std::string* image, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        *image += (char)(value >> shift);
}

// The data file of the records above: header, then each record's head and texts.
bool WriteDataFile(const char* path)
{
    std::string image = DATABASE_MAGIC;
    AppendU32(&image, (uint32_t)FUZZ_RECORDS.size());
    AppendU32(&image, 0); // the size, set below
    for (const FuzzRecord& record : FUZZ_RECORDS) {
        AppendU32(&image, record.energy);
        AppendU32(&image, record.detailCode);
        image += record.symbol.size() > 0 ? record.symbol[0] : '\0';
        image += record.symbol.size() > 1 ? record.symbol[1] : '\0';
        image += (char)(record.line.size() + 1);
        image += (char)(record.formula.size() + 1);
        image += record.line + '\0' + record.formula + '\0';
    }
    std::string size;
    AppendU32(&size, (uint32_t)image.size());
    image.replace(DATABASE_SIZE_OFFSET, 4, size);
    FILE* file = fopen(path, "wb");
    if (file == NULL)
        return false;
    bool written = fwrite(image.data(), 1, image.size(), file) == image.size();
    return fclose(file) == 0 && written;
}

// Standard input is a real file, reused by every run, so that the tool can
// check its descriptor as it does a terminal's or a pipe's.
FILE* fuzzInput = NULL;

void SetInput(const std::string& input)
{
    rewind(fuzzInput);
    if (ftruncate(fileno(fuzzInput), 0) != 0 ||
        fwrite(input.data(), 1, input.size(), fuzzInput) != input.size() || fflush(fuzzInput) != 0)
        abort();
    rewind(fuzzInput);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzInput = tmpfile();
    if (fuzzInput == NULL || !WriteDataFile(FUZZ_DATA_FILE))
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes((const char*)data, size);
    size_t split = bytes.find("\n\n");
    std::string input = split == std::string::npos ? "" : bytes.substr(split + 2);
    std::string command = bytes.substr(0, split);
    // A survey of a few peaks reaches every path of the answer; a long list
    // only costs its identification's time (a second under the sanitizers
    // for a few dozen peaks), which the library's tests measure at scale.
    if (command.find("--survey") != std::string::npos &&
        (std::count(input.begin(), input.end(), '\n') > FUZZ_MOST_SURVEY_PEAKS ||
         std::count(command.begin(), command.end(), ',') > FUZZ_MOST_SURVEY_PEAKS))
        return 0;
    std::vector<std::string> args = {"vantelix-find"};
    for (size_t start = 0; start <= command.size() && args.size() < 24;) {
        size_t end = command.find('\0', start);
        std::string arg = command.substr(start, end == std::string::npos ? end : end - start);
        if (arg != "--svg" && arg != "--data") // no files written, one data file
            args.push_back(arg);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    args.push_back("--data");
    args.push_back(FUZZ_DATA_FILE);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(&arg[0]);
    argv.push_back(NULL);

    SetInput(input);
    char* outText = NULL;
    char* errText = NULL;
    size_t outSize = 0;
    size_t errSize = 0;
    FILE* out = open_memstream(&outText, &outSize);
    FILE* err = open_memstream(&errText, &errSize);
    if (out == NULL || err == NULL)
        abort();
    int status = RunFind((int)args.size(), argv.data(), fuzzInput, out, err);
    fclose(out);
    fclose(err);
    std::string output(outText, outSize);
    size_t errors = errSize;
    free(outText);
    free(errText);
    if (status < 0 || status > 2)
        abort();
    // Only JSON output starts with '[' (a table starts with its headline, csv
    // with its header, --help with "usage").
    if (status == 0 && !output.empty() && output[0] == '[' && !nlohmann::json::accept(output))
        abort();
    if (status != 0 && errors == 0)
        abort();
    return 0;
}
