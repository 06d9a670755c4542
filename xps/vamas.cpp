// VAMAS files: ISO 14976, the "VAMAS Surface Chemical Analysis Standard Data
// Transfer Format" of W. A. Dench, L. B. Hazell and M. P. Seah, Surface and
// Interface Analysis 13 (1988) 63-122. A file holds one value per line with
// no keys: what a line means follows from its place and from the values
// before it (the experiment mode, the scan mode, the technique, the counts).
// The reader walks that sequence field by field, every conditional field
// included, and keeps what a spectrum needs.
//
// What instruments write, and what the reader therefore allows: blank lines
// before the format identifier, trailing blanks, 1E37 or 1e+037 for a value
// not known, dates that are not dates (never read as dates), stated minima
// and maxima that are wrong (never read), a NUL inside a label, and a
// missing "end of experiment" line.
#include <math.h>
#include <string.h>

#include <algorithm>

#include "spectrum_text.h"

namespace
{

#define VAMAS_IDENTIFIER "VAMAS Surface Chemical Analysis Standard Data Transfer Format"
#define VAMAS_TERMINATOR "end of experiment"
// The block parameters the inclusion list can name, numbered 1 to 40.
#define VAMAS_PARAMETER_COUNT 40
// Corresponding variables whose labels are kept: the intensity, the
// transmission and the irregular abscissa are among the first few of real
// files. Those after them are counted and their values passed over, so a
// block's labels cost the same memory whatever count it declares.
#define VAMAS_KEPT_VARIABLES 16
// The fewest bytes an ordinate value takes: a digit and a line end.
#define VAMAS_VALUE_BYTES 2
// Points reserved at once: more are added as the file shows them.
#define VAMAS_RESERVED_POINTS 65536
// Directions of source and analyser closer than this (degrees) are not a
// geometry an instrument has: the file stated none.
#define VAMAS_LEAST_ANGLE 1.0

// What the reader does with a block parameter.
enum VamasValue {
    VAMAS_SKIP,            // `lines` lines, passed over
    VAMAS_COMMENT,         // a count of lines, then the lines
    VAMAS_TECHNIQUE,       // decides some fields after it
    VAMAS_VARIABLE_VALUES, // one line per experimental variable of the header
    VAMAS_SOURCE_LABEL,    // "Al", "Mg K alpha", ...
    VAMAS_SOURCE_ENERGY,   // the photon energy, eV
    VAMAS_ABSCISSA,        // label, units, start and increment
    VAMAS_CORRESPONDING,   // a count, then the label and units of each
    VAMAS_SIGNAL_MODE,     // "pulse counting", "analogue", ...
    VAMAS_COLLECTION_TIME, // seconds per point and scan
    VAMAS_SCANS,           // scans added into the block
    VAMAS_ADDITIONAL,      // a count, then the label, units and value of each
    VAMAS_SOURCE_POLAR,    // the analysis source's polar angle of incidence, degrees
    VAMAS_SOURCE_AZIMUTH,  // its azimuth, degrees
    VAMAS_ANALYSER_ANGLES, // the analyser axis take-off polar angle and azimuth, degrees
    VAMAS_SPECIES,         // "Fe", "Cu 2p", "Survey"
    VAMAS_TRANSITION,      // "2p", "KLL", then the charge of the detected particle
};

// When a block parameter is in the file at all (besides the inclusion list).
enum VamasCondition {
    VAMAS_ALWAYS,
    VAMAS_IF_MAP,            // experiment mode MAP or MAPDP
    VAMAS_IF_SPUTTER_ION,    // a depth profile, or an ion-beam technique
    VAMAS_IF_FIELD_OF_VIEW,  // MAP, MAPDP, MAPSV, MAPSVDP or SEM
    VAMAS_IF_LINESCAN,       // MAPSV, MAPSVDP or SEM
    VAMAS_IF_AES_DIFF,       // technique "AES diff"
    VAMAS_IF_REGULAR,        // scan mode REGULAR
    VAMAS_IF_SPUTTER_SOURCE, // a depth profile by an electron, photon or X-ray technique
};

struct VamasParameter {
    VamasValue value;
    unsigned lines; // VAMAS_SKIP: how many
    VamasCondition condition;
    const char* name; // for messages
};

// The block parameters in file order; the place in this table (from 1) is
// the number the inclusion list names them by.
const VamasParameter VAMAS_BLOCK_PARAMETERS[VAMAS_PARAMETER_COUNT] = {
    {VAMAS_SKIP, 1, VAMAS_ALWAYS, "the year"},
    {VAMAS_SKIP, 1, VAMAS_ALWAYS, "the month"},
    {VAMAS_SKIP, 1, VAMAS_ALWAYS, "the day of the month"},
    {VAMAS_SKIP, 1, VAMAS_ALWAYS, "the hours"},
    {VAMAS_SKIP, 1, VAMAS_ALWAYS, "the minutes"},
    {VAMAS_SKIP, 1, VAMAS_ALWAYS, "the seconds"},
    {VAMAS_SKIP, 1, VAMAS_ALWAYS, "the hours in advance of GMT"},
    {VAMAS_COMMENT, 0, VAMAS_ALWAYS, "the number of lines in the block comment"},
    {VAMAS_TECHNIQUE, 1, VAMAS_ALWAYS, "the technique"},
    {VAMAS_SKIP, 2, VAMAS_IF_MAP, "the x and y coordinates"},
    {VAMAS_VARIABLE_VALUES, 0, VAMAS_ALWAYS, "the values of the experimental variables"},
    {VAMAS_SOURCE_LABEL, 1, VAMAS_ALWAYS, "the analysis source label"},
    {VAMAS_SKIP, 3, VAMAS_IF_SPUTTER_ION, "the sputtering ion or atom"},
    {VAMAS_SOURCE_ENERGY, 1, VAMAS_ALWAYS, "the analysis source characteristic energy"},
    {VAMAS_SKIP, 1, VAMAS_ALWAYS, "the analysis source strength"},
    {VAMAS_SKIP, 2, VAMAS_ALWAYS, "the analysis source beam width"},
    {VAMAS_SKIP, 2, VAMAS_IF_FIELD_OF_VIEW, "the field of view"},
    {VAMAS_SKIP, 6, VAMAS_IF_LINESCAN, "the first and last linescan coordinates"},
    {VAMAS_SOURCE_POLAR, 1, VAMAS_ALWAYS, "the analysis source polar angle of incidence"},
    {VAMAS_SOURCE_AZIMUTH, 1, VAMAS_ALWAYS, "the analysis source azimuth"},
    {VAMAS_SKIP, 1, VAMAS_ALWAYS, "the analyser mode"},
    {VAMAS_SKIP, 1, VAMAS_ALWAYS, "the analyser pass energy or retard ratio"},
    {VAMAS_SKIP, 1, VAMAS_IF_AES_DIFF, "the differential width"},
    {VAMAS_SKIP, 1, VAMAS_ALWAYS, "the magnification of the analyser transfer lens"},
    {VAMAS_SKIP, 1, VAMAS_ALWAYS, "the analyser work function"},
    {VAMAS_SKIP, 1, VAMAS_ALWAYS, "the target bias"},
    {VAMAS_SKIP, 2, VAMAS_ALWAYS, "the analysis width"},
    {VAMAS_ANALYSER_ANGLES, 2, VAMAS_ALWAYS, "the analyser take-off polar angle and azimuth"},
    {VAMAS_SPECIES, 1, VAMAS_ALWAYS, "the species label"},
    {VAMAS_TRANSITION, 2, VAMAS_ALWAYS, "the transition label and the charge of the particle"},
    {VAMAS_ABSCISSA, 4, VAMAS_IF_REGULAR, "the abscissa"},
    {VAMAS_CORRESPONDING, 0, VAMAS_ALWAYS, "the number of corresponding variables"},
    {VAMAS_SIGNAL_MODE, 1, VAMAS_ALWAYS, "the signal mode"},
    {VAMAS_COLLECTION_TIME, 1, VAMAS_ALWAYS, "the signal collection time"},
    {VAMAS_SCANS, 1, VAMAS_ALWAYS, "the number of scans"},
    {VAMAS_SKIP, 1, VAMAS_ALWAYS, "the signal time correction"},
    {VAMAS_SKIP, 7, VAMAS_IF_SPUTTER_SOURCE, "the sputtering source"},
    {VAMAS_SKIP, 2, VAMAS_ALWAYS, "the sample normal tilt and azimuth"},
    {VAMAS_SKIP, 1, VAMAS_ALWAYS, "the sample rotation angle"},
    {VAMAS_ADDITIONAL, 0, VAMAS_ALWAYS, "the number of additional numerical parameters"},
};

const char* const VAMAS_EXPERIMENT_MODES[] = {"MAP", "MAPDP", "MAPSV", "MAPSVDP", "NORM",
                                              "SDP", "SDPSV", "SEM",   "NOEXP"};
// Techniques whose analysis source is an ion or atom beam: ISS, and FABMS,
// SIMS and SNMS, each also as its energy spectrum ("SIMS energy ...").
const char* const VAMAS_ION_TECHNIQUES[] = {"ISS"};
const char* const VAMAS_ION_TECHNIQUE_FAMILIES[] = {"FABMS", "SIMS", "SNMS"};
// Techniques whose depth profiles name a separate sputtering source.
const char* const VAMAS_PROFILED_TECHNIQUES[] = {"AES diff", "AES dir", "EDX", "ELS",
                                                 "UPS",      "XPS",     "XRF"};

struct VamasVariable {
    std::string label;
    std::string units;
};

// A block's parameters as far as a spectrum needs them. A block after the
// first that leaves a parameter out (the inclusion list) has the first
// block's value, so this state is carried from block to block.
struct VamasBlockState {
    std::string technique;
    std::string sourceLabel;
    double sourceEnergy; // IsUnknownValue when not known
    std::string abscissaLabel;
    std::string abscissaUnits;
    double abscissaStart;
    double abscissaIncrement;
    size_t abscissaLine;                  // where the abscissa is named, for messages
    size_t correspondingCount;            // values per point
    std::vector<VamasVariable> variables; // the first VAMAS_KEPT_VARIABLES of them
    std::string signalMode;
    double collectionTime;
    double scans;
    // Where the source and the analyser point, degrees (IsUnknownValue when
    // not known), and what the block measured, as the file writes them.
    double sourcePolar;
    double sourceAzimuth;
    double analyserPolar;
    double analyserAzimuth;
    std::string species;
    std::string transition;
};

struct VamasReader {
    TextLines lines;
    SpectrumProblem* problem;
    const SpectrumReadOptions* options;
    std::string mode; // experiment mode
    bool regular;     // scan mode REGULAR, else IRREGULAR
    size_t variableCount;
    bool included[VAMAS_PARAMETER_COUNT]; // in the blocks after the first
    size_t futureBlockEntries;
    VamasBlockState state;
};

bool IsOneOf(const std::string& text, const char* const* list, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        TextLine line = {text.data(), text.data() + text.size()};
        if (EqualsIgnoringCase(line, list[i]))
            return true;
    }
    return false;
}

