// vantelix-find --spectrum on spectrum files written by the tests: the
// survey's answer on the peaks found, the listings of blocks and peaks,
// kinetic-energy files, the picture, and the files and options it refuses.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <nlohmann/json.hpp>

#include "commands.h"
#include "find.h"
#include "fixture_image.h"
#include "pack.h"
#include "picture.h"
#include "synthetic_spectrum.h"
#include "tool_run.h"

namespace
{

// Files of the running test alone: tests run in parallel.
std::string TestFile(const std::string& suffix)
{
    return std::string("spectrum-") +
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

// The brass survey (Cu, Zn, C, O at the demonstration data's energies) as
// two-column text in falling binding energy, as most programs export it.
SpectrumBlock BrassBlock()
{
    SyntheticSpectrum spectrum = SyntheticSurvey(BrassLines());
    std::swap(spectrum.first, spectrum.last);
    return MakeSyntheticBlock(spectrum);
}

ToolRun Find(std::vector<std::string> args, const std::string& input = "")
{
    args.insert(args.begin(), "vantelix-find");
    return RunToolWithInput(RunFind, args, input);
}

class FindSpectrum : public testing::Test
{
  protected:
    void SetUp() override
    {
        ToolRun pack = RunTool(RunPack, {"vantelix-pack", "elements.csv", Data()});
        ASSERT_EQ(pack.status, EXIT_TOOL_OK) << pack.err;
        WriteText(Survey(), SpectrumText(BrassBlock(), false, 0));
    }
    void TearDown() override
    {
        remove(Data().c_str());
        remove(Survey().c_str());
    }
    std::string Data()
    {
        return TestFile(".bin");
    }
    std::string Survey()
    {
        return TestFile("-brass.txt");
    }
    // vantelix-find on the demonstration data.
    ToolRun FindWithData(std::vector<std::string> args, const std::string& input = "")
    {
        args.insert(args.end(), {"--data", Data()});
        return Find(args, input);
    }
};

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

// The csv's rows after its header, split at commas (no field here has one).
std::vector<std::vector<std::string>> CsvRows(const std::string& csv)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> lines = Split(csv, '\n');
    for (size_t i = 1; i < lines.size(); i++)
        if (!lines[i].empty())
            rows.push_back(Split(lines[i], ','));
    return rows;
}

// text with its first from replaced by to.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

const char SPECTRUM_SURVEY_HEADER[] =
    "rank,element,score,confidence,measured_eV,height,shift_eV,line,energy_eV,delta_eV,"
    "evidence\n";

} // namespace

TEST_F(FindSpectrum, NamesTheElementsOfASurveyFileWithThePeaksHeights)
{
    ToolRun csv = FindWithData({"--spectrum", Survey(), "--tol", "1", "--format", "csv"});
    ASSERT_EQ(csv.status, EXIT_TOOL_OK) << csv.err;
    EXPECT_EQ(csv.err, "");
    ASSERT_EQ(csv.out.substr(0, strlen(SPECTRUM_SURVEY_HEADER)), SPECTRUM_SURVEY_HEADER);
    std::set<std::string> elements;
    std::vector<std::vector<std::string>> rows = CsvRows(csv.out);
    std::vector<SyntheticLine> lines = BrassLines();
    ASSERT_EQ(rows.size(), lines.size()) << csv.out;
    for (const std::vector<std::string>& row : rows) {
        elements.insert(row[1]);
        double measured = std::stod(row[4]);
        const SyntheticLine* line = NULL;
        for (const SyntheticLine& candidate : lines)
            if (fabs(candidate.binding - measured) < 0.5)
                line = &candidate;
        ASSERT_NE(line, nullptr) << "no line at " << row[4];
        // Heights are the line's, less what smoothing at 1 eV steps takes.
        EXPECT_NEAR(std::stod(row[5]), line->height, 0.3 * line->height) << row[4];
    }
    EXPECT_EQ(elements, (std::set<std::string>{"Cu", "Zn", "C", "O"})) << csv.out;
    ToolRun table = FindWithData({"--spectrum", Survey(), "--tol", "1"});
    EXPECT_EQ(table.out.substr(0, table.out.find('\n')),
              Survey() +
                  ", block 0 of 1 (the widest: 1350.00 to 0.00 eV, 1351 points): Survey of "
                  "10 peaks \xC2\xB1 1.00 eV (photon 1486.60 eV): 4 elements, 0 unexplained");
    EXPECT_NE(table.out.find("Peak (eV)  Height  Line"), std::string::npos) << table.out;
    // Peaks given as energies have a height column when they are given heights.
    ToolRun survey = FindWithData({"--survey", "932.7,952.3", "--format", "csv"});
    EXPECT_EQ(survey.out.substr(0, survey.out.find('\n') + 1),
              "rank,element,score,confidence,measured_eV,shift_eV,line,energy_eV,delta_eV,"
              "evidence\n");
    ToolRun heights = FindWithData({"--survey", "932.7:9000,952.3:4600", "--format", "csv"});
    EXPECT_EQ(heights.out.substr(0, heights.out.find('\n') + 1), SPECTRUM_SURVEY_HEADER);
}

