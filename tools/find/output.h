// vantelix-find's output: one answer at a time as an aligned table, CSV rows
// or the objects of one JSON array. Texts come out as valid UTF-8 whatever
// bytes the data file holds.
#pragma once

#include <stdio.h>

#include <string>
#include <vector>

#include "find_options.h"

typedef std::vector<std::string> Row;

// The columns of every answer of one run.
struct Columns {
    Row keys;                   // csv header and json keys
    std::vector<bool> numeric;  // json numbers (null when empty) rather than strings
};

struct Table {
    Row headings;  // for table output
    std::vector<Row> rows;
};

// Writes the answers; csv and json continue across answers (one header, one
// array), and even with no answer at all they give their header or "[]".
struct Printer {
    FILE* out;
    OutputFormat format;
    Columns columns;
    bool started;
    bool firstJsonRow;
};

void StartOutput(Printer* printer, OutputFormat format, FILE* out, const Columns& columns);
// A table answer shows its title, then its rows; csv and json rows use the
// run's columns (table rows may hold other, display columns).
void PrintAnswer(Printer* printer, const std::string& title, const Table& table,
                 const std::vector<Row>& dataRows);
void EndOutput(Printer* printer);

// Text for a terminal: bytes that are not UTF-8, control characters (C0, DEL
// and C1) become U+FFFD, so no escape sequence reaches the terminal.
std::string TextForTerminal(const std::string& text);
// Text as valid UTF-8: bytes that are not UTF-8 become U+FFFD.
std::string TextAsUtf8(const std::string& text);
// Characters, not bytes, of valid UTF-8 text.
size_t CountCharacters(const std::string& text);
// One csv field of record text, as valid UTF-8 and quoted where needed;
// plain ASCII text is written as it is, without copies.
void WriteCsvText(FILE* out, const char* text);
// A JSON string literal (quoted, escaped, valid UTF-8).
std::string JsonString(const std::string& text);
// A JSON number from a "+1.50" text; null when empty.
std::string JsonNumber(const std::string& text);
