// vantelix-find's command line: the usage text, the number rules and the
// argument reader.
#include "find_options.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

const char FIND_USAGE[] =
    "usage: vantelix-find ENERGY [options]      records within ENERGY +- tolerance\n"
    "       vantelix-find - [options]           one energy per line of standard input\n"
    "       vantelix-find --peaks E1,E2[,...] [options]\n"
    "                                           formulas with a record for every peak\n"
    "       vantelix-find --group ENERGY|- [options]\n"
    "                                           matches grouped by formula, element, line\n"
    "       vantelix-find --survey E1,E2[,...]|- [options]\n"
    "                                           the elements that explain a survey's peaks\n"
    "options:\n"
    "  --tol T         tolerance in eV (default 0.50); window ends are included\n"
    "  --element X     only records of element X (letter case ignored)\n"
    "  --line L        with --element: only line L (repeatable; letter case ignored)\n"
    "  --shift S       charge-reference shift added to every measured energy (e.g. -0.5)\n"
    "  --ke            the energies given are kinetic energies; needs --source\n"
    "  --source S      photon energy: al 1486.6, mg 1253.6, ag 2984.3, cr 5414.8,\n"
    "                  ga 9251.7 or a number in eV\n"
    "  --work-function W  the spectrometer's work function in eV (default 0)\n"
    "  --sort COL      element, line, formula, energy or details; a leading '-' sorts\n"
    "                  descending (default: by |delta|, then energy)\n"
    "  --format F      table (default), csv or json\n"
    "  --limit N       at most N rows per energy (with --survey: N elements)\n"
    "  --svg FILE      with --survey: also draw the survey as an SVG picture\n"
    "  --data FILE     the data file (default ./Vantelix.bin, then the one beside\n"
    "                  this program)\n"
    "Energies have two decimals; further digits are cut; at most 42949672.95.\n"
    "Binding energy = photon energy - kinetic energy - work function, then + shift.\n"
    "Delta = record - (measured + shift). A p, d or f line's spin-orbit partner\n"
    "(2p3/2 with 2p1/2, ...) is expected at measured + partner - record, and found\n"
    "when another given energy lies within the tolerance of that.\n"
    "Survey score of an element, on the peaks no better element has taken: +1 per\n"
    "peak it explains, +1 per such peak whose partner is found, -1 per such peak\n"
    "whose partner is expected inside the survey (lowest peak - tol to highest peak\n"
    "+ tol) but has no peak (none when it is expected within tol of the peak\n"
    "itself, an unresolved doublet). The best element (ties: more peaks, smaller\n"
    "sum of |delta|) takes every peak it explains, the rest are scored again, until\n"
    "no element scores above 0; peaks left are unexplained.\n"
    "Exit status: 0 done, 1 bad data (file or input lines), 2 bad usage.\n";