TEST_F(FindSpectrum, JsonNestsPeaksUnderElementsThenTheUnexplained)
{
    ToolRun run =
        FindWithData({"--spectrum", Survey(), "--tol", "1", "--element", "Cu", "--format", "json"});
    ASSERT_EQ(run.status, EXIT_TOOL_OK) << run.err;
    nlohmann::json answer = nlohmann::json::parse(run.out);
    ASSERT_EQ(answer.size(), 2u) << run.out;
    EXPECT_EQ(answer[0]["rank"], 1);
    EXPECT_EQ(answer[0]["element"], "Cu");
    EXPECT_EQ(answer[0]["peaks"].size(), 4u);
    for (const nlohmann::json& peak : answer[0]["peaks"]) {
        EXPECT_TRUE(peak["height"].is_number()) << peak;
        EXPECT_GT(peak["height"].get<double>(), 500) << peak;
    }
    EXPECT_TRUE(answer[1]["rank"].is_null());
    EXPECT_TRUE(answer[1]["element"].is_null());
    EXPECT_EQ(answer[1]["peaks"].size(), 6u) << "Zn, C and O are unexplained";
    for (const nlohmann::json& peak : answer[1]["peaks"])
        EXPECT_TRUE(peak["height"].is_number()) << peak;
}

TEST_F(FindSpectrum, ListsTheBlocksAndThePeaksFound)
{
    ToolRun blocks = Find({"--spectrum", Survey(), "--list-blocks", "--format", "csv"});
    EXPECT_EQ(blocks.status, EXIT_TOOL_OK) << blocks.err;
    EXPECT_EQ(blocks.out, "block,block_id,sample_id,technique,source,photon_eV,first_eV,last_eV,"
                          "points\n0,,,,,,1350.00,0.00,1351\n");
    ToolRun json = Find({"--spectrum", Survey(), "--list-blocks", "--format", "json"});
    EXPECT_EQ(json.out, "[\n  {\"block\": 0, \"block_id\": null, \"sample_id\": null, "
                        "\"technique\": null, \"source\": null, \"photon_eV\": null, "
                        "\"first_eV\": 1350.00, \"last_eV\": 0.00, \"points\": 1351}\n]\n");

    ToolRun peaks = Find({"--spectrum", Survey(), "--list-peaks", "--format", "csv"});
    ASSERT_EQ(peaks.status, EXIT_TOOL_OK) << peaks.err;
    EXPECT_EQ(peaks.out.substr(0, peaks.out.find('\n') + 1),
              "measured_eV,kinetic_eV,height,fwhm_eV,significance\n");
    std::vector<std::vector<std::string>> rows = CsvRows(peaks.out);
    ASSERT_EQ(rows.size(), BrassLines().size()) << peaks.out;
    for (const std::vector<std::string>& row : rows) {
        ASSERT_EQ(row.size(), 5u);
        EXPECT_EQ(row[1], "") << "no photon energy is known";
        EXPECT_GT(std::stod(row[2]), 500);
        EXPECT_GT(std::stod(row[3]), 1.5);
        EXPECT_LT(std::stod(row[3]), 4);
        EXPECT_GT(std::stod(row[4]), 10);
    }
    // With the source, kinetic = photon - binding.
    ToolRun kinetic =
        Find({"--spectrum", Survey(), "--list-peaks", "--source", "al", "--format", "csv"});
    for (const std::vector<std::string>& row : CsvRows(kinetic.out))
        EXPECT_NEAR(std::stod(row[1]), 1486.6 - std::stod(row[0]), 0.011) << kinetic.out;
    ToolRun table = Find({"--spectrum", Survey(), "--list-peaks"});
    EXPECT_EQ(table.out.substr(0, table.out.find('\n', table.out.find('\n') + 1)),
              Survey() + ", block 0 of 1 (the widest: 1350.00 to 0.00 eV, 1351 points): 10 "
                         "peaks\nPeak (eV)  Height  FWHM (eV)  Sigma");
}

// A text file of kinetic energies names the same elements at the same
// binding energies, and its rows carry the kinetic energy of each peak.
TEST_F(FindSpectrum, KineticEnergyFilesGiveTheSameAnswer)
{
    std::string kineticFile = TestFile("-kinetic.txt");
    WriteText(kineticFile, SpectrumText(BrassBlock(), true, 1486.6));
    ToolRun binding = FindWithData({"--spectrum", Survey(), "--tol", "1", "--format", "csv"});
    ToolRun kinetic = FindWithData(
        {"--spectrum", kineticFile, "--ke", "--source", "al", "--tol", "1", "--format", "csv"});
    ASSERT_EQ(kinetic.status, EXIT_TOOL_OK) << kinetic.err;
    EXPECT_EQ(kinetic.out.substr(0, kinetic.out.find('\n') + 1),
              "rank,element,score,confidence,kinetic_eV,measured_eV,height,shift_eV,line,"
              "energy_eV,delta_eV,evidence\n");
    std::vector<std::vector<std::string>> bindingRows = CsvRows(binding.out);
    std::vector<std::vector<std::string>> kineticRows = CsvRows(kinetic.out);
    ASSERT_EQ(kineticRows.size(), bindingRows.size()) << kinetic.out;
    for (size_t i = 0; i < kineticRows.size(); i++) {
        EXPECT_EQ(kineticRows[i][1], bindingRows[i][1]);
        EXPECT_NEAR(std::stod(kineticRows[i][5]), std::stod(bindingRows[i][4]), 0.011);
        EXPECT_NEAR(std::stod(kineticRows[i][4]), 1486.6 - std::stod(kineticRows[i][5]), 0.011);
    }
    ToolRun noSource = FindWithData({"--spectrum", kineticFile, "--ke"});
    EXPECT_EQ(noSource.status, EXIT_TOOL_USAGE);
    EXPECT_NE(noSource.err.find("--ke needs --source"), std::string::npos) << noSource.err;
    remove(kineticFile.c_str());
}