#define IS_ONE_OF(text, list) IsOneOf(text, list, sizeof list / sizeof list[0])

bool IsIonTechnique(const std::string& technique)
{
    TextLine name = {technique.data(), technique.data() + technique.size()};
    for (const char* family : VAMAS_ION_TECHNIQUE_FAMILIES)
        if (EqualsIgnoringCase(name, family) ||
            (StartsWithIgnoringCase(name, family) && name.begin[strlen(family)] == ' '))
            return true;
    return IS_ONE_OF(technique, VAMAS_ION_TECHNIQUES);
}

bool IsDepthProfile(const std::string& mode)
{
    static const char* const profiles[] = {"MAPDP", "MAPSVDP", "SDP", "SDPSV"};
    return IS_ONE_OF(mode, profiles);
}

bool MeetsCondition(VamasCondition condition, const VamasReader& reader)
{
    static const char* const maps[] = {"MAP", "MAPDP"};
    static const char* const views[] = {"MAP", "MAPDP", "MAPSV", "MAPSVDP", "SEM"};
    static const char* const linescans[] = {"MAPSV", "MAPSVDP", "SEM"};
    static const char* const aesDiff[] = {"AES diff"};
    const std::string& technique = reader.state.technique;
    switch (condition) {
    case VAMAS_ALWAYS:
        return true;
    case VAMAS_IF_MAP:
        return IS_ONE_OF(reader.mode, maps);
    case VAMAS_IF_SPUTTER_ION:
        return IsDepthProfile(reader.mode) || IsIonTechnique(technique);
    case VAMAS_IF_FIELD_OF_VIEW:
        return IS_ONE_OF(reader.mode, views);
    case VAMAS_IF_LINESCAN:
        return IS_ONE_OF(reader.mode, linescans);
    case VAMAS_IF_AES_DIFF:
        return IS_ONE_OF(technique, aesDiff);
    case VAMAS_IF_REGULAR:
        return reader.regular;
    case VAMAS_IF_SPUTTER_SOURCE:
        return IsDepthProfile(reader.mode) && IS_ONE_OF(technique, VAMAS_PROFILED_TECHNIQUES);
    }
    return false;
}

