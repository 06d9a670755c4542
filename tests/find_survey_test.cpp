// vantelix-find on the demonstration data: surveys of real materials, the
// spin-orbit partners, kinetic energies and the survey picture.
#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "pack.h"
#include "find.h"
#include "fixture_image.h"
#include "tool_run.h"

namespace
{

// The demonstration data packed for the running test alone: tests run in
// parallel, and Windows cannot replace a file another process has mapped.
std::string DemoData()
{
    return std::string("demo-") + testing::UnitTest::GetInstance()->current_test_info()->name() +
           ".bin";
}

ToolRun Find(std::vector<std::string> args, const std::string& input = "")
{
    args.insert(args.begin(), "vantelix-find");
    args.insert(args.end(), {"--data", DemoData()});
    return RunToolWithInput(RunFind, args, input);
}

class FindOnDemoData : public testing::Test
{
  protected:
    void SetUp() override
    {
        ToolRun pack = RunTool(RunPack, {"vantelix-pack", "elements.csv", DemoData()});
        ASSERT_EQ(pack.status, EXIT_TOOL_OK) << pack.err;
    }
    void TearDown() override
    {
        remove(DemoData().c_str());
    }
};

// The survey's csv: per row the element (empty when unexplained) and the peak.
struct SurveyRow {
    std::string rank;
    std::string element;
    std::string measured;
    std::string evidence;
};

std::vector<SurveyRow> ReadSurveyRows(const std::string& csv)
{
    std::vector<SurveyRow> rows;
    size_t start = csv.find('\n') + 1;
    for (size_t end; (end = csv.find('\n', start)) != std::string::npos; start = end + 1) {
        std::vector<std::string> fields;
        std::string line = csv.substr(start, end - start);
        for (size_t at = 0;;) {
            size_t comma = line.find(',', at);
            fields.push_back(line.substr(at, comma == std::string::npos ? comma : comma - at));
            if (comma == std::string::npos || fields.size() == 7) {
                if (comma != std::string::npos)
                    fields.push_back(line.substr(comma + 1));
                break;
            }
            at = comma + 1;
        }
        if (fields.size() == 8)
            rows.push_back({fields[0], fields[1], fields[3], fields[7]});
    }
    return rows;
}

// A survey peak list of a real material and the elements it holds.
struct Material {
    const char* name;
    const char* peaks;
    std::set<std::string> elements;
};

// Binding energies of the clean metals as published: the ISO 15472
// calibration energies (M. P. Seah, Surf. Interface Anal. 31 (2001) 721:
// Cu 2p3/2 932.62, Ag 3d5/2 368.21, Au 4f7/2 83.95 eV), the recommended
// elemental values of C. J. Powell (Appl. Surf. Sci. 89 (1995) 141) and the
// metal spectra of the Handbook of X-ray Photoelectron Spectroscopy (Moulder,
// Stickle, Sobol and Bomben, Perkin-Elmer 1992), to 0.1 eV; adventitious
// carbon C 1s at 284.8 eV (Barr and Seal, J. Vac. Sci. Technol. A 13 (1995)
// 1239). The demonstration data holds Williams' elemental values (C 1s
// 284.2), so the tolerance is 1 eV, as a user matching against elements
// would choose.
const Material MATERIALS[] = {
    {"brass (Cu-Zn) with adventitious carbon: Cu 2p3/2, 2p1/2, 3p; Zn 2p3/2, 2p1/2, 3p; C 1s",
     "932.6,952.4,75.1,1021.7,1044.7,88.6,284.8",
     {"Cu", "Zn", "C"}},
    {"gold film on silicon: Au 4f7/2, 4f5/2, 4d5/2, 4d3/2, 4p3/2; Si 2p, 2s",
     "84.0,87.7,335.1,353.2,546.3,99.3,150.5",
     {"Au", "Si"}},
    {"silver foil with adventitious carbon: Ag 3d5/2, 3d3/2, 3p3/2, 3p1/2, 3s; C 1s",
     "368.2,374.2,573.0,604.0,719.0,284.8",
     {"Ag", "C"}},
    {"permalloy (Ni-Fe): Ni 2p3/2, 2p1/2, 3p; Fe 2p3/2, 2p1/2, 3p",
     "852.7,870.0,66.2,706.8,719.9,52.8",
     {"Ni", "Fe"}},
    {"platinum-palladium alloy: Pt 4f7/2, 4f5/2, 4d5/2, 4d3/2; Pd 3d5/2, 3d3/2",
     "71.1,74.4,314.6,331.6,335.2,340.5",
     {"Pt", "Pd"}},
};

} // namespace

