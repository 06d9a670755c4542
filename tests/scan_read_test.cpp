// The spectrum readers: VAMAS files the tests write field by field as ISO
// 14976 lays them out (every conditional field, the inclusion list), the
// quirks of real files, SPECS Prodigy .xy exports, two-column text, files
// from real instruments, and broken files, each refused with the line where
// reading stopped.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "fixture_image.h"
#include "spectrum.h"

namespace
{

const SpectrumReadOptions BINDING = {false, 0, 0};

struct SpectrumRead {
    bool ok;
    std::vector<SpectrumBlock> blocks;
    SpectrumProblem problem;
};

SpectrumRead Read(const std::string& text, const SpectrumReadOptions& options = BINDING)
{
    SpectrumRead read = {false, {}, {0, ""}};
    read.ok = ReadSpectrum(text.data(), text.size(), options, &read.blocks, &read.problem);
    return read;
}

std::string Describe(const SpectrumRead& read)
{
    return read.ok ? "read, " + std::to_string(read.blocks.size()) + " blocks"
                   : std::to_string(read.problem.line) + ": " + read.problem.reason;
}

void ExpectValues(const std::vector<double>& actual, std::initializer_list<double> expected,
                  const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    size_t i = 0;
    for (double value : expected) {
        EXPECT_NEAR(actual[i], value, 1e-9) << what << " [" << i << "]";
        i++;
    }
}

// The lines of a text ending its lines in LF; 1 for an empty one.
size_t CountLines(const std::string& text)
{
    size_t feeds = (size_t)std::count(text.begin(), text.end(), '\n');
    return std::max<size_t>(1, feeds + (!text.empty() && text.back() != '\n'));
}

bool IsIn(const std::string& text, std::initializer_list<const char*> list)
{
    for (const char* item : list)
        if (text == item)
            return true;
    return false;
}

// --- VAMAS files written by the tests -------------------------------------------

// One block; values are the ordinates as written, corresponding variable by
// corresponding variable, point by point.
struct VamasBlockText {
    std::string id = "survey";
    std::string technique = "XPS";
    std::string sourceEnergy = "1486.6";
    std::string abscissaLabel = "kinetic energy";
    std::string abscissaUnits = "eV";
    std::string start = "1386.6";
    std::string increment = "0.5";
    std::vector<std::string> variables = {"intensity", "c/s", "transmission", "d"};
    std::string signalMode = "pulse counting";
    std::string collectionTime = "0.1";
    std::string scans = "2";
    std::vector<std::string> values = {"10", "0.9", "20", "0.8", "30", "0.7", "40", "0.6"};
};

struct VamasText {
    std::string mode = "NORM";
    std::string scanMode = "REGULAR";
    int inclusionCount = 0; // > 0 parameters included after the first block, < 0 excluded
    std::vector<int> inclusionList;
    int experimentVariables = 0;
    int futureExperimentEntries = 0;
    int futureBlockEntries = 0;
    std::vector<VamasBlockText> blocks = {VamasBlockText(), VamasBlockText()};
    bool terminator = true;
};

// The lines of a file and where each named field went (1-based).
struct VamasLines {
    std::vector<std::string> lines;
    std::map<std::string, size_t> at;
};

void Put(VamasLines* text, const std::string& line, const std::string& field = "")
{
    text->lines.push_back(line);
    if (!field.empty() && text->at.count(field) == 0)
        text->at[field] = text->lines.size();
}

bool IsIncludedAfterFirst(const VamasText& file, int parameter)
{
    bool listed = std::find(file.inclusionList.begin(), file.inclusionList.end(), parameter) !=
                  file.inclusionList.end();
    return file.inclusionCount > 0 ? listed : !listed;
}

// Fields a reader passes over hold text naming their parameter ("p19"), so
// a reader that loses its place fails at the next number it needs.
void PutPlaceholders(VamasLines* text, int parameter, int count)
{
    for (int i = 0; i < count; i++)
        Put(text, "p" + std::to_string(parameter));
}

void PutBlock(VamasLines* text, const VamasText& file, size_t index)
{
    const VamasBlockText& block = file.blocks[index];
    std::string name = "b" + std::to_string(index) + ".";
    auto has = [&](int parameter) { return index == 0 || IsIncludedAfterFirst(file, parameter); };
    bool map = IsIn(file.mode, {"MAP", "MAPDP"});
    bool profile = IsIn(file.mode, {"MAPDP", "MAPSVDP", "SDP", "SDPSV"});
    // ISS, and FABMS, SIMS and SNMS, alone or as their energy spectra.
    bool ionBeam = block.technique == "ISS" || block.technique.rfind("FABMS", 0) == 0 ||
                   block.technique.rfind("SIMS", 0) == 0 || block.technique.rfind("SNMS", 0) == 0;
    Put(text, block.id, name + "id");
    Put(text, "sample " + std::to_string(index));
    // Dates that are not dates, as real files have them.
    const char* date[] = {"2024", "13", "-1", "25", "??", "-1", "0"};
    for (int parameter = 1; parameter <= 7; parameter++)
        if (has(parameter))
            Put(text, date[parameter - 1]);
    if (has(8)) {
        Put(text, "2", name + "comments");
        Put(text, "comment one");
        Put(text, "comment two");
    }
    if (has(9))
        Put(text, block.technique, name + "technique");
    if (has(10) && map)
        PutPlaceholders(text, 10, 2);
    if (has(11))
        PutPlaceholders(text, 11, file.experimentVariables);
    if (has(12))
        Put(text, "Al", name + "source");
    if (has(13) && (profile || ionBeam))
        PutPlaceholders(text, 13, 3);
    if (has(14))
        Put(text, block.sourceEnergy, name + "energy");
    const int simple[][2] = {{15, 1}, {16, 2}};
    for (const int* parameter : simple)
        if (has(parameter[0]))
            PutPlaceholders(text, parameter[0], parameter[1]);
    if (has(17) && IsIn(file.mode, {"MAP", "MAPDP", "MAPSV", "MAPSVDP", "SEM"}))
        PutPlaceholders(text, 17, 2);
    if (has(18) && IsIn(file.mode, {"MAPSV", "MAPSVDP", "SEM"}))
        PutPlaceholders(text, 18, 6);
    for (int parameter = 19; parameter <= 22; parameter++)
        if (has(parameter))
            PutPlaceholders(text, parameter, 1);
    if (has(23) && block.technique == "AES diff")
        PutPlaceholders(text, 23, 1);
    const int more[][2] = {{24, 1}, {25, 1}, {26, 1}, {27, 2}, {28, 2}, {29, 1}, {30, 2}};
    for (const int* parameter : more)
        if (has(parameter[0]))
            PutPlaceholders(text, parameter[0], parameter[1]);
    if (has(31) && file.scanMode == "REGULAR") {
        Put(text, block.abscissaLabel, name + "abscissa");
        Put(text, block.abscissaUnits, name + "units");
        Put(text, block.start, name + "start");
        Put(text, block.increment);
    }
    size_t variables = block.variables.size() / 2;
    if (has(32)) {
        Put(text, std::to_string(variables), name + "variables");
        for (const std::string& line : block.variables)
            Put(text, line);
    }
    if (has(33))
        Put(text, block.signalMode);
    if (has(34))
        Put(text, block.collectionTime);
    if (has(35))
        Put(text, block.scans);
    if (has(36))
        PutPlaceholders(text, 36, 1);
    if (has(37) && profile &&
        IsIn(block.technique, {"AES diff", "AES dir", "EDX", "ELS", "UPS", "XPS", "XRF"}))
        PutPlaceholders(text, 37, 7);
    if (has(38))
        PutPlaceholders(text, 38, 2);
    if (has(39))
        PutPlaceholders(text, 39, 1);
    if (has(40)) {
        Put(text, "1", name + "additional");
        PutPlaceholders(text, 40, 3);
    }
    for (int i = 0; i < file.futureBlockEntries; i++)
        Put(text, "future block entry");
    Put(text, std::to_string(block.values.size()), name + "count");
    // Stated minima and maxima, wrong as real files have them.
    for (size_t i = 0; i < variables; i++) {
        Put(text, "1E37");
        Put(text, "-1");
    }
    for (const std::string& value : block.values)
        Put(text, value, name + "values");
    text->at[name + "last"] = text->lines.size();
}

VamasLines WriteVamasLines(const VamasText& file)
{
    VamasLines text;
    Put(&text, "VAMAS Surface Chemical Analysis Standard Data Transfer Format 1988 May 4",
        "identifier");
    for (const char* line : {"institution", "instrument", "operator", "experiment"})
        Put(&text, line);
    Put(&text, "1", "comments");
    Put(&text, "a comment");
    Put(&text, file.mode, "mode");
    Put(&text, file.scanMode, "scan mode");
    if (IsIn(file.mode, {"MAP", "MAPDP", "NORM", "SDP"}))
        Put(&text, std::to_string(file.blocks.size()));
    if (IsIn(file.mode, {"MAP", "MAPDP"}))
        for (const char* count : {"4", "2", "2"})
            Put(&text, count);
    Put(&text, std::to_string(file.experimentVariables));
    for (int i = 0; i < file.experimentVariables; i++) {
        Put(&text, "variable " + std::to_string(i));
        Put(&text, "d");
    }
    Put(&text, std::to_string(file.inclusionCount), "inclusion");
    for (int parameter : file.inclusionList)
        Put(&text, std::to_string(parameter), "inclusion entry");
    Put(&text, "0");
    Put(&text, std::to_string(file.futureExperimentEntries));
    Put(&text, std::to_string(file.futureBlockEntries));
    for (int i = 0; i < file.futureExperimentEntries; i++)
        Put(&text, "future experiment entry");
    Put(&text, std::to_string(file.blocks.size()), "blocks");
    for (size_t i = 0; i < file.blocks.size(); i++)
        PutBlock(&text, file, i);
    if (file.terminator)
        Put(&text, "end of experiment", "end");
    return text;
}

// The lines joined, the line ends taken in turn from ends.
std::string JoinLines(const std::vector<std::string>& lines,
                      const std::vector<std::string>& ends = {"\n"})
{
    std::string text;
    for (size_t i = 0; i < lines.size(); i++)
        text += lines[i] + ends[i % ends.size()];
    return text;
}

std::string WriteVamas(const VamasText& file)
{
    return JoinLines(WriteVamasLines(file).lines);
}

// Both default blocks: kinetic energies 1386.6 + 0.5 i at 1486.6 eV.
void ExpectDefaultBlock(const SpectrumBlock& block, const std::string& what)
{
    ExpectValues(block.binding, {100, 99.5, 99, 98.5}, what + " binding");
    ExpectValues(block.intensity, {10, 20, 30, 40}, what + " intensity");
}

} // namespace

