// Records as CSV rows: the text rules of the packer and the dumper, shared by
// the command-line tools.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "record.h"

#define CSV_HEADER "element,line,formula,energy_eV,detail_code"
#define CSV_MAX_ERRORS 20

// 42949672.95 eV, the largest energy a record can hold.
#define CSV_MAX_ENERGY_TEXT "42949672.95"

// A plain non-negative decimal with at most two fraction digits ("284.8",
// "1486.60", "7"), no larger than 42949672.95. Returns false for anything else.
bool ParseCsvEnergy(const char* text, uint32_t* value);

// Digits only, the whole text, no larger than limit: counts and seeds on a
// command line ("12"; not "", "-1", " 5", "1e3" or "abc").
bool ParseWholeNumber(const char* text, uint64_t limit, uint64_t* value);

// "", digits, a letter and digits, or a letter, '-' and digits, the number
// below 2^24. The empty text is 0.
bool ParseCsvDetailCode(const char* text, uint32_t* code);

// One field, quoted when it holds a comma, a quote or a line break.
void WriteCsvField(FILE* out, const char* text);
// The record as one CSV row in the header's column order, ending in "\n".
void WriteRecordCsv(FILE* out, const EnergyRecord* record);

// One problem found in the input, already worded for the user.
struct CsvProblem {
    unsigned line;
    unsigned column;  // 1-based; 0 when the problem is the whole row
    std::string message;
};

// Turns CSV text into a complete data-file image (header and records in CSV
// order). Returns true when every row was good; otherwise image is left
// incomplete and problems holds up to CSV_MAX_ERRORS entries, while
// problemCount counts them all.
bool PackCsvText(const char* data, size_t size, std::vector<unsigned char>* image,
                 std::vector<CsvProblem>* problems, size_t* problemCount);