// --- Lines, counts and numbers -------------------------------------------------

// At the end of the file, the problem is on its last line.
bool ReadVamasLine(VamasReader* reader, const char* what, TextLine* line)
{
    if (ReadTextLine(&reader->lines, line))
        return true;
    return FailSpectrum(reader->problem, CountLastLine(reader->lines),
                        std::string("the file ends where ") + what + " should be");
}

bool ReadVamasText(VamasReader* reader, const char* what, std::string* text)
{
    TextLine line;
    if (!ReadVamasLine(reader, what, &line))
        return false;
    *text = CopyTextLine(TrimTextLine(line));
    return true;
}

bool SkipVamasLines(VamasReader* reader, size_t count, const char* what)
{
    TextLine line;
    for (size_t i = 0; i < count; i++)
        if (!ReadVamasLine(reader, what, &line))
            return false;
    return true;
}

bool ReadVamasInteger(VamasReader* reader, const char* what, int64_t* value)
{
    TextLine line;
    if (!ReadVamasLine(reader, what, &line))
        return false;
    if (ParseSpectrumInteger(line, value))
        return true;
    return FailSpectrum(reader->problem, reader->lines.number,
                        std::string("expected ") + what + " (a whole number), found " +
                            QuoteTextLine(line));
}

// A count of items of at least bytesEach bytes each, line ends included (an
// item of n lines takes n), refused when the rest of the file cannot hold
// that many (the last may lack its line end): nothing is allocated or looped
// over for a count the file has not backed with data.
bool ReadVamasCount(VamasReader* reader, const char* what, size_t bytesEach, size_t* count)
{
    int64_t value;
    if (!ReadVamasInteger(reader, what, &value))
        return false;
    if (value < 0)
        return FailSpectrum(reader->problem, reader->lines.number,
                            std::string(what) + " is negative (" + std::to_string(value) + ")");
    if ((uint64_t)value > (CountBytesLeft(reader->lines) + 1) / bytesEach)
        return FailSpectrum(reader->problem, reader->lines.number,
                            std::string(what) + " (" + std::to_string(value) +
                                ") is more than the rest of the file holds");
    *count = (size_t)value;
    return true;
}