TEST(VamasRead, KineticAbscissaBecomesBindingEnergy)
{
    VamasText file;
    SpectrumRead read = Read(WriteVamas(file));
    ASSERT_TRUE(read.ok) << Describe(read);
    ASSERT_EQ(read.blocks.size(), 2u);
    const SpectrumBlock& block = read.blocks[0];
    ExpectDefaultBlock(block, "block 0");
    EXPECT_TRUE(block.kineticAxis);
    EXPECT_EQ(block.photonEnergy, 1486.6);
    EXPECT_EQ(block.blockId, "survey");
    EXPECT_EQ(block.sampleId, "sample 0");
    EXPECT_EQ(block.technique, "XPS");
    EXPECT_EQ(block.sourceLabel, "Al");
    EXPECT_EQ(block.firstLine, WriteVamasLines(file).at["b0.id"]);
    EXPECT_EQ(read.blocks[1].firstLine, WriteVamasLines(file).at["b1.id"]);
}

TEST(VamasRead, BindingAbscissaIsTakenAsWritten)
{
    VamasText file;
    file.blocks.resize(1);
    file.blocks[0].abscissaLabel = "Binding Energy";
    file.blocks[0].start = "305";
    file.blocks[0].increment = "-0.05";
    SpectrumRead read = Read(WriteVamas(file));
    ASSERT_TRUE(read.ok) << Describe(read);
    EXPECT_FALSE(read.blocks[0].kineticAxis);
    ExpectValues(read.blocks[0].binding, {305, 304.95, 304.9, 304.85}, "binding");
}

// Each experiment mode and technique brings its own conditional fields; a
// reader that reads one too many or too few loses its place in the first
// block and cannot read the second. A linescan mode with a regular scan is
// not what instruments write, but it places the field of view and the
// linescan coordinates.
TEST(VamasRead, EveryExperimentModePlacesItsConditionalFields)
{
    struct Case {
        const char* mode;
        const char* technique;
    } cases[] = {
        {"NORM", "XPS"},     {"MAP", "XPS"},
        {"MAPDP", "XPS"},    {"SDP", "XPS"},
        {"SDPSV", "UPS"},    {"NOEXP", "XPS"},
        {"SEM", "XPS"},      {"MAPSV", "XPS"},
        {"MAPSVDP", "XPS"},  {"NORM", "AES diff"},
        {"SDP", "AES diff"}, {"NORM", "SIMS"},
        {"SDP", "SIMS"},     {"MAPDP", "ISS"},
        {"SDP", "XRF"},      {"NORM", "SNMS energy spectrum"},
    };
    for (const Case& test : cases) {
        VamasText file;
        file.mode = test.mode;
        file.experimentVariables = 2;
        for (VamasBlockText& block : file.blocks)
            block.technique = test.technique;
        std::string what = std::string(test.mode) + " " + test.technique;
        SpectrumRead read = Read(WriteVamas(file));
        ASSERT_TRUE(read.ok) << what << ": " << Describe(read);
        ASSERT_EQ(read.blocks.size(), 2u) << what;
        ExpectDefaultBlock(read.blocks[1], what);
        EXPECT_EQ(read.blocks[1].technique, test.technique);
    }
}

