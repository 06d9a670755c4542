// The peak search on synthetic spectra whose lines are known: every line
// found where it is, nothing else found, its height, width and significance
// measured, and blocks the search cannot take refused with their reason.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "peaks.h"
#include "synthetic_spectrum.h"

namespace
{

// The peaks matched to the lines within reach; what is left over on either side.
struct Comparison {
    std::vector<const SyntheticLine*> missed;
    std::vector<SpectrumPeak> extra;
};

Comparison Compare(const std::vector<SyntheticLine>& lines, const std::vector<SpectrumPeak>& peaks,
                   double reach)
{
    Comparison comparison;
    for (const SyntheticLine& line : lines) {
        bool found = std::any_of(peaks.begin(), peaks.end(), [&](const SpectrumPeak& peak) {
            return fabs(peak.binding - line.binding) <= reach;
        });
        if (!found)
            comparison.missed.push_back(&line);
    }
    for (const SpectrumPeak& peak : peaks) {
        bool explained = std::any_of(lines.begin(), lines.end(), [&](const SyntheticLine& line) {
            return fabs(peak.binding - line.binding) <= reach;
        });
        if (!explained)
            comparison.extra.push_back(peak);
    }
    return comparison;
}

std::string Describe(const Comparison& comparison)
{
    std::string text;
    for (const SyntheticLine* line : comparison.missed)
        text += "missed the line at " + std::to_string(line->binding) + " eV\n";
    for (const SpectrumPeak& peak : comparison.extra)
        text += "found a peak at " + std::to_string(peak.binding) + " eV, " +
                std::to_string(peak.significance) + " sigma, FWHM " + std::to_string(peak.fwhm) +
                " eV, that is no line\n";
    return text;
}

// A survey as some instrument or program writes it.
struct SurveyCase {
    const char* name;
    std::function<void(SyntheticSpectrum*)> change;
};

const SurveyCase SURVEY_CASES[] = {
    {"counts at 1 eV steps", [](SyntheticSpectrum*) {}},
    {"falling binding energy, as most exports write it",
     [](SyntheticSpectrum* s) { std::swap(s->first, s->last); }},
    {"0.5 eV steps", [](SyntheticSpectrum* s) { s->step = 0.5; }},
    {"0.2 eV steps", [](SyntheticSpectrum* s) { s->step = 0.2; }},
    {"counts per second, 0.05 s per point", [](SyntheticSpectrum* s) { s->unit = 20; }},
    {"normalised to about 1, not said to be counts",
     [](SyntheticSpectrum* s) {
         s->unit = 1.0 / 12000;
         s->counted = false;
     }},
    {"background subtracted: not counts, below 0 in places",
     [](SyntheticSpectrum* s) {
         s->offset = 2500;
         s->counted = false;
     }},
    // Neighbouring points of real surveys are correlated: the autocorrelation
    // of their first differences is +0.56 to +0.74 where independent points
    // give -0.5. A Gaussian kernel of 1.3 points gives +0.64.
    {"noise correlated over neighbouring points",
     [](SyntheticSpectrum* s) { s->correlation = 1.3; }},
    {"correlated noise at 0.5 eV steps",
     [](SyntheticSpectrum* s) {
         s->correlation = 1.3;
         s->step = 0.5;
     }},
    {"Lorentzian lines with long tails", [](SyntheticSpectrum* s) { s->lorentzShare = 0.8; }},
    {"a steep background with tall steps",
     [](SyntheticSpectrum* s) {
         s->rise = 8;
         s->stepShare = 0.35;
     }},
};

const uint32_t SEEDS[] = {1, 2, 3};

} // namespace

TEST(SpectrumPeaks, FindEveryLineOfASurveyAndNothingElse)
{
    for (const SurveyCase& c : SURVEY_CASES) {
        for (uint32_t seed : SEEDS) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            SyntheticSpectrum spectrum = SyntheticSurvey(BrassLines());
            spectrum.seed = seed;
            c.change(&spectrum);
            SpectrumBlock block = MakeSyntheticBlock(spectrum);
            ASSERT_EQ(CheckPeakSearch(block), "");
            std::vector<SpectrumPeak> peaks = FindSpectrumPeaks(block, NULL);
            Comparison comparison = Compare(spectrum.lines, peaks, 0.5);
            EXPECT_TRUE(comparison.missed.empty() && comparison.extra.empty())
                << Describe(comparison);
            EXPECT_TRUE(std::is_sorted(peaks.begin(), peaks.end(),
                                       [](const SpectrumPeak& a, const SpectrumPeak& b) {
                                           return a.binding < b.binding;
                                       }));
        }
    }
}