TEST_F(FindOnDemoData, RealSurveysNameTheirTrueElementsFirst)
{
    for (const Material& material : MATERIALS) {
        SCOPED_TRACE(material.name);
        ToolRun run = Find({"--survey", material.peaks, "--tol", "1", "--format", "csv"});
        ASSERT_EQ(run.status, EXIT_TOOL_OK) << run.err;
        std::vector<SurveyRow> rows = ReadSurveyRows(run.out);
        std::set<std::string> seen;
        size_t peaks = std::count(material.peaks, material.peaks + strlen(material.peaks), ',') + 1;
        EXPECT_EQ(rows.size(), peaks) << run.out;
        for (const SurveyRow& row : rows) {
            EXPECT_EQ(material.elements.count(row.element), 1u)
                << "peak " << row.measured << " went to '" << row.element << "'\n"
                << run.out;
            seen.insert(row.element);
            EXPECT_LE(std::stoul(row.rank), material.elements.size()) << run.out;
        }
        EXPECT_EQ(seen, material.elements) << run.out;
    }
}

// Near 284 eV, C 1s (284.2) and Ru 3d3/2 (284.2) compete for one peak: Ru's
// main line, 3d5/2 at 280.0, decides it.
TEST_F(FindOnDemoData, TheMainLineDecidesBetweenCarbonAndRuthenium)
{
    // Ruthenium metal: Ru 3d5/2 280.0, 3d3/2 284.2, 3p3/2 461.5, 3p1/2 483.5.
    ToolRun ruthenium = Find({"--survey", "280.0,284.3,461.5,483.5", "--format", "csv"});
    EXPECT_EQ(ruthenium.out,
              "rank,element,score,confidence,measured_eV,shift_eV,line,energy_eV,delta_eV,"
              "evidence\n"
              "1,Ru,6,0.95,280.00,+0.00,3d5/2,280.00,+0.00,main line\n"
              "1,Ru,6,0.95,284.30,+0.00,3d3/2,284.20,-0.10,at the main line's offset\n"
              "1,Ru,6,0.95,461.50,+0.00,3p3/2,461.50,+0.00,at the main line's offset\n"
              "1,Ru,6,0.95,483.50,+0.00,3p1/2,483.30,-0.20,at the main line's offset\n");
    // Carbon on gold, no ruthenium: Ru 3d3/2 would need its 3d5/2 near 280.2.
    ToolRun carbon =
        Find({"--survey", "84.0,87.7,284.4,335.1,353.2", "--tol", "1", "--format", "csv"});
    EXPECT_NE(carbon.out.find(",284.40,+0.00,1s,284.20,-0.20,main line\n"), std::string::npos)
        << carbon.out;
    EXPECT_NE(carbon.out.find("\n2,C,"), std::string::npos) << carbon.out;
    EXPECT_EQ(carbon.out.find(",Ru,"), std::string::npos) << carbon.out;
    ToolRun evidence = Find({"--survey", "84.0,87.7,284.4,335.1,353.2", "--tol", "1", "--element",
                             "Ru", "--format", "csv"});
    EXPECT_EQ(evidence.out.find(",Ru,"), std::string::npos)
        << "alone, Ru 3d3/2 with no 3d5/2 names no Ru: " << evidence.out;
}