TEST(VamasRead, FutureUpgradeEntriesAndExperimentalVariablesArePassedOver)
{
    VamasText file;
    file.experimentVariables = 3;
    file.futureExperimentEntries = 2;
    file.futureBlockEntries = 1;
    SpectrumRead read = Read(WriteVamas(file));
    ASSERT_TRUE(read.ok) << Describe(read);
    ExpectDefaultBlock(read.blocks[1], "block 1");
}

// An irregular block's abscissa is its first corresponding variable; the
// intensity is the next one that is not a transmission function.
TEST(VamasRead, IrregularBlockTakesItsAbscissaFromTheFirstVariable)
{
    VamasText file;
    file.scanMode = "IRREGULAR";
    file.blocks.resize(1);
    VamasBlockText& block = file.blocks[0];
    block.sourceEnergy = "1486.61";
    block.variables = {"Kinetic Energy", "eV", "Intensity", "d", "transmission", "d"};
    block.values = {"136.61", "15598.7", "78.8",    "137.61", "15867.9",
                    "78.5",   "139.61",  "15651.5", "78.2"};
    SpectrumRead read = Read(WriteVamas(file));
    ASSERT_TRUE(read.ok) << Describe(read);
    EXPECT_TRUE(read.blocks[0].kineticAxis);
    ExpectValues(read.blocks[0].binding, {1350, 1349, 1347}, "binding");
    ExpectValues(read.blocks[0].intensity, {15598.7, 15867.9, 15651.5}, "intensity");
}

TEST(VamasRead, IntensityIsTheFirstVariableThatIsNoTransmission)
{
    struct Case {
        std::vector<std::string> variables;
        std::vector<std::string> values;
    } cases[] = {
        {{"counts", "d"}, {"5", "6"}},
        {{"Intensity", "d", "Transmission", "d"}, {"5", "0.1", "6", "0.2"}},
        {{"Transmission", "d", "Intensity", "c/s"}, {"0.1", "5", "0.2", "6"}},
        {{"transmission function", "d", "counts", "d", "error", "d"},
         {"0.1", "5", "2", "0.2", "6", "3"}},
    };
    for (const Case& test : cases) {
        VamasText file;
        file.blocks.resize(1);
        file.blocks[0].variables = test.variables;
        file.blocks[0].values = test.values;
        SpectrumRead read = Read(WriteVamas(file));
        ASSERT_TRUE(read.ok) << test.variables[0] << ": " << Describe(read);
        ExpectValues(read.blocks[0].intensity, {5, 6}, test.variables[0]);
        ExpectValues(read.blocks[0].binding, {100, 99.5}, test.variables[0]);
    }
}

// The first block holds every parameter; the blocks after it only those the
// inclusion list includes (a positive count lists them, a negative one lists
// those left out), and a left-out parameter keeps the first block's value.
// The second block here says other things of its source and abscissa.
TEST(VamasRead, InclusionListLeavesParametersOutOfLaterBlocksOnly)
{
    struct Case {
        const char* name;
        int count;
        std::vector<int> list;
    } cases[] = {
        {"nothing left out", 0, {}},
        {"every parameter included", 40, {}},
        {"only the abscissa included", 1, {31}},
        {"source energy and abscissa left out", -2, {14, 31}},
        {"dates, comment, variables and parameters left out",
         -10,
         {1, 2, 3, 4, 5, 6, 7, 8, 32, 40}},
        {"all but the technique and the intensity's kind left out", 4, {9, 33, 34, 35}},
    };
    for (Case test : cases) {
        VamasText file;
        file.inclusionCount = test.count;
        file.inclusionList = test.list;
        if (test.count == 40)
            for (int parameter = 1; parameter <= 40; parameter++)
                file.inclusionList.push_back(parameter);
        file.blocks.push_back(VamasBlockText());
        for (size_t i = 1; i < 3; i++) {
            VamasBlockText& block = file.blocks[i];
            block.id = "region " + std::to_string(i);
            block.sourceEnergy = "1253.6";
            block.start = "1053.6";
            block.values = {"1", "0.9", "2", "0.8", "3", "0.7", "4", "0.6"};
        }
        SpectrumRead read = Read(WriteVamas(file));
        ASSERT_TRUE(read.ok) << test.name << ": " << Describe(read);
        ASSERT_EQ(read.blocks.size(), 3u) << test.name;
        ExpectDefaultBlock(read.blocks[0], test.name);
        double photon = IsIncludedAfterFirst(file, 14) ? 1253.6 : 1486.6;
        double start = IsIncludedAfterFirst(file, 31) ? 1053.6 : 1386.6;
        for (size_t i = 1; i < 3; i++) {
            const SpectrumBlock& block = read.blocks[i];
            EXPECT_EQ(block.blockId, "region " + std::to_string(i)) << test.name;
            EXPECT_EQ(block.photonEnergy, photon) << test.name;
            ExpectValues(
                block.binding,
                {photon - start, photon - start - 0.5, photon - start - 1, photon - start - 1.5},
                test.name);
            ExpectValues(block.intensity, {1, 2, 3, 4}, test.name);
            EXPECT_TRUE(block.perSecond) << test.name;
            EXPECT_NEAR(block.secondsPerPoint, 0.2, 1e-12) << test.name;
        }
    }
}

// What real files hold, each on its own: the file reads as the clean one does.
TEST(VamasRead, QuirksOfRealFilesAreRead)
{
    VamasText file;
    file.terminator = false;
    std::vector<std::string> lines = WriteVamasLines(VamasText()).lines;
    std::vector<std::string> trailing;
    for (const std::string& line : lines)
        trailing.push_back(line + "  \t");
    std::string clean = JoinLines(lines);
    struct Case {
        const char* name;
        std::string text;
        size_t linesBefore; // added before the identifier
    } cases[] = {
        {"blank lines before the identifier", "\r\n\n  \n" + clean, 3},
        {"LF, CR LF and CR CR LF in one file", JoinLines(lines, {"\n", "\r\n", "\r\r\n"}), 0},
        {"CR line ends only", JoinLines(lines, {"\r"}), 0},
        {"no line end after the last line", clean.substr(0, clean.size() - 1), 0},
        {"trailing blanks", JoinLines(trailing), 0},
        {"a byte-order mark", "\xEF\xBB\xBF" + clean, 0},
        {"no end of experiment", WriteVamas(file), 0},
        {"blank lines after the last block", WriteVamas(file) + "\n\n", 0},
    };
    for (const Case& test : cases) {
        SpectrumRead read = Read(test.text);
        ASSERT_TRUE(read.ok) << test.name << ": " << Describe(read);
        ASSERT_EQ(read.blocks.size(), 2u) << test.name;
        ExpectDefaultBlock(read.blocks[1], test.name);
        EXPECT_EQ(read.blocks[1].firstLine,
                  WriteVamasLines(VamasText()).at["b1.id"] + test.linesBefore)
            << test.name;
    }
}

