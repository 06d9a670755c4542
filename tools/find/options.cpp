// vantelix-find's command line: the table of options from which the reader
// and the usage text are made, and the number rules.
#include "find_options.h"

#include <ctype.h>
#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "arguments.h"
#include "commands.h"
#include "ordering.h"
#include "output.h"
#include "identify.h"
#include "peaks.h"
#include "quantify.h"

// What --help says after the options: the rules behind the numbers.
static const char FIND_USAGE_NOTES[] =
    "Energies have two decimals; further digits are cut; at most 42949672.95.\n"
    "An option's value may also follow it after '=' (--tol=0.3).\n"
    "Binding energy = photon energy - kinetic energy - work function, then + shift.\n"
    "Delta = record - (measured + shift). A p, d or f line's spin-orbit partner\n"
    "(2p3/2 with 2p1/2, ...) is expected at measured + partner - record, and found\n"
    "when another given energy lies within the tolerance of that.\n"
    "Survey peaks may carry their heights above the background: E:H items, or\n"
    "input lines \"E H\" or \"E,H\"; heights for every peak or none.\n"
    "A survey's elements are chosen together; --why X says why X was named or not.\n";
static const char FIND_USAGE_STATUS[] =
    "Exit status: 0 done, 1 bad data (file or input lines), 2 bad usage.\n";

namespace
{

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

} // namespace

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

bool ParseHeight(const char* text, double* height)
{
    // strtod alone would also take "inf", "nan" and hexadecimal numbers.
    if (*text == '\0' || strspn(text, "0123456789.eE+-") != strlen(text))
        return false;
    char* end = NULL;
    errno = 0;
    double value = strtod(text, &end);
    if (end == NULL || *end != '\0' || errno == ERANGE || !(value >= FIND_MIN_HEIGHT) ||
        !(value <= FIND_MAX_HEIGHT))
        return false;
    *height = value;
    return true;
}

