#include "csv_records.h"

#define CSV_IO_NO_THREAD
#include <limits>  // the parser header uses numeric_limits without including it
#include <csv.h>

#include <string.h>

#include "database.h"

namespace {

// The parser's row errors in our own words (its messages name its own file).
std::string RowErrorText(const io::error::base& error)
{
    if (dynamic_cast<const io::error::too_few_columns*>(&error) != NULL)
        return "missing column: a row has 5 columns";
    if (dynamic_cast<const io::error::too_many_columns*>(&error) != NULL)
        return "extra column: a row has 5 columns";
    if (dynamic_cast<const io::error::escaped_string_not_closed*>(&error) != NULL)
        return "quoted field not closed on its line (fields cannot hold line breaks)";
    return error.what();
}

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads a run of digits into value; false when there is none or it exceeds limit.
bool ParseDigits(const char** text, uint64_t limit, uint64_t* value)
{
    const char* at = *text;
    uint64_t result = 0;
    for (; IsDigit(*at); at++) {
        uint64_t digit = (uint64_t)(*at - '0');
        // result * 10 + digit > limit, asked without overflowing.
        if (digit > limit || result > (limit - digit) / 10)
            return false;
        result = result * 10 + digit;
    }
    if (at == *text)
        return false;
    *text = at;
    *value = result;
    return true;
}

struct Problems {
    std::vector<CsvProblem>* kept;
    size_t count;
};

void AddProblem(Problems* problems, unsigned line, unsigned column, const std::string& message)
{
    if (problems->kept->size() < CSV_MAX_ERRORS)
        problems->kept->push_back(CsvProblem{line, column, message});
    problems->count++;
}

// A NUL byte would silently cut a field short in the parser, so the raw
// text is scanned for them first; the column is found by counting commas
// outside quotes.
void FindNulBytes(const char* data, size_t size, Problems* problems)
{
    unsigned line = 1;
    unsigned column = 1;
    bool quoted = false;
    for (size_t i = 0; i < size; i++) {
        char c = data[i];
        if (c == '\n') {
            line++;
            column = 1;
            quoted = false;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            column++;
        } else if (c == '\0') {
            AddProblem(problems, line, column, "contains a NUL byte");
        }
    }
}

void CheckText(const char* text, unsigned line, unsigned column, Problems* problems)
{
    size_t length = strlen(text);
    if (length > RECORD_MAX_TEXT_LENGTH)
        AddProblem(problems, line, column,
                   "longer than 254 bytes (" + std::to_string(length) + ")");
    else if (strpbrk(text, "\r\n") != NULL)
        AddProblem(problems, line, column, "contains a line break");
}

bool IsElementSymbol(const char* text)
{
    size_t length = strlen(text);
    return (length == 1 || length == 2) && IsAsciiLetter(text[0]) &&
           (length == 1 || IsAsciiLetter(text[1]));
}

void AppendU32(std::vector<unsigned char>* image, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        image->push_back((unsigned char)(value >> shift));
}

void StoreU32(std::vector<unsigned char>* image, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        (*image)[offset + i] = (unsigned char)(value >> (8 * i));
}

void AppendRecord(std::vector<unsigned char>* image, char* const fields[RECORD_FIELD_COUNT],
                  uint32_t energy, uint32_t detailCode)
{
    size_t lineLength = strlen(fields[1]) + 1;
    size_t formulaLength = strlen(fields[2]) + 1;
    AppendU32(image, energy);
    AppendU32(image, detailCode);
    image->push_back((unsigned char)fields[0][0]);
    image->push_back((unsigned char)fields[0][1]);
    image->push_back((unsigned char)lineLength);
    image->push_back((unsigned char)formulaLength);
    image->insert(image->end(), fields[1], fields[1] + lineLength);
    image->insert(image->end(), fields[2], fields[2] + formulaLength);
}

// Validates one parsed row and appends its record when it is good.
void PackRow(char* const fields[RECORD_FIELD_COUNT], unsigned line,
             std::vector<unsigned char>* image, Problems* problems)
{
    size_t before = problems->count;
    if (!IsElementSymbol(fields[0]))
        AddProblem(problems, line, 1, "element symbol must be 1 or 2 ASCII letters");
    CheckText(fields[1], line, 2, problems);
    CheckText(fields[2], line, 3, problems);
    uint32_t energy = 0;
    if (!ParseCsvEnergy(fields[3], &energy))
        AddProblem(problems, line, 4,
                   "energy must be a non-negative decimal with at most two fraction "
                   "digits, at most " CSV_MAX_ENERGY_TEXT);
    uint32_t detailCode = 0;
    if (!ParseCsvDetailCode(fields[4], &detailCode))
        AddProblem(problems, line, 5,
                   "detail code must be digits, a letter and digits, or a letter, '-' "
                   "and digits, the number below 16777216");
    if (problems->count == before)
        AppendRecord(image, fields, energy, detailCode);
}

}  // namespace