// A real number, or SPECTRUM_UNKNOWN_VALUE where the file writes 1E37.
bool ReadVamasReal(VamasReader* reader, const char* what, double* value)
{
    TextLine line;
    if (!ReadVamasLine(reader, what, &line))
        return false;
    if (ParseSpectrumReal(line, false, value))
        return true;
    return FailSpectrum(reader->problem, reader->lines.number,
                        std::string("expected ") + what + " (a number), found " +
                            QuoteTextLine(line));
}

// An angle, which only describes the geometry: one that is not a number is
// not known, and the file is read as before these fields were.
bool ReadVamasAngle(VamasReader* reader, const char* what, double* value)
{
    TextLine line;
    if (!ReadVamasLine(reader, what, &line))
        return false;
    if (!ParseSpectrumReal(line, false, value))
        *value = SPECTRUM_UNKNOWN_VALUE;
    return true;
}

// --- The experiment header ----------------------------------------------------------

bool ReadVamasIdentifier(VamasReader* reader)
{
    TextLine line;
    do {
        if (!ReadTextLine(&reader->lines, &line))
            return FailSpectrum(reader->problem, CountLastLine(reader->lines),
                                "an empty file: not a VAMAS file");
    } while (IsBlankLine(line));
    if (StartsWithIgnoringCase(TrimTextLine(line), VAMAS_IDENTIFIER))
        return true;
    return FailSpectrum(reader->problem, reader->lines.number,
                        "not a VAMAS file: the first line is " + QuoteTextLine(line));
}

bool ReadVamasModes(VamasReader* reader)
{
    if (!ReadVamasText(reader, "the experiment mode", &reader->mode))
        return false;
    if (!IS_ONE_OF(reader->mode, VAMAS_EXPERIMENT_MODES))
        return FailSpectrum(reader->problem, reader->lines.number,
                            "the experiment mode '" + reader->mode +
                                "' is none of MAP, MAPDP, MAPSV, MAPSVDP, NORM, SDP, SDPSV, "
                                "SEM, NOEXP");
    std::string scanMode;
    if (!ReadVamasText(reader, "the scan mode", &scanMode))
        return false;
    TextLine scan = {scanMode.data(), scanMode.data() + scanMode.size()};
    reader->regular = EqualsIgnoringCase(scan, "REGULAR");
    if (reader->regular || EqualsIgnoringCase(scan, "IRREGULAR"))
        return true;
    if (EqualsIgnoringCase(scan, "MAPPING"))
        return FailSpectrum(reader->problem, reader->lines.number,
                            "scan mode MAPPING: the file holds maps, not spectra");
    return FailSpectrum(reader->problem, reader->lines.number,
                        "the scan mode '" + scanMode + "' is none of REGULAR, IRREGULAR, MAPPING");
}

// The counts of regions and map points that some experiment modes state.
bool SkipVamasModeCounts(VamasReader* reader)
{
    static const char* const withRegions[] = {"MAP", "MAPDP", "NORM", "SDP"};
    static const char* const withPositions[] = {"MAP", "MAPDP"};
    int64_t unused;
    if (IS_ONE_OF(reader->mode, withRegions) &&
        !ReadVamasInteger(reader, "the number of spectral regions", &unused))
        return false;
    if (IS_ONE_OF(reader->mode, withPositions))
        return ReadVamasInteger(reader, "the number of analysis positions", &unused) &&
               ReadVamasInteger(reader, "the number of discrete x coordinates", &unused) &&
               ReadVamasInteger(reader, "the number of discrete y coordinates", &unused);
    return true;
}