bool CorrectEnergy(const FindOptions& options, uint32_t given, uint32_t* corrected,
                   std::string* problem)
{
    int64_t binding = given;
    if (options.kinetic) {
        binding = (int64_t)options.photonEnergy - given - options.workFunction;
        if (binding < 0) {
            *problem =
                "kinetic energy " + FormatHundredths(given, false) +
                " eV is above the photon energy minus the work function (" +
                FormatHundredths((int64_t)options.photonEnergy - options.workFunction, false) +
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

namespace
{

// The modes an option applies to, as bits of FindMode.
enum {
    FIND_IN_MATCHES = 1u << MODE_MATCHES,
    FIND_IN_GROUP = 1u << MODE_GROUP,
    FIND_IN_PEAKS = 1u << MODE_PEAKS,
    FIND_IN_SURVEY = 1u << MODE_SURVEY,
    FIND_IN_SPECTRUM = 1u << MODE_SPECTRUM,
    FIND_IN_LIST_BLOCKS = 1u << MODE_LIST_BLOCKS,
    FIND_IN_LIST_PEAKS = 1u << MODE_LIST_PEAKS,
    // The modes that answer from the data file.
    FIND_IN_ANSWERS =
        FIND_IN_MATCHES | FIND_IN_GROUP | FIND_IN_PEAKS | FIND_IN_SURVEY | FIND_IN_SPECTRUM,
    FIND_IN_ALL = FIND_IN_ANSWERS | FIND_IN_LIST_BLOCKS | FIND_IN_LIST_PEAKS,
};

struct FindOption;

// Reads an option's value (null for a flag) into options: "" when good, or
// the message.
typedef std::string (*ReadOptionValue)(const FindOption& option, const char* value,
                                       FindOptions* options);

// One option: the reader, --help and the README's usage block come from this.
struct FindOption {
    const char* name;
    const char* valueName; // null: a flag
    unsigned modes;        // where it applies
    FindMode chooses;      // a mode or listing option chooses its mode; others MODE_MATCHES
    const char* synopsis;  // a mode option: its arguments in the usage lines
    const char* help;      // its line in --help (a mode option: what the mode gives)
    ReadOptionValue read;
};

// A photon source by name. {sources} in a help line lists them.
struct PhotonSource {
    const char* name;
    uint32_t energy; // hundredths of an eV
};

const PhotonSource FIND_SOURCES[] = {
    {"al", 148660}, {"mg", 125360}, {"ag", 298430}, {"cr", 541480}, {"ga", 925170},
};

// --sort's column names, in the order of SortColumn.
const struct {
    const char* name;
    SortColumn column;
} FIND_SORT_COLUMNS[] = {
    {"element", SORT_ELEMENT}, {"line", SORT_LINE},       {"formula", SORT_FORMULA},
    {"energy", SORT_ENERGY},   {"details", SORT_DETAILS},
};

const struct {
    const char* name;
    OutputFormat format;
} FIND_FORMATS[] = {
    {"table", FORMAT_TABLE},
    {"csv", FORMAT_CSV},
    {"json", FORMAT_JSON},
};

// The part of a bad value quoted in a message, shown as every tool shows an
// argument: control characters and bytes that are not UTF-8 as escapes.
const size_t FIND_QUOTED_VALUE_BYTES = 60;

std::string Quoted(const std::string& text)
{
    if (text.size() <= FIND_QUOTED_VALUE_BYTES)
        return EscapeForMessage(text);
    return EscapeForMessage(text.substr(0, FIND_QUOTED_VALUE_BYTES)) + "...";
}

std::string Prefix(const FindOption& option)
{
    return std::string(option.name) + ": ";
}

// A number argument: its message when it is not one.
std::string ReadEnergyValue(const std::string& prefix, const char* text, uint32_t* value)
{
    switch (ParseEnergyArgument(text, value)) {
    case ENERGY_TEXT_OK:
        return "";
    case ENERGY_TEXT_TOO_LARGE:
        return prefix + "larger than 42949672.95: " + Quoted(text);
    default:
        return prefix + "not a number: " + Quoted(text);
    }
}

std::string ReadTolerance(const FindOption& option, const char* value, FindOptions* options)
{
    options->toleranceGiven = true;
    std::string problem = ReadEnergyValue(Prefix(option), value, &options->tolerance);
    if (problem.empty() && options->tolerance == 0 && options->mode == MODE_SPECTRUM)
        return Prefix(option) + "a tolerance above 0";
    return problem;
}

std::string ReadWorkFunction(const FindOption& option, const char* value, FindOptions* options)
{
    options->workFunctionGiven = true;
    return ReadEnergyValue(Prefix(option), value, &options->workFunction);
}

std::string ReadShift(const FindOption& option, const char* value, FindOptions* options)
{
    options->shiftAuto = strcmp(value, "auto") == 0;
    if (options->shiftAuto) {
        options->shift = 0;
        return "";
    }
    int sign = 1;
    const char* magnitudeText = value;
    if (*magnitudeText == '-' || *magnitudeText == '+')
        sign = *magnitudeText++ == '-' ? -1 : 1;
    uint32_t magnitude = 0;
    switch (ParseEnergyArgument(magnitudeText, &magnitude)) {
    case ENERGY_TEXT_OK:
        options->shift = sign * (int64_t)magnitude;
        return "";
    case ENERGY_TEXT_TOO_LARGE:
        return Prefix(option) + "larger than 42949672.95: " + Quoted(value);
    default:
        return Prefix(option) + "not a number: " + Quoted(value);
    }
}

std::string ReadLimit(const FindOption& option, const char* value, FindOptions* options)
{
    char* end = NULL;
    errno = 0;
    unsigned long long count = IsDigit(*value) ? strtoull(value, &end, 10) : 0;
    if (end == NULL || *end != '\0' || count == 0)
        return Prefix(option) + "not a count from 1: " + Quoted(value);
    if (errno == ERANGE || count > SIZE_MAX)
        return Prefix(option) + "larger than " + std::to_string((unsigned long long)SIZE_MAX) +
               ": " + Quoted(value);
    options->limit = (size_t)count;
    return "";
}

std::string ReadSort(const FindOption& option, const char* value, FindOptions* options)
{
    const char* name = value;
    options->sortDescending = *name == '-';
    if (options->sortDescending)
        name++;
    for (const auto& column : FIND_SORT_COLUMNS) {
        if (strcmp(name, column.name) == 0) {
            options->sortColumn = column.column;
            options->sortGiven = true;
            return "";
        }
    }
    return Prefix(option) + "not a column: " + Quoted(value);
}

std::string ReadFormat(const FindOption& option, const char* value, FindOptions* options)
{
    for (const auto& format : FIND_FORMATS) {
        if (strcmp(value, format.name) == 0) {
            options->format = format.format;
            return "";
        }
    }
    return Prefix(option) + "table, csv or json, not " + Quoted(value);
}

std::string SourceNames()
{
    std::string names;
    for (const PhotonSource& source : FIND_SOURCES)
        names += std::string(source.name) + ", ";
    return names;
}

std::string ReadSource(const FindOption& option, const char* value, FindOptions* options)
{
    std::string name = value;
    for (char& c : name)
        c = (char)tolower((unsigned char)c);
    options->sourceGiven = true;
    for (const PhotonSource& source : FIND_SOURCES) {
        if (name == source.name) {
            options->photonEnergy = source.energy;
            return "";
        }
    }
    if (ParseEnergyArgument(value, &options->photonEnergy) != ENERGY_TEXT_OK ||
        options->photonEnergy == 0)
        return Prefix(option) + SourceNames() + "or a photon energy in eV, not " + Quoted(value);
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

std::string ReadElement(const FindOption& option, const char* value, FindOptions* options)
{
    options->element = value;
    if (IsElementSymbol(options->element))
        return "";
    return Prefix(option) + "not an element symbol (one or two letters): " + Quoted(value);
}

std::string ReadWhy(const FindOption& option, const char* value, FindOptions* options)
{
    options->why = value;
    if (IsElementSymbol(options->why))
        return "";
    return Prefix(option) + "not an element symbol (one or two letters): " + Quoted(value);
}

std::string ReadLine(const FindOption&, const char* value, FindOptions* options)
{
    options->lines.push_back(value);
    return "";
}

// A file name: an empty one names no file.
std::string ReadPath(const FindOption& option, const char* value, std::string* path)
{
    if (*value == '\0')
        return Prefix(option) + "an empty file name";
    *path = value;
    return "";
}

std::string ReadDataPath(const FindOption& option, const char* value, FindOptions* options)
{
    return ReadPath(option, value, &options->dataPath);
}

std::string ReadSvgPath(const FindOption& option, const char* value, FindOptions* options)
{
    return ReadPath(option, value, &options->svgPath);
}

std::string ReadKinetic(const FindOption&, const char*, FindOptions* options)
{
    options->kinetic = true;
    return "";
}

// One item of a list, named by its place when it is not an energy.
std::string ReadEnergyItem(const FindOption& option, const std::string& item, size_t place,
                           uint32_t* value)
{
    EnergyTextResult result = ParseEnergyArgument(item.c_str(), value);
    std::string where = " (item " + std::to_string(place) + ")";
    if (result == ENERGY_TEXT_TOO_LARGE)
        return Prefix(option) + "larger than 42949672.95: " + Quoted(item) + where;
    if (result != ENERGY_TEXT_OK)
        return Prefix(option) + "not a number: " + Quoted(item) + where;
    return "";
}

// The comma-separated items of a list, empty ones included.
std::vector<std::string> SplitList(const std::string& list)
{
    std::vector<std::string> items;
    for (size_t start = 0;;) {
        size_t comma = std::min(list.find(',', start), list.size());
        items.push_back(list.substr(start, comma - start));
        if (comma == list.size())
            return items;
        start = comma + 1;
    }
}

// A comma-separated list of at least `least` energies; a bad item is named
// with its place, never the whole list.
std::string ReadEnergyList(const FindOption& option, const char* text, size_t least,
                           std::vector<uint32_t>* energies)
{
    std::vector<std::string> items = SplitList(text);
    for (size_t i = 0; i < items.size(); i++) {
        uint32_t value = 0;
        std::string problem = ReadEnergyItem(option, items[i], i + 1, &value);
        if (!problem.empty())
            return problem;
        energies->push_back(value);
    }
    if (energies->size() < least)
        return Prefix(option) + (least > 1 ? "two" : "one") +
               " or more energies separated by commas";
    return "";
}

std::string ModeNames();

// The modes exclude one another; each may be named once.
std::string ChooseMode(const FindOption& option, FindOptions* options)
{
    if (options->mode == option.chooses)
        return std::string(option.name) + " given twice";
    if (options->mode != MODE_MATCHES)
        return ModeNames() + " cannot be used together";
    options->mode = option.chooses;
    return "";
}

std::string ReadPeaks(const FindOption& option, const char* value, FindOptions* options)
{
    std::string problem = ChooseMode(option, options);
    return problem.empty() ? ReadEnergyList(option, value, 2, &options->energies) : problem;
}

std::string ReadGroup(const FindOption& option, const char*, FindOptions* options)
{
    return ChooseMode(option, options);
}

// A survey's items: E, or E:HEIGHT for a peak's height above the background.
// Heights are given for every peak or for none.
std::string ReadSurveyList(const FindOption& option, const char* text, FindOptions* options)
{
    std::vector<std::string> items = SplitList(text);
    for (size_t i = 0; i < items.size(); i++) {
        std::string item = items[i];
        size_t colon = item.find(':');
        if (colon != std::string::npos) {
            double height = 0;
            if (!ParseHeight(item.substr(colon + 1).c_str(), &height))
                return Prefix(option) + "not a height from 1e-100 to 1e100: " + Quoted(item) +
                       " (item " + std::to_string(i + 1) + ")";
            options->heights.push_back(height);
            item.erase(colon);
        }
        uint32_t value = 0;
        std::string problem = ReadEnergyItem(option, item, i + 1, &value);
        if (!problem.empty())
            return problem;
        options->energies.push_back(value);
    }
    if (!options->heights.empty() && options->heights.size() != items.size())
        return Prefix(option) + "give a height (E:HEIGHT) for every peak or for none";
    options->heightsGiven = !options->heights.empty();
    return "";
}

std::string ReadSurvey(const FindOption& option, const char* value, FindOptions* options)
{
    std::string problem = ChooseMode(option, options);
    if (!problem.empty())
        return problem;
    if (strcmp(value, "-") == 0) {
        options->fromInput = true;
        return "";
    }
    return ReadSurveyList(option, value, options);
}

std::string ReadSpectrumPath(const FindOption& option, const char* value, FindOptions* options)
{
    std::string problem = ChooseMode(option, options);
    return problem.empty() ? ReadPath(option, value, &options->spectrumPath) : problem;
}

// --list-blocks and --list-peaks: what --spectrum answers instead of the elements.
std::string ReadListing(const FindOption& option, const char*, FindOptions* options)
{
    if (options->listing == option.chooses)
        return std::string(option.name) + " given twice";
    if (options->listing != MODE_MATCHES)
        return "--list-blocks and --list-peaks cannot be used together";
    options->listing = option.chooses;
    return "";
}

std::string ReadBlock(const FindOption& option, const char* value, FindOptions* options)
{
    char* end = NULL;
    errno = 0;
    unsigned long long place = IsDigit(*value) ? strtoull(value, &end, 10) : 0;
    if (end == NULL || *end != '\0' || errno == ERANGE || place > SIZE_MAX)
        return Prefix(option) + "not a block number from 0: " + Quoted(value);
    options->block = (size_t)place;
    options->blockGiven = true;
    return "";
}

std::string ReadQuantify(const FindOption& option, const char*, FindOptions* options)
{
    if (options->quantify)
        return std::string(option.name) + " given twice";
    options->quantify = true;
    return "";
}

std::string ReadRegions(const FindOption& option, const char* value, FindOptions* options)
{
    options->regionsGiven = true;
    options->regionsNone = strcmp(value, "none") == 0;
    if (options->regionsNone || strcmp(value, "auto") == 0)
        return "";
    return Prefix(option) + "auto or none, not " + Quoted(value);
}

std::string ReadBackground(const FindOption& option, const char* value, FindOptions* options)
{
    options->backgroundGiven = true;
    options->backgroundLinear = strcmp(value, "linear") == 0;
    if (options->backgroundLinear || strcmp(value, "shirley") == 0)
        return "";
    return Prefix(option) + "shirley or linear, not " + Quoted(value);
}

// Every option, in the order --help lists them.
const FindOption FIND_OPTIONS[] = {
    {"--peaks", "E1,E2[,...]", FIND_IN_ALL, MODE_PEAKS, "E1,E2[,...]",
     "formulas with a record for every peak", ReadPeaks},
    {"--group", NULL, FIND_IN_ALL, MODE_GROUP, "ENERGY|-",
     "matches grouped by formula, element, line", ReadGroup},
    {"--survey", "E1[:H1],E2[:H2][,...]|-", FIND_IN_ALL, MODE_SURVEY, "E1[:H1],E2[:H2][,...]|-",
     "the elements that explain a survey's peaks", ReadSurvey},
    {"--spectrum", "FILE|-", FIND_IN_ALL, MODE_SPECTRUM, "FILE|-",
     "the same for the peaks found in a spectrum file", ReadSpectrumPath},
    {"--block", "N", FIND_IN_SPECTRUM | FIND_IN_LIST_PEAKS, MODE_MATCHES, NULL,
     "the spectrum file's block N, from 0 (default: the widest energy range)", ReadBlock},
    {"--list-blocks", NULL, FIND_IN_SPECTRUM | FIND_IN_LIST_BLOCKS, MODE_LIST_BLOCKS, NULL,
     "with --spectrum: list the file's blocks instead", ReadListing},
    {"--list-peaks", NULL, FIND_IN_SPECTRUM | FIND_IN_LIST_PEAKS, MODE_LIST_PEAKS, NULL,
     "with --spectrum: list the peaks found instead", ReadListing},
    {"--quantify", NULL, FIND_IN_SPECTRUM, MODE_MATCHES, NULL,
     "with --spectrum: also the atomic concentration of each element named (see Quantify "
     "below); csv and json give the concentrations alone",
     ReadQuantify},
    {"--regions", "auto|none", FIND_IN_SPECTRUM, MODE_MATCHES, NULL,
     "with --quantify: auto (default) measures each line in a narrow scan of the same sample "
     "where the file has one; none takes every area from the survey",
     ReadRegions},
    {"--background", "shirley|linear", FIND_IN_SPECTRUM, MODE_MATCHES, NULL,
     "with --quantify: the background under each line (default shirley)", ReadBackground},
    {"--tol", "T", FIND_IN_ANSWERS, MODE_MATCHES, NULL,
     "tolerance in eV (default 0.50; with --spectrum, from the data: the block's step "
     "or half its sharpest peaks' width, 0.50 to 2.50); window ends are included",
     ReadTolerance},
    {"--element", "X", FIND_IN_ANSWERS, MODE_MATCHES, NULL,
     "only records of element X (letter case ignored)", ReadElement},
    {"--line", "L", FIND_IN_ANSWERS, MODE_MATCHES, NULL,
     "with --element: only line L (repeatable; letter case ignored)", ReadLine},
    {"--shift", "S", FIND_IN_ANSWERS, MODE_MATCHES, NULL,
     "charge-reference shift added to every measured energy (e.g. -0.5); with --survey "
     "or --spectrum, auto puts the C 1s peak (279 to 291 eV) at 284.8",
     ReadShift},
    {"--ke", NULL, FIND_IN_ALL, MODE_MATCHES, NULL,
     "the energies given (with --spectrum: the text file's first column) are kinetic "
     "energies; needs --source",
     ReadKinetic},
    {"--source", "S", FIND_IN_ALL, MODE_MATCHES, NULL, "photon energy: {sources} or a number in eV",
     ReadSource},
    {"--work-function", "W", FIND_IN_ALL, MODE_MATCHES, NULL,
     "with --ke: the spectrometer's work function in eV (default 0)", ReadWorkFunction},
    {"--sort", "COL", FIND_IN_MATCHES, MODE_MATCHES, NULL,
     "element, line, formula, energy or details; a leading '-' sorts descending "
     "(default: by |delta|, then energy)",
     ReadSort},
    {"--format", "F", FIND_IN_ALL, MODE_MATCHES, NULL, "table (default), csv or json", ReadFormat},
    {"--limit", "N", FIND_IN_ANSWERS, MODE_MATCHES, NULL,
     "at most N rows per energy (with --survey or --spectrum: N elements)", ReadLimit},
    {"--why", "X", FIND_IN_SURVEY | FIND_IN_SPECTRUM, MODE_MATCHES, NULL,
     "with --survey or --spectrum: also say why element X was named or not", ReadWhy},
    {"--svg", "FILE", FIND_IN_SURVEY | FIND_IN_SPECTRUM, MODE_MATCHES, NULL,
     "also draw the survey (or the spectrum) as an SVG picture", ReadSvgPath},
    {"--data", "FILE", FIND_IN_ANSWERS, MODE_MATCHES, NULL,
     "the data file (default ./Vantelix.bin, then the one beside this program)", ReadDataPath},
};

const FindOption* FindOptionNamed(const std::string& name)
{
    for (const FindOption& option : FIND_OPTIONS)
        if (name == option.name)
            return &option;
    return NULL;
}

// The option that chooses a mode (--survey, --list-peaks, ...); none
// chooses the single energies' mode.
const FindOption* ModeOption(FindMode mode)
{
    for (const FindOption& option : FIND_OPTIONS)
        if (option.chooses != MODE_MATCHES && option.chooses == mode)
            return &option;
    return NULL;
}

// "--peaks, --group, --survey and --spectrum": the options of the synopsis lines.
std::string ModeNames()
{
    std::vector<std::string> names;
    for (const FindOption& option : FIND_OPTIONS)
        if (option.synopsis != NULL)
            names.push_back(option.name);
    std::string text;
    for (size_t i = 0; i < names.size(); i++)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

void SetDefaults(FindOptions* options)
{
    options->mode = MODE_MATCHES;
    options->fromInput = false;
    options->energies.clear();
    options->tolerance = 50;
    options->toleranceGiven = false;
    options->why.clear();
    options->element.clear();
    options->lines.clear();
    options->dataPath.clear();
    options->svgPath.clear();
    options->shift = 0;
    options->shiftAuto = false;
    options->heightsGiven = false;
    options->heights.clear();
    options->kinetic = false;
    options->sourceGiven = false;
    options->photonEnergy = 0;
    options->workFunctionGiven = false;
    options->workFunction = 0;
    options->sortGiven = false;
    options->sortColumn = SORT_ELEMENT;
    options->sortDescending = false;
    options->format = FORMAT_TABLE;
    options->limit = SIZE_MAX;
    options->spectrumPath.clear();
    options->blockGiven = false;
    options->block = 0;
    options->listing = MODE_MATCHES;
    options->quantify = false;
    options->regionsGiven = false;
    options->regionsNone = false;
    options->backgroundGiven = false;
    options->backgroundLinear = false;
}

// An option given where the chosen mode has no use for it.
std::string CheckModes(const std::vector<const FindOption*>& given, FindMode mode)
{
    for (const FindOption* option : given) {
        if (option->modes & (1u << mode))
            continue;
        const FindOption* chosen = ModeOption(mode);
        if (chosen == NULL) {
            for (const FindOption& other : FIND_OPTIONS)
                if (other.synopsis != NULL && (option->modes & (1u << other.chooses)))
                    return std::string(option->name) + " needs " + other.name;
        }
        return std::string(option->name) + " does not apply to " +
               (chosen != NULL ? chosen->name : "single energies");
    }
    return "";
}

// The checks that need every argument read.
std::string CheckCombination(const FindOptions& options, bool energyGiven)
{
    if (!options.lines.empty() && options.element.empty())
        return "--line needs --element";
    if (options.kinetic && !options.sourceGiven)
        return "--ke needs --source (the photon energy)";
    if (options.workFunctionGiven && !options.kinetic)
        return "--work-function needs --ke (it applies to kinetic energies)";
    if (options.kinetic && options.workFunction >= options.photonEnergy)
        return "--work-function: " + FormatHundredths(options.workFunction, false) +
               " eV is not below the photon energy " +
               FormatHundredths(options.photonEnergy, false) + " eV";
    if ((options.mode == MODE_PEAKS || options.mode == MODE_SURVEY) && energyGiven)
        return std::string(ModeOption(options.mode)->name) + " takes its energies in its own list";
    if (!options.spectrumPath.empty() && energyGiven)
        return "--spectrum finds its peaks in the file, not among energies given";
    if ((options.regionsGiven || options.backgroundGiven) && !options.quantify)
        return std::string(options.regionsGiven ? "--regions" : "--background") +
               " needs --quantify";
    if (options.quantify && !options.element.empty())
        return "--quantify normalises over every element named: --element does not apply";
    if (options.shiftAuto && options.mode != MODE_SURVEY && options.mode != MODE_SPECTRUM)
        return "--shift auto needs --survey or --spectrum (it looks for their C 1s peak)";
    if ((options.mode == MODE_MATCHES || options.mode == MODE_GROUP) && !energyGiven)
        return "no energy given";
    if (!options.why.empty() && options.format != FORMAT_TABLE)
        return "--why writes its answer as text: it needs --format table";
    return "";
}

// The usage text's layout: option names in a column of this width, help
// wrapped at the line width.
const size_t USAGE_NAME_WIDTH = 18;
const size_t USAGE_PURPOSE_COLUMN = 43;
const size_t USAGE_LINE_WIDTH = 80;

// Text wrapped at the line width, its lines after the first indented.
std::string WrapHelp(const std::string& text, size_t column)
{
    std::string wrapped;
    size_t lineLength = column;
    size_t start = 0;
    while (start < text.size()) {
        size_t space = text.find(' ', start);
        std::string word = text.substr(start, space == std::string::npos ? space : space - start);
        start = space == std::string::npos ? text.size() : space + 1;
        bool first = lineLength == column;
        if (!first && lineLength + 1 + word.size() > USAGE_LINE_WIDTH) {
            wrapped += "\n" + std::string(column, ' ');
            lineLength = column;
            first = true;
        }
        wrapped += (first ? "" : " ") + word;
        lineLength += (first ? 0 : 1) + word.size();
    }
    return wrapped;
}

std::string HelpText(const FindOption& option)
{
    std::string help = option.help;
    size_t sources = help.find("{sources}");
    if (sources == std::string::npos)
        return help;
    std::string list;
    for (const PhotonSource& source : FIND_SOURCES) {
        std::string energy = FormatHundredths(source.energy, false);
        if (energy.back() == '0')
            energy.pop_back(); // 1486.6, as sources are quoted
        list += std::string(source.name) + " " + energy + ", ";
    }
    list.erase(list.size() - 2);
    return help.replace(sources, strlen("{sources}"), list);
}

// "       vantelix-find --peaks E1,E2[,...] [options]" with its purpose.
std::string SynopsisLine(const char* lead, const std::string& arguments, const char* purpose)
{
    std::string line = std::string(lead) + "vantelix-find " + arguments + " [options]";
    if (line.size() + 1 < USAGE_PURPOSE_COLUMN)
        line.append(USAGE_PURPOSE_COLUMN - line.size(), ' ');
    else
        line += "\n" + std::string(USAGE_PURPOSE_COLUMN, ' ');
    return line + purpose + "\n";
}

} // namespace

std::string FindUsage()
{
    std::string usage = SynopsisLine("usage: ", "ENERGY", "records within ENERGY +- tolerance");
    usage += SynopsisLine("       ", "-", "one energy per line of standard input");
    for (const FindOption& option : FIND_OPTIONS)
        if (option.synopsis != NULL)
            usage += SynopsisLine("       ", std::string(option.name) + " " + option.synopsis,
                                  option.help);
    usage += "options:\n";
    for (const FindOption& option : FIND_OPTIONS) {
        if (option.synopsis != NULL)
            continue;
        std::string line = std::string("  ") + option.name;
        if (option.valueName != NULL)
            line += std::string(" ") + option.valueName;
        line.append(line.size() + 2 > USAGE_NAME_WIDTH ? 2 : USAGE_NAME_WIDTH - line.size(), ' ');
        usage += line + WrapHelp(HelpText(option), USAGE_NAME_WIDTH) + "\n";
    }
    usage += "  --help          this text; --version the program's version\n";
    return usage + FIND_USAGE_NOTES + WrapHelp(DescribePeakSearch(), 0) + "\n" +
           WrapHelp(DescribeIdentification(), 0) + "\n" + WrapHelp(DescribeQuantification(), 0) +
           "\n" + FIND_USAGE_STATUS;
}

std::string ParseFindArguments(int argc, char** argv, FindOptions* options)
{
    SetDefaults(options);
    bool energyGiven = false;
    std::vector<const FindOption*> given;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        std::string inlineValue;
        bool hasInlineValue = SplitInlineValue(&arg, &inlineValue);
        const FindOption* option = FindOptionNamed(arg);
        std::string problem;
        if (option != NULL) {
            const char* value = NULL;
            if (option->valueName != NULL && !hasInlineValue && i + 1 >= argc)
                return arg + " needs a value";
            if (option->valueName == NULL && hasInlineValue)
                return arg + " takes no value";
            if (option->valueName != NULL)
                value = hasInlineValue ? inlineValue.c_str() : argv[++i];
            given.push_back(option);
            problem = option->read(*option, value, options);
        } else if (strcmp(argv[i], "-") == 0 && !energyGiven) {
            options->fromInput = true;
            energyGiven = true;
        } else if ((argv[i][0] != '-') && !energyGiven) {
            uint32_t energy = 0;
            problem = ReadEnergyValue("", argv[i], &energy);
            options->energies.push_back(energy);
            energyGiven = true;
        } else {
            problem = energyGiven && argv[i][0] != '-' ? "more than one energy: " + Quoted(argv[i])
                                                       : "unknown option: " + Quoted(argv[i]);
        }
        if (!problem.empty())
            return problem;
    }
    // --spectrum with a listing answers with the listing.
    if (options->mode == MODE_SPECTRUM && options->listing != MODE_MATCHES)
        options->mode = options->listing;
    std::string problem = CheckModes(given, options->mode);
    return problem.empty() ? CheckCombination(*options, energyGiven) : problem;
}
