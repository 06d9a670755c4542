// vantelix-find's partner look-ups where many peaks crowd one window: equal
// peaks given many times, and peaks every 0.02 eV.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>

#include <map>
#include <string>
#include <vector>

#include "commands.h"
#include "find.h"
#include "fixture_image.h"
#include "partners.h"
#include "tool_run.h"

namespace
{

// The nearest peak as the rule states it, by looking at every peak.
bool ScanForNearestPeak(const std::vector<uint32_t>& peaks, const std::vector<bool>& taken,
                        int64_t expected, uint32_t tolerance, size_t own, size_t* found)
{
    bool any = false;
    for (size_t i = 0; i < peaks.size(); i++) {
        int64_t distance = (int64_t)peaks[i] - expected;
        distance = distance < 0 ? -distance : distance;
        if (i == own || taken[i] || distance > tolerance)
            continue;
        int64_t best = any ? (int64_t)peaks[*found] - expected : 0;
        best = best < 0 ? -best : best;
        if (!any || distance < best || (distance == best && peaks[i] < peaks[*found]))
            *found = i;
        any = true;
    }
    return any;
}

// Xa 2p is split by 1.01 eV, so that a partner expected at an odd hundredth
// lies halfway between two peaks given every 0.02 eV; Yb 3p is unresolved,
// its partner under its own peak. Ab's doublets near 300 and 500 eV outrank
// Bc, whose 2p3/2 near 297 eV has its partner at Ab's 303 eV.
const std::vector<FixtureRecord> DOUBLETS = {
    {10000, 1, "Xa", "2p3/2", "Xa"}, {10101, 2, "Xa", "2p1/2", "Xa"},
    {20000, 3, "Yb", "3p3/2", "Yb"}, {20000, 4, "Yb", "3p1/2", "Yb"},
    {30000, 5, "Ab", "3d5/2", "Ab"}, {30300, 6, "Ab", "3d3/2", "Ab"},
    {50000, 7, "Ab", "4p3/2", "Ab"}, {51000, 8, "Ab", "4p1/2", "Ab"},
    {29700, 9, "Bc", "2p3/2", "Bc"}, {30300, 10, "Bc", "2p1/2", "Bc"},
    {40000, 11, "Bc", "1s", "Bc"},
};

std::string Hundredths(int64_t value)
{
    char text[32];
    snprintf(text, sizeof text, "%lld.%02lld", (long long)(value / 100), (long long)(value % 100));
    return text;
}

// Each energy from low to high by step (hundredths), every one given copies times.
std::string CrowdedPeaks(int64_t low, int64_t high, int64_t step, int copies)
{
    std::string input;
    for (int64_t energy = low; energy <= high; energy += step)
        for (int copy = 0; copy < copies; copy++)
            input += Hundredths(energy) + "\n";
    return input;
}

int64_t ReadHundredths(const std::string& text)
{
    return (int64_t)(std::stod(text) * 100 + 0.5);
}

class FindPartnersOnFixture : public testing::Test
{
  protected:
    std::string data;
    void SetUp() override
    {
        data = std::string("partners-") +
               testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
        ASSERT_TRUE(WriteBytes(data, BuildImage(DOUBLETS)));
    }
    void TearDown() override
    {
        remove(data.c_str());
    }
    ToolRun Find(std::vector<std::string> args, const std::string& input)
    {
        args.insert(args.begin(), "vantelix-find");
        args.insert(args.end(), {"--data", data, "--format", "csv", "--tol", "0.5"});
        return RunToolWithInput(RunFind, args, input);
    }
};

} // namespace

// Peaks with runs of equal energies and taken peaks scattered among them:
// the look-up agrees with a scan of every peak for each expected energy,
// own peak and tolerance, before and while peaks are taken.
TEST(FindNearestPeak, AgreesWithAScanOfEveryPeak)
{
    std::vector<uint32_t> peaks;
    uint32_t seed = 12345;
    for (int i = 0; i < 400; i++) {
        seed = seed * 1103515245u + 12345u;
        peaks.push_back(10000 + (seed >> 16) % 40 * 3); // about ten peaks per energy
    }
    PeakIndex index;
    BuildPeakIndex(peaks, &index);
    FreePeaks freePeaks;
    FreeEveryPeak(index, &freePeaks);
    std::vector<bool> taken(peaks.size(), false);
    const size_t owns[] = {0, 7, 199, SIZE_MAX};
    const uint32_t tolerances[] = {0, 1, 4, 50};
    for (size_t round = 0; round < 4; round++) {
        for (int64_t expected = 9940; expected <= 10180; expected++) {
            for (size_t own : owns) {
                for (uint32_t tolerance : tolerances) {
                    size_t wanted = SIZE_MAX; // none
                    ScanForNearestPeak(peaks, taken, expected, tolerance, own, &wanted);
                    size_t place = 0;
                    const FreePeaks* serving = round == 0 ? NULL : &freePeaks;
                    bool found = FindNearestPeak(index, serving, expected, tolerance, own, &place);
                    ASSERT_EQ(found ? index.sorted[place].second : SIZE_MAX, wanted)
                        << "round " << round << " expected " << expected << " own " << own
                        << " tolerance " << tolerance;
                }
            }
        }
        // Take a third of the peaks still free, and every peak of one energy.
        for (size_t i = round; i < peaks.size(); i += 3) {
            if (!taken[i] && (i % 2 == 0 || peaks[i] == 10000 + 3 * (round + 5))) {
                taken[i] = true;
                TakePeak(&freePeaks, i);
            }
        }
    }
}

// Peaks given many times over: every one finds another as its partner,
// never itself; a survey of them answers every copy.
TEST_F(FindPartnersOnFixture, ManyEqualPeaksEachFindAnother)
{
    const int copies = 3000;
    std::string input = CrowdedPeaks(20000, 20000, 1, copies);
    ToolRun survey = Find({"--survey", "-"}, input);
    ASSERT_EQ(survey.status, EXIT_TOOL_OK) << survey.err;
    ASSERT_EQ(ReadCsv(survey.out).size(), (size_t)copies);
    ToolRun batch = Find({"-"}, input);
    std::vector<CsvRow> rows = ReadCsv(batch.out);
    ASSERT_EQ(rows.size(), 2u * copies);
    for (CsvRow& row : rows)
        ASSERT_EQ(row["partner_found_eV"], "200.00");
}

// Peaks every 0.02 eV, each given ten times: a partner expected at an odd
// hundredth is found at the lower of its two neighbours; a survey answers
// every peak.
TEST_F(FindPartnersOnFixture, ADenseWindowFindsTheNearestLowerPeak)
{
    std::string input = CrowdedPeaks(9900, 10200, 2, 10);
    ToolRun batch = Find({"-"}, input);
    ASSERT_EQ(batch.status, EXIT_TOOL_OK) << batch.err;
    std::vector<CsvRow> rows = ReadCsv(batch.out);
    ASSERT_GT(rows.size(), 1000u);
    for (CsvRow& row : rows)
        ASSERT_EQ(ReadHundredths(row["partner_found_eV"]),
                  ReadHundredths(row["partner_expected_eV"]) - 1)
            << row["measured_eV"] << " " << row["line"];

    ToolRun survey = Find({"--survey", "-"}, input);
    ASSERT_EQ(survey.status, EXIT_TOOL_OK) << survey.err;
    EXPECT_EQ(ReadCsv(survey.out).size(), 1510u);
}