// A positive count lists the parameters the blocks after the first hold; a
// negative one, those they leave out; zero leaves nothing out.
bool ReadVamasInclusionList(VamasReader* reader)
{
    int64_t entries;
    if (!ReadVamasInteger(reader, "the number of entries in the parameter inclusion list",
                          &entries))
        return false;
    uint64_t listed = entries < 0 ? (uint64_t)(-entries) : (uint64_t)entries;
    if (listed > CountBytesLeft(reader->lines))
        return FailSpectrum(reader->problem, reader->lines.number,
                            "the parameter inclusion list (" + std::to_string(entries) +
                                " entries) is longer than the rest of the file");
    for (size_t i = 0; i < VAMAS_PARAMETER_COUNT; i++)
        reader->included[i] = entries <= 0;
    for (uint64_t i = 0; i < listed; i++) {
        int64_t number;
        if (!ReadVamasInteger(reader, "a parameter number of the inclusion list", &number))
            return false;
        if (number < 1 || number > VAMAS_PARAMETER_COUNT)
            return FailSpectrum(reader->problem, reader->lines.number,
                                "the inclusion list names parameter " + std::to_string(number) +
                                    "; block parameters are numbered 1 to 40");
        reader->included[number - 1] = entries > 0;
    }
    return true;
}

bool ReadVamasHeader(VamasReader* reader, size_t* blockCount)
{
    size_t count;
    if (!ReadVamasIdentifier(reader) ||
        !SkipVamasLines(reader, 4, "the institution, instrument, operator and experiment") ||
        !ReadVamasCount(reader, "the number of comment lines", 1, &count) ||
        !SkipVamasLines(reader, count, "a comment line") || !ReadVamasModes(reader) ||
        !SkipVamasModeCounts(reader) ||
        !ReadVamasCount(reader, "the number of experimental variables", 2,
                        &reader->variableCount) ||
        !SkipVamasLines(reader, 2 * reader->variableCount,
                        "an experimental variable's label and units") ||
        !ReadVamasInclusionList(reader) ||
        !ReadVamasCount(reader, "the number of manually entered items", 1, &count) ||
        !SkipVamasLines(reader, count, "a manually entered item"))
        return false;
    // Both counts of future upgrade entries come first, then the experiment's
    // entries, one line each; the blocks hold theirs before the ordinates.
    size_t futureEntries;
    if (!ReadVamasCount(reader, "the number of future upgrade experiment entries", 1,
                        &futureEntries) ||
        !ReadVamasCount(reader, "the number of future upgrade block entries", 1,
                        &reader->futureBlockEntries) ||
        !SkipVamasLines(reader, futureEntries, "a future upgrade experiment entry") ||
        !ReadVamasCount(reader, "the number of blocks", 1, blockCount))
        return false;
    if (*blockCount == 0)
        return FailSpectrum(reader->problem, reader->lines.number, "the file holds no blocks");
    return true;
}

// --- Block parameters ----------------------------------------------------------------

bool ReadVamasAbscissa(VamasReader* reader)
{
    VamasBlockState* state = &reader->state;
    state->abscissaLine = reader->lines.number + 1;
    return ReadVamasText(reader, "the abscissa label", &state->abscissaLabel) &&
           ReadVamasText(reader, "the abscissa units", &state->abscissaUnits) &&
           ReadVamasReal(reader, "the abscissa start", &state->abscissaStart) &&
           ReadVamasReal(reader, "the abscissa increment", &state->abscissaIncrement);
}

bool ReadVamasCorresponding(VamasReader* reader)
{
    VamasBlockState* state = &reader->state;
    size_t count;
    size_t countLine = reader->lines.number + 1;
    if (!ReadVamasCount(reader, "the number of corresponding variables", 2, &count))
        return false;
    if (count < (reader->regular ? 1u : 2u))
        return FailSpectrum(reader->problem, countLine,
                            reader->regular ? "a block without corresponding variables"
                                            : "an irregular block needs its abscissa and an "
                                              "intensity as corresponding variables");
    if (!reader->regular)
        state->abscissaLine = countLine + 1;
    state->correspondingCount = count;
    state->variables.clear();
    for (size_t i = 0; i < count; i++) {
        VamasVariable variable;
        if (!ReadVamasText(reader, "a corresponding variable's label", &variable.label) ||
            !ReadVamasText(reader, "a corresponding variable's units", &variable.units))
            return false;
        if (i < VAMAS_KEPT_VARIABLES)
            state->variables.push_back(variable);
    }
    return true;
}

bool SkipVamasAdditional(VamasReader* reader)
{
    size_t count;
    return ReadVamasCount(reader, "the number of additional numerical parameters", 3, &count) &&
           SkipVamasLines(reader, 3 * count, "an additional numerical parameter");
}