namespace {

enum {
    SCAN_LEADING,
    SCAN_WHOLE,
    SCAN_FRACTION,
    SCAN_TRAILING,
    SCAN_BAD,
};

// Above this whole part the value cannot fit; growth stops there.
const uint64_t SCAN_WHOLE_CAP = (uint64_t)FIND_MAX_ENERGY / 100 + 1;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

void StartEnergyScan(EnergyScan* scan, bool allowBlanks)
{
    scan->allowBlanks = allowBlanks;
    scan->state = SCAN_LEADING;
    scan->whole = 0;
    scan->fraction = 0;
    scan->fractionDigits = 0;
    scan->anyDigit = false;
}

void ScanEnergyCharacter(EnergyScan* scan, char c)
{
    bool blank = scan->allowBlanks && IsBlank(c);
    switch (scan->state) {
    case SCAN_LEADING:
        if (blank)
            return;
        scan->state = SCAN_WHOLE;
        ScanEnergyCharacter(scan, c);
        return;
    case SCAN_WHOLE:
        if (IsDigit(c)) {
            scan->anyDigit = true;
            if (scan->whole <= SCAN_WHOLE_CAP)
                scan->whole = scan->whole * 10 + (uint64_t)(c - '0');
        } else if (c == '.') {
            scan->state = SCAN_FRACTION;
        } else {
            scan->state = blank && scan->anyDigit ? SCAN_TRAILING : SCAN_BAD;
        }
        return;
    case SCAN_FRACTION:
        if (IsDigit(c)) {
            scan->anyDigit = true;
            if (scan->fractionDigits < 2)
                scan->fraction += (uint32_t)(c - '0') * (scan->fractionDigits == 0 ? 10 : 1);
            scan->fractionDigits++;
        } else {
            scan->state = blank && scan->anyDigit ? SCAN_TRAILING : SCAN_BAD;
        }
        return;
    case SCAN_TRAILING:
        if (!blank)
            scan->state = SCAN_BAD;
        return;
    default:
        return;
    }
}

EnergyTextResult FinishEnergyScan(const EnergyScan* scan, uint32_t* value)
{
    if (scan->state == SCAN_LEADING)
        return ENERGY_TEXT_BLANK;
    if (scan->state == SCAN_BAD || !scan->anyDigit)
        return ENERGY_TEXT_BAD;
    uint64_t hundredths = scan->whole * 100 + scan->fraction;
    if (scan->whole > SCAN_WHOLE_CAP || hundredths > FIND_MAX_ENERGY)
        return ENERGY_TEXT_TOO_LARGE;
    *value = (uint32_t)hundredths;
    return ENERGY_TEXT_OK;
}

EnergyTextResult ParseEnergyArgument(const char* text, uint32_t* value)
{
    EnergyScan scan;
    StartEnergyScan(&scan, false);
    for (const char* at = text; *at != '\0'; at++)
        ScanEnergyCharacter(&scan, *at);
    EnergyTextResult result = FinishEnergyScan(&scan, value);
    return result == ENERGY_TEXT_BLANK ? ENERGY_TEXT_BAD : result;
}

std::string FormatHundredths(int64_t value, bool withSign)
{
    char text[32];
    uint64_t magnitude = value < 0 ? (uint64_t)0 - (uint64_t)value : (uint64_t)value;
    snprintf(text, sizeof text, "%s%llu.%02llu", value < 0 ? "-" : (withSign ? "+" : ""),
             (unsigned long long)(magnitude / 100), (unsigned long long)(magnitude % 100));
    return text;
}

bool CorrectEnergy(const FindOptions& options, uint32_t given, uint32_t* corrected,
                   std::string* problem)
{
    int64_t binding = given;
    if (options.kinetic) {
        binding = (int64_t)options.photonEnergy - given - options.workFunction;
        if (binding < 0) {
            *problem = "kinetic energy " + FormatHundredths(given, false) +
                       " eV is above the photon energy minus the work function (" +
                       FormatHundredths((int64_t)options.photonEnergy - options.workFunction,
                                        false) +
                       " eV)";
            return false;
        }
    }
    int64_t shifted = binding + options.shift;
    if (shifted < 0 || shifted > (int64_t)FIND_MAX_ENERGY) {
        *problem = FormatHundredths(binding, false) + " eV with the shift " +
                   FormatHundredths(options.shift, true) + " eV lies outside 0 to 42949672.95 eV";
        return false;
    }
    *corrected = (uint32_t)shifted;
    return true;
}

namespace {

// A number argument: its message when it is not one.
std::string ReadEnergyOption(const std::string& option, const char* text, uint32_t* value)
{
    switch (ParseEnergyArgument(text, value)) {
    case ENERGY_TEXT_OK:
        return "";
    case ENERGY_TEXT_TOO_LARGE:
        return option + "larger than 42949672.95: " + text;
    default:
        return option + "not a number: " + text;
    }
}

std::string ReadShift(const char* text, int64_t* shift)
{
    int sign = 1;
    const char* magnitudeText = text;
    if (*magnitudeText == '-' || *magnitudeText == '+')
        sign = *magnitudeText++ == '-' ? -1 : 1;
    uint32_t magnitude = 0;
    switch (ParseEnergyArgument(magnitudeText, &magnitude)) {
    case ENERGY_TEXT_OK:
        *shift = sign * (int64_t)magnitude;
        return "";
    case ENERGY_TEXT_TOO_LARGE:
        return std::string("--shift: larger than 42949672.95: ") + text;
    default:
        return std::string("--shift: not a number: ") + text;
    }
}

bool ReadCount(const char* text, size_t* count)
{
    if (!IsDigit(*text))
        return false;
    char* end = NULL;
    unsigned long long value = strtoull(text, &end, 10);
    if (*end != '\0')
        return false;
    *count = (size_t)value;
    return true;
}

bool ReadSort(const char* text, FindOptions* options)
{
    static const char* const COLUMNS[] = {"element", "line", "formula", "energy", "details"};
    options->sortDescending = *text == '-';
    if (options->sortDescending)
        text++;
    for (unsigned i = 0; i < 5; i++) {
        if (strcmp(text, COLUMNS[i]) == 0) {
            options->sortColumn = i;
            options->sortGiven = true;
            return true;
        }
    }
    return false;
}

// A comma-separated list of at least `least` energies.
std::string ReadEnergyList(const std::string& option, const char* text, size_t least,
                           std::vector<uint32_t>* energies)
{
    std::string list = text;
    std::string wanted = option + ": " + (least > 1 ? "two" : "one") +
                         " or more energies separated by commas: " + text;
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? comma : comma - start);
        uint32_t value = 0;
        EnergyTextResult result = ParseEnergyArgument(item.c_str(), &value);
        if (result == ENERGY_TEXT_TOO_LARGE)
            return option + ": larger than 42949672.95: " + item;
        if (result != ENERGY_TEXT_OK)
            return wanted;
        energies->push_back(value);
        if (comma == std::string::npos)
            return energies->size() >= least ? "" : wanted;
        start = comma + 1;
    }
}