// 1E37 (or 1e+037) marks a value not known; the reader never uses one.
TEST(VamasRead, ValuesNotKnownAreNotUsed)
{
    VamasText file;
    file.blocks.resize(1);
    VamasBlockText& block = file.blocks[0];
    block.abscissaLabel = "binding energy";
    block.sourceEnergy = "1E37";
    block.collectionTime = "1e+037";
    SpectrumRead read = Read(WriteVamas(file));
    ASSERT_TRUE(read.ok) << Describe(read);
    EXPECT_EQ(read.blocks[0].photonEnergy, 0);
    EXPECT_EQ(read.blocks[0].secondsPerPoint, 0);

    block.collectionTime = "0.25";
    block.scans = "1E+37";
    read = Read(WriteVamas(file));
    ASSERT_TRUE(read.ok) << Describe(read);
    EXPECT_EQ(read.blocks[0].secondsPerPoint, 0.25);
}

// A kinetic abscissa with no source energy in the file takes the photon
// energy the user gives, and the user's work function as well.
TEST(VamasRead, UserPhotonEnergyAndWorkFunctionServeKineticBlocks)
{
    VamasText file;
    file.blocks.resize(1);
    file.blocks[0].sourceEnergy = "1E37";
    SpectrumRead read = Read(WriteVamas(file), SpectrumReadOptions{false, 1486.6, 4.5});
    ASSERT_TRUE(read.ok) << Describe(read);
    EXPECT_EQ(read.blocks[0].photonEnergy, 1486.6);
    ExpectValues(read.blocks[0].binding, {95.5, 95, 94.5, 94}, "binding");

    file.blocks[0].sourceEnergy = "1253.6";
    read = Read(WriteVamas(file), SpectrumReadOptions{false, 1486.6, 0});
    ASSERT_TRUE(read.ok) << Describe(read);
    EXPECT_EQ(read.blocks[0].photonEnergy, 1253.6); // the file's own wins
}

// Counted data (pulse counting, counts, c/s) follow Poisson statistics; an
// analogue signal does not. Per second: c/s. The unit shown is the file's,
// or what its label says when the unit is "d" (none).
TEST(VamasRead, IntensityKindFollowsSignalModeAndUnits)
{
    struct Case {
        const char* signalMode;
        const char* label;
        const char* units;
        bool counted;
        bool perSecond;
        const char* unit;
    } cases[] = {
        {"pulse counting", "intensity", "d", true, false, ""},
        {"pulse counting", "count rate", "c/s", true, true, "c/s"},
        {"analogue", "Intensity", "d", false, false, ""},
        {"", "counts", "d", true, false, "counts"},
        {"", "Counts per Second", "d", true, true, "c/s"},
        {"analogue", "current", "nA", false, false, "nA"},
    };
    for (const Case& test : cases) {
        VamasText file;
        file.blocks.resize(1);
        file.blocks[0].signalMode = test.signalMode;
        file.blocks[0].variables = {test.label, test.units};
        file.blocks[0].values = {"1", "2"};
        SpectrumRead read = Read(WriteVamas(file));
        ASSERT_TRUE(read.ok) << test.label << ": " << Describe(read);
        EXPECT_EQ(read.blocks[0].counted, test.counted) << test.signalMode << " " << test.label;
        EXPECT_EQ(read.blocks[0].perSecond, test.perSecond) << test.signalMode << " " << test.label;
        EXPECT_EQ(read.blocks[0].intensityUnit, test.unit) << test.label;
        EXPECT_NEAR(read.blocks[0].secondsPerPoint, 0.2, 1e-12) << test.label;
    }
}

// Broken files, each refused at the line where reading stopped (a file
// that ends too soon: its last line). A case changes one field (or two) of
// a good two-block file, or cuts the file just before a field; the
// expected line is given by a field as well.
TEST(VamasRead, BrokenFilesAreRefusedWithTheirLine)
{
    struct Case {
        const char* name;
        const char* field;
        const char* replacement; // null: the file ends just before the field
        const char* expectedField;
        int lineDelta;
        const char* reason;
        const char* otherField = nullptr; // a second field to change
        const char* otherReplacement = nullptr;
    } cases[] = {
        {"identifier cut short", "identifier", "VAMAS Surface Chemical Analysis Standard",
         "identifier", 0, "not a VAMAS file"},
        {"comment lines beyond the file", "comments", "999999999", "comments", 0,
         "more than the rest of the file holds"},
        {"a count that is a word", "comments", "one", "comments", 0, "a whole number"},
        {"a count that is negative", "b0.additional", "-1", "b0.additional", 0, "negative"},
        {"unknown experiment mode", "mode", "NORMAL", "mode", 0, "experiment mode 'NORMAL'"},
        {"maps, not spectra", "scan mode", "MAPPING", "scan mode", 0, "maps, not spectra"},
        {"unknown scan mode", "scan mode", "SOMETIMES", "scan mode", 0, "scan mode 'SOMETIMES'"},
        {"inclusion list beyond the file", "inclusion", "-99999999", "inclusion", 0,
         "longer than the rest of the file"},
        {"inclusion list names parameter 41", "inclusion entry", "41", "inclusion entry", 0,
         "parameter 41"},
        {"no blocks", "blocks", "0", "blocks", 0, "no blocks"},
        {"more blocks than the header counts", "blocks", "1", "b1.id", 0,
         "expected 'end of experiment' after the 1 blocks"},
        {"fewer blocks than the header counts", "blocks", "3", "end", 0,
         "the file ends where the sample identifier should be"},
        {"no corresponding variables", "b0.variables", "0", "b0.variables", 0,
         "without corresponding variables"},
        {"ordinate count beyond the file", "b1.count", "999999999999", "b1.count", 0,
         "more than the rest of the file holds"},
        {"ordinate count far beyond any file", "b1.count", "99999999999999999999", "b1.count", 0,
         "a whole number"},
        {"ordinates that make no whole points", "b0.count", "7", "b0.count", 0,
         "7 ordinate values do not make whole points of 2"},
        {"one ordinate more than written", "b0.count", "10", "b1.id", 0,
         "expected an ordinate value (a number), found 'survey'"},
        {"one point fewer than written", "b1.count", "6", "b1.last", -1,
         "expected 'end of experiment' after the 2 blocks"},
        {"an ordinate that is not a number", "b0.values", "12x4", "b0.values", 0, "found '12x4'"},
        {"an ordinate that is infinite", "b1.values", "inf", "b1.values", 0, "found 'inf'"},
        {"an intensity not known", "b1.values", "1E37", "b1.values", 0, "not known"},
        {"an intensity of 1e308", "b1.values", "1e308", "b1.values", 0, "1E37 or beyond"},
        {"an abscissa start of 1e300", "b0.start", "1e300", "b0.abscissa", 0,
         "the abscissa start or increment is 1E37 or beyond"},
        {"a label that would act on a terminal", "b0.abscissa", "time\x1b[2J\xE2\x80\xAE\x01",
         "b0.abscissa", 0, "the abscissa 'time\\x1B[2J\\u202E\\x01' in 's' is not an energy",
         "b0.units", "s"},
        {"an abscissa start with a decimal comma", "b0.start", "1386,6", "b0.start", 0,
         "abscissa start"},
        {"an abscissa that is no energy", "b0.abscissa", "time", "b0.abscissa", 0,
         "is not an energy", "b0.units", "s"},
        {"a kinetic abscissa without a source energy", "b0.energy", "1E37", "b0.abscissa", 0,
         "no source energy"},
        {"cut inside the header", "blocks", nullptr, "blocks", -1,
         "the file ends where the number of blocks should be"},
        {"cut inside a block", "b1.count", nullptr, "b1.count", -1,
         "the number of ordinate values"},
        {"cut inside the ordinates", "b1.last", nullptr, "b1.last", -1, "an ordinate value"},
    };
    for (const Case& test : cases) {
        VamasText file;
        file.inclusionCount = -1;
        file.inclusionList = {1};
        VamasLines text = WriteVamasLines(file);
        ASSERT_EQ(text.at.count(test.field), 1u) << test.name;
        size_t index = text.at[test.field] - 1;
        if (test.replacement == nullptr)
            text.lines.resize(index);
        else
            text.lines[index] = test.replacement;
        if (test.otherField != nullptr)
            text.lines[text.at[test.otherField] - 1] = test.otherReplacement;
        SpectrumRead read = Read(JoinLines(text.lines));
        ASSERT_FALSE(read.ok) << test.name;
        EXPECT_EQ(read.problem.line, text.at[test.expectedField] + test.lineDelta)
            << test.name << ": " << read.problem.reason;
        EXPECT_NE(read.problem.reason.find(test.reason), std::string::npos)
            << test.name << ": " << read.problem.reason;
        EXPECT_TRUE(read.blocks.empty()) << test.name;
    }
}