// Estimated from point-to-point differences, the noise of correlated points
// came out about half its size, and a survey without a single line gave
// dozens of "peaks".
TEST(SpectrumPeaks, NoiseIsMeasuredAtThePeaksScaleNotPointToPoint)
{
    const double correlations[] = {0, 1.3, 1.6};
    for (double correlation : correlations) {
        SCOPED_TRACE("noise correlated over " + std::to_string(correlation) + " points");
        for (uint32_t seed : SEEDS) {
            SyntheticSpectrum empty = SyntheticSurvey({});
            empty.seed = seed;
            empty.correlation = correlation;
            std::vector<SpectrumPeak> none = FindSpectrumPeaks(MakeSyntheticBlock(empty), NULL);
            EXPECT_TRUE(none.empty()) << Describe(Compare({}, none, 0));
        }
        // One line of known height: its significance is its height in
        // deviations of the counts at its top, whatever the correlation.
        SyntheticLine line = {500.2, 600, 2.5};
        SyntheticSpectrum spectrum = SyntheticSurvey({line});
        spectrum.step = 0.25;
        spectrum.stepShare = 0;
        spectrum.correlation = correlation;
        std::vector<SpectrumPeak> peaks = FindSpectrumPeaks(MakeSyntheticBlock(spectrum), NULL);
        ASSERT_EQ(peaks.size(), 1u) << Describe(Compare({line}, peaks, 0.5));
        double top = spectrum.baseline + spectrum.rise * line.binding + line.height;
        EXPECT_NEAR(peaks[0].significance, line.height / sqrt(top), 0.2 * line.height / sqrt(top));
    }
}

