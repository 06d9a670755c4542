// vantelix-find --spectrum FILE --quantify: the concentrations as table, CSV
// and JSON, narrow scans first, the picture's shaded areas, and every
// option and file it refuses, each with one line and its status.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "find.h"
#include "fixture_image.h"
#include "pack.h"
#include "synthetic_spectrum.h"
#include "tool_run.h"

namespace
{

const char QUANTIFY_CSV_HEADER[] =
    "element,line,block,measured_eV,area,sensitivity,atomic_percent,uncertainty_percent\n";

std::string TestFile(const std::string& suffix)
{
    return std::string("quantify-") +
           testing::UnitTest::GetInstance()->current_test_info()->name() + suffix;
}

void WriteText(const std::string& path, const std::string& text)
{
    ASSERT_TRUE(WriteBytes(path, std::vector<unsigned char>(text.begin(), text.end())));
}

std::string ReadText(const std::string& path)
{
    std::vector<unsigned char> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

SpectrumBlock Brass(double first, double last, double step)
{
    SyntheticSpectrum spectrum = SyntheticSurvey(BrassLines());
    spectrum.first = first;
    spectrum.last = last;
    spectrum.step = step;
    return MakeSyntheticBlock(spectrum);
}

// A region of a SPECS Prodigy .xy export: its group (the sample), name,
// photon energy (0: the header leaves it out) and points.
struct XyRegion {
    std::string group;
    std::string name;
    double excitation;
    SpectrumBlock block;
};

std::string WriteXy(const std::vector<XyRegion>& regions)
{
    std::string text =
        "# Created by:        SpecsLab Prodigy\n#\n# XY-Serializer Export Settings:\n"
        "#   Energy Axis:              Binding Energy\n"
        "#   Count Rate:               Counts\n#\n";
    char line[128];
    for (const XyRegion& region : regions) {
        text += "# Group:                        " + region.group + "\n#\n";
        text += "# Region:                       " + region.name + "\n";
        if (region.excitation > 0) {
            snprintf(line, sizeof line, "# Excitation Energy:            %.2f\n",
                     region.excitation);
            text += line;
        }
        text += "# Dwell Time:                   0.1\n";
        text += "# Values/Curve:                 " + std::to_string(region.block.binding.size()) +
                "\n#\n# Cycle: 0, Curve: 0, Scan: 0\n#\n# ColumnLabels:                 energy "
                "counts\n";
        for (size_t i = 0; i < region.block.binding.size(); i++) {
            snprintf(line, sizeof line, "%.2f %.6g\n", region.block.binding[i],
                     region.block.intensity[i]);
            text += line;
        }
    }
    return text;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find(',', start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

// The csv's rows by element: its columns after the header.
std::vector<std::vector<std::string>> CsvRows(const std::string& csv)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> lines = Lines(csv);
    for (size_t i = 1; i < lines.size(); i++)
        rows.push_back(Split(lines[i]));
    return rows;
}

const std::vector<std::string>* RowOf(const std::vector<std::vector<std::string>>& rows,
                                      const std::string& element)
{
    for (const std::vector<std::string>& row : rows)
        if (!row.empty() && row[0] == element)
            return &row;
    return NULL;
}

class FindQuantify : public testing::Test
{
  protected:
    void SetUp() override
    {
        ToolRun pack = RunTool(RunPack, {"vantelix-pack", "elements.csv", Data()});
        ASSERT_EQ(pack.status, EXIT_TOOL_OK) << pack.err;
    }
    void TearDown() override
    {
        for (const std::string& name : written)
            remove(name.c_str());
        remove(Data().c_str());
    }
    std::string Data()
    {
        return TestFile(".bin");
    }
    std::string Write(const std::string& suffix, const std::string& text)
    {
        std::string name = TestFile(suffix);
        WriteText(name, text);
        written.push_back(name);
        return name;
    }
    ToolRun Quantify(std::vector<std::string> args)
    {
        args.insert(args.begin(), "vantelix-find");
        args.insert(args.end(), {"--data", Data()});
        return RunToolWithInput(RunFind, args, "");
    }
    std::vector<std::string> written;
};

} // namespace

// A real oxide reference with narrow scans: the csv header exactly, every
// element named once, the areas of the scans, the concentrations adding to
// 100; json carries every factor; the table follows the identification
// and says where each factor comes from.
TEST_F(FindQuantify, RealOxideInEveryFormat)
{
    std::string file = "data/scans/fe-co-ni-oxide-references.vms";
    ToolRun csv = Quantify({"--spectrum", file, "--block", "61", "--quantify", "--format", "csv"});
    ASSERT_EQ(csv.status, EXIT_TOOL_OK) << csv.err;
    EXPECT_EQ(csv.err, "");
    ASSERT_EQ(csv.out.substr(0, strlen(QUANTIFY_CSV_HEADER)), QUANTIFY_CSV_HEADER);
    std::vector<std::vector<std::string>> rows = CsvRows(csv.out);
    const std::vector<std::string>* nickel = RowOf(rows, "Ni");
    const std::vector<std::string>* oxygen = RowOf(rows, "O");
    ASSERT_TRUE(nickel != NULL && oxygen != NULL) << csv.out;
    EXPECT_EQ((*nickel)[1], "2p");
    EXPECT_EQ((*nickel)[2], "56"); // the NiO sample's Ni 2p scan
    EXPECT_EQ((*oxygen)[2], "60"); // and its O 1s scan
    double total = 0;
    for (const std::vector<std::string>& row : rows) {
        ASSERT_EQ(row.size(), 8u) << csv.out;
        total += std::stod(row[6]);
        EXPECT_GT(std::stod(row[7]), 0) << row[0];
    }
    EXPECT_NEAR(total, 100, 0.05);
    double ratio = std::stod((*oxygen)[6]) / std::stod((*nickel)[6]);
    EXPECT_NEAR(ratio, 1.0, 0.3) << "NiO";

    ToolRun json =
        Quantify({"--spectrum", file, "--block", "61", "--quantify", "--format", "json"});
    ASSERT_EQ(json.status, EXIT_TOOL_OK) << json.err;
    nlohmann::json parsed = nlohmann::json::parse(json.out);
    ASSERT_EQ(parsed.size(), rows.size());
    for (const nlohmann::json& item : parsed) {
        for (const char* key :
             {"element", "line", "block", "from", "measured_eV", "window_low_eV", "window_high_eV",
              "area", "area_sigma", "kinetic_eV", "cross_section_barn", "mean_free_path_nm",
              "transmission", "transmission_source", "angular_factor", "sensitivity",
              "atomic_percent", "uncertainty_percent", "note"})
            EXPECT_TRUE(item.contains(key)) << key;
        EXPECT_LT(item["window_low_eV"].get<double>(), item["measured_eV"].get<double>());
        EXPECT_GT(item["window_high_eV"].get<double>(), item["measured_eV"].get<double>());
    }

    ToolRun table = Quantify({"--spectrum", file, "--block", "61", "--quantify"});
    ASSERT_EQ(table.status, EXIT_TOOL_OK) << table.err;
    size_t survey = table.out.find("Survey of ");
    size_t concentrations = table.out.find("atomic concentrations of ");
    ASSERT_NE(survey, std::string::npos) << table.out;
    ASSERT_NE(concentrations, std::string::npos) << table.out;
    EXPECT_LT(survey, concentrations);
    for (const char* said :
         {"Shirley background", "magic-angle assumption", "54.5 degrees", "Seah's S1",
          "Survey areas scaled to the narrow scans", "counting statistics"})
        EXPECT_NE(table.out.find(said), std::string::npos) << said << "\n" << table.out;
}

// --regions none measures every line in the survey; --background linear
// says so and gives other areas.
TEST_F(FindQuantify, RegionsNoneAndLinearBackground)
{
    std::string file = "data/scans/cu-cuo-references.vms";
    ToolRun regions =
        Quantify({"--spectrum", file, "--block", "10", "--quantify", "--format", "csv"});
    ToolRun none = Quantify({"--spectrum", file, "--block", "10", "--quantify", "--regions", "none",
                             "--format", "csv"});
    ToolRun linear = Quantify({"--spectrum", file, "--block", "10", "--quantify", "--background",
                               "linear", "--format", "csv"});
    ASSERT_EQ(regions.status, EXIT_TOOL_OK) << regions.err;
    ASSERT_EQ(none.status, EXIT_TOOL_OK) << none.err;
    ASSERT_EQ(linear.status, EXIT_TOOL_OK) << linear.err;
    for (const std::vector<std::string>& row : CsvRows(none.out))
        EXPECT_EQ(row[2], "10") << none.out;
    EXPECT_EQ((*RowOf(CsvRows(regions.out), "Cu"))[2], "7") << regions.out;
    EXPECT_NE((*RowOf(CsvRows(linear.out), "Cu"))[4], (*RowOf(CsvRows(regions.out), "Cu"))[4]);
    ToolRun table =
        Quantify({"--spectrum", file, "--block", "10", "--quantify", "--background", "linear"});
    EXPECT_NE(table.out.find("linear background"), std::string::npos) << table.out;
}

// The picture shades one area per element quantified, in its colour.
TEST_F(FindQuantify, PictureShadesEachArea)
{
    std::string picture = TestFile(".svg");
    written.push_back(picture);
    ToolRun run = Quantify({"--spectrum", "data/scans/cu-cuo-references.vms", "--block", "10",
                            "--quantify", "--format", "csv", "--svg", picture});
    ASSERT_EQ(run.status, EXIT_TOOL_OK) << run.err;
    std::string svg = ReadText(picture);
    size_t areas = 0;
    for (size_t at = 0; (at = svg.find("class=\"quantified\"", at)) != std::string::npos; at++)
        areas++;
    EXPECT_EQ(areas, CsvRows(run.out).size()) << svg.substr(0, 300);
    EXPECT_NE(svg.find("shaded: each area quantified"), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

// Narrow scans in a Prodigy export: one of the survey's sample measures
// its line; one of another sample does not; one that cannot serve is
// refused in one line naming it, and --regions none then takes the survey.
TEST_F(FindQuantify, NarrowScansFirstOrRefusedInOneLine)
{
    SpectrumBlock survey = Brass(1350, 0, 1);
    struct Case {
        const char* what;
        XyRegion scan;
        int status;
        const char* carbonBlock; // csv block of C, with status 0
        const char* said;        // in the one line on err, otherwise
    };
    const Case cases[] = {
        {"a scan of C 1s", {"S", "C1s", 1486.6, Brass(300, 275, 0.1)}, 0, "1", ""},
        {"of another sample", {"T", "C1s", 1486.6, Brass(300, 275, 0.1)}, 0, "0", ""},
        {"cut through the line",
         {"S", "C1s", 1486.6, Brass(286, 270, 0.1)},
         1,
         "",
         "block 1, the narrow scan of C 1s, cuts through the line"},
        {"with no photon energy",
         {"S", "C 1s", 0, Brass(300, 275, 0.1)},
         1,
         "",
         "block 1, the narrow scan of C 1s, has no photon energy"},
        {"of one point",
         {"S", "C1s", 1486.6, Brass(284, 284, 0.1)},
         1,
         "",
         "block 1, the narrow scan of C 1s, cannot be measured: the block has 1 point"},
    };
    for (const Case& c : cases) {
        std::string file = Write(".xy", WriteXy({{"S", "Survey", 1486.6, survey}, c.scan}));
        ToolRun run = Quantify({"--spectrum", file, "--quantify", "--format", "csv"});
        EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
        if (c.status == EXIT_TOOL_OK) {
            std::vector<std::vector<std::string>> rows = CsvRows(run.out);
            const std::vector<std::string>* carbon = RowOf(rows, "C");
            ASSERT_NE(carbon, (const std::vector<std::string>*)NULL) << c.what << run.out;
            EXPECT_EQ((*carbon)[2], c.carbonBlock) << c.what;
            continue;
        }
        EXPECT_EQ(Lines(run.err).size(), 1u) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find("--regions none"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.what; // refused before any answer, as unreadable files are
        ToolRun none =
            Quantify({"--spectrum", file, "--quantify", "--regions", "none", "--format", "csv"});
        EXPECT_EQ(none.status, EXIT_TOOL_OK) << c.what << ": " << none.err;
    }
}

// Files that give nothing to quantify, or only so much: one line on err
// and status 1 each; the answer, where there is one, still adds to 100.
TEST_F(FindQuantify, FilesWithNothingOrTooLittleToQuantify)
{
    SpectrumBlock brass = Brass(1350, 0, 1);
    std::string counts = Write("-brass.txt", SpectrumText(brass, false, 0));
    SpectrumBlock flat = brass;
    for (size_t i = 0; i < flat.intensity.size(); i++)
        flat.intensity[i] = 1000 + 0.5 * flat.binding[i];
    SpectrumBlock huge = brass;
    for (double& value : huge.intensity)
        value *= 1e30; // the text reader takes values below 1E37
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* said;
        bool answered;
    };
    std::string flatFile = Write("-flat.txt", SpectrumText(flat, false, 0));
    std::string hugeFile = Write("-huge.txt", SpectrumText(huge, false, 0));
    std::string onePoint = Write("-one.txt", "284.8 1000\n");
    const Case cases[] = {
        {"no photon energy", {"--spectrum", counts, "--quantify"}, "has no photon energy", false},
        {"no element named",
         {"--spectrum", flatFile, "--quantify", "--source", "al"},
         "no element named",
         false},
        {"intensities that are not counts",
         {"--spectrum", counts, "--quantify", "--source", "al"},
         "not counts",
         true},
        {"huge areas",
         {"--spectrum", hugeFile, "--quantify", "--source", "al"},
         "not counts",
         true},
        {"a block of one point",
         {"--spectrum", onePoint, "--quantify", "--source", "al"},
         "a single point is not a spectrum",
         false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--format", "csv"});
        ToolRun run = Quantify(args);
        EXPECT_EQ(run.status, EXIT_TOOL_BAD_DATA) << c.what << ": " << run.err;
        EXPECT_EQ(Lines(run.err).size(), 1u) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.what << ": " << run.err;
        std::vector<std::vector<std::string>> rows = CsvRows(run.out);
        if (!c.answered) {
            EXPECT_TRUE(rows.empty()) << c.what << ": " << run.out;
            continue;
        }
        double total = 0;
        for (const std::vector<std::string>& row : rows)
            total += std::stod(row[6]);
        EXPECT_NEAR(total, 100, 0.05) << c.what << ": " << run.out;
    }
}

// Options that do not fit: one line, status 2, before any file is read.
TEST_F(FindQuantify, OptionsThatDoNotFitAreUsageErrors)
{
    std::string file = "data/scans/cu-cuo-references.vms";
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    const Case cases[] = {
        {{"--spectrum", file, "--regions", "none"}, "--regions needs --quantify"},
        {{"--spectrum", file, "--background", "linear"}, "--background needs --quantify"},
        {{"--spectrum", file, "--quantify", "--regions", "some"}, "--regions: auto or none"},
        {{"--spectrum", file, "--quantify", "--background", "tougaard"},
         "--background: shirley or linear"},
        {{"--spectrum", file, "--quantify", "--quantify"}, "--quantify given twice"},
        {{"--spectrum", file, "--quantify", "--element", "Cu"}, "--element does not apply"},
        {{"--spectrum", file, "--quantify", "--list-blocks"}, "--quantify does not apply"},
        {{"--survey", "284.8,530", "--quantify"}, "--quantify does not apply to --survey"},
        {{"284.8", "--quantify"}, "--quantify needs --spectrum"},
    };
    for (const Case& c : cases) {
        ToolRun run = Quantify(c.args);
        EXPECT_EQ(run.status, EXIT_TOOL_USAGE) << c.said << ": " << run.err;
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.said << ": " << run.err;
        EXPECT_EQ(run.out, "");
    }
}