// A block may declare any number of corresponding variables: their values
// are read point by point, and only the first few labels are kept, so the
// memory a block takes does not grow with the count it declares.
TEST(VamasRead, ManyCorrespondingVariablesAreReadPointByPoint)
{
    VamasText file;
    file.blocks.resize(1);
    VamasBlockText& block = file.blocks[0];
    const size_t variables = 40;
    block.variables = {"intensity", "c/s"};
    for (size_t i = 1; i < variables; i++)
        block.variables.insert(block.variables.end(), {"", ""});
    block.values.clear();
    for (int point = 0; point < 3; point++)
        for (size_t i = 0; i < variables; i++)
            block.values.push_back(i == 0 ? std::to_string(100 * (point + 1)) : "-1");
    SpectrumRead read = Read(WriteVamas(file));
    ASSERT_TRUE(read.ok) << Describe(read);
    ExpectValues(read.blocks[0].intensity, {100, 200, 300}, "the first variable of each point");
    ExpectValues(read.blocks[0].binding, {100, 99.5, 99}, "1486.6 - (1386.6 + 0.5 i)");
}

// Cut anywhere, a file is read (when only the end is missing) or refused
// with a line inside it: never a crash or a hang.
TEST(VamasRead, FileCutAtAnyByteIsReadOrRefused)
{
    VamasText file;
    file.mode = "SDP";
    file.inclusionCount = -2;
    file.inclusionList = {8, 31};
    std::string text = JoinLines(WriteVamasLines(file).lines, {"\n", "\r\n"});
    for (size_t size = 0; size < text.size(); size++) {
        std::string cut = text.substr(0, size);
        SpectrumRead read = Read(cut);
        if (read.ok) {
            EXPECT_EQ(read.blocks.size(), 2u) << "cut at " << size;
            continue;
        }
        EXPECT_GE(read.problem.line, 1u) << "cut at " << size;
        EXPECT_LE(read.problem.line, CountLines(cut)) << "cut at " << size;
        EXPECT_FALSE(read.problem.reason.empty()) << "cut at " << size;
    }
}

// --- SPECS Prodigy .xy exports -------------------------------------------------------

namespace
{

// Laid out as Prodigy exports are: a survey in two scans listed one by one
// (with the transmission function as a third column), an alignment
// snapshot on a channel index, and a region measured in two cycles.
const char XY_EXPORT[] = R"(# Created by:        SpecsLab Prodigy, Version 4.100.1-r111001
#
# XY-Serializer Export Settings:
#   Comment Prefix:           #
#   Output Meta Data:         yes
#   Energy Axis:              Binding Energy
#   Count Rate:               Counts per Second
#   Separate Scan Data:       yes
#   Transmission Function:    yes
#
# Group:                        as-loaded
#
# Region:                       Survey
# Acquisition Date:             08/24/23 14:19:47 UTC
# Analysis Method:              XPS
# Values/Curve:                 3
# Dwell Time:                   0.1
# Excitation Energy:            1486.61
# Source:                       XR 50
# Comment:
#

# Cycle: 0
#
# Number of Scans: 2

# Cycle: 0, Curve: 0, Scan: 0
#
# ColumnLabels:                 energy counts/s transmission
#
1000  100  32.5
999  200  32.6
998  300  32.7

# Cycle: 0, Curve: 0, Scan: 1
#
# ColumnLabels:                 energy counts/s transmission
#
1000  300  32.5
999  400  32.6
998  500  32.7

# Group:                        sputtered
#
# Region:                       Align
# Analysis Method:              XPS
# Values/Curve:                 2
# Dwell Time:                   0.1
# Excitation Energy:            1486.61
#

# Cycle: 0, Curve: 0, Scan: 0
#
# ColumnLabels:                 index counts/s
#
0  7
1  8

# Region:                       C 1s
# Analysis Method:              XPS
# Values/Curve:                 2
# Dwell Time:                   0.5
# Excitation Energy:            1486.61
#

# Cycle: 0
#
# Number of Scans: 4

# Cycle: 0, Curve: 0
#
# ColumnLabels:                 energy counts/s
#
285.0  50
284.5  60

# Cycle: 1
#
# Number of Scans: 4

# Cycle: 1, Curve: 0
#
# ColumnLabels:                 energy counts/s
#
285.0  70
284.5  80
)";

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

size_t LineOf(const std::string& text, const std::string& part)
{
    size_t at = text.find(part);
    EXPECT_NE(at, std::string::npos) << part;
    return (size_t)std::count(text.begin(), text.begin() + (ptrdiff_t)at, '\n') + 1;
}