// Place, height and full width at half maximum of lone Gaussian lines on a
// flat background, at steps from fine to coarse.
TEST(SpectrumPeaks, MeasureThePlaceHeightAndWidthOfALine)
{
    struct {
        double step;
        double fwhm;
        double place;
    } cases[] = {
        {0.05, 0.8, 84.03}, {0.1, 1.2, 368.27}, {0.25, 2.0, 932.66},
        {0.5, 3.0, 529.9},  {0.5, 8.0, 700.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("step " + std::to_string(c.step) + " eV, FWHM " + std::to_string(c.fwhm));
        SyntheticLine line = {c.place, 40000, c.fwhm};
        SyntheticSpectrum spectrum = SyntheticSurvey({line});
        spectrum.first = c.place - 30;
        spectrum.last = c.place + 30;
        spectrum.step = c.step;
        spectrum.baseline = 5000;
        spectrum.rise = 0;
        spectrum.stepShare = 0;
        spectrum.lorentzShare = 0;
        std::vector<SpectrumPeak> peaks = FindSpectrumPeaks(MakeSyntheticBlock(spectrum), NULL);
        ASSERT_EQ(peaks.size(), 1u) << Describe(Compare({line}, peaks, 0.5));
        EXPECT_NEAR(peaks[0].binding, c.place, std::max(0.05, c.step / 5));
        EXPECT_NEAR(peaks[0].height, line.height, 0.06 * line.height);
        EXPECT_NEAR(peaks[0].fwhm, c.fwhm, 0.1 * c.fwhm);
        EXPECT_NEAR(peaks[0].significance, line.height / sqrt(5000 + line.height),
                    0.2 * line.height / sqrt(5000 + line.height));
    }
}

// Lines close together stay two peaks, a line on another's flank included;
// a line just too weak or too broad is not a peak.
TEST(SpectrumPeaks, KeepCloseLinesApartAndLeaveWeakAndBroadOnesOut)
{
    struct {
        const char* name;
        std::vector<SyntheticLine> lines;
        std::vector<SyntheticLine> found;
    } cases[] = {
        {"a doublet 3 eV apart", {{100, 3000, 1.2}, {103, 1500, 1.2}}, {{100, 0, 0}, {103, 0, 0}}},
        {"a small line on a big one's flank",
         {{300, 20000, 1.5}, {303.5, 1200, 1.2}},
         {{300, 0, 0}, {303.5, 0, 0}}},
        {"a line of 3 deviations", {{400, 3 * sqrt(1200.0), 1.5}}, {}},
        {"a hump 20 eV wide", {{500, 5000, 20}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyntheticSpectrum spectrum = SyntheticSurvey(c.lines);
        spectrum.step = 0.2;
        spectrum.stepShare = 0.1;
        for (uint32_t seed : SEEDS) {
            spectrum.seed = seed;
            std::vector<SpectrumPeak> peaks = FindSpectrumPeaks(MakeSyntheticBlock(spectrum), NULL);
            Comparison comparison = Compare(c.found, peaks, 0.4);
            EXPECT_TRUE(comparison.missed.empty() && comparison.extra.empty())
                << "seed " << seed << "\n"
                << Describe(comparison);
        }
    }
}

// The ripples of a broad loss hump stand far above the background under
// the hump, but not above the hollows beside them: the prominence rule
// leaves them out, and keeps the real line on the hump.
TEST(SpectrumPeaks, RipplesOnABroadHumpAreNotPeaks)
{
    std::vector<SyntheticLine> lines = {{620, 6000, 18}};
    for (int k = -4; k <= 4; k++)
        lines.push_back({620 + 2.0 * k, 60, 1.2});
    lines.push_back({628.7, 2500, 1.5});
    SyntheticSpectrum spectrum = SyntheticSurvey(lines);
    spectrum.first = 560;
    spectrum.last = 680;
    spectrum.step = 0.2;
    spectrum.stepShare = 0;
    for (uint32_t seed : SEEDS) {
        spectrum.seed = seed;
        std::vector<SpectrumPeak> peaks = FindSpectrumPeaks(MakeSyntheticBlock(spectrum), NULL);
        Comparison comparison = Compare({{628.7, 0, 0}}, peaks, 0.4);
        EXPECT_TRUE(comparison.missed.empty() && comparison.extra.empty())
            << "seed " << seed << "\n"
            << Describe(comparison);
    }
}

// The curves come per point in the file's order, whichever way its energies run.
TEST(SpectrumPeaks, CurvesFollowTheFilesOrderAndTheBackgroundStaysUnderTheData)
{
    SyntheticSpectrum rising = SyntheticSurvey(BrassLines());
    SpectrumBlock up = MakeSyntheticBlock(rising);
    SpectrumBlock down = up;
    std::reverse(down.binding.begin(), down.binding.end());
    std::reverse(down.intensity.begin(), down.intensity.end());
    PeakSearchCurves upCurves;
    PeakSearchCurves downCurves;
    std::vector<SpectrumPeak> upPeaks = FindSpectrumPeaks(up, &upCurves);
    std::vector<SpectrumPeak> downPeaks = FindSpectrumPeaks(down, &downCurves);
    size_t n = up.binding.size();
    ASSERT_EQ(upCurves.smoothed.size(), n);
    ASSERT_EQ(upCurves.background.size(), n);
    ASSERT_EQ(downCurves.smoothed.size(), n);
    ASSERT_EQ(downCurves.background.size(), n);
    ASSERT_EQ(upPeaks.size(), downPeaks.size());
    for (size_t i = 0; i < upPeaks.size(); i++)
        EXPECT_EQ(upPeaks[i].binding, downPeaks[i].binding);
    for (size_t i = 0; i < n; i++) {
        EXPECT_EQ(downCurves.smoothed[i], upCurves.smoothed[n - 1 - i]) << down.binding[i] << " eV";
        EXPECT_EQ(downCurves.background[i], upCurves.background[n - 1 - i]) << down.binding[i];
        EXPECT_LE(upCurves.background[i], upCurves.smoothed[i]) << up.binding[i] << " eV";
    }
    // Under the top of Cu 2p3/2 the background is the survey's: the steps
    // of the lines below it and half its own.
    size_t top = 933;
    ASSERT_EQ(up.binding[top], 933);
    double expected = rising.baseline + rising.rise * 933;
    for (const SyntheticLine& line : rising.lines)
        expected += rising.stepShare * line.height *
                    (line.binding < 932   ? 1
                     : line.binding < 934 ? 0.5
                                          : 0);
    EXPECT_NEAR(upCurves.background[top], expected, 0.05 * expected);
}

// Blocks the search cannot take: refused with their reason, searched for
// nothing, never a crash.
TEST(SpectrumPeaks, BadBlocksAreRefusedWithTheirReason)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct {
        const char* name;
        std::function<void(SpectrumBlock*)> spoil;
        const char* reason;
    } cases[] = {
        {"15 points", [](SpectrumBlock* b) { b->binding.resize(15), b->intensity.resize(15); },
         "the block has 15 points, fewer than the 16 the peak search needs"},
        {"a million points and one",
         [](SpectrumBlock* b) {
             b->binding.resize(1000001);
             b->intensity.resize(1000001);
         },
         "the block has 1000001 points, more than the 1000000 the peak search takes"},
        {"no points", [](SpectrumBlock* b) { b->binding.clear(), b->intensity.clear(); },
         "the block has 0 points"},
        {"fewer intensities", [](SpectrumBlock* b) { b->intensity.pop_back(); },
         "energies but 49 intensities"},
        {"an energy not a number", [&](SpectrumBlock* b) { b->binding[7] = nan; },
         "point 8: the energy is not a finite number"},
        {"an infinite intensity", [&](SpectrumBlock* b) { b->intensity[0] = -inf; },
         "point 1: the intensity is not a finite number"},
        {"an absurd intensity", [](SpectrumBlock* b) { b->intensity[3] = 1e200; },
         "point 4: the intensity is not a finite number of at most 1e+100"},
        {"one energy throughout", [](SpectrumBlock* b) { b->binding.assign(50, 284.8); },
         "the energies neither rise nor fall"},
        {"back and forth", [](SpectrumBlock* b) { std::swap(b->binding[10], b->binding[11]); },
         "point 11: a step of 2 eV where the block's steps are 1 eV"},
        {"a gap",
         [](SpectrumBlock* b) {
             for (size_t i = 30; i < 50; i++)
                 b->binding[i] += 5;
         },
         "point 31: a step of 6"},
        {"the same energy twice", [](SpectrumBlock* b) { b->binding[20] = b->binding[19]; },
         "point 21: a step of 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyntheticSpectrum spectrum = SyntheticSurvey({{300, 5000, 2}});
        spectrum.first = 280;
        spectrum.last = 329;
        SpectrumBlock block = MakeSyntheticBlock(spectrum);
        ASSERT_EQ(CheckPeakSearch(block), "");
        c.spoil(&block);
        EXPECT_NE(CheckPeakSearch(block).find(c.reason), std::string::npos)
            << CheckPeakSearch(block);
        PeakSearchCurves curves = {{1, 2}, {3}, {4}};
        EXPECT_TRUE(FindSpectrumPeaks(block, &curves).empty());
        EXPECT_TRUE(curves.smoothed.empty() && curves.background.empty() && curves.noise.empty());
    }
}

// A step, a straight line and dips are no lines: SNIP's background bridges
// a step (its upper corner stood out as a peak, 19 sigma with counting
// noise), cuts under a ramp (the LLS scale bends it) and runs through dips
// (a survey upside down gave peaks between its dips). None of them gives a
// peak, noiseless or counted, rising or falling.
TEST(SpectrumPeaks, StepsRampsAndDipsAreNoLines)
{
    auto straight = [](double (*intensity)(double), bool noisy, uint32_t seed) {
        SpectrumBlock block = {};
        block.counted = true;
        std::mt19937 random(seed);
        for (int energy = 0; energy <= 1350; energy++) {
            double mean = intensity(energy);
            block.binding.push_back(energy);
            block.intensity.push_back(noisy ? (double)std::poisson_distribution<long>(mean)(random)
                                            : mean);
        }
        return block;
    };
    auto stepUp = [](double e) { return e < 600 ? 1000.0 : 2000.0; };
    auto stepDown = [](double e) { return e < 600 ? 2000.0 : 1000.0; };
    auto ramp = [](double e) { return 10 * e + 1; };
    auto upsideDown = [](uint32_t seed) {
        SyntheticSpectrum spectrum = SyntheticSurvey(BrassLines());
        spectrum.seed = seed;
        SpectrumBlock block = MakeSyntheticBlock(spectrum);
        for (double& value : block.intensity)
            value = -value;
        block.counted = false;
        return block;
    };
    struct {
        const char* name;
        std::function<SpectrumBlock(uint32_t)> make;
    } cases[] = {
        {"a step from 1000 to 2000 counts at 600 eV, noiseless",
         [&](uint32_t) { return straight(stepUp, false, 0); }},
        {"the same step falling", [&](uint32_t) { return straight(stepDown, false, 0); }},
        {"the step with counting noise",
         [&](uint32_t seed) { return straight(stepUp, true, seed); }},
        {"the falling step with counting noise",
         [&](uint32_t seed) { return straight(stepDown, true, seed); }},
        {"a straight ramp, noiseless", [&](uint32_t) { return straight(ramp, false, 0); }},
        {"a straight ramp with counting noise",
         [&](uint32_t seed) { return straight(ramp, true, seed); }},
        {"the brass survey upside down", upsideDown},
    };
    for (const auto& c : cases) {
        for (uint32_t seed = 1; seed <= 10; seed++) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            SpectrumBlock block = c.make(seed);
            ASSERT_EQ(CheckPeakSearch(block), "");
            std::vector<SpectrumPeak> peaks = FindSpectrumPeaks(block, NULL);
            EXPECT_TRUE(peaks.empty()) << Describe(Compare({}, peaks, 0.5));
        }
    }
}

// A line inside a group on a steep background: the running medians the
// group lifts to its own height hid W 4d5/2 (19 sigma, between S 2s and
// W 4d3/2) in a real WS2 survey. Its lines, and no more than the file holds.
TEST(SpectrumPeaks, ALineInAGroupOnASteepBackgroundIsKept)
{
    std::string bytes;
    FILE* file = fopen("data/scans/ws2-mos2-flakes-wide.vms", "rb");
    ASSERT_NE(file, nullptr);
    char buffer[65536];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, got);
    fclose(file);
    std::vector<SpectrumBlock> blocks;
    SpectrumProblem problem = {0, ""};
    ASSERT_TRUE(ReadSpectrum(bytes.data(), bytes.size(), SpectrumReadOptions{false, 0, 0}, &blocks,
                             &problem))
        << problem.reason;
    std::vector<SpectrumPeak> peaks = FindSpectrumPeaks(blocks[0], NULL);
    // W 4f7/2, S 2p, S 2s, W 4d5/2, C 1s, N 1s, O 1s: charged by 3.4 eV.
    for (double line : {31.7, 158.4, 228.3, 243.4, 281.4, 396.3, 527.9}) {
        bool found = std::any_of(peaks.begin(), peaks.end(), [&](const SpectrumPeak& peak) {
            return fabs(peak.binding - line) < 0.5;
        });
        EXPECT_TRUE(found) << "no peak at " << line;
    }
}

// Blocks the search takes but that hold little: flat, noiseless, sparse or
// enormous values give sensible answers with finite numbers.
TEST(SpectrumPeaks, FlatNoiselessSparseAndHugeBlocksGiveSensibleAnswers)
{
    struct {
        const char* name;
        std::function<void(SyntheticSpectrum*, SpectrumBlock*)> make;
        size_t peaks;
    } cases[] = {
        {"every intensity 0",
         [](SyntheticSpectrum*, SpectrumBlock* b) { b->intensity.assign(b->intensity.size(), 0); },
         0},
        {"every intensity the same",
         [](SyntheticSpectrum*, SpectrumBlock* b) {
             b->intensity.assign(b->intensity.size(), 7.5);
         },
         0},
        {"a computed line without noise",
         [](SyntheticSpectrum* s, SpectrumBlock* b) {
             for (size_t i = 0; i < b->binding.size(); i++)
                 b->intensity[i] =
                     100 + 900 * exp(-pow((b->binding[i] - s->lines[0].binding) / 1.2, 2));
         },
         1},
        {"sparse counts, under one a point",
         [](SyntheticSpectrum* s, SpectrumBlock* b) {
             s->baseline = 0.5;
             s->rise = 0;
             s->lines[0].height = 200;
             *b = MakeSyntheticBlock(*s);
         },
         1},
        {"counts near the largest intensity taken",
         [](SyntheticSpectrum* s, SpectrumBlock* b) {
             s->unit = 1e95;
             *b = MakeSyntheticBlock(*s);
         },
         1},
        {"tiny normalised values",
         [](SyntheticSpectrum* s, SpectrumBlock* b) {
             s->unit = 1e-300;
             s->counted = false;
             *b = MakeSyntheticBlock(*s);
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyntheticSpectrum spectrum = SyntheticSurvey({{300, 5000, 2}});
        spectrum.first = 250;
        spectrum.last = 350;
        spectrum.step = 0.5;
        SpectrumBlock block = MakeSyntheticBlock(spectrum);
        c.make(&spectrum, &block);
        PeakSearchCurves curves;
        std::vector<SpectrumPeak> peaks = FindSpectrumPeaks(block, &curves);
        EXPECT_EQ(peaks.size(), c.peaks) << Describe(Compare(spectrum.lines, peaks, 0.5));
        for (const SpectrumPeak& peak : peaks) {
            EXPECT_NEAR(peak.binding, 300, 0.5);
            EXPECT_TRUE(std::isfinite(peak.height) && std::isfinite(peak.fwhm) &&
                        std::isfinite(peak.significance));
        }
        for (size_t i = 0; i < curves.background.size(); i++)
            ASSERT_TRUE(std::isfinite(curves.background[i]) && std::isfinite(curves.smoothed[i]));
    }
}