TEST_F(FindSpectrum, AFileOnStandardInputIsReadAsTheFileItself)
{
    ToolRun file = FindWithData({"--spectrum", Survey(), "--format", "csv"});
    ToolRun input = FindWithData({"--spectrum", "-", "--format", "csv"}, ReadText(Survey()));
    EXPECT_EQ(input.status, EXIT_TOOL_OK) << input.err;
    EXPECT_EQ(input.out, file.out);
    ToolRun table = Find({"--spectrum", "-", "--list-peaks"}, "1 2\n");
    EXPECT_EQ(table.err, "vantelix-find: standard input:1: a single point is not a spectrum\n");
}

// A peak the shift takes below 0 eV has no record to match: it is left
// out, with a word on standard error, and the rest are answered. A block
// the shift moves far below 0 eV, or whose every peak it moves there, is
// refused instead.
TEST_F(FindSpectrum, PeaksTheShiftTakesBelowZeroAreLeftOut)
{
    std::vector<SyntheticLine> lines = BrassLines();
    lines.push_back({25.0, 3000, 2.5});
    SyntheticSpectrum spectrum = SyntheticSurvey(lines);
    std::swap(spectrum.first, spectrum.last);
    WriteText(Survey(), SpectrumText(MakeSyntheticBlock(spectrum), false, 0));
    ToolRun run = FindWithData({"--spectrum", Survey(), "--shift", "-40", "--format", "csv"});
    EXPECT_EQ(run.status, EXIT_TOOL_OK) << run.err;
    EXPECT_EQ(run.err, "vantelix-find: " + Survey() +
                           ": 1 peak outside 0 to 42949672.95 eV after the shift, left out of "
                           "the survey\n");
    EXPECT_EQ(CsvRows(run.out).size(), BrassLines().size()) << run.out;

    // Only lines below 40 eV, on a block that reaches 10 eV below 0.
    spectrum = SyntheticSurvey({{25.0, 3000, 2.5}, {30.0, 2000, 2.5}});
    spectrum.first = -10;
    spectrum.last = 45;
    WriteText(Survey(), SpectrumText(MakeSyntheticBlock(spectrum), false, 0));
    ToolRun none = FindWithData({"--spectrum", Survey(), "--shift", "-35", "--svg", "-"});
    EXPECT_EQ(none.status, EXIT_TOOL_BAD_DATA);
    EXPECT_EQ(none.err, "vantelix-find: " + Survey() +
                            ": every peak found (2) lies outside 0 to 42949672.95 eV after "
                            "the shift\n");
    EXPECT_EQ(none.out, "") << "no table, no picture";
}

// A block whose energies cannot be binding energies of photoelectrons (the
// file's or the user's photon energy, work function or shift do not fit it)
// is refused with one line naming the file, in a survey and in a list of
// peaks alike; real surveys that end a few eV below 0 are answered.
TEST_F(FindSpectrum, BlocksOutOfRangeAreRefusedNotAnsweredEmpty)
{
    std::string kinetic = TestFile("-ke.txt");
    WriteText(kinetic, SpectrumText(BrassBlock(), true, 1486.6));
    std::string vamas = ReadText("data/scans/kratos_ni_w.vms");
    std::string xy = ReadText("data/scans/mgfe2o4-spent-survey-fe2p.xy");
    std::string lying = TestFile("-lying");
    const std::string below = "below 0 eV, where no photoelectron line lies";
    const std::string above = "more than 50.00 eV above the photon energy";
    struct {
        const char* name;
        std::string file; // written to lying when not empty
        std::vector<std::string> args;
        std::string reason;
    } cases[] = {
        {"kinetic energies above the photon energy",
         "",
         {"--spectrum", kinetic, "--ke", "--source", "100"},
         below},
        {"the same, listed",
         "",
         {"--spectrum", kinetic, "--ke", "--source", "100", "--list-peaks"},
         below},
        {"a work function near the photon energy",
         "",
         {"--spectrum", kinetic, "--ke", "--source", "al", "--work-function", "1480"},
         below},
        {"a shift of -1000 eV", "", {"--spectrum", Survey(), "--shift", "-1000"}, below},
        {"a source that cannot free the survey's lines",
         "",
         {"--spectrum", Survey(), "--source", "mg"},
         above},
        {"a VAMAS block excited at 100 eV",
         Replace(vamas, "\n1486.69\r", "\n100\r"),
         {"--spectrum", lying},
         below},
        {"a VAMAS block excited at 1e-300 eV",
         Replace(vamas, "\n1486.69\r", "\n1e-300\r"),
         {"--spectrum", lying, "--list-peaks"},
         below},
        {"an .xy region excited at 100 eV",
         Replace(xy, "Excitation Energy:            1486.61", "Excitation Energy:            100"),
         {"--spectrum", lying},
         above},
        {"an .xy region excited at 1e-300 eV",
         Replace(xy, "Excitation Energy:            1486.61",
                 "Excitation Energy:            1e-300"),
         {"--spectrum", lying, "--list-peaks"},
         above},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.file.empty())
            WriteText(lying, c.file);
        std::vector<std::string> args = c.args;
        if (std::find(args.begin(), args.end(), "--list-peaks") == args.end())
            args.insert(args.end(), {"--data", Data()});
        ToolRun run = Find(args);
        EXPECT_EQ(run.status, EXIT_TOOL_BAD_DATA) << run.out;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.find("vantelix-find: " + args[1] + ": block "), 0u) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    ToolRun real = FindWithData({"--spectrum", "data/scans/kratos_ni_w.vms", "--format", "csv"});
    EXPECT_EQ(real.status, EXIT_TOOL_OK) << "a survey to -5 eV is answered: " << real.err;
    EXPECT_EQ(real.err, "");
    remove(kinetic.c_str());
    remove(lying.c_str());
}