// An export made with "External Channel Data: yes": after each curve, the
// values of another instrument on the same energies under their own labels.
std::string WithExternalChannels(const std::string& xy)
{
    const std::string channel = "# External Channel Data Cycle: 0, Temp1_Sen [K] (Remote)\n"
                                "#\n"
                                "# ColumnLabels:                 energy Temp1_Sen [K] (Remote)\n"
                                "#\n";
    std::string text = Replace(xy, "#   Transmission Function:    yes\n",
                               "#   Transmission Function:    yes\n"
                               "#   External Channel Data:    yes\n");
    text = Replace(text, "998  300  32.7\n",
                   "998  300  32.7\n" + channel + "1000  293.1\n999  293.2\n998  293.2\n");
    text = Replace(text, "998  500  32.7\n",
                   "998  500  32.7\n" + channel + "1000  293.4\n999  293.4\n998  293.5\n");
    return Replace(text, "284.5  80\n", "284.5  80\n" + channel + "285.0  1e-9\n284.5  2e-9\n");
}

} // namespace

TEST(SpecsXyRead, RegionsAndCyclesBecomeBlocksAndScansAddUp)
{
    SpectrumRead read = Read(XY_EXPORT);
    ASSERT_TRUE(read.ok) << Describe(read);
    ASSERT_EQ(read.blocks.size(), 3u); // the channel-index snapshot makes none
    const SpectrumBlock& survey = read.blocks[0];
    EXPECT_EQ(survey.blockId, "Survey");
    EXPECT_EQ(survey.sampleId, "as-loaded");
    EXPECT_EQ(survey.technique, "XPS");
    EXPECT_EQ(survey.sourceLabel, "XR 50");
    EXPECT_EQ(survey.photonEnergy, 1486.61);
    EXPECT_FALSE(survey.kineticAxis);
    ExpectValues(survey.binding, {1000, 999, 998}, "survey");
    ExpectValues(survey.intensity, {200, 300, 400}, "survey: the scans' count rates averaged");
    EXPECT_TRUE(survey.counted);
    EXPECT_TRUE(survey.perSecond);
    EXPECT_NEAR(survey.secondsPerPoint, 0.2, 1e-12);
    EXPECT_EQ(survey.firstLine, LineOf(XY_EXPORT, "# Region:                       Survey"));
    EXPECT_EQ(read.blocks[1].blockId, "C 1s");
    EXPECT_EQ(read.blocks[1].sampleId, "sputtered");
    ExpectValues(read.blocks[1].intensity, {50, 60}, "C 1s");
    EXPECT_NEAR(read.blocks[1].secondsPerPoint, 2.0, 1e-12); // 4 scans added by Prodigy
    EXPECT_EQ(read.blocks[2].blockId, "C 1s (cycle 1)");
    ExpectValues(read.blocks[2].intensity, {70, 80}, "C 1s, cycle 1");
}

TEST(SpecsXyRead, CountsAreSummedAndKineticEnergiesConverted)
{
    std::string text = Replace(XY_EXPORT, "Counts per Second", "Counts");
    text = Replace(text, "Binding Energy", "Kinetic Energy");
    for (int i = 0; i < 2; i++)
        text = Replace(text, "energy counts/s transmission", "energy counts transmission");
    SpectrumRead read = Read(text, SpectrumReadOptions{false, 0, 0.5});
    ASSERT_TRUE(read.ok) << Describe(read);
    const SpectrumBlock& survey = read.blocks[0];
    ExpectValues(survey.intensity, {400, 600, 800}, "the scans' counts summed");
    EXPECT_FALSE(survey.perSecond);
    EXPECT_TRUE(survey.counted);
    EXPECT_TRUE(survey.kineticAxis);
    ExpectValues(survey.binding, {486.11, 487.11, 488.11}, "1486.61 - kinetic - 0.5");
}

// An export with "External Channel Data: yes" follows each curve with the
// values of other instruments on the same energies, under their own column
// labels: they are no spectrum, count toward no region's values and make no
// block.
TEST(SpecsXyRead, ExternalChannelsAreReadPastNotTakenForSpectra)
{
    std::string text = WithExternalChannels(XY_EXPORT);
    SpectrumRead read = Read(text);
    ASSERT_TRUE(read.ok) << Describe(read);
    SpectrumRead plain = Read(XY_EXPORT);
    ASSERT_EQ(read.blocks.size(), plain.blocks.size());
    for (size_t i = 0; i < read.blocks.size(); i++) {
        EXPECT_EQ(read.blocks[i].blockId, plain.blocks[i].blockId);
        EXPECT_EQ(read.blocks[i].binding, plain.blocks[i].binding) << read.blocks[i].blockId;
        EXPECT_EQ(read.blocks[i].intensity, plain.blocks[i].intensity) << read.blocks[i].blockId;
    }
}

TEST(SpecsXyRead, BrokenExportsAreRefusedWithTheirLine)
{
    const std::string excitation = "# Excitation Energy:            1486.61\n";
    std::string noExcitation = Replace(XY_EXPORT, "Binding Energy", "Kinetic Energy");
    for (int i = 0; i < 3; i++)
        noExcitation = Replace(noExcitation, excitation, "");
    struct Case {
        const char* name;
        std::string text;
        std::string lineOf; // the problem's line holds this
        const char* reason;
    } cases[] = {
        {"a curve cut short", Replace(XY_EXPORT, "998  500  32.7\n", ""),
         "# Group:                        sputtered", "ends after 2 of the 3 values"},
        {"more values than stated",
         Replace(XY_EXPORT, "Values/Curve:                 3", "Values/Curve:                 2"),
         "998  300", "more than the 2 values"},
        {"a scan on other energies", Replace(XY_EXPORT, "1000  300", "1001  300"), "Scan: 1",
         "other energies"},
        {"an intensity beyond any spectrum", Replace(XY_EXPORT, "999  200", "999  2e40"),
         "999  2e40", "1E37 or beyond"},
        {"a value that is not a number", Replace(XY_EXPORT, "999  200", "999  2OO"), "999  2OO",
         "expected an energy and an intensity, found '999  2OO  32.6'"},
        {"an excitation energy that is not a number",
         Replace(XY_EXPORT, "Excitation Energy:            1486.61",
                 "Excitation Energy:            Al"),
         "Excitation Energy:            Al", "expected a number for 'Excitation Energy'"},
        {"a count that is not a count",
         Replace(XY_EXPORT, "Values/Curve:                 3", "Values/Curve:                 -3"),
         "Values/Curve:                 -3", "expected a count for 'Values/Curve'"},
        {"data before any region",
         Replace(XY_EXPORT, "# Region:                       Survey", "#"), "1000  100",
         "before any '# Region:' line"},
        {"kinetic energies and no excitation energy", noExcitation,
         "# Region:                       Survey", "no excitation energy"},
        {"a NUL byte", Replace(XY_EXPORT, "# Comment:", std::string("#\0Comment:", 10)),
         std::string("#\0Comment:", 10), "not a text file"},
    };
    for (const Case& test : cases) {
        SpectrumRead read = Read(test.text);
        ASSERT_FALSE(read.ok) << test.name;
        EXPECT_EQ(read.problem.line, LineOf(test.text, test.lineOf))
            << test.name << ": " << read.problem.reason;
        EXPECT_NE(read.problem.reason.find(test.reason), std::string::npos)
            << test.name << ": " << read.problem.reason;
    }
}