TEST_F(FindOnDemoData, PartnersAreFoundAmongTheOtherEnergiesOnly)
{
    const char header[] = "measured_eV,shift_eV,element,line,formula,energy_eV,delta_eV,"
                          "detail_code,partner_line,partner_expected_eV,partner_found_eV\n";
    struct {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::string expected;
    } cases[] = {
        {"a single energy: expected, never found",
         {"706.9", "--element", "Fe"},
         "",
         std::string(header) + "706.90,+0.00,Fe,2p3/2,Fe,706.80,-0.10,0,2p1/2,720.00,\n"},
        {"a batch: found at the nearest other energy",
         {"-", "--element", "Fe"},
         "706.9\n719.8\n720.3\n",
         std::string(header) + "706.90,+0.00,Fe,2p3/2,Fe,706.80,-0.10,0,2p1/2,720.00,719.80\n"
                               "719.80,+0.00,Fe,2p1/2,Fe,719.90,+0.10,0,2p3/2,706.70,706.90\n"
                               "720.30,+0.00,Fe,2p1/2,Fe,719.90,-0.40,0,2p3/2,707.20,706.90\n"},
        {"a partner at its own position is not found by its own peak",
         {"-", "--element", "Fe", "--line", "3p1/2"},
         "52.7\n706.8\n",
         std::string(header) + "52.70,+0.00,Fe,3p1/2,Fe,52.70,+0.00,0,3p3/2,52.70,\n"},
        {"but by the same energy given again",
         {"-", "--element", "Fe", "--line", "3p1/2"},
         "52.7\n52.7\n",
         std::string(header) + "52.70,+0.00,Fe,3p1/2,Fe,52.70,+0.00,0,3p3/2,52.70,52.70\n"
                               "52.70,+0.00,Fe,3p1/2,Fe,52.70,+0.00,0,3p3/2,52.70,52.70\n"},
        {"s lines have none",
         {"284.2", "--element", "C", "--tol", "0"},
         "",
         std::string(header) + "284.20,+0.00,C,1s,C,284.20,+0.00,0,,,\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--format", "csv", "--tol", "0.5"});
        ToolRun run = Find(args, c.input);
        EXPECT_EQ(run.status, EXIT_TOOL_OK) << run.err;
        EXPECT_EQ(run.out, c.expected);
    }
    ToolRun table = Find({"-", "--element", "Fe", "--tol", "0.5"}, "706.9\n719.8\n");
    EXPECT_NE(table.out.find("2p1/2 @ 720.00 \xE2\x9C\x93 719.80"), std::string::npos) << table.out;
    ToolRun missing = Find({"-", "--element", "Fe", "--tol", "0.5"}, "706.9\n100\n");
    EXPECT_NE(missing.out.find("2p1/2 @ 720.00 \xE2\x9C\x97"), std::string::npos) << missing.out;
}