bool ReadVamasParameter(VamasReader* reader, const VamasParameter& parameter)
{
    VamasBlockState* state = &reader->state;
    size_t count;
    switch (parameter.value) {
    case VAMAS_SKIP:
        return SkipVamasLines(reader, parameter.lines, parameter.name);
    case VAMAS_COMMENT:
        return ReadVamasCount(reader, parameter.name, 1, &count) &&
               SkipVamasLines(reader, count, "a block comment line");
    case VAMAS_TECHNIQUE:
        return ReadVamasText(reader, parameter.name, &state->technique);
    case VAMAS_VARIABLE_VALUES:
        return SkipVamasLines(reader, reader->variableCount, parameter.name);
    case VAMAS_SOURCE_LABEL:
        return ReadVamasText(reader, parameter.name, &state->sourceLabel);
    case VAMAS_SOURCE_ENERGY:
        return ReadVamasReal(reader, parameter.name, &state->sourceEnergy);
    case VAMAS_ABSCISSA:
        return ReadVamasAbscissa(reader);
    case VAMAS_CORRESPONDING:
        return ReadVamasCorresponding(reader);
    case VAMAS_SIGNAL_MODE:
        return ReadVamasText(reader, parameter.name, &state->signalMode);
    case VAMAS_COLLECTION_TIME:
        return ReadVamasReal(reader, parameter.name, &state->collectionTime);
    case VAMAS_SCANS:
        return ReadVamasReal(reader, parameter.name, &state->scans);
    case VAMAS_ADDITIONAL:
        return SkipVamasAdditional(reader);
    case VAMAS_SOURCE_POLAR:
        return ReadVamasAngle(reader, parameter.name, &state->sourcePolar);
    case VAMAS_SOURCE_AZIMUTH:
        return ReadVamasAngle(reader, parameter.name, &state->sourceAzimuth);
    case VAMAS_ANALYSER_ANGLES:
        return ReadVamasAngle(reader, parameter.name, &state->analyserPolar) &&
               ReadVamasAngle(reader, parameter.name, &state->analyserAzimuth);
    case VAMAS_SPECIES:
        return ReadVamasText(reader, parameter.name, &state->species);
    case VAMAS_TRANSITION:
        return ReadVamasText(reader, "the transition label", &state->transition) &&
               SkipVamasLines(reader, 1, "the charge of the detected particle");
    }
    return false;
}

// --- The block's spectrum --------------------------------------------------------------

// The corresponding variable that is the intensity: the first from `first`
// on that is not a transmission function (Kratos and Prodigy add one).
size_t ChooseIntensityVariable(const std::vector<VamasVariable>& variables, size_t first)
{
    for (size_t i = first; i < variables.size(); i++)
        if (!ContainsIgnoringCase(variables[i].label, "transmission"))
            return i;
    return first;
}

// The corresponding variable that is the analyser's transmission function,
// from `first` on; the count of variables when there is none.
size_t ChooseTransmissionVariable(const std::vector<VamasVariable>& variables, size_t first)
{
    for (size_t i = first; i < variables.size(); i++)
        if (ContainsIgnoringCase(variables[i].label, "transmission"))
            return i;
    return variables.size();
}

// Binding or kinetic energy, from the abscissa's label and units. ISO 14976
// names the abscissa of electron spectra "kinetic energy"; some programs
// write "Binding Energy". Any other label in eV is taken as kinetic.
bool DecideVamasAxis(VamasReader* reader, const VamasVariable& abscissa, bool* kinetic)
{
    *kinetic = !ContainsIgnoringCase(abscissa.label, "binding");
    TextLine units = {abscissa.units.data(), abscissa.units.data() + abscissa.units.size()};
    if (!*kinetic || ContainsIgnoringCase(abscissa.label, "kinetic") ||
        EqualsIgnoringCase(units, "eV"))
        return true;
    return FailSpectrum(reader->problem, reader->state.abscissaLine,
                        "the abscissa '" + abscissa.label + "' in '" + abscissa.units +
                            "' is not an energy");
}

// The photon energy of a kinetic-energy block: the block's source energy,
// else the one the user gave.
bool DecideVamasPhotonEnergy(VamasReader* reader, bool kinetic, double* photonEnergy)
{
    double energy = reader->state.sourceEnergy;
    *photonEnergy = IsUnknownValue(energy) || energy <= 0 ? reader->options->photonEnergy : energy;
    if (!kinetic || *photonEnergy > 0)
        return true;
    return FailSpectrum(reader->problem, reader->state.abscissaLine,
                        "a kinetic-energy abscissa, but the block gives no source energy: "
                        "give the photon energy");
}

// Counts: pulse counting, or an intensity in counts or c/s unless the
// signal was analogue.
void DescribeVamasIntensity(const VamasBlockState& state, const VamasVariable& intensity,
                            SpectrumBlock* block)
{
    TextLine units = {intensity.units.data(), intensity.units.data() + intensity.units.size()};
    block->perSecond =
        EqualsIgnoringCase(units, "c/s") || ContainsIgnoringCase(intensity.label, "per second");
    bool mentionsCounts = block->perSecond || ContainsIgnoringCase(intensity.label, "count") ||
                          ContainsIgnoringCase(intensity.units, "count");
    // "d" is ISO 14976's code for a quantity without a unit; the label may
    // still say counts or counts per second.
    if (!EqualsIgnoringCase(units, "d"))
        block->intensityUnit = intensity.units;
    else if (mentionsCounts)
        block->intensityUnit = block->perSecond ? "c/s" : "counts";
    block->counted = ContainsIgnoringCase(state.signalMode, "pulse counting") ||
                     (mentionsCounts && !ContainsIgnoringCase(state.signalMode, "analog"));
    bool timeKnown = !IsUnknownValue(state.collectionTime) && state.collectionTime > 0;
    bool scansKnown = !IsUnknownValue(state.scans) && state.scans >= 1;
    block->secondsPerPoint = timeKnown ? state.collectionTime * (scansKnown ? state.scans : 1) : 0;
}