namespace
{

// The labels of the picture's peaks: where each stands across, and its text.
struct Label {
    double x;
    std::string text;
};

std::vector<Label> PictureLabels(const std::string& svg)
{
    std::vector<Label> labels;
    std::regex label("<text class=\"peak-label\" transform=\"translate\\(([0-9.]+),[^>]*>([^<]*)<");
    for (std::sregex_iterator at(svg.begin(), svg.end(), label), end; at != end; ++at)
        labels.push_back({std::stod((*at)[1]), (*at)[2]});
    std::sort(labels.begin(), labels.end(),
              [](const Label& a, const Label& b) { return a.x < b.x; });
    return labels;
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

// Labels read upwards side by side, at least this far apart (px).
const double LABEL_GAP = 13;

} // namespace

TEST_F(FindSpectrum, PictureShowsTheCurveItsBackgroundLabelledPeaksAndALegend)
{
    std::string picture = TestFile(".svg");
    ToolRun run = FindWithData({"--spectrum", Survey(), "--tol", "1", "--svg", picture});
    ASSERT_EQ(run.status, EXIT_TOOL_OK) << run.err;
    std::string svg = ReadText(picture);
    EXPECT_EQ(CountOf(svg, "<polyline class=\"measured\""), 1u);
    EXPECT_EQ(CountOf(svg, "<polyline class=\"background\""), 1u);
    EXPECT_EQ(CountOf(svg, "<circle "), BrassLines().size()) << "a mark on every peak";
    std::vector<Label> labels = PictureLabels(svg);
    ASSERT_EQ(labels.size(), BrassLines().size());
    // Binding energy falls to the right: Zn 2p1/2 first, Cu 3p3/2 last.
    EXPECT_EQ(labels.front().text.substr(0, 8), "Zn 2p1/2");
    EXPECT_EQ(labels.back().text.substr(0, 8), "Cu 3p3/2");
    for (size_t i = 1; i < labels.size(); i++)
        EXPECT_GE(labels[i].x - labels[i - 1].x, LABEL_GAP - 0.05)
            << labels[i - 1].text << " and " << labels[i].text << " overlap";
    std::regex legend("<text class=\"legend\"[^>]*>([^<]*)<");
    std::vector<std::string> entries;
    for (std::sregex_iterator at(svg.begin(), svg.end(), legend), end; at != end; ++at)
        entries.push_back((*at)[1]);
    EXPECT_EQ(entries, (std::vector<std::string>{"Cu", "Zn", "C (possible)", "O (possible)"}))
        << "no grey mark where no peak is grey";
    remove(picture.c_str());
}

// Crowded peaks: labels spread sideways, never overlapping and inside the
// picture; when more peaks stand than labels fit, explained peaks keep
// theirs first, then the tallest, and the others keep only their mark.
TEST(SpectrumPicture, LabelsNeverOverlapHoweverCrowdedThePeaks)
{
    struct {
        const char* name;
        size_t peaks;
        double first;   // eV
        double spacing; // eV
        size_t labels;
    } cases[] = {
        {"a dozen peaks 3 eV apart on a survey", 12, 500, 3, 12},
        {"peaks at both ends of the axis", 6, 0, 270, 6},
        {"100 peaks 1 eV apart, more than fit side by side", 100, 600, 1, 68},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SurveyPicture picture;
        picture.title = "crowded";
        for (int energy = 0; energy <= 1350; energy++) {
            picture.curve.energy.push_back(energy);
            picture.curve.intensity.push_back(1000 + energy);
            picture.curve.background.push_back(900 + energy);
        }
        picture.elements = {"Cu"};
        for (size_t i = 0; i < c.peaks; i++) {
            bool explained = i % 10 == 0;
            picture.peaks.push_back({floor((c.first + c.spacing * (double)i) * 100) / 100,
                                     explained ? "Cu 2p3/2" : "?", explained ? 0 : -1,
                                     100.0 + (double)i});
        }
        std::string svg = DrawSurvey(picture);
        std::vector<Label> labels = PictureLabels(svg);
        EXPECT_EQ(CountOf(svg, "<circle "), c.peaks);
        ASSERT_EQ(labels.size(), c.labels);
        size_t explained = 0;
        for (size_t i = 0; i < labels.size(); i++) {
            explained += labels[i].text.substr(0, 2) == "Cu";
            EXPECT_GE(labels[i].x, 40);
            EXPECT_LE(labels[i].x, 930);
            if (i > 0) {
                EXPECT_GE(labels[i].x - labels[i - 1].x, LABEL_GAP - 0.05)
                    << labels[i - 1].text << " and " << labels[i].text << " overlap";
            }
        }
        EXPECT_EQ(explained, (c.peaks + 9) / 10) << "every explained peak keeps its label";
    }
}

// A list of peaks (--survey) is drawn with its labels spread and capped as
// a spectrum's are: side by side however close the peaks (two pairs of the
// wafer survey stood 2.8 px apart), a bounded number of them, and one mark
// per place, so that 100,000 peaks still make a picture of bounded size.
TEST(SurveyPicture, ListLabelsAreSpreadAndCappedAsASpectrumsAre)
{
    struct {
        const char* name;
        std::vector<double> energies;
        size_t labels;
    } cases[] = {
        {"the wafer survey", {99.3, 103.3, 150.5, 154.5, 284.8, 532.5, 978, 1223}, 8},
        {"5,000 peaks", std::vector<double>(5000), 68},
        {"100,000 peaks", std::vector<double>(100000), 68},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        SurveyPicture picture;
        picture.title = "a list";
        picture.elements = {"Si"};
        for (size_t i = 0; i < c.energies.size(); i++) {
            double energy = c.energies.size() > 8 ? 100 + 0.01 * (double)i : c.energies[i];
            picture.peaks.push_back(
                {energy, i % 2 == 0 ? "Si 2p3/2" : "?", i % 2 == 0 ? 0 : -1, 0});
        }
        std::string svg = DrawSurvey(picture);
        std::vector<Label> labels = PictureLabels(svg);
        ASSERT_EQ(labels.size(), c.labels);
        for (size_t i = 1; i < labels.size(); i++)
            EXPECT_GE(labels[i].x - labels[i - 1].x, LABEL_GAP - 0.05)
                << labels[i - 1].text << " and " << labels[i].text << " overlap";
        EXPECT_LT(svg.size(), 200000u);
    }
}

namespace
{

// The texts of the picture's elements of a class ("title", "tick", ...).
std::vector<std::string> PictureTexts(const std::string& svg, const std::string& kind)
{
    std::vector<std::string> texts;
    std::regex text("<text class=\"" + kind + "\"[^>]*>([^<]*)<");
    for (std::sregex_iterator at(svg.begin(), svg.end(), text), end; at != end; ++at)
        texts.push_back((*at)[1]);
    return texts;
}

} // namespace

// The frame of a spectrum's picture: a title longer than the picture wraps
// (it ran off the right edge), no label is cut to an ellipsis, the intensity
// axis has ticks and names the file's unit, the energy axis has no "-0.0",
// and an element named on a small margin is drawn fainter.
TEST(SpectrumPicture, TitleTicksLabelsAndWeakElementsAreDrawnWhole)
{
    struct {
        const char* name;
        std::string title;
        double intensityHigh;
        std::string unit;
        std::string axisName;
        std::vector<std::string> intensityTicks;
    } cases[] = {
        {"a short title, counts in thousands",
         "a survey",
         52000,
         "c/s",
         "Intensity (10\u00b3 c/s)",
         {"0", "10", "20", "30", "40", "50"}},
        {"a file's long name",
         std::string(120, 'x') + " block 0 " + std::string(300, 'y'),
         180,
         "",
         "Intensity",
         {"0", "50", "100", "150"}},
        {"a title of words",
         "Survey of 10 peaks " + std::string(40 * 9, ' ') + "ok",
         0.004,
         "counts",
         "Intensity (10\u207b\u00b3 counts)",
         {"0.0", "0.5", "1.0", "1.5", "2.0", "2.5", "3.0", "3.5", "4.0"}},
        {"a unit of a file's whim",
         "a survey",
         5e6,
         std::string(200, 'u'),
         "Intensity (10\u2076 " + std::string(15, 'u') + "\u2026)",
         {"0", "1", "2", "3", "4", "5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SurveyPicture picture;
        picture.title = c.title;
        for (int energy = -5; energy <= 1200; energy++) {
            picture.curve.energy.push_back(energy);
            picture.curve.intensity.push_back(c.intensityHigh * (energy + 5) / 1205.0);
            picture.curve.background.push_back(0);
        }
        picture.curve.unit = c.unit;
        picture.elements = {"Fe", "Ne"};
        picture.possible = {false, true};
        picture.peaks = {{710.0, "Fe 2p3/2 (second state)", 0, 10},
                         {870.2, "Ne 1s", 1, 5},
                         {12.0, "valence band", -1, 1}};
        std::string svg = DrawSurvey(picture);
        std::vector<std::string> rows = PictureTexts(svg, "title");
        std::string joined;
        for (const std::string& row : rows) {
            EXPECT_LE(row.size() * 8.2, 920) << row;
            joined += (joined.empty() ? "" : " ") + row;
        }
        // Rows break at a space or inside a word longer than a row.
        auto printed = [](const std::string& text) {
            return std::count_if(text.begin(), text.end(), [](char ch) { return ch != ' '; });
        };
        EXPECT_EQ(printed(joined), printed(c.title)) << "nothing of the title lost";
        std::vector<Label> labels = PictureLabels(svg);
        ASSERT_EQ(labels.size(), 3u);
        EXPECT_EQ(labels[1].text, "Fe 2p3/2 (second state) 710.00") << "whole, not cut";
        EXPECT_EQ(PictureTexts(svg, "axis-name"), std::vector<std::string>{c.axisName});
        std::vector<std::string> ticks = PictureTexts(svg, "tick");
        std::vector<std::string> wanted = c.intensityTicks;
        for (const char* energy : {"0", "200", "400", "600", "800", "1000", "1200"})
            wanted.push_back(energy);
        EXPECT_EQ(ticks, wanted);
        // Ne was named on a small margin: its mark, label and legend fainter.
        std::regex faint("<[^>]*#d62728[^>]*opacity=\"0.45\"");
        EXPECT_EQ(std::distance(std::sregex_iterator(svg.begin(), svg.end(), faint),
                                std::sregex_iterator()),
                  4)
            << "mark, leader, label and legend square";
        EXPECT_EQ(PictureTexts(svg, "legend"),
                  (std::vector<std::string>{"Fe", "Ne (possible)", "unexplained"}));
        EXPECT_EQ(svg.find("#1f77b4\" opacity"), std::string::npos) << "Fe is confirmed";
    }
}

// Lines named by their Auger transition are marked as Auger lines.
TEST_F(FindSpectrum, PictureMarksAugerLines)
{
    std::string data = TestFile("-auger.bin");
    ASSERT_TRUE(WriteBytes(data, BuildImage({{93270, 0, "Cu", "2p3/2", "Cu"},
                                             {95230, 0, "Cu", "2p1/2", "Cu"},
                                             {56800, 0, "Cu", "L3M45M45", "Cu"}})));
    // Copper's lines of weight and its strongest Auger line.
    SyntheticSpectrum spectrum = SyntheticSurvey({{1096.7, 1500, 3.5},
                                                  {932.7, 9000, 2.2},
                                                  {952.3, 4600, 2.4},
                                                  {568.0, 3000, 3.0},
                                                  {122.5, 700, 3.0},
                                                  {75.1, 1700, 2.6}});
    WriteText(Survey(), SpectrumText(MakeSyntheticBlock(spectrum), false, 0));
    std::string picture = TestFile(".svg");
    ToolRun run = Find({"--spectrum", Survey(), "--data", data, "--svg", picture});
    ASSERT_EQ(run.status, EXIT_TOOL_OK) << run.err;
    std::vector<std::string> texts;
    for (const Label& label : PictureLabels(ReadText(picture)))
        texts.push_back(label.text.substr(0, label.text.rfind(' ')));
    EXPECT_EQ(texts, (std::vector<std::string>{"Cu 2s", "Cu 2p1/2", "Cu 2p3/2",
                                               "Cu L3M45M45 (Auger)", "Cu 3s", "Cu 3p3/2"}));
    remove(picture.c_str());
    remove(data.c_str());
}

TEST_F(FindSpectrum, BadFilesAndBlocksGetOneLineAndTheirStatus)
{
    std::string bad = TestFile("-bad.txt");
    std::string folder = TestFile("-folder");
    ASSERT_TRUE(MakeTestFolder(folder));
    std::string ramp;
    for (int i = 0; i < 10; i++)
        ramp += std::to_string(100 + i) + " 50\n";
    std::string uneven;
    for (int i = 0; i < 40; i++)
        uneven += std::to_string(i < 20 ? i : i + 7) + " 50\n";
    // The reader's own words are its business: only where it stopped is
    // checked ("FILE:LINE: "), and the whole line of every other refusal.
    struct {
        const char* name;
        std::string text; // written to bad
        std::vector<std::string> args;
        int status;
        std::string start; // of the one line on standard error
    } cases[] = {
        {"a folder",
         "",
         {"--spectrum", folder},
         EXIT_TOOL_BAD_DATA,
         folder + ": not a regular file (a directory, a pipe or a device)\n"},
        {"no such file",
         "",
         {"--spectrum", "missing.txt"},
         EXIT_TOOL_BAD_DATA,
         "missing.txt: No such file or directory\n"},
        {"the reader's refusal",
         "1 2\n3 4\nthree 5\n",
         {"--spectrum", bad},
         EXIT_TOOL_BAD_DATA,
         bad + ":3: "},
        {"an empty file", "", {"--spectrum", bad}, EXIT_TOOL_BAD_DATA, bad + ":"},
        {"too few points",
         ramp,
         {"--spectrum", bad},
         EXIT_TOOL_BAD_DATA,
         bad + ": block 0: the block has 10 points, fewer than the 16 the peak search needs\n"},
        {"uneven energies",
         uneven,
         {"--spectrum", bad, "--list-peaks"},
         EXIT_TOOL_BAD_DATA,
         bad + ": block 0: point 21: a step of 8 eV where the block's steps are 1.179 eV: the "
               "peak search needs evenly spaced energies\n"},
        {"a block the file lacks",
         ramp,
         {"--spectrum", bad, "--block", "1"},
         EXIT_TOOL_USAGE,
         "--block 1: " + bad + " has 1 block (block 0)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(bad, c.text);
        std::vector<std::string> args = c.args;
        if (std::find(args.begin(), args.end(), "--list-peaks") == args.end())
            args.insert(args.end(), {"--data", Data()});
        ToolRun run = Find(args);
        EXPECT_EQ(run.status, c.status);
        std::string start = "vantelix-find: " + c.start;
        EXPECT_EQ(run.err.substr(0, start.size()), start) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
    }
    remove(bad.c_str());
    RemoveTestFolder(folder);
}

// Every name and every text from a file that a message or the table shows
// goes through the one escaper: line and paragraph separators, bidirectional
// controls, escape sequences and NULs show as escapes, never raw. CSV and
// JSON keep a label whole (a NUL, which CSV readers refuse, as U+FFFD).
TEST_F(FindSpectrum, NamesAndTextsFromTheFileAreShownEscaped)
{
#ifdef _WIN32
    // Windows allows no control character in a file name.
    const std::string raw = "a\xE2\x80\xAE"
                            "b\xE2\x80\xA8"
                            "cd";
    const std::string shown = "a\\u202Eb\\u2028cd";
#else
    const std::string raw = "a\xE2\x80\xAE"
                            "b\xE2\x80\xA8"
                            "c\x1B"
                            "d";
    const std::string shown = "a\\u202Eb\\u2028c\\x1Bd";
#endif
    std::string name = TestFile("-" + raw + ".vms");
    std::string escaped = TestFile("-" + shown + ".vms");
    ToolRun missing = Find({"--spectrum", name, "--list-blocks"});
    EXPECT_EQ(missing.err, "vantelix-find: " + escaped + ": No such file or directory\n");
    WriteText(name, "1 2\n3 4\nfive 6\n");
    ToolRun refused = Find({"--spectrum", name, "--list-blocks"});
    EXPECT_EQ(refused.err.find("vantelix-find: " + escaped + ":3: "), 0u) << refused.err;
    std::string vamas = ReadText("data/scans/kratos_ni_w.vms");
    vamas = Replace(vamas, "\nwide\r", "\nw\xE2\x80\xAEi\x1B[2Jde\r");
    vamas = Replace(vamas, "\nNi-W\r", "\nAl" + std::string(1, '\0') + "Ka\r");
    WriteText(name, vamas);
    ToolRun block = Find({"--spectrum", name, "--list-peaks", "--block", "9"});
    EXPECT_EQ(block.err, "vantelix-find: --block 9: " + escaped + " has 5 blocks (0 to 4)\n");
    ToolRun table = Find({"--spectrum", name, "--list-peaks"});
    EXPECT_EQ(table.status, EXIT_TOOL_OK) << table.err;
    EXPECT_EQ(table.out.find(escaped + ", block 0 of 5 \"w\\u202Ei\\x1B[2Jde\""), 0u) << table.out;
    ToolRun list = Find({"--spectrum", name, "--list-blocks"});
    EXPECT_NE(list.out.find(" w\\u202Ei\\x1B[2Jde "), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(" Al\\x00Ka "), std::string::npos) << list.out;
    for (const ToolRun& run : {missing, refused, block, table, list})
        for (const char* bad : {"\xE2\x80\xAE", "\xE2\x80\xA8", "\x1B", "\xEF\xBF\xBD"}) {
            EXPECT_EQ(run.out.find(bad), std::string::npos) << run.out;
            EXPECT_EQ(run.err.find(bad), std::string::npos) << run.err;
        }
    ToolRun csv = Find({"--spectrum", name, "--list-blocks", "--format", "csv"});
    EXPECT_NE(csv.out.find("\n0,w\xE2\x80\xAEi\x1B[2Jde,Al\xEF\xBF\xBDKa,"), std::string::npos)
        << csv.out;
    ToolRun json = Find({"--spectrum", name, "--list-blocks", "--format", "json"});
    EXPECT_NE(json.out.find("\"sample_id\": \"Al\\u0000Ka\""), std::string::npos) << json.out;
    remove(name.c_str());
}

// A block the file says is not of photoelectrons (an electron-excited AES
// block, its source an electron gun) is refused with its technique, unless
// --source says to take it for one.
TEST_F(FindSpectrum, BlocksOfOtherTechniquesAreRefusedUnlessASourceIsGiven)
{
    std::string aes = TestFile("-aes.vms");
    std::string vamas = ReadText("data/scans/kratos_ni_w.vms");
    vamas = Replace(vamas, "\nXPS\r", "\nAES dir\r");
    vamas = Replace(vamas, "\nAl (mono)\r", "\negun\r");
    vamas = Replace(vamas, "\n1486.69\r", "\n3000\r");
    WriteText(aes, vamas);
    for (const char* mode : {"--svg", "--list-peaks"}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> args = {"--spectrum", aes};
        if (strcmp(mode, "--svg") == 0)
            args.insert(args.end(), {"--data", Data(), "--svg", "-"});
        else
            args.push_back(mode);
        ToolRun run = Find(args);
        EXPECT_EQ(run.status, EXIT_TOOL_BAD_DATA);
        EXPECT_EQ(run.err, "vantelix-find: " + aes +
                               ": block 0: the technique is 'AES dir', the source 'egun': a "
                               "spectrum of electrons excited by electrons, not of "
                               "photoelectrons; give --source to take it for one all the same\n");
        EXPECT_EQ(run.out, "");
    }
    ToolRun listed = Find({"--spectrum", aes, "--list-blocks", "--format", "csv"});
    EXPECT_EQ(listed.status, EXIT_TOOL_OK) << "listing the blocks names the technique";
    EXPECT_NE(listed.out.find(",AES dir,egun,3000.00,"), std::string::npos) << listed.out;
    ToolRun given = Find({"--spectrum", aes, "--list-peaks", "--source", "al"});
    EXPECT_EQ(given.status, EXIT_TOOL_OK) << given.err;
    ToolRun kept = Find({"--spectrum", "data/scans/kratos_ni_w.vms", "--list-peaks"});
    EXPECT_EQ(kept.status, EXIT_TOOL_OK) << kept.err;
    remove(aes.c_str());
}

#ifndef _WIN32
// Named pipes and sparse giants exist as such on POSIX systems only.
TEST_F(FindSpectrum, AFifoAndAGiantAreRefusedBeforeAByteIsRead)
{
    std::string fifo = TestFile("-fifo");
    remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ToolRun pipe = Find({"--spectrum", fifo, "--list-blocks"});
    EXPECT_EQ(pipe.status, EXIT_TOOL_BAD_DATA);
    EXPECT_EQ(pipe.err, "vantelix-find: " + fifo +
                            ": not a regular file (a directory, a pipe or a device)\n");
    remove(fifo.c_str());
    std::string giant = TestFile("-giant.txt");
    WriteText(giant, "");
    ASSERT_EQ(truncate(giant.c_str(), (off_t)65 << 20), 0);
    ToolRun large = Find({"--spectrum", giant, "--list-blocks"});
    EXPECT_EQ(large.status, EXIT_TOOL_BAD_DATA);
    EXPECT_EQ(large.err, "vantelix-find: " + giant + ": larger than 64 MiB\n");
    remove(giant.c_str());
}
#endif

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__)
namespace
{

// A VAMAS file of one block of one point whose corresponding variables
// number count, their labels blank lines: every count the file states is
// backed by its lines.
std::string VamasOfManyVariables(size_t count)
{
    std::string text = "VAMAS Surface Chemical Analysis Standard Data Transfer Format 1988 May 4\n"
                       "institution\ninstrument\noperator\nexperiment\n0\nNORM\nREGULAR\n1\n"
                       "0\n0\n0\n0\n0\n1\nid\nsample\n";
    for (const char* line : {"2024",
                             "1",
                             "1",
                             "0",
                             "0",
                             "0",
                             "0",
                             "0",
                             "XPS",
                             "Al",
                             "1486.6",
                             "100",
                             "1",
                             "1",
                             "54",
                             "0",
                             "FAT",
                             "20",
                             "1",
                             "0",
                             "0",
                             "1",
                             "1",
                             "0",
                             "0",
                             "Cu",
                             "2p",
                             "-1",
                             "binding energy",
                             "eV",
                             "932",
                             "0.1"})
        text += std::string(line) + "\n";
    text += std::to_string(count) + "\n" + std::string(2 * count, '\n');
    text += "pulse counting\n0.1\n1\n0\n0\n0\n0\n0\n" + std::to_string(count) + "\n";
    for (size_t i = 0; i < 3 * count; i++)
        text += "0\n";
    return text + "end of experiment\n";
}

} // namespace

// Under a memory limit (ulimit -v) a file is read within what it holds,
// however large the counts it states; a file too large for the memory left
// is one line and status 1, never an abort from std::bad_alloc (status
// 134). The program runs as a process of its own, so that only it has the
// limit. (AddressSanitizer cannot start under such a limit.)
TEST_F(FindSpectrum, MemoryFollowsTheFileNotItsCounts)
{
    std::string many = TestFile("-many.vms");
    WriteText(many, VamasOfManyVariables(1000000)); // 8 MB
    std::string large = TestFile("-large.txt");
    std::string points;
    for (int i = 0; i < 6000000; i++)
        points += std::to_string(i % 1000) + " 1\n"; // 6 million points, 40 MB
    WriteText(large, points);
    std::string error = TestFile("-error.txt");
    const std::string limited = "ulimit -v 60000 && " VANTELIX_FIND_PROGRAM " --spectrum ";
    int read = system((limited + many + " --list-blocks > /dev/null 2> " + error).c_str());
    ASSERT_TRUE(WIFEXITED(read));
    EXPECT_EQ(WEXITSTATUS(read), EXIT_TOOL_OK) << ReadText(error);
    int refused = system((limited + large + " --list-blocks > /dev/null 2> " + error).c_str());
    ASSERT_TRUE(WIFEXITED(refused));
    EXPECT_EQ(WEXITSTATUS(refused), EXIT_TOOL_BAD_DATA);
    std::string message = ReadText(error);
    EXPECT_EQ(message.find("vantelix-find: "), 0u) << message;
    EXPECT_NE(message.find("not enough memory"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    for (const std::string& path : {many, large, error})
        remove(path.c_str());
}
#endif

TEST_F(FindSpectrum, OptionsThatDoNotFitAreUsageErrors)
{
    struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--list-blocks"}, "--list-blocks needs --spectrum"},
        {{"--block", "0"}, "--block needs --spectrum"},
        {{"--spectrum", "s.txt", "--survey", "1,2"},
         "--peaks, --group, --survey and --spectrum cannot be used together"},
        {{"--spectrum", "s.txt", "--spectrum", "t.txt"}, "--spectrum given twice"},
        {{"--spectrum", "s.txt", "--list-blocks", "--list-peaks"},
         "--list-blocks and --list-peaks cannot be used together"},
        {{"--spectrum", "s.txt", "--list-blocks", "--tol", "1"},
         "--tol does not apply to --list-blocks"},
        {{"--spectrum", "s.txt", "--list-blocks", "--block", "1"},
         "--block does not apply to --list-blocks"},
        {{"--spectrum", "s.txt", "--list-peaks", "--svg", "p.svg"},
         "--svg does not apply to --list-peaks"},
        {{"--spectrum", "s.txt", "--list-peaks", "--data", "x.bin"},
         "--data does not apply to --list-peaks"},
        {{"--spectrum", "s.txt", "--sort", "energy"}, "--sort does not apply to --spectrum"},
        {{"--spectrum", "s.txt", "284.8"},
         "--spectrum finds its peaks in the file, not among energies given"},
        {{"--spectrum", ""}, "--spectrum: an empty file name"},
        {{"--spectrum", "s.txt", "--block", "-1"}, "--block: not a block number from 0: -1"},
        {{"--spectrum", "s.txt", "--block", "99999999999999999999999"},
         "--block: not a block number from 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ToolRun run = Find(c.args);
        EXPECT_EQ(run.status, EXIT_TOOL_USAGE);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    ToolRun over = FindWithData({"--spectrum", Survey(), "--svg", Survey()});
    EXPECT_EQ(over.status, EXIT_TOOL_USAGE);
    EXPECT_EQ(over.err,
              "vantelix-find: " + Survey() + ": the picture would replace the spectrum file\n");
}