TEST(SpecsXyRead, ExportCutAtAnyByteIsReadOrRefused)
{
    std::string text = XY_EXPORT;
    for (size_t size = 0; size < text.size(); size++) {
        std::string cut = text.substr(0, size);
        SpectrumRead read = Read(cut);
        if (read.ok)
            continue;
        EXPECT_GE(read.problem.line, 1u) << "cut at " << size;
        EXPECT_LE(read.problem.line, CountLines(cut)) << "cut at " << size;
    }
}

// --- Two-column text ------------------------------------------------------------------

TEST(TwoColumnRead, EverySeparatorAndDecimalMarkIsRead)
{
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"blanks", "290.5 1200\n290 1250\n289.5 1300\n"},
        {"tabs and a CR LF", "290.5\t1200\r\n290\t1250\r\n289.5\t1300\r\n"},
        {"commas", "290.5,1200\n290, 1250\n289.5 ,1300\n"},
        {"semicolons with decimal commas", "290,5;1200\n290;1250\n289,5;1300\n"},
        {"tabs with decimal commas", "290,5\t1200\n290\t1250\n289,5\t1300\n"},
        {"a header, comments and blank lines",
         "Sample: PET\nEnergy (eV), Counts\n\n# from the survey\n290.5,1200\n290,1250\n\n"
         "289.5,1300\n"},
        {"further columns", "290.5 1200 17\n290 1250 18\n289.5 1300 19\n"},
        {"exponents and signs", "+2.905E2 1.2e3\n290 +1250\n2895e-1 1300.\n"},
    };
    for (const Case& test : cases) {
        SpectrumRead read = Read(test.text);
        ASSERT_TRUE(read.ok) << test.name << ": " << Describe(read);
        ASSERT_EQ(read.blocks.size(), 1u) << test.name;
        ExpectValues(read.blocks[0].binding, {290.5, 290, 289.5}, test.name);
        ExpectValues(read.blocks[0].intensity, {1200, 1250, 1300}, test.name);
        EXPECT_FALSE(read.blocks[0].kineticAxis);
    }
}

TEST(TwoColumnRead, AscendingKineticEnergiesBecomeBindingEnergies)
{
    SpectrumRead read = Read("1398.2 10\n1398.7 20\n", SpectrumReadOptions{true, 1486.6, 4.5});
    ASSERT_TRUE(read.ok) << Describe(read);
    EXPECT_TRUE(read.blocks[0].kineticAxis);
    EXPECT_EQ(read.blocks[0].photonEnergy, 1486.6);
    ExpectValues(read.blocks[0].binding, {83.9, 83.4}, "binding");
}

TEST(TwoColumnRead, TextThatIsNoSpectrumIsRefusedWithItsLine)
{
    std::string manyWords;
    for (int i = 0; i < 300; i++)
        manyWords += "a line of prose\n";
    struct Case {
        const char* name;
        std::string text;
        SpectrumReadOptions options;
        size_t line;
        const char* reason;
    } cases[] = {
        {"an empty file", "", BINDING, 1, "no line holds an energy and an intensity"},
        {"prose", "Survey of brass\nmeasured on Monday\n", BINDING, 2,
         "no line holds an energy and an intensity"},
        {"a long text", manyWords, BINDING, 201, "in the first 200 lines"},
        {"a single point", "energy counts\n284.8 100\n", BINDING, 2, "a single point"},
        {"a word among the data", "284.8 100\n284.6 1O1\n284.4 102\n", BINDING, 2,
         "found '284.6 1O1'"},
        {"a separator that changes", "284.8;100\n284.6 101\n", BINDING, 2, "found"},
        {"not a number", "284.8 100\n284.6 nan\n", BINDING, 2, "found '284.6 nan'"},
        {"a value beyond any spectrum", "284.8 100\n284.6 1e38\n", BINDING, 2, "1E37 or beyond"},
        {"a NUL byte", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), BINDING, 3, "a NUL byte"},
        {"kinetic energies without a photon energy", "1398.2 10\n1398.7 20\n",
         SpectrumReadOptions{true, 0, 0}, 1, "need the photon energy"},
    };
    for (const Case& test : cases) {
        SpectrumRead read = Read(test.text, test.options);
        ASSERT_FALSE(read.ok) << test.name;
        EXPECT_EQ(read.problem.line, test.line) << test.name << ": " << read.problem.reason;
        EXPECT_NE(read.problem.reason.find(test.reason), std::string::npos)
            << test.name << ": " << read.problem.reason;
    }
}

// --- Formats and the survey block -------------------------------------------------------

TEST(SpectrumFormat, FirstLinesDecideTheFormat)
{
    struct Case {
        std::string text;
        SpectrumFormat format;
    } cases[] = {
        {"VAMAS Surface Chemical Analysis Standard Data Transfer Format 1988 May 4\n",
         SPECTRUM_VAMAS},
        {"\r\n\r\nVAMAS Surface Chemical Analysis Standard Data Transfer Format 1988 May 4\r\n",
         SPECTRUM_VAMAS},
        {"# Created by:        SpecsLab Prodigy, Version 4.100.1\n#\n", SPECTRUM_XY},
        {"# exported\n#\n# Region:   Survey\n1 2\n", SPECTRUM_XY},
        {"# energy counts\n284.8 10\n", SPECTRUM_TEXT},
        {"284.8 10\n# Region: Survey\n", SPECTRUM_TEXT},
        {"energy,counts\nVAMAS Surface Chemical Analysis\n", SPECTRUM_TEXT},
        {"", SPECTRUM_TEXT},
    };
    for (const Case& test : cases)
        EXPECT_EQ(DetectSpectrumFormat(test.text.data(), test.text.size()), test.format)
            << test.text;
}

TEST(SpectrumSurvey, WidestBlockIsTheSurveyFirstOfEquals)
{
    auto block = [](std::vector<double> binding) {
        SpectrumBlock made = {};
        made.binding = binding;
        made.intensity.assign(binding.size(), 1);
        return made;
    };
    struct Case {
        const char* name;
        std::vector<SpectrumBlock> blocks;
        size_t widest;
    } cases[] = {
        {"no blocks", {}, 0},
        {"one block", {block({10, 5})}, 0},
        {"a survey after a region", {block({290, 280}), block({-5, 1200, 600})}, 1},
        {"descending and ascending alike", {block({1200, 0}), block({0, 1100})}, 0},
        {"equals: the first", {block({10, 0}), block({20, 10}), block({30, 20})}, 0},
        {"an empty block", {block({}), block({5, 6})}, 1},
    };
    for (const Case& test : cases)
        EXPECT_EQ(WidestSpectrumBlock(test.blocks), test.widest) << test.name;
}

