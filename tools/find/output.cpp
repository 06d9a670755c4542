// vantelix-find's output formats.
#include "output.h"

#include <stdint.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "csv_records.h"

namespace {

const char REPLACEMENT_CHARACTER[] = "\xEF\xBF\xBD";

std::string CleanText(const std::string& text, bool forTerminal)
{
    std::string clean;
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        size_t length = DecodeUtf8(text.data() + at, text.size() - at, &code);
        bool control = code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0);
        if (length == 0 || (forTerminal && control)) {
            clean += REPLACEMENT_CHARACTER;
            at += length == 0 ? 1 : length;
        } else {
            clean.append(text, at, length);
            at += length;
        }
    }
    return clean;
}

void PrintAligned(FILE* out, const Table& table)
{
    std::vector<Row> shown;
    shown.push_back(table.headings);
    for (const Row& row : table.rows) {
        Row clean;
        for (const std::string& field : row)
            clean.push_back(TextForTerminal(field));
        shown.push_back(clean);
    }
    std::vector<size_t> widths(table.headings.size(), 0);
    for (const Row& row : shown)
        for (size_t i = 0; i < row.size() && i < widths.size(); i++)
            widths[i] = std::max(widths[i], CountCharacters(row[i]));
    for (const Row& row : shown) {
        std::string text;
        for (size_t i = 0; i < row.size(); i++) {
            text += row[i];
            if (i + 1 < row.size())
                text.append(widths[i] - CountCharacters(row[i]) + 2, ' ');
        }
        text.erase(text.find_last_not_of(' ') + 1);  // an empty last column adds nothing
        fprintf(out, "%s\n", text.c_str());
    }
}

void PrintCsvRows(FILE* out, const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        for (size_t i = 0; i < row.size(); i++) {
            if (i > 0)
                fputc(',', out);
            WriteCsvField(out, TextAsUtf8(row[i]).c_str());
        }
        fputc('\n', out);
    }
}

void PrintJsonRows(Printer* printer, const std::vector<Row>& rows)
{
    const Columns& columns = printer->columns;
    for (const Row& row : rows) {
        fputs(printer->firstJsonRow ? "\n  {" : ",\n  {", printer->out);
        printer->firstJsonRow = false;
        for (size_t i = 0; i < row.size(); i++) {
            std::string value = columns.numeric[i] ? JsonNumber(row[i]) : JsonString(row[i]);
            fprintf(printer->out, "%s\"%s\": %s", i > 0 ? ", " : "", columns.keys[i].c_str(),
                    value.c_str());
        }
        fputc('}', printer->out);
    }
}

}  // namespace

void WriteCsvText(FILE* out, const char* text)
{
    const char* at = text;
    while (*at >= 0x20 && *at < 0x7F && *at != ',' && *at != '"')
        at++;
    if (*at == '\0')
        fputs(text, out);
    else
        WriteCsvField(out, TextAsUtf8(text).c_str());
}

std::string TextForTerminal(const std::string& text)
{
    return CleanText(text, true);
}

std::string TextAsUtf8(const std::string& text)
{
    return CleanText(text, false);
}

size_t CountCharacters(const std::string& text)
{
    size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

std::string JsonString(const std::string& text)
{
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string JsonNumber(const std::string& text)
{
    if (text.empty())
        return "null";
    return text[0] == '+' ? text.substr(1) : text;  // JSON has no '+' sign
}

void StartOutput(Printer* printer, OutputFormat format, FILE* out, const Columns& columns)
{
    printer->out = out;
    printer->format = format;
    printer->columns = columns;
    printer->started = true;
    printer->firstJsonRow = true;
    if (format == FORMAT_CSV) {
        for (size_t i = 0; i < columns.keys.size(); i++)
            fprintf(out, "%s%s", i > 0 ? "," : "", columns.keys[i].c_str());
        fputc('\n', out);
    } else if (format == FORMAT_JSON) {
        fputc('[', out);
    }
}

void PrintAnswer(Printer* printer, const std::string& title, const Table& table,
                 const std::vector<Row>& dataRows)
{
    if (printer->format == FORMAT_CSV) {
        PrintCsvRows(printer->out, dataRows);
    } else if (printer->format == FORMAT_JSON) {
        PrintJsonRows(printer, dataRows);
    } else {
        fprintf(printer->out, "%s\n", TextForTerminal(title).c_str());
        if (!table.rows.empty())
            PrintAligned(printer->out, table);
        fputc('\n', printer->out);
    }
}

void EndOutput(Printer* printer)
{
    if (printer->format == FORMAT_JSON && printer->started)
        fputs(printer->firstJsonRow ? "]\n" : "\n]\n", printer->out);
}