struct NamedSource {
    const char* name;
    uint32_t energy;
};

const NamedSource FIND_SOURCES[] = {
    {"al", 148660}, {"mg", 125360}, {"ag", 298430}, {"cr", 541480}, {"ga", 925170},
};

std::string ReadSource(const char* text, FindOptions* options)
{
    std::string name = text;
    for (char& c : name)
        c = (char)tolower((unsigned char)c);
    for (const NamedSource& source : FIND_SOURCES) {
        if (name == source.name) {
            options->photonEnergy = source.energy;
            return "";
        }
    }
    if (ParseEnergyArgument(text, &options->photonEnergy) != ENERGY_TEXT_OK)
        return std::string("--source: al, mg, ag, cr, ga or a photon energy in eV, not ") + text;
    return "";
}

// An element symbol: one or two ASCII letters.
bool IsElementSymbol(const std::string& text)
{
    if (text.empty() || text.size() > 2)
        return false;
    for (char c : text)
        if (!isalpha((unsigned char)c))
            return false;
    return true;
}

const char* const FIND_VALUE_OPTIONS[] = {
    "--tol",   "--element", "--line",   "--data",          "--shift", "--sort", "--format",
    "--limit", "--peaks",   "--survey", "--source",        "--svg",   "--work-function",
};

bool TakesValue(const std::string& arg)
{
    for (const char* option : FIND_VALUE_OPTIONS)
        if (arg == option)
            return true;
    return false;
}

void SetDefaults(FindOptions* options)
{
    options->mode = MODE_MATCHES;
    options->fromInput = false;
    options->energies.clear();
    options->tolerance = 50;
    options->shift = 0;
    options->kinetic = false;
    options->sourceGiven = false;
    options->photonEnergy = 0;
    options->workFunction = 0;
    options->sortGiven = false;
    options->sortColumn = 0;
    options->sortDescending = false;
    options->format = FORMAT_TABLE;
    options->limit = SIZE_MAX;
}

// The modes exclude one another; each may be named once.
std::string ChooseMode(FindOptions* options, FindMode mode, const std::string& arg)
{
    if (options->mode == mode)
        return arg + " given twice";
    if (options->mode != MODE_MATCHES)
        return "--peaks, --group and --survey cannot be used together";
    options->mode = mode;
    return "";
}