bool ParseCsvEnergy(const char* text, uint32_t* value)
{
    uint64_t whole = 0;
    if (!ParseDigits(&text, UINT32_MAX / 100, &whole))
        return false;
    uint64_t hundredths = whole * 100;
    if (*text == '.') {
        text++;
        uint64_t scale = 10;
        for (int digits = 0; IsDigit(*text); digits++, text++, scale /= 10) {
            if (digits == 2)
                return false;
            hundredths += (uint64_t)(*text - '0') * scale;
        }
    }
    if (*text != '\0' || hundredths > UINT32_MAX)
        return false;
    *value = (uint32_t)hundredths;
    return true;
}

bool ParseWholeNumber(const char* text, uint64_t limit, uint64_t* value)
{
    return ParseDigits(&text, limit, value) && *text == '\0';
}

bool ParseCsvDetailCode(const char* text, uint32_t* code)
{
    if (*text == '\0') {
        *code = 0;
        return true;
    }
    uint32_t prefix = 0;
    if (IsAsciiLetter(*text)) {
        prefix = (uint32_t)(unsigned char)*text++ << DETAIL_PREFIX_SHIFT;
        if (*text == '-') {
            prefix |= DETAIL_DASH_FLAG;
            text++;
        }
    }
    uint64_t number = 0;
    if (!ParseDigits(&text, DETAIL_NUMBER_MASK, &number) || *text != '\0')
        return false;
    *code = prefix | (uint32_t)number;
    return true;
}

void WriteCsvField(FILE* out, const char* text)
{
    if (strpbrk(text, ",\"\r\n") == NULL) {
        fputs(text, out);
        return;
    }
    fputc('"', out);
    for (; *text != '\0'; text++) {
        if (*text == '"')
            fputc('"', out);
        fputc(*text, out);
    }
    fputc('"', out);
}

void WriteRecordCsv(FILE* out, const EnergyRecord* record)
{
    char strings[RECORD_TEXT_BUFFER_SIZE];
    FormatRecord(record, strings);
    const char* field = strings;
    for (int i = 0; i < RECORD_FIELD_COUNT; i++, field = NextString(field)) {
        if (i > 0)
            fputc(',', out);
        WriteCsvField(out, field);
    }
    fputc('\n', out);
}

bool PackCsvText(const char* data, size_t size, std::vector<unsigned char>* image,
                 std::vector<CsvProblem>* problems, size_t* problemCount)
{
    Problems found = {problems, 0};
    image->assign(DATABASE_HEADER_SIZE, 0);
    memcpy(image->data(), DATABASE_MAGIC, DATABASE_MAGIC_SIZE);
    FindNulBytes(data, size, &found);

    typedef io::CSVReader<RECORD_FIELD_COUNT, io::trim_chars<>, io::double_quote_escape<',', '"'>>
        Reader;
    uint64_t count = 0;
    try {
        Reader reader("input", data, data + size);
        const char* header = reader.next_line();
        if (header == NULL || strcmp(header, CSV_HEADER) != 0) {
            AddProblem(&found, 1, 0, "the first row must be the header " CSV_HEADER);
            *problemCount = found.count;
            return false;
        }
        for (;;) {
            char* fields[RECORD_FIELD_COUNT] = {};
            try {
                if (!reader.read_row(fields[0], fields[1], fields[2], fields[3], fields[4]))
                    break;
            } catch (const io::error::base& error) {
                AddProblem(&found, reader.get_file_line(), 0, RowErrorText(error));
                continue;
            }
            PackRow(fields, reader.get_file_line(), image, &found);
            count++;
        }
    } catch (const io::error::base& error) {
        AddProblem(&found, 0, 0, error.what());
    }
    if (count > UINT32_MAX)
        AddProblem(&found, 0, 0, "more records than the header's 32-bit count can hold");
    if (image->size() > UINT32_MAX)
        AddProblem(&found, 0, 0, "the data file would be larger than 4 GiB");
    *problemCount = found.count;
    if (found.count != 0)
        return false;
    StoreU32(image, DATABASE_COUNT_OFFSET, (uint32_t)count);
    StoreU32(image, DATABASE_SIZE_OFFSET, (uint32_t)image->size());
    return true;
}