// --- Files from real instruments (tests/data/scans/README.md) ----------------------------

namespace
{

std::string ReadDataFile(const std::string& name)
{
    std::vector<unsigned char> bytes = ReadBytes("data/scans/" + name);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(RealSpectrumFiles, EveryBlockIsReadAsTheInstrumentWroteIt)
{
    struct Case {
        const char* file;
        size_t blocks;
        size_t block;
        const char* blockId;
        size_t points;
        double firstBinding;
        double lastBinding;
        double firstIntensity;
        double lastIntensity;
        bool kinetic;
        double photonEnergy;
        bool perSecond;
        double secondsPerPoint;
        size_t firstLine;
    } cases[] = {
        {"kratos_ni_w.vms", 5, 0, "wide", 1206, 1200, -5, 2106, 9, true, 1486.69, false,
         0.0995024875621891, 26},
        {"kratos_ni_w.vms", 5, 4, "W 4f", 251, 50, 25, 897, 107, true, 1486.69, false, 2.39044,
         5124},
        {"phi_multipak.npl", 5, 0, "Block No.1", 601, 305, 275, 2047.5, 1372.5, false, 1486.6, true,
         0.4, 19},
        {"phi_multipak.npl", 5, 4, "Block No.5", 401, 240, 220, 1252.5, 537.5, false, 1486.6, true,
         0.8, 2323},
        {"omicron_eis.vms", 4, 0, "", 8201, -20, 800, 52426, 2237, true, 1486.7, true, 1.0, 17},
        {"omicron_eis.vms", 4, 3, "", 541, 240, 267, 9995, 7813, true, 1486.7, true, 2.0, 9624},
    };
    for (const Case& test : cases) {
        std::string what = std::string(test.file) + " block " + std::to_string(test.block);
        SpectrumRead read = Read(ReadDataFile(test.file));
        ASSERT_TRUE(read.ok) << what << ": " << Describe(read);
        ASSERT_EQ(read.blocks.size(), test.blocks) << what;
        const SpectrumBlock& block = read.blocks[test.block];
        EXPECT_EQ(block.blockId, test.blockId) << what;
        ASSERT_EQ(block.binding.size(), test.points) << what;
        ASSERT_EQ(block.intensity.size(), test.points) << what;
        EXPECT_NEAR(block.binding.front(), test.firstBinding, 1e-9) << what;
        EXPECT_NEAR(block.binding.back(), test.lastBinding, 1e-9) << what;
        EXPECT_EQ(block.intensity.front(), test.firstIntensity) << what;
        EXPECT_EQ(block.intensity.back(), test.lastIntensity) << what;
        EXPECT_EQ(block.kineticAxis, test.kinetic) << what;
        EXPECT_EQ(block.photonEnergy, test.photonEnergy) << what;
        EXPECT_TRUE(block.counted) << what;
        EXPECT_EQ(block.perSecond, test.perSecond) << what;
        EXPECT_NEAR(block.secondsPerPoint, test.secondsPerPoint, 1e-12) << what;
        EXPECT_EQ(block.firstLine, test.firstLine) << what;
        EXPECT_EQ(WidestSpectrumBlock(read.blocks), 0u) << what;
    }
}

// An Auger spectrum from an electron gun: no photon energy to convert its
// kinetic energies with until the user gives one. Its technique, "AES
// diff", puts the differential width into the block; the values read right
// only when the reader reads it.
TEST(RealSpectrumFiles, AugerSpectrumNeedsAPhotonEnergy)
{
    std::string text = ReadDataFile("staib_aes_diff.vms");
    SpectrumRead read = Read(text);
    ASSERT_FALSE(read.ok);
    EXPECT_EQ(read.problem.line, 48u);
    EXPECT_NE(read.problem.reason.find("no source energy"), std::string::npos);

    read = Read(text, SpectrumReadOptions{false, 1486.6, 0});
    ASSERT_TRUE(read.ok) << Describe(read);
    const SpectrumBlock& block = read.blocks[0];
    EXPECT_EQ(block.technique, "AES diff");
    ASSERT_EQ(block.intensity.size(), 1100u);
    EXPECT_EQ(block.intensity.front(), -3423633);
    EXPECT_EQ(block.intensity.back(), 46755);
    EXPECT_NEAR(block.binding.front(), 1486.6 - 19.989319, 1e-9);
    EXPECT_FALSE(block.counted); // an analogue signal
}

// The small files of these tests, written out as the fuzz targets' seeds:
// run with --gtest_also_run_disabled_tests --gtest_filter='*WriteFuzzSeeds'
// and copy scan_seeds/ over tests/fuzz/scan_seeds/.
TEST(SpectrumSeeds, DISABLED_WriteFuzzSeeds)
{
    for (const char* folder :
         {"scan_seeds", "scan_seeds/vamas", "scan_seeds/xy", "scan_seeds/text"})
        ASSERT_TRUE(MakeTestFolder(folder));
    auto write = [](const std::string& path, const std::string& text) {
        ASSERT_TRUE(
            WriteBytes("scan_seeds/" + path, std::vector<unsigned char>(text.begin(), text.end())));
    };
    VamasText file;
    write("vamas/norm.vms", WriteVamas(file));
    file.mode = "SDP";
    file.inclusionCount = 3;
    file.inclusionList = {9, 14, 31};
    write("vamas/sdp_inclusion_list.vms",
          JoinLines(WriteVamasLines(file).lines, {"\n", "\r\n", "\r\r\n"}));
    VamasText irregular;
    irregular.mode = "MAP";
    irregular.scanMode = "IRREGULAR";
    irregular.experimentVariables = 1;
    irregular.futureBlockEntries = 1;
    irregular.blocks.resize(1);
    irregular.blocks[0].technique = "AES diff";
    irregular.blocks[0].variables = {"Kinetic Energy", "eV", "Intensity", "d"};
    irregular.blocks[0].values = {"136.61", "15598.7", "137.61", "15867.9"};
    write("vamas/map_irregular.vms", WriteVamas(irregular));
    write("xy/export.xy", XY_EXPORT);
    write("xy/external_channels.xy", WithExternalChannels(XY_EXPORT));
    write("xy/kinetic_counts.xy", Replace(Replace(XY_EXPORT, "Binding Energy", "Kinetic Energy"),
                                          "Counts per Second", "Counts"));
    write("text/blanks.txt", "Energy Counts\n290.5 1200\n290 1250\n289.5 1300\n");
    write("text/semicolons.csv", "290,5;1200\r\n290;1250\r\n289,5;1300\r\n");
    write("text/commas.csv", "# survey\n290.5,1200\n290,1250\n");
}