std::string ReadOption(const std::string& arg, const char* value, FindOptions* options)
{
    if (arg == "--tol")
        return ReadEnergyOption("--tol: ", value, &options->tolerance);
    if (arg == "--element") {
        options->element = value;
        return IsElementSymbol(options->element)
                   ? ""
                   : std::string("--element: not an element symbol (one or two letters): ") + value;
    }
    if (arg == "--line") {
        options->lines.push_back(value);
        return "";
    }
    if (arg == "--data") {
        options->dataPath = value;
        return "";
    }
    if (arg == "--svg") {
        options->svgPath = value;
        return "";
    }
    if (arg == "--shift")
        return ReadShift(value, &options->shift);
    if (arg == "--work-function")
        return ReadEnergyOption("--work-function: ", value, &options->workFunction);
    if (arg == "--source") {
        options->sourceGiven = true;
        return ReadSource(value, options);
    }
    if (arg == "--sort")
        return ReadSort(value, options) ? "" : std::string("--sort: not a column: ") + value;
    if (arg == "--format") {
        std::string format = value;
        if (format == "table")
            options->format = FORMAT_TABLE;
        else if (format == "csv")
            options->format = FORMAT_CSV;
        else if (format == "json")
            options->format = FORMAT_JSON;
        else
            return "--format: table, csv or json, not " + format;
        return "";
    }
    if (arg == "--limit")
        return ReadCount(value, &options->limit) ? "" : std::string("--limit: not a count: ") + value;
    if (arg == "--peaks") {
        std::string problem = ChooseMode(options, MODE_PEAKS, arg);
        return problem.empty() ? ReadEnergyList(arg, value, 2, &options->energies) : problem;
    }
    // --survey
    std::string problem = ChooseMode(options, MODE_SURVEY, arg);
    if (!problem.empty())
        return problem;
    if (strcmp(value, "-") == 0) {
        options->fromInput = true;
        return "";
    }
    return ReadEnergyList(arg, value, 1, &options->energies);
}

// The checks that need every argument read.
std::string CheckCombination(const FindOptions& options, bool energyGiven)
{
    if (!options.lines.empty() && options.element.empty())
        return "--line needs --element";
    if (options.kinetic && !options.sourceGiven)
        return "--ke needs --source (the photon energy)";
    if (!options.svgPath.empty() && options.mode != MODE_SURVEY)
        return "--svg draws a survey: it needs --survey";
    if ((options.mode == MODE_PEAKS || options.mode == MODE_SURVEY) && energyGiven)
        return options.mode == MODE_PEAKS ? "--peaks takes its energies in its own list"
                                          : "--survey takes its energies in its own list";
    if ((options.mode == MODE_MATCHES || options.mode == MODE_GROUP) && !energyGiven)
        return "no energy given";
    return "";
}

}  // namespace

std::string ParseFindArguments(int argc, char** argv, FindOptions* options)
{
    SetDefaults(options);
    bool energyGiven = false;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        std::string problem;
        if (TakesValue(arg)) {
            if (i + 1 >= argc)
                return arg + " needs a value";
            problem = ReadOption(arg, argv[++i], options);
        } else if (arg == "--group") {
            problem = ChooseMode(options, MODE_GROUP, arg);
        } else if (arg == "--ke") {
            options->kinetic = true;
        } else if (arg == "-" && !energyGiven) {
            options->fromInput = true;
            energyGiven = true;
        } else if ((arg.empty() || arg[0] != '-') && !energyGiven) {
            uint32_t energy = 0;
            problem = ReadEnergyOption("", arg.c_str(), &energy);
            options->energies.push_back(energy);
            energyGiven = true;
        } else {
            problem = energyGiven && (arg.empty() || arg[0] != '-') ? "more than one energy: " + arg
                                                                    : "unknown option: " + arg;
        }
        if (!problem.empty())
            return problem;
    }
    return CheckCombination(*options, energyGiven);
}
