// vantelix-find's options: the command line read into one plain struct, and
// the number rules shared by arguments and input lines.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "text.h"

// The largest energy a record holds, 42949672.95 eV, in hundredths.
#define FIND_MAX_ENERGY UINT32_MAX

enum OutputFormat { FORMAT_TABLE, FORMAT_CSV, FORMAT_JSON };
// The spectrum's listings are modes of their own once --spectrum is given.
enum FindMode {
    MODE_MATCHES,
    MODE_GROUP,
    MODE_PEAKS,
    MODE_SURVEY,
    MODE_SPECTRUM,
    MODE_LIST_BLOCKS,
    MODE_LIST_PEAKS,
};

// The usage text --help prints, made from the table of options.
std::string FindUsage();

struct FindOptions {
    FindMode mode;
    bool fromInput;                 // the energies come from standard input
    std::vector<uint32_t> energies; // as given: binding, or kinetic with --ke
    uint32_t tolerance;
    bool toleranceGiven;
    std::string element; // as typed; matched without letter case
    std::vector<std::string> lines;
    std::string dataPath;
    std::string svgPath;
    int64_t shift;               // hundredths of an eV, signed
    bool shiftAuto;              // --shift auto: C 1s taken as 284.80 eV
    bool heightsGiven;           // --survey items E:HEIGHT, or input lines with a height
    std::vector<double> heights; // with heightsGiven, one per energy of the command line
    bool kinetic;                // --ke: the energies given are kinetic
    bool sourceGiven;
    uint32_t photonEnergy; // --source, hundredths
    bool workFunctionGiven;
    uint32_t workFunction; // --work-function, hundredths
    bool sortGiven;
    unsigned sortColumn;
    bool sortDescending;
    OutputFormat format;
    size_t limit;
    std::string spectrumPath; // --spectrum; "-" is standard input
    bool blockGiven;
    size_t block;     // --block, from 0
    FindMode listing; // --list-blocks or --list-peaks; else MODE_MATCHES
    std::string why;  // --why: the element whose verdict to explain
    bool quantify;    // --quantify: the atomic concentrations too
    bool regionsGiven;
    bool regionsNone; // --regions none: every area from the survey
    bool backgroundGiven;
    bool backgroundLinear; // --background linear, else Shirley's
};

// What reading one energy text found. The tools refuse text that is not a
// number, where the window's energy field (ParseEnergyText) keeps the digits
// of whatever is typed and shows the value it read: a script must not search
// for something other than what it asked, while a person sees and can mend
// what the field made of the typing.
enum EnergyTextResult {
    ENERGY_TEXT_OK,
    ENERGY_TEXT_BLANK,     // nothing but blanks
    ENERGY_TEXT_BAD,       // not a number
    ENERGY_TEXT_TOO_LARGE, // a number above 42949672.95
};

// Reads an energy one character at a time, so that a line of any length is
// one value and nothing of it need be held: digits with at most one point,
// two fraction digits kept and further ones cut. With blanks allowed, spaces,
// tabs and carriage returns may stand before and after the number.
struct EnergyScan {
    bool allowBlanks;
    int state;
    uint64_t whole;    // stops growing once it is too large
    uint32_t fraction; // hundredths
    unsigned fractionDigits;
    bool anyDigit;
};

void StartEnergyScan(EnergyScan* scan, bool allowBlanks);
void ScanEnergyCharacter(EnergyScan* scan, char c);
EnergyTextResult FinishEnergyScan(const EnergyScan* scan, uint32_t* value);

// A whole text as an energy (no blanks).
EnergyTextResult ParseEnergyArgument(const char* text, uint32_t* value);

// The heights a survey peak may be given: ratios of any two of them, and of
// them to the line table's predictions, stay finite numbers.
#define FIND_MIN_HEIGHT 1e-100
#define FIND_MAX_HEIGHT 1e100

// A peak's height: a decimal number from FIND_MIN_HEIGHT to FIND_MAX_HEIGHT
// (an exponent allowed).
bool ParseHeight(const char* text, double* height);

// Reads argv into options. Returns an error message, or "" when the
// arguments are good; --help is handled before.
std::string ParseFindArguments(int argc, char** argv, FindOptions* options);

// The binding energy after the shift for an energy as given, or a message
// saying why it has none (a kinetic energy above hv - W, a result outside
// 0 to 42949672.95 eV).
bool CorrectEnergy(const FindOptions& options, uint32_t given, uint32_t* corrected,
                   std::string* problem);
