// vantelix-find's output: one answer at a time as an aligned table, CSV rows
// or the objects of one JSON array. Texts come out as valid UTF-8 whatever
// bytes the data file holds.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "find_options.h"
#include "text.h"

struct EnergyRecord;
struct SpectrumBlock;
struct SpectrumPeak;
struct QuantifiedElement;
struct Quantification;

// One row of an answer, whatever the mode: each column reads what it shows.
struct OutputRow {
    const FindOptions* options;
    uint32_t given;             // the energy or peak as given (kinetic with --ke)
    uint32_t corrected;         // its binding energy after the shift
    const EnergyRecord* record; // null: no record (an unexplained peak)
    int64_t delta;              // record - corrected, hundredths
    bool partnerExists;         // the record's spin-orbit partner, when it has one
    bool partnerLooked;         // other energies were looked at for it
    bool partnerFound;
    std::string partnerLine;
    int64_t partnerExpected;               // corrected scale, hundredths
    uint32_t partnerFoundEnergy;           // corrected scale, hundredths
    size_t rank;                           // peaks and surveys, from 1; 0 none
    std::string name;                      // peaks: the formula; surveys: the element
    int64_t total;                         // peaks: the sum of |delta|; surveys: the score
    const std::vector<uint32_t>* energies; // groups: the energies, sorted
    std::string evidence;                  // surveys
    std::string line;                      // surveys: a line with no record (Auger, ...)
    double confidence;                     // surveys: the element's, 0 to 1
    const SpectrumPeak* peak;              // a peak found in a spectrum; null: an energy given
    double height;                         // a survey peak's height as given
    const SpectrumBlock* block;            // the spectrum's block listed or searched
    size_t place;                          // the block's place in its file, from 0
    const QuantifiedElement* quantified;   // an element's concentration
    const Quantification* quantification;  // and the whole it belongs to
};

enum ColumnKind {
    COLUMN_TEXT,
    COLUMN_NUMBER,        // json: a number, null when empty
    COLUMN_NULLABLE_TEXT, // json: a string, null when empty
};

// Fills a column's text for a row; text is empty on entry.
typedef void (*FillColumn)(const OutputRow& row, std::string* text);

// One column of an answer. The table, csv and json all come from one list.
struct OutputColumn {
    const char* key;     // csv header and json key; null: the table alone shows it
    const char* heading; // the table's heading; null: csv and json alone show it
    ColumnKind kind;
    unsigned flags; // COLUMN_...
    FillColumn fill;
};

enum {
    COLUMN_WITH_KINETIC = 1, // only when the energies given are kinetic
    COLUMN_HIDE_EMPTY = 2,   // the table leaves it out when no row fills it
    COLUMN_OUTER = 4,        // json nests the other columns of its rows under it
    COLUMN_WITH_HEIGHTS = 8, // only when the peaks have heights (found in a spectrum, or given)
    COLUMN_NO_CSV = 16,      // the table and json show it; csv keeps a header its users rely on
};

// Writes the answers; csv and json continue across answers (one header, one
// array), and even with no answer at all they give their header or "[]".
struct Printer {
    FILE* out;
    OutputFormat format;
    std::vector<const OutputColumn*> columns; // those of this run
    bool firstJsonItem;
    std::string text; // a column's text, reused
};

// count columns of a mode, those that apply to options.
void StartOutput(Printer* printer, const FindOptions& options, FILE* out,
                 const OutputColumn* columns, size_t count);
// A table answer shows its headline, then its rows.
void PrintAnswer(Printer* printer, const std::string& headline, const std::vector<OutputRow>& rows);
void EndOutput(Printer* printer);

// What was applied to the energies given, for a headline: "kinetic energies,
// photon 1486.60 eV, work function 4.50 eV, shift -0.50 eV", each part only
// when it was applied; "" when none was.
std::string CorrectionsText(const FindOptions& options);
// Its parts: "photon 1486.60 eV, work function 4.50 eV" (the work function
// when given) and "shift -0.50 eV".
std::string SourceText(const FindOptions& options);
std::string ShiftText(const FindOptions& options);

// The column fills shared by several modes.
void FillMeasured(const OutputRow& row, std::string* text); // the energy before the shift
void FillKinetic(const OutputRow& row, std::string* text);
void FillShift(const OutputRow& row, std::string* text);
void FillElement(const OutputRow& row, std::string* text);
void FillLine(const OutputRow& row, std::string* text);
void FillFormula(const OutputRow& row, std::string* text);
void FillEnergy(const OutputRow& row, std::string* text);
void FillDelta(const OutputRow& row, std::string* text);
void FillDetails(const OutputRow& row, std::string* text);
void FillRank(const OutputRow& row, std::string* text);
// A peak found in a spectrum: its height above the background, in the
// file's intensity unit (or a survey peak's height as given), to about four significant digits.
void FillHeight(const OutputRow& row, std::string* text);