// The transmission curve, kept only whole: one value not known (1E37)
// leaves the block without a curve, since a curve with holes weighs nothing
// right.
void SettleVamasTransmission(SpectrumBlock* block)
{
    bool whole = block->transmission.size() == block->intensity.size();
    for (size_t i = 0; whole && i < block->transmission.size(); i++)
        whole = !IsUnknownValue(block->transmission[i]);
    if (!whole)
        block->transmission.clear();
}

// The ordinates: values corresponding variable by corresponding variable,
// point by point. Every value must be a number; the abscissa (irregular
// blocks), the intensity and the transmission function are kept.
bool ReadVamasOrdinates(VamasReader* reader, size_t points, size_t intensityIndex,
                        std::vector<double>* abscissa, SpectrumBlock* block)
{
    size_t transmissionIndex =
        ChooseTransmissionVariable(reader->state.variables, reader->regular ? 0 : 1);
    if (transmissionIndex != intensityIndex && transmissionIndex < reader->state.variables.size())
        block->transmission.reserve(std::min<size_t>(points, VAMAS_RESERVED_POINTS));
    size_t perPoint = reader->state.correspondingCount;
    block->intensity.reserve(std::min<size_t>(points, VAMAS_RESERVED_POINTS));
    if (!reader->regular)
        abscissa->reserve(std::min<size_t>(points, VAMAS_RESERVED_POINTS));
    for (size_t point = 0; point < points; point++) {
        for (size_t variable = 0; variable < perPoint; variable++) {
            double value;
            if (!ReadVamasReal(reader, "an ordinate value", &value))
                return false;
            bool kept = variable == intensityIndex || (!reader->regular && variable == 0);
            if (kept && IsUnknownValue(value))
                return FailSpectrum(
                    reader->problem, reader->lines.number,
                    "an ordinate value of 1E37 or beyond (1E37 marks a value not known)");
            if (variable == intensityIndex)
                block->intensity.push_back(value);
            else if (!reader->regular && variable == 0)
                abscissa->push_back(value);
            else if (variable == transmissionIndex)
                block->transmission.push_back(value);
        }
    }
    return true;
}

// The abscissa of every point, on the binding-energy scale.
bool PlaceVamasPoints(VamasReader* reader, const std::vector<double>& irregular,
                      SpectrumBlock* block)
{
    const VamasBlockState& state = reader->state;
    VamasVariable abscissa = reader->regular
                                 ? VamasVariable{state.abscissaLabel, state.abscissaUnits}
                                 : state.variables[0];
    double photonEnergy;
    if (!DecideVamasAxis(reader, abscissa, &block->kineticAxis) ||
        !DecideVamasPhotonEnergy(reader, block->kineticAxis, &photonEnergy))
        return false;
    if (reader->regular &&
        (IsUnknownValue(state.abscissaStart) || IsUnknownValue(state.abscissaIncrement)))
        return FailSpectrum(reader->problem, state.abscissaLine,
                            "the abscissa start or increment is 1E37 or beyond (1E37 marks a value "
                            "not known)");
    block->photonEnergy = photonEnergy > 0 ? photonEnergy : 0;
    size_t points = block->intensity.size();
    block->binding.resize(points);
    for (size_t i = 0; i < points; i++) {
        // start + i x increment: no error adds up along the block.
        double x = reader->regular ? state.abscissaStart + (double)i * state.abscissaIncrement
                                   : irregular[i];
        block->binding[i] = block->kineticAxis ? ConvertKineticEnergy(x, photonEnergy,
                                                                      reader->options->workFunction)
                                               : x;
    }
    return true;
}

bool ReadVamasValues(VamasReader* reader, SpectrumBlock* block)
{
    const VamasBlockState& state = reader->state;
    size_t countLine = reader->lines.number + 1;
    size_t values;
    if (!SkipVamasLines(reader, reader->futureBlockEntries, "a future upgrade block entry") ||
        !ReadVamasCount(reader, "the number of ordinate values", VAMAS_VALUE_BYTES, &values))
        return false;
    size_t perPoint = state.correspondingCount;
    if (values % perPoint != 0)
        return FailSpectrum(reader->problem, countLine,
                            std::to_string(values) +
                                " ordinate values do not make whole points "
                                "of " +
                                std::to_string(perPoint) + " corresponding variables");
    // The stated minimum and maximum of each variable: often wrong, never used.
    if (!SkipVamasLines(reader, 2 * perPoint, "a minimum or maximum ordinate value"))
        return false;
    size_t intensityIndex = ChooseIntensityVariable(state.variables, reader->regular ? 0 : 1);
    std::vector<double> abscissa;
    if (!ReadVamasOrdinates(reader, values / perPoint, intensityIndex, &abscissa, block))
        return false;
    SettleVamasTransmission(block);
    DescribeVamasIntensity(state, state.variables[intensityIndex], block);
    return PlaceVamasPoints(reader, abscissa, block);
}