// Kinetic energies: binding = photon energy - kinetic - work function.
TEST_F(FindOnDemoData, KineticEnergiesStandForTheirBindingEnergies)
{
    // Au 4f7/2 (83.90) by Al K-alpha with a 4.5 eV work function: 1486.6 - 83.9 - 4.5.
    ToolRun gold = Find({"1398.2", "--ke", "--source", "al", "--work-function", "4.5", "--element",
                         "Au", "--tol", "0.2", "--format", "csv"});
    EXPECT_EQ(gold.status, EXIT_TOOL_OK) << gold.err;
    EXPECT_EQ(gold.out, "kinetic_eV,measured_eV,shift_eV,element,line,formula,energy_eV,delta_eV,"
                        "detail_code,partner_line,partner_expected_eV,partner_found_eV\n"
                        "1398.20,83.90,+0.00,Au,4f7/2,Au,83.90,+0.00,0,4f5/2,87.60,\n");
    ToolRun headline = Find({"1398.2", "--ke", "--source", "AL", "--work-function", "4.5",
                             "--element", "Au", "--tol", "0.2"});
    EXPECT_NE(headline.out.find("83.90 eV \xC2\xB1 0.20 eV (kinetic 1398.20 eV, photon 1486.60 eV, "
                                "work function 4.50 eV: binding 83.90 eV)"),
              std::string::npos)
        << headline.out;
    // Brass by Mg K-alpha (1253.6): Cu 2p3/2 932.6 and 2p1/2 952.4, Zn 2p3/2 1021.7;
    // Zn 2p1/2 (1044.7) lies outside the survey of kinetic energies given.
    ToolRun brass = Find({"--survey", "-", "--ke", "--source", "mg", "--format", "csv"},
                         "321.0\n301.2\n231.9\n");
    EXPECT_EQ(
        brass.out,
        "rank,element,score,confidence,kinetic_eV,measured_eV,shift_eV,line,energy_eV,delta_eV,"
        "evidence\n"
        "1,Cu,3,0.77,321.00,932.60,+0.00,2p3/2,932.70,+0.10,main line; or Pr: its lines explain "
        "these peaks nearly as well\n"
        "1,Cu,3,0.77,301.20,952.40,+0.00,2p1/2,952.30,-0.10,at the main line's offset\n"
        "2,Zn,1,0.53,231.90,1021.70,+0.00,2p3/2,1021.80,+0.10,\"main line; possible: the spectrum "
        "asks for it, but by a small margin\"\n");
    // The same peaks as binding energies by a photon energy given in eV.
    ToolRun number =
        Find({"--survey", "554.0,534.2", "--ke", "--source", "1486.6", "--format", "csv"});
    EXPECT_NE(number.out.find("1,Cu,3,0.77,554.00,932.60,+0.00,2p3/2"), std::string::npos)
        << number.out;

    struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } refused[] = {
        {{"100", "--ke"}, EXIT_TOOL_USAGE, "--ke needs --source"},
        {{"100", "--ke", "--source", "xx"}, EXIT_TOOL_USAGE, "--source: al, mg, ag, cr, ga"},
        {{"1490", "--ke", "--source", "al"},
         EXIT_TOOL_BAD_DATA,
         "kinetic energy 1490.00 eV is above the photon energy minus the work function (1486.60 "
         "eV)"},
        {{"1485", "--ke", "--source", "al", "--work-function", "2"},
         EXIT_TOOL_BAD_DATA,
         "kinetic energy 1485.00 eV is above"},
    };
    for (const auto& c : refused) {
        ToolRun run = Find(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    ToolRun line = Find({"-", "--ke", "--source", "mg", "--format", "csv"}, "321.0\n1300\n");
    EXPECT_EQ(line.status, EXIT_TOOL_BAD_DATA);
    EXPECT_NE(line.err.find("input line 2: kinetic energy 1300.00 eV is above"), std::string::npos)
        << line.err;
    EXPECT_NE(line.out.find("321.00,932.60,"), std::string::npos) << line.out;
}

TEST_F(FindOnDemoData, SurveyJsonHoldsElementsThenTheUnexplainedPeaks)
{
    ToolRun run = Find({"--survey", "84.0,87.7,1.0", "--format", "json"});
    ASSERT_EQ(run.status, EXIT_TOOL_OK) << run.err;
    nlohmann::json survey = nlohmann::json::parse(run.out);
    ASSERT_EQ(survey.size(), 2u) << run.out;
    EXPECT_EQ(survey[0]["rank"], 1);
    EXPECT_EQ(survey[0]["element"], "Au");
    EXPECT_EQ(survey[0]["score"], 3);
    EXPECT_EQ(survey[0]["confidence"], 0.78);
    EXPECT_EQ(survey[0]["peaks"][1]["line"], "4f5/2");
    EXPECT_EQ(survey[0]["peaks"][1]["evidence"], "at the main line's offset");
    EXPECT_TRUE(survey[1]["rank"].is_null());
    EXPECT_EQ(survey[1]["peaks"][0]["measured_eV"], 1.0);
    EXPECT_EQ(survey[1]["peaks"][0]["evidence"], "valence band");
    ToolRun empty = Find({"--survey", "-", "--format", "json"}, "");
    EXPECT_EQ(empty.out, "[]\n");
}

// --limit shows the first elements; the peaks of the others are explained,
// not "unexplained", in every format and in the headline.
TEST_F(FindOnDemoData, ALimitHidesElementsButNeverCallsTheirPeaksUnexplained)
{
    const std::vector<std::string> survey = {"--survey", "84.0,87.7,284.2,1.0,615.0", "--limit",
                                             "1"};
    std::vector<std::string> csv = survey;
    csv.insert(csv.end(), {"--format", "csv"});
    ToolRun limited = Find(csv);
    EXPECT_EQ(limited.out.find("284.20,+0.00,,,,unexplained"), std::string::npos) << limited.out;
    EXPECT_NE(limited.out.find(",,,1.00,+0.00,,,,valence band\n"), std::string::npos)
        << limited.out;
    EXPECT_NE(limited.out.find(",,,615.00,+0.00,,,,unexplained\n"), std::string::npos)
        << limited.out;
    EXPECT_EQ(limited.out.find(",C,"), std::string::npos) << limited.out;
    ToolRun table = Find(survey);
    EXPECT_NE(table.out.find(": 2 elements, first 1 shown, 1 unexplained, 1 in the valence band\n"),
              std::string::npos)
        << table.out;
    std::vector<std::string> json = survey;
    json.insert(json.end(), {"--format", "json"});
    nlohmann::json answer = nlohmann::json::parse(Find(json).out);
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_EQ(answer[1]["peaks"].size(), 2u) << answer.dump();
}

// With --shift every row speaks the measured scale: measured_eV, the
// evidence and the picture's peaks; the shift has its own column and the
// headlines name it once.
TEST_F(FindOnDemoData, AShiftedSurveySpeaksOneScale)
{
    // Gold 4f7/2 83.9 and 4f5/2 87.6, charged by +0.6 eV: shift -0.5 within the tolerance.
    ToolRun csv = Find({"--survey", "84.5,88.2", "--shift", "-0.5", "--format", "csv"});
    EXPECT_NE(csv.out.find("1,Au,3,0.77,84.50,-0.50,4f7/2,83.90,-0.10,main line\n"),
              std::string::npos)
        << csv.out;
    ToolRun table = Find({"--survey", "84.5,88.2", "--shift", "-0.5", "--svg", "shifted.svg"});
    EXPECT_NE(
        table.out.find("Survey of 2 peaks \xC2\xB1 0.50 eV (photon 1486.60 eV, shift -0.50 eV): "
                       "1 element"),
        std::string::npos)
        << table.out;
    std::vector<unsigned char> bytes = ReadBytes("shifted.svg");
    std::string svg(bytes.begin(), bytes.end());
    EXPECT_NE(svg.find("(photon 1486.60 eV, shift -0.50 eV)"), std::string::npos);
    EXPECT_NE(svg.find("84.50"), std::string::npos) << "peaks drawn where they were measured";
    // Every headline names each correction applied, once, and nothing else.
    struct {
        std::vector<std::string> args;
        const char* headline;
    } headlines[] = {
        {{"--peaks", "1398.2,1394.5", "--ke", "--source", "al", "--work-function", "4.5", "--shift",
          "-0.5"},
         "2 peaks \xC2\xB1 0.50 eV (kinetic energies, photon 1486.60 eV, work function 4.50 eV, "
         "shift -0.50 eV): "},
        {{"--peaks", "84.5,88.2", "--shift", "-0.5"},
         "2 peaks \xC2\xB1 0.50 eV (shift -0.50 eV): "},
        {{"--survey", "1402.7", "--ke", "--source", "al"},
         "Survey of 1 peak \xC2\xB1 0.50 eV (kinetic energies, photon 1486.60 eV): "},
        {{"84.5", "--shift", "-0.5"},
         "84.00 eV \xC2\xB1 0.50 eV (measured 84.50 eV, shift -0.50 eV): "},
        {{"--group", "1402.7", "--ke", "--source", "al", "--shift", "0.1"},
         "84.00 eV \xC2\xB1 0.50 eV (kinetic 1402.70 eV, photon 1486.60 eV: binding 83.90 eV, "
         "shift +0.10 eV): "},
    };
    for (const auto& c : headlines) {
        ToolRun run = Find(c.args);
        EXPECT_EQ(run.status, EXIT_TOOL_OK) << run.err;
        EXPECT_EQ(run.out.rfind(c.headline, 0), 0u) << run.out;
    }
}

TEST_F(FindOnDemoData, SurveyPictureShowsPeaksMissingLinesAndTheFallingAxis)
{
    ToolRun run = Find({"--survey", "706.8:1000,719.9:500,52.8:300,1.0:50,900:200,615:100", "--svg",
                        "survey.svg"});
    ASSERT_EQ(run.status, EXIT_TOOL_OK) << run.err;
    std::vector<unsigned char> bytes = ReadBytes("survey.svg");
    std::string svg(bytes.begin(), bytes.end());
    remove("survey.svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find(">Fe 2p3/2 706.80<"), std::string::npos) << svg;
    EXPECT_NE(svg.find(">Fe L3M23M23 (Auger) 900.00<"), std::string::npos) << svg;
    EXPECT_NE(svg.find(">valence band 1.00<"), std::string::npos) << svg;
    EXPECT_NE(svg.find(">? 615.00<"), std::string::npos) << svg;
    EXPECT_NE(svg.find("#9a9a9a"), std::string::npos) << "unexplained peaks are grey";
    EXPECT_NE(svg.find("Fe 2s expected at 844.60, no peak"), std::string::npos) << svg;
    // Higher binding energies lie further left.
    size_t high = svg.find("translate(", svg.find("Fe 2p3/2") - 80);
    size_t low = svg.find("translate(", svg.find("Fe 3p") - 80);
    EXPECT_LT(std::stod(svg.substr(high + 10)), std::stod(svg.substr(low + 10)));

    ToolRun unwritable = Find({"--survey", "706.8", "--svg", "no-such-folder/survey.svg"});
    EXPECT_EQ(unwritable.status, EXIT_TOOL_BAD_DATA);
    EXPECT_NE(unwritable.err.find("vantelix-find: no-such-folder/survey.svg: "), std::string::npos);
    ToolRun notSurvey = Find({"706.8", "--svg", "x.svg"});
    EXPECT_EQ(notSurvey.status, EXIT_TOOL_USAGE);
}

// The picture is an output like the packer's: it never replaces the data file
// it was drawn from, nor a folder, and a refusal leaves both as they were.
TEST_F(FindOnDemoData, ThePictureNeverReplacesTheDataFileOrAFolder)
{
    std::vector<unsigned char> before = ReadBytes(DemoData());
    ToolRun self = Find({"--survey", "706.8,52.8", "--svg", DemoData()});
    EXPECT_EQ(self.status, EXIT_TOOL_USAGE);
    EXPECT_NE(self.err.find("the picture would replace the data file"), std::string::npos)
        << self.err;
    EXPECT_EQ(ReadBytes(DemoData()), before);
    ASSERT_TRUE(MakeTestFolder("picture-folder"));
    ToolRun folder = Find({"--survey", "706.8,52.8", "--svg", "picture-folder"});
    EXPECT_EQ(folder.status, EXIT_TOOL_BAD_DATA);
    EXPECT_NE(folder.err.find("not a regular file"), std::string::npos) << folder.err;
    RemoveTestFolder("picture-folder");
}

namespace
{

// A survey with heights, as a spectroscopist reads it off an Al K-alpha
// survey (binding energies as published for these materials; heights above
// the background in counts), and what it must name.
struct WeighedSurvey {
    const char* name;
    std::vector<std::string> args;
    std::set<std::string> elements;
    std::vector<std::string> rows; // "element,measured,line" rows that must be there
};

const WeighedSurvey WEIGHED_SURVEYS[] = {
    {"oxidised silicon wafer: Si 2p and 2s of Si and SiO2, C 1s, O 1s and the O and C KLL",
     {"--survey", "99.3:1800,103.3:1400,150.5:1500,154.5:1200,284.8:900,532.5:9000,978:2500,"
                  "1223:300"},
     {"Si", "C", "O"},
     {"Si,99.30,2p3/2", "O,532.50,1s", "O,978.00,KL23L23", "C,1223.00,KL23L23"}},
    {"MgO: the Mg KLL Auger peak is the survey's strongest feature",
     {"--survey", "49.6:400,88.6:500,305.6:8000,352:1500,284.8:700,530.9:9000,978:2500,1303:6000"},
     {"Mg", "O", "C"},
     {"Mg,305.60,KL23L23", "Mg,1303.00,1s", "O,978.00,KL23L23"}},
    {"copper by Al K-alpha: its LMM Auger lines at hv - 918.6, 840, 770 eV",
     {"--survey", "932.6:10000,952.4:5000,122.5:600,75.1:1500,568.0:4000,646.6:1500,716.6:800,"
                  "284.8:700"},
     {"Cu", "C"},
     {"Cu,568.00,L3M45M45", "Cu,646.60,L3M23M45"}},
    {"the same copper by Mg K-alpha: the Auger peaks move, the photoelectron peaks stay",
     {"--source", "mg", "--survey",
      "932.6:10000,952.4:5000,122.5:600,75.1:1500,335.0:4000,413.6:1500,483.6:800,284.8:700"},
     {"Cu", "C"},
     {"Cu,932.60,2p3/2", "Cu,335.00,L3M45M45", "Cu,413.60,L3M23M45"}},
    {"gold foil: Au 4d5/2 on Pd 3d5/2's place names no Pd, whose 3d3/2 has no peak",
     {"--survey", "84.0:10000,87.7:7800,335.1:4000,353.2:2800,546.3:1200,643.0:400,762:300,"
                  "284.8:800"},
     {"Au", "C"},
     {"Au,84.00,4f7/2", "Au,335.10,4d5/2"}},
    {"aluminium with its bulk plasmons 15.3 eV above Al 2p and 2s: losses, not elements",
     {"--survey", "72.9:5000,117.9:3500,88.2:1500,133.2:1000,284.8:800,531.5:1500"},
     {"Al", "C", "O"},
     {"Al,72.90,2p3/2", "Al,117.90,2s", "Al,88.20,2p3/2 plasmon", "Al,133.20,2s plasmon"}},
    {"Si and C alone: no element with a line on each (Tb 4d and 4p3/2)",
     {"--survey", "99.3,284.8"},
     {"Si", "C"},
     {}},
    {"without heights: the wafer's oxygen, never Pd 3p3/2, whose 3d is absent",
     {"--survey", "99.3,150.5,284.8,532.5", "--tol", "2"},
     {"Si", "C", "O"},
     {"O,532.50,1s"}},
};

} // namespace

TEST_F(FindOnDemoData, SurveysWithHeightsNameWhatAnExpertNames)
{
    for (const WeighedSurvey& survey : WEIGHED_SURVEYS) {
        SCOPED_TRACE(survey.name);
        std::vector<std::string> args = survey.args;
        if (std::find(args.begin(), args.end(), "--tol") == args.end())
            args.insert(args.end(), {"--tol", "1"});
        args.insert(args.end(), {"--format", "csv"});
        ToolRun run = Find(args);
        ASSERT_EQ(run.status, EXIT_TOOL_OK) << run.err;
        std::vector<CsvRow> rows = ReadCsv(run.out);
        std::set<std::string> named;
        std::set<std::string> seen;
        for (CsvRow& row : rows) {
            named.insert(row["element"]);
            seen.insert(row["element"] + "," + row["measured_eV"] + "," + row["line"]);
        }
        named.erase("");
        std::set<std::string> wanted = survey.elements;
        wanted.erase("");
        EXPECT_EQ(named, wanted) << run.out;
        for (const std::string& row : survey.rows)
            EXPECT_EQ(seen.count(row), 1u) << row << "\n" << run.out;
    }
}

// The weak peaks above Al 2p and 2s are named as plasmon losses; Auger rows
// say so; a line on a peak its element cannot make says whose it is not.
TEST_F(FindOnDemoData, SurveyEvidenceSaysWhyInWords)
{
    ToolRun aluminium = Find(
        {"--survey", "72.9:5000,117.9:3500,88.2:1500,133.2:1000", "--tol", "1", "--format", "csv"});
    EXPECT_NE(aluminium.out.find(",88.20,1500,+0.00,2p3/2 plasmon,,,\"plasmon loss of 2p3/2, 15.30 "
                                 "eV above it\"\n"),
              std::string::npos)
        << aluminium.out;
    ToolRun copper = Find({"--survey", "932.6:10000,952.4:5000,568.0:4000", "--format", "csv"});
    EXPECT_NE(copper.out.find(",568.00,4000,+0.00,L3M45M45,569.04,+1.04,\"LMM Auger line, "
                              "expected near 569.04\"\n"),
              std::string::npos)
        << copper.out;
    // A line far stronger than its element predicts is left to another element.
    ToolRun tooHigh = Find({"--survey", "932.6:10000,952.4:5000,122.5:90000,75.1:1500", "--tol",
                            "1", "--element", "Cu"});
    EXPECT_NE(tooHigh.out.find("3s at 122.40 is on a peak"), std::string::npos) << tooHigh.out;
    EXPECT_NE(tooHigh.out.find("x too high: another element's"), std::string::npos) << tooHigh.out;
}

// --shift auto: C 1s (by height, else nearest 284.8, in 279 to 291 eV) is put
// at 284.80 eV, and the headline says so, or that there was none.
TEST_F(FindOnDemoData, AutoShiftPutsCarbonAt284_8)
{
    struct {
        std::vector<std::string> args;
        std::string input;
        const char* headline;
    } cases[] = {
        {{"--survey", "102.3,153.5,287.8,535.5"},
         "",
         "Survey of 4 peaks \xC2\xB1 0.50 eV (photon 1486.60 eV, shift -3.00 eV: C 1s put at "
         "284.80 eV): 3 elements, 0 unexplained"},
        {{"--survey", "-"},
         "285.5 100\n286.6 900\n99.3 500\n",
         "Survey of 3 peaks \xC2\xB1 0.50 eV (photon 1486.60 eV, shift -1.80 eV: C 1s put at "
         "284.80 eV): "},
        {{"--survey", "99.3,150.5"},
         "",
         "Survey of 2 peaks \xC2\xB1 0.50 eV (photon 1486.60 eV, no shift: no C 1s peak between "
         "279 and 291 eV): "},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--shift", "auto"});
        ToolRun run = Find(args, c.input);
        EXPECT_EQ(run.status, EXIT_TOOL_OK) << run.err;
        EXPECT_EQ(run.out.rfind(c.headline, 0), 0u) << run.out;
    }
    ToolRun single = Find({"284.8", "--shift", "auto"});
    EXPECT_EQ(single.status, EXIT_TOOL_USAGE);
    EXPECT_NE(single.err.find("--shift auto needs --survey or --spectrum"), std::string::npos);
}

// Heights: E:H items, "E H" or "E,H" lines, for every peak or none.
// A ratio of heights far from 1 is written whole: 10^100 was cut to 31
// digits, an overflow written "infx".
TEST_F(FindOnDemoData, HeightRatiosAreWrittenWhole)
{
    ToolRun run = Find({"--survey", "932.7:1e100,952.3:1e100", "--why", "Cu"});
    EXPECT_EQ(run.status, EXIT_TOOL_OK) << run.err;
    EXPECT_NE(run.out.find("2p1/2 expected at 952.30 eV, predicted 5.13e+99 high"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("inf"), std::string::npos) << run.out;
}

// A list's peaks far above the photon energy (10 MeV, found by the fuzzer)
// drew a fit grid over their whole span: 270 MB and 80 s for four peaks.
// No line lies above the photon energy: such a peak stays unexplained.
TEST_F(FindOnDemoData, PeaksFarAboveThePhotonEnergyStayUnexplained)
{
    struct {
        std::vector<std::string> args;
        const char* row;
    } cases[] = {
        {{"--survey", "10126204,1202.4,284.8", "--format", "csv"},
         ",,,,10126204.00,+0.00,,,,unexplained"},
        {{"--survey", "284.8,532,40000000", "--source", "42949672", "--format", "csv"},
         ",,,,40000000.00,+0.00,,,,unexplained"},
    };
    for (const auto& c : cases) {
        ToolRun run = Find(c.args);
        EXPECT_EQ(run.status, EXIT_TOOL_OK) << run.err;
        EXPECT_NE(run.out.find(c.row), std::string::npos) << run.out;
    }
}

TEST_F(FindOnDemoData, SurveyHeightsAreNumbersForEveryPeakOrNone)
{
    ToolRun lines =
        Find({"--survey", "-", "--format", "csv"}, "99.3 1800\n150.5,1500\n 284.8\t900 \n");
    EXPECT_EQ(lines.status, EXIT_TOOL_OK) << lines.err;
    EXPECT_NE(lines.out.find(",150.50,1500,"), std::string::npos) << lines.out;
    struct {
        const char* list;
        const char* message;
    } refused[] = {
        {"99.3:", "--survey: not a height from 1e-100 to 1e100: 99.3: (item 1)"},
        {"99.3:abc", "not a height from 1e-100 to 1e100"},
        {"99.3:0", "not a height from 1e-100 to 1e100"},
        {"99.3:-5", "not a height from 1e-100 to 1e100"},
        {"99.3:inf", "not a height from 1e-100 to 1e100"},
        {"99.3:1e999", "not a height from 1e-100 to 1e100"},
        {"99.3:1e101", "not a height from 1e-100 to 1e100"},
        {"99.3:1e-101", "not a height from 1e-100 to 1e100"},
        {"99.3:10,150.5", "--survey: give a height (E:HEIGHT) for every peak or for none"},
        {"x:10", "--survey: not a number: x (item 1)"},
    };
    for (const auto& c : refused) {
        ToolRun run = Find({"--survey", c.list});
        EXPECT_EQ(run.status, EXIT_TOOL_USAGE) << c.list;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.list << ": " << run.err;
    }
    for (const std::string& line : {std::string("150.5 tall"), std::string("150.5 1e3 5"),
                                    std::string("150.5::3"), "150.5 " + std::string(200, '9')}) {
        ToolRun badLine = Find({"--survey", "-", "--format", "csv"}, "99.3 1800\n" + line + "\n");
        EXPECT_EQ(badLine.status, EXIT_TOOL_BAD_DATA);
        EXPECT_NE(badLine.err.find("input line 2: not a height from 1e-100 to 1e100: " +
                                   line.substr(0, 20)),
                  std::string::npos)
            << badLine.err;
    }
    ToolRun mixed = Find({"--survey", "-", "--format", "csv"}, "99.3 1800\n150.5\n");
    EXPECT_EQ(mixed.status, EXIT_TOOL_BAD_DATA);
    EXPECT_NE(mixed.err.find("1 of 2 peaks have a height"), std::string::npos) << mixed.err;
    EXPECT_NE(mixed.out.find("rank,element,score,confidence,measured_eV,shift_eV"),
              std::string::npos)
        << "answered without heights: " << mixed.out;
}

// Twenty thousand peaks with heights, a few every 0.1 eV: every loss
// candidate has hundreds of neighbours; and 32,000 peaks at one energy,
// where every look-up of a nearest peak meets them all. Each survey still
// answers, one row a peak (a look-up that walked the crowd took minutes).
TEST_F(FindOnDemoData, ACrowdedSurveyIsAnswered)
{
    std::string spread, equal;
    for (int i = 1; i <= 20000; i++)
        spread += std::to_string(i % 1200) + "." + std::to_string(i % 10) + " " +
                  std::to_string(i) + "\n";
    for (int i = 0; i < 32000; i++)
        equal += "52.70\n";
    const struct {
        const std::string* input;
        size_t rows;
    } cases[] = {{&spread, 20000}, {&equal, 32000}};
    for (const auto& c : cases) {
        ToolRun run = Find({"--survey", "-", "--format", "csv"}, *c.input);
        ASSERT_EQ(run.status, EXIT_TOOL_OK) << run.err;
        EXPECT_EQ(ReadCsv(run.out).size(), c.rows);
    }
}