// The angle between the directions of the source and of the analyser's
// axis, as seen from the sample: both are given by a polar angle from the
// sample normal and an azimuth, so
//   cos(angle) = cos(ts) cos(ta) + sin(ts) sin(ta) cos(ps - pa).
// 0 when an angle is not known, or when the two coincide (files that state
// nothing write zeros everywhere).
double MeasureSourceAnalyserAngle(const VamasBlockState& state)
{
    const double radians = 3.14159265358979323846 / 180;
    double angles[] = {state.sourcePolar, state.sourceAzimuth, state.analyserPolar,
                       state.analyserAzimuth};
    for (double angle : angles)
        if (IsUnknownValue(angle) || !(fabs(angle) <= 360))
            return 0;
    double cosine = cos(state.sourcePolar * radians) * cos(state.analyserPolar * radians) +
                    sin(state.sourcePolar * radians) * sin(state.analyserPolar * radians) *
                        cos((state.sourceAzimuth - state.analyserAzimuth) * radians);
    double angle = acos(std::min(std::max(cosine, -1.0), 1.0)) / radians;
    return angle >= VAMAS_LEAST_ANGLE ? angle : 0;
}

// What the block measured and how the instrument looked at it.
void DescribeVamasMeasurement(const VamasBlockState& state, SpectrumBlock* block)
{
    block->species = state.species;
    block->transition = state.transition;
    block->sourceAnalyserAngle = MeasureSourceAnalyserAngle(state);
}

bool ReadVamasBlock(VamasReader* reader, size_t index, SpectrumBlock* block)
{
    block->firstLine = reader->lines.number + 1;
    if (!ReadVamasText(reader, "the block identifier", &block->blockId) ||
        !ReadVamasText(reader, "the sample identifier", &block->sampleId))
        return false;
    for (size_t i = 0; i < VAMAS_PARAMETER_COUNT; i++) {
        const VamasParameter& parameter = VAMAS_BLOCK_PARAMETERS[i];
        // The first block holds every parameter; the others, the included ones.
        if ((index == 0 || reader->included[i]) && MeetsCondition(parameter.condition, *reader) &&
            !ReadVamasParameter(reader, parameter))
            return false;
    }
    if (reader->state.correspondingCount == 0)
        return FailSpectrum(reader->problem, reader->lines.number,
                            "the block names no corresponding variables");
    block->technique = reader->state.technique;
    block->sourceLabel = reader->state.sourceLabel;
    DescribeVamasMeasurement(reader->state, block);
    return ReadVamasValues(reader, block);
}

// After the last block: blank lines, then "end of experiment" or the end of
// the file (some programs leave the line out). Anything else means the
// header counted fewer blocks than the file holds.
bool ReadVamasEnd(VamasReader* reader, size_t blockCount)
{
    TextLine line;
    while (ReadTextLine(&reader->lines, &line)) {
        if (IsBlankLine(line))
            continue;
        if (EqualsIgnoringCase(TrimTextLine(line), VAMAS_TERMINATOR))
            return true;
        return FailSpectrum(reader->problem, reader->lines.number,
                            "expected 'end of experiment' after the " + std::to_string(blockCount) +
                                " blocks the header counts, found " + QuoteTextLine(line));
    }
    return true;
}

} // namespace

bool ReadVamasSpectrum(const char* data, size_t size, const SpectrumReadOptions& options,
                       std::vector<SpectrumBlock>* blocks, SpectrumProblem* problem)
{
    VamasReader reader = {};
    reader.lines = StartTextLines(data, size);
    reader.problem = problem;
    reader.options = &options;
    reader.state.sourceEnergy = SPECTRUM_UNKNOWN_VALUE;
    reader.state.collectionTime = SPECTRUM_UNKNOWN_VALUE;
    reader.state.scans = SPECTRUM_UNKNOWN_VALUE;
    reader.state.sourcePolar = SPECTRUM_UNKNOWN_VALUE;
    reader.state.sourceAzimuth = SPECTRUM_UNKNOWN_VALUE;
    reader.state.analyserPolar = SPECTRUM_UNKNOWN_VALUE;
    reader.state.analyserAzimuth = SPECTRUM_UNKNOWN_VALUE;
    size_t blockCount;
    if (!ReadVamasHeader(&reader, &blockCount))
        return false;
    for (size_t i = 0; i < blockCount; i++) {
        blocks->emplace_back();
        if (!ReadVamasBlock(&reader, i, &blocks->back()))
            return false;
    }
    return ReadVamasEnd(&reader, blockCount);
}
