// The atomic concentrations of xps/quantify.h: Shirley's background on a
// peak whose own step it must find, windows over doublets and satellites
// and before other elements' lines, the uncertainty against the spread of
// many noisy copies, narrow scans first (and every way one can be unfit),
// the refusals, and real spectra of materials of known formula.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixture_image.h"
#include "peaks.h"
#include "quantify.h"
#include "synthetic_spectrum.h"

namespace
{

const double AL_K_ALPHA = 1486.6;

// An element as the identification names it: its main line on the peak
// nearest an energy (within 3 eV), or no line when none is that near.
struct Naming {
    const char* symbol;
    const char* line;
    double energy;
};

unsigned KeyOf(const char* symbol)
{
    return (unsigned)(unsigned char)symbol[0] |
           (symbol[1] != '\0' ? (unsigned)(unsigned char)symbol[1] << 8 : 0u);
}

// A block's peaks as the survey's analysis hands them on, and the elements
// named: what QuantifySurvey reads of an identification.
SurveyAnalysis NameElements(const SpectrumBlock& block, const std::vector<Naming>& names)
{
    SurveyAnalysis analysis;
    analysis.photonEnergy = block.photonEnergy;
    analysis.tolerance = 0.5;
    analysis.shift = 0;
    analysis.carbonFound = false;
    analysis.found = FindSpectrumPeaks(block, &analysis.curves);
    for (size_t i = 0; i < analysis.found.size(); i++) {
        analysis.peaks.push_back(analysis.found[i].binding);
        analysis.heights.push_back(analysis.found[i].height);
        analysis.source.push_back(i);
    }
    analysis.low = 0;
    analysis.high = 0;
    for (const Naming& name : names) {
        IdentifiedElement element = {};
        element.elementKey = KeyOf(name.symbol);
        element.z = AtomicNumber(name.symbol);
        size_t nearest = 0;
        for (size_t i = 0; i < analysis.peaks.size(); i++)
            if (fabs(analysis.peaks[i] - name.energy) < fabs(analysis.peaks[nearest] - name.energy))
                nearest = i;
        if (!analysis.peaks.empty() && fabs(analysis.peaks[nearest] - name.energy) <= 3) {
            IdentifiedLine line = {};
            line.outcome = OUTCOME_MAIN;
            line.name = name.line;
            line.peak = nearest;
            element.lines.push_back(line);
        }
        analysis.identification.elements.push_back(element);
    }
    return analysis;
}

const QuantifySettings SHIRLEY_REGIONS = {QUANTIFY_SHIRLEY, true, 0};

// A survey of Gaussian lines on a stepped background, 0.5 eV steps, counts.
SyntheticSpectrum GaussianSurvey(const std::vector<SyntheticLine>& lines, uint32_t seed = 1)
{
    SyntheticSpectrum spectrum = SyntheticSurvey(lines);
    spectrum.step = 0.5;
    spectrum.lorentzShare = 0;
    spectrum.seed = seed;
    return spectrum;
}

// The area of a Gaussian line of a height and width.
double GaussianArea(const SyntheticLine& line)
{
    return line.height * line.fwhm * sqrt(3.14159265358979323846 / (4 * log(2.0)));
}

double Strength(unsigned z, const char* line)
{
    IntensityModel model = MakeIntensityModel(AL_K_ALPHA, NULL);
    return ExpectedLineStrength(model, z, FindPhotoLine(z, line));
}

const QuantifiedElement* Find(const Quantification& whole, const char* symbol)
{
    for (const QuantifiedElement& element : whole.elements)
        if (element.line.z == AtomicNumber(symbol))
            return &element;
    return NULL;
}

std::string Describe(const Quantification& whole)
{
    std::string text = "problem " + std::to_string(whole.problem) + " block " +
                       std::to_string(whole.problemBlock) + " " + whole.problemText + ":";
    for (const QuantifiedElement& element : whole.elements)
        text += " z" + std::to_string(element.line.z) + " " + element.line.name + " " +
                std::to_string(element.atomicPercent) + "%";
    return text;
}

// A region of a synthetic spectrum: the same lines over a narrow range at
// 0.1 eV, labelled, of a sample.
SpectrumBlock Region(const std::vector<SyntheticLine>& lines, double first, double last,
                     const char* species, const char* transition, const char* sample)
{
    SyntheticSpectrum spectrum = GaussianSurvey(lines, 7);
    spectrum.first = first;
    spectrum.last = last;
    spectrum.step = 0.1;
    SpectrumBlock block = MakeSyntheticBlock(spectrum);
    block.species = species;
    block.transition = transition;
    block.sampleId = sample;
    return block;
}

} // namespace

// --- The background ------------------------------------------------------------------

// A Gaussian line on a step that rises by a share of the area below each
// energy, as Shirley's background supposes: the iteration settles on that
// step and the area above it is the line's, within 1 %.
TEST(ShirleyBackground, FindsTheStepOfAPeakAndItsArea)
{
    struct Case {
        double step;   // the background's rise, as a share of the line's height
        double centre; // eV inside 0..40
        double fwhm;
    };
    const Case cases[] = {{0, 20, 2}, {0.3, 20, 2}, {1.5, 20, 2}, {0.5, 12, 1.2}, {0.8, 27, 3.5}};
    for (const Case& c : cases) {
        std::vector<double> energy, intensity, truth;
        double height = 1000, sigma = c.fwhm / (2 * sqrt(2 * log(2.0)));
        for (double e = 0; e <= 40 + 1e-9; e += 0.05) {
            double peak = height * exp(-0.5 * (e - c.centre) * (e - c.centre) / (sigma * sigma));
            double share = 0.5 * (1 + erf((e - c.centre) / (sigma * sqrt(2.0))));
            energy.push_back(e);
            intensity.push_back(200 + c.step * height * share + peak);
        }
        double area = height * sigma * sqrt(2 * 3.14159265358979323846);
        WindowBackground fit = FitBackground(energy, intensity, 1, QUANTIFY_SHIRLEY);
        std::string what = "step " + std::to_string(c.step) + " at " + std::to_string(c.centre);
        EXPECT_TRUE(fit.converged) << what;
        EXPECT_GT(fit.iterations, c.step > 0 ? 1 : 0) << what;
        EXPECT_NEAR(AreaAbove(energy, intensity, fit.values), area, 0.01 * area) << what;
        for (size_t i = 1; i < fit.values.size(); i++)
            ASSERT_GE(fit.values[i], fit.values[i - 1] - 1e-9) << what << " at " << energy[i];
        EXPECT_NEAR(fit.share.front(), 0, 1e-12) << what;
        EXPECT_NEAR(fit.share.back(), 1, 1e-12) << what;
    }
}

// A straight background joins the end levels; with nothing above the
// background Shirley's has no area to share out and stands as that line.
TEST(ShirleyBackground, NoPeakLeavesTheStraightLine)
{
    std::vector<double> energy = {0, 1, 2, 3, 4, 5, 6, 7};
    std::vector<double> rising = {10, 12, 14, 16, 18, 20, 22, 24};
    for (QuantifyBackground kind : {QUANTIFY_SHIRLEY, QUANTIFY_LINEAR}) {
        WindowBackground fit = FitBackground(energy, rising, 2, kind);
        EXPECT_DOUBLE_EQ(fit.lowLevel, 11);
        EXPECT_DOUBLE_EQ(fit.highLevel, 23);
        EXPECT_NEAR(fit.values[0], 11, 1e-9);
        EXPECT_NEAR(fit.values[7], 23, 1e-9);
        EXPECT_NEAR(AreaAbove(energy, rising, fit.values), 0, 1e-9);
    }
}

// --- Lines and labels ------------------------------------------------------------------

// The main line: the subshell the model expects strongest among those inside
// the range; both components of a doublet, the one of larger j first.
TEST(QuantifyLines, MainLineIsTheStrongestSubshellInside)
{
    IntensityModel model = MakeIntensityModel(AL_K_ALPHA, NULL);
    struct Case {
        const char* symbol;
        double low, high;
        const char* line;
        size_t components;
    };
    const Case cases[] = {
        {"C", 0, 1350, "1s", 1},  {"O", 0, 1350, "1s", 1},  {"Fe", 0, 1350, "2p", 2},
        {"Cu", 0, 1350, "2p", 2}, {"Ag", 0, 1350, "3d", 2}, {"Fe", 0, 600, "3p", 2},
    };
    for (const Case& c : cases) {
        QuantifiedLine line;
        ASSERT_TRUE(ChooseMainLine(AtomicNumber(c.symbol), model, c.low, c.high, 0, &line))
            << c.symbol;
        EXPECT_EQ(line.name, c.line) << c.symbol;
        ASSERT_EQ(line.components.size(), c.components) << c.symbol;
        if (c.components == 2) {
            EXPECT_GT(line.components[0]->twoJ, line.components[1]->twoJ) << c.symbol;
        }
    }
    QuantifiedLine none;
    EXPECT_FALSE(ChooseMainLine(AtomicNumber("Fe"), model, 1100, 1300, 0, &none));
}

// What a block says it measured, as analysts and instruments write it.
TEST(QuantifyLines, BlockLabelsNameElementsAndLines)
{
    struct Case {
        const char* species;
        const char* transition;
        std::vector<MeasuredLabel> labels; // z, n, l (4: an Auger series)
    };
    const Case cases[] = {
        {"Fe", "2p", {{26, 2, 1}}},
        {"Cu 2p", "", {{29, 2, 1}}},
        {"O1s", "", {{8, 1, 0}}},
        {"C", "1s", {{6, 1, 0}}},
        {"Cu LMM", "", {{29, 0, 4}}},
        {"NiLMM", "", {{28, 0, 4}}},
        {"Ni 2p-Co 2p-Fe 2p", "", {{28, 2, 1}, {27, 2, 1}, {26, 2, 1}}},
        {"Fe2p", "", {{26, 2, 1}}},
        {"W", "4f", {{74, 4, 3}}},
        {"Fe", "", {{26, 0, 0}}},
        {"Survey", "", {}},
        {"wide", "", {}},
        {"Valence", "", {}},
        {"Lineshapes", "", {}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        SpectrumBlock block = {};
        block.species = c.species;
        block.transition = c.transition;
        std::vector<MeasuredLabel> labels = ReadBlockLabels(block);
        ASSERT_EQ(labels.size(), c.labels.size()) << c.species;
        for (size_t i = 0; i < labels.size(); i++) {
            EXPECT_EQ(labels[i].z, c.labels[i].z) << c.species;
            EXPECT_EQ(labels[i].n, c.labels[i].n) << c.species;
            EXPECT_EQ(labels[i].l, c.labels[i].l) << c.species;
        }
    }
}

// --- Areas, windows and the uncertainty ---------------------------------------------------

// Carbon and oxygen put in at 60 and 40 at.% (heights as the model weighs
// them) come out so, within their uncertainty and 2 at.%.
TEST(QuantifySynthetic, ConcentrationsPutInComeOut)
{
    double carbon = 60 * Strength(6, "1s"), oxygen = 40 * Strength(8, "1s");
    double scale = 3000 / std::max(carbon, oxygen);
    std::vector<SyntheticLine> lines = {{284.8, carbon * scale, 1.6}, {531.0, oxygen * scale, 1.6}};
    SpectrumBlock block = MakeSyntheticBlock(GaussianSurvey(lines));
    for (QuantifyBackground kind : {QUANTIFY_SHIRLEY, QUANTIFY_LINEAR}) {
        Quantification whole;
        QuantifySettings settings = {kind, true, 0};
        std::vector<SpectrumBlock> blocks = {block};
        ASSERT_TRUE(QuantifySurvey(blocks, 0,
                                   NameElements(block, {{"C", "1s", 284.8}, {"O", "1s", 531.0}}),
                                   settings, &whole))
            << Describe(whole);
        const QuantifiedElement* c = Find(whole, "C");
        ASSERT_NE(c, (const QuantifiedElement*)NULL);
        EXPECT_NEAR(c->atomicPercent, 60, 2 + 2 * c->uncertainty) << Describe(whole);
        EXPECT_GT(c->uncertainty, 0);
        EXPECT_TRUE(c->survey.counted);
        EXPECT_NEAR(c->atomicPercent + Find(whole, "O")->atomicPercent, 100, 1e-9);
    }
}

// The spread of the concentration over many noisy copies of one survey is
// the uncertainty the quantification states (within a third).
TEST(QuantifySynthetic, UncertaintyIsTheSpreadOfNoisyCopies)
{
    std::vector<SyntheticLine> lines = {{284.8, 300, 1.8}, {531.0, 500, 1.8}};
    std::vector<double> percents, stated;
    for (uint32_t seed = 1; seed <= 60; seed++) {
        SpectrumBlock block = MakeSyntheticBlock(GaussianSurvey(lines, seed));
        std::vector<SpectrumBlock> blocks = {block};
        Quantification whole;
        ASSERT_TRUE(QuantifySurvey(blocks, 0,
                                   NameElements(block, {{"C", "1s", 284.8}, {"O", "1s", 531.0}}),
                                   SHIRLEY_REGIONS, &whole))
            << seed;
        percents.push_back(Find(whole, "C")->atomicPercent);
        stated.push_back(Find(whole, "C")->uncertainty);
    }
    double mean = 0, spread = 0, typical = 0;
    for (double value : percents)
        mean += value / (double)percents.size();
    for (size_t i = 0; i < percents.size(); i++) {
        spread += (percents[i] - mean) * (percents[i] - mean) / (double)(percents.size() - 1);
        typical += stated[i] / (double)stated.size();
    }
    spread = sqrt(spread);
    EXPECT_GT(typical, 0.67 * spread) << "spread " << spread << ", stated " << typical;
    EXPECT_LT(typical, 1.5 * spread) << "spread " << spread << ", stated " << typical;
}

// A 3d metal's 2p: both components and their shake-up satellites lie in the
// window, and the area is all four lines'.
TEST(QuantifySynthetic, DoubletWindowHoldsBothComponentsAndSatellites)
{
    const PhotoLine* main = FindPhotoLine(29, "2p3/2");
    const PhotoLine* partner = FindPhotoLine(29, "2p1/2");
    double split = partner->bindingEnergy - main->bindingEnergy;
    std::vector<SyntheticLine> lines = {{933.6, 4000, 2.6},
                                        {933.6 + split, 2000, 2.8},
                                        {942.5, 900, 4.0},
                                        {942.5 + split, 450, 4.0},
                                        {529.6, 3000, 1.4}};
    SpectrumBlock block = MakeSyntheticBlock(GaussianSurvey(lines));
    std::vector<SpectrumBlock> blocks = {block};
    Quantification whole;
    ASSERT_TRUE(QuantifySurvey(blocks, 0,
                               NameElements(block, {{"Cu", "2p3/2", 933.6}, {"O", "1s", 529.6}}),
                               SHIRLEY_REGIONS, &whole))
        << Describe(whole);
    const QuantifiedElement* cu = Find(whole, "Cu");
    ASSERT_NE(cu, (const QuantifiedElement*)NULL);
    EXPECT_EQ(cu->line.name, "2p");
    EXPECT_TRUE(cu->survey.satellites);
    EXPECT_LE(cu->survey.low, 933.6 - 2 * 2.6);
    EXPECT_GE(cu->survey.high, 942.5 + split + 4.0);
    // The synthetic background steps by a share of each line's height, not
    // of its area as Shirley's does: 10 %, where leaving out the satellites
    // would lose a quarter.
    double truth = 0;
    for (size_t i = 0; i < 4; i++)
        truth += GaussianArea(lines[i]);
    EXPECT_NEAR(cu->survey.area, truth, 0.1 * truth);
}

// C 1s and K 2p 8 eV apart: each window stops before the other's line;
// Ni 2p3/2 under La 3d3/2 cannot be parted, and the overlap is named.
TEST(QuantifySynthetic, WindowsStopBeforeOtherLinesAndNameOverlaps)
{
    std::vector<SyntheticLine> lines = {
        {284.8, 3000, 1.6}, {293.0, 1500, 1.6}, {295.8, 750, 1.6},  {531.0, 2000, 1.6},
        {852.6, 2000, 2.0}, {869.9, 1000, 2.0}, {835.0, 2500, 2.5}, {851.8, 1700, 2.5},
    };
    SpectrumBlock block = MakeSyntheticBlock(GaussianSurvey(lines));
    std::vector<SpectrumBlock> blocks = {block};
    Quantification whole;
    ASSERT_TRUE(QuantifySurvey(blocks, 0,
                               NameElements(block, {{"C", "1s", 284.8},
                                                    {"K", "2p3/2", 293.0},
                                                    {"O", "1s", 531.0},
                                                    {"Ni", "2p3/2", 852.6},
                                                    {"La", "3d5/2", 835.0}}),
                               SHIRLEY_REGIONS, &whole))
        << Describe(whole);
    const QuantifiedElement* carbon = Find(whole, "C");
    const QuantifiedElement* potassium = Find(whole, "K");
    const QuantifiedElement* nickel = Find(whole, "Ni");
    ASSERT_TRUE(carbon != NULL && potassium != NULL && nickel != NULL) << Describe(whole);
    EXPECT_EQ(potassium->line.name, "2p");
    EXPECT_LT(carbon->survey.high, 293.0 - 1.0);
    EXPECT_GT(potassium->survey.low, 284.8 + 1.0);
    EXPECT_EQ(carbon->survey.overlap, 0u);
    EXPECT_EQ(nickel->survey.overlap, (unsigned)AtomicNumber("La"));
}

// --- Narrow scans -----------------------------------------------------------------------

namespace
{

const std::vector<SyntheticLine> CARBON_OXYGEN = {{284.8, 1500, 1.6}, {531.0, 2500, 1.6}};

std::vector<SpectrumBlock> SurveyWith(std::vector<SpectrumBlock> regions)
{
    SpectrumBlock survey = MakeSyntheticBlock(GaussianSurvey(CARBON_OXYGEN));
    survey.sampleId = "S";
    survey.species = "Survey";
    regions.insert(regions.begin(), survey);
    return regions;
}

Quantification QuantifyBlocks(const std::vector<SpectrumBlock>& blocks,
                              const QuantifySettings& settings, bool* done)
{
    Quantification whole;
    *done =
        QuantifySurvey(blocks, 0, NameElements(blocks[0], {{"C", "1s", 284.8}, {"O", "1s", 531.0}}),
                       settings, &whole);
    return whole;
}

} // namespace

// A scan of C 1s alone: carbon is measured there, oxygen in the survey
// scaled to the scan's measure, and the result is the survey's own.
TEST(QuantifyRegions, ScanOfOneLineMixesWithTheSurveyScaled)
{
    bool done = false;
    Quantification alone = QuantifyBlocks(SurveyWith({}), {QUANTIFY_SHIRLEY, true, 0}, &done);
    ASSERT_TRUE(done) << Describe(alone);
    SpectrumBlock scan = Region(CARBON_OXYGEN, 300, 275, "C", "1s", "S");
    // Three times the survey's rate (another pass energy, say) over twice
    // its dwell: rates are compared, then scaled.
    scan.secondsPerPoint = 2;
    for (double& value : scan.intensity)
        value *= 6;
    Quantification mixed = QuantifyBlocks(SurveyWith({scan}), SHIRLEY_REGIONS, &done);
    ASSERT_TRUE(done) << Describe(mixed);
    const QuantifiedElement* carbon = Find(mixed, "C");
    const QuantifiedElement* oxygen = Find(mixed, "O");
    EXPECT_TRUE(carbon->fromRegion);
    EXPECT_EQ(carbon->region.block, 1u);
    EXPECT_FALSE(oxygen->fromRegion);
    EXPECT_TRUE(oxygen->scaled);
    EXPECT_NEAR(mixed.scale, 3, 0.3);
    EXPECT_NEAR(carbon->atomicPercent, Find(alone, "C")->atomicPercent,
                2 * hypot(carbon->uncertainty, Find(alone, "C")->uncertainty) + 1);
    Quantification none = QuantifyBlocks(SurveyWith({scan}), {QUANTIFY_SHIRLEY, false, 0}, &done);
    ASSERT_TRUE(done);
    EXPECT_FALSE(Find(none, "C")->fromRegion);
    EXPECT_EQ(none.scale, 0);
}

// Which blocks serve as a line's scan: one that names it or, naming
// nothing, spans it; not one of another sample, another line or another
// source. With no scan of the main line, a scan naming another of the
// element's lines measures that line.
TEST(QuantifyRegions, OnlyScansOfTheSameSampleAndLineServe)
{
    struct Case {
        const char* what;
        SpectrumBlock scan;
        bool used;
        const char* line;
    };
    SpectrumBlock otherSource = Region(CARBON_OXYGEN, 300, 275, "C", "1s", "S");
    otherSource.photonEnergy = 1253.6;
    const Case cases[] = {
        {"named", Region(CARBON_OXYGEN, 300, 275, "C", "1s", "S"), true, "1s"},
        {"named in one label", Region(CARBON_OXYGEN, 300, 275, "C 1s", "", "S"), true, "1s"},
        {"unnamed but spanning", Region(CARBON_OXYGEN, 300, 275, "", "", "S"), true, "1s"},
        {"another sample", Region(CARBON_OXYGEN, 300, 275, "C", "1s", "T"), false, "1s"},
        {"another element", Region(CARBON_OXYGEN, 300, 275, "K", "2p", "S"), false, "1s"},
        {"an Auger series", Region(CARBON_OXYGEN, 300, 275, "C", "KLL", "S"), false, "1s"},
        {"another source", otherSource, false, "1s"},
    };
    for (const Case& c : cases) {
        bool done = false;
        Quantification whole = QuantifyBlocks(SurveyWith({c.scan}), SHIRLEY_REGIONS, &done);
        ASSERT_TRUE(done) << c.what << ": " << Describe(whole);
        EXPECT_EQ(Find(whole, "C")->fromRegion, c.used) << c.what;
        EXPECT_EQ(Find(whole, "C")->line.name, c.line) << c.what;
    }
    // Fe 2p in the survey, a scan of Fe 3p only: 3p is what is measured.
    std::vector<SyntheticLine> iron = {
        {710.8, 3000, 3.0}, {724.4, 1500, 3.0}, {55.8, 900, 2.5}, {531.0, 2500, 1.6}};
    SpectrumBlock survey = MakeSyntheticBlock(GaussianSurvey(iron));
    survey.sampleId = "S";
    std::vector<SpectrumBlock> blocks = {survey, Region(iron, 70, 45, "Fe", "3p", "S")};
    Quantification whole;
    ASSERT_TRUE(QuantifySurvey(blocks, 0,
                               NameElements(survey, {{"Fe", "2p3/2", 710.8}, {"O", "1s", 531.0}}),
                               SHIRLEY_REGIONS, &whole))
        << Describe(whole);
    EXPECT_EQ(Find(whole, "Fe")->line.name, "3p");
    EXPECT_TRUE(Find(whole, "Fe")->fromRegion);
    EXPECT_EQ(Find(whole, "Fe")->survey.block, 0u);
}

// A scan that names the line but cannot measure it is refused, naming the
// block: cut through the line, one point, no photon energy.
TEST(QuantifyRegions, UnfitScansAreRefused)
{
    SpectrumBlock cut = Region(CARBON_OXYGEN, 286.0, 270, "C", "1s", "S");
    SpectrumBlock onePoint = Region(CARBON_OXYGEN, 284.8, 284.8, "C", "1s", "S");
    SpectrumBlock noPhoton = Region(CARBON_OXYGEN, 300, 275, "C", "1s", "S");
    noPhoton.photonEnergy = 0;
    struct Case {
        const char* what;
        SpectrumBlock scan;
        QuantifyProblem problem;
    };
    const Case cases[] = {
        {"cut", cut, QUANTIFY_REGION_CUT},
        {"one point", onePoint, QUANTIFY_REGION_UNREAD},
        {"no photon energy", noPhoton, QUANTIFY_NO_PHOTON},
    };
    for (const Case& c : cases) {
        bool done = true;
        Quantification whole = QuantifyBlocks(SurveyWith({c.scan}), SHIRLEY_REGIONS, &done);
        EXPECT_FALSE(done) << c.what;
        EXPECT_EQ(whole.problem, c.problem) << c.what << ": " << Describe(whole);
        EXPECT_EQ(whole.problemBlock, 1u) << c.what;
        EXPECT_EQ(whole.problemLine.z, 6u) << c.what;
        // The survey alone is always there to fall back on.
        Quantification survey =
            QuantifyBlocks(SurveyWith({c.scan}), {QUANTIFY_SHIRLEY, false, 0}, &done);
        EXPECT_TRUE(done) << c.what << ": " << Describe(survey);
    }
    bool done = true;
    Quantification whole = QuantifyBlocks(SurveyWith({cut}), SHIRLEY_REGIONS, &done);
    EXPECT_GT(whole.problemHigh, 286.0);
    EXPECT_LT(whole.problemLow, 284.8);
    whole = QuantifyBlocks(SurveyWith({onePoint}), SHIRLEY_REGIONS, &done);
    EXPECT_NE(whole.problemText.find("1 point"), std::string::npos) << whole.problemText;
    // The photon energy given for every block stands in for the scan's.
    whole = QuantifyBlocks(SurveyWith({noPhoton}), {QUANTIFY_SHIRLEY, true, AL_K_ALPHA}, &done);
    EXPECT_TRUE(done) << Describe(whole);
}

// --- Refusals -------------------------------------------------------------------------

TEST(QuantifyRefusals, EachSaysWhy)
{
    SpectrumBlock survey = MakeSyntheticBlock(GaussianSurvey(CARBON_OXYGEN));
    std::vector<Naming> both = {{"C", "1s", 284.8}, {"O", "1s", 531.0}};
    Quantification whole;
    // No element named.
    std::vector<SpectrumBlock> blocks = {survey};
    EXPECT_FALSE(QuantifySurvey(blocks, 0, NameElements(survey, {}), SHIRLEY_REGIONS, &whole));
    EXPECT_EQ(whole.problem, QUANTIFY_NO_ELEMENT);
    // A survey without a photon energy, none given.
    blocks[0].photonEnergy = 0;
    EXPECT_FALSE(QuantifySurvey(blocks, 0, NameElements(survey, both), SHIRLEY_REGIONS, &whole));
    EXPECT_EQ(whole.problem, QUANTIFY_NO_PHOTON);
    EXPECT_EQ(whole.problemBlock, 0u);
    // Nothing above the background: a noiseless straight rise.
    blocks = {survey};
    for (size_t i = 0; i < blocks[0].binding.size(); i++)
        blocks[0].intensity[i] = 500 + 0.25 * blocks[0].binding[i];
    EXPECT_FALSE(QuantifySurvey(blocks, 0, NameElements(blocks[0], both), SHIRLEY_REGIONS, &whole));
    EXPECT_EQ(whole.problem, QUANTIFY_NO_AREA) << Describe(whole);
    // Areas beyond what a double holds once divided by a vanishing
    // transmission.
    blocks = {survey};
    for (double& value : blocks[0].intensity)
        value *= 1e95;
    for (size_t i = 0; i < blocks[0].binding.size(); i++)
        blocks[0].transmission.push_back(1e-300 * (1 + (double)i));
    EXPECT_FALSE(QuantifySurvey(blocks, 0, NameElements(blocks[0], both), SHIRLEY_REGIONS, &whole));
    EXPECT_EQ(whole.problem, QUANTIFY_TOO_LARGE) << Describe(whole);
}

// Counts per second without a dwell time are no counts: the +- is the
// noise's, and the answer says so.
TEST(QuantifyRefusals, IntensitiesThatAreNotCountsTakeTheNoise)
{
    std::vector<SpectrumBlock> blocks = {MakeSyntheticBlock(GaussianSurvey(CARBON_OXYGEN))};
    blocks[0].perSecond = true;
    blocks[0].secondsPerPoint = 0;
    Quantification whole;
    ASSERT_TRUE(QuantifySurvey(blocks, 0,
                               NameElements(blocks[0], {{"C", "1s", 284.8}, {"O", "1s", 531.0}}),
                               SHIRLEY_REGIONS, &whole));
    EXPECT_TRUE(whole.noiseAssumed);
    EXPECT_EQ(whole.noiseBlock, 0u);
    EXPECT_FALSE(Find(whole, "C")->survey.counted);
    EXPECT_GT(Find(whole, "C")->uncertainty, 0);
    blocks[0].secondsPerPoint = 0.5;
    ASSERT_TRUE(QuantifySurvey(blocks, 0,
                               NameElements(blocks[0], {{"C", "1s", 284.8}, {"O", "1s", 531.0}}),
                               SHIRLEY_REGIONS, &whole));
    EXPECT_FALSE(whole.noiseAssumed);
}

// --- Real spectra of materials of known formula (tests/data/scans) -----------------

namespace
{

// A real survey, the elements its sample holds named on their peaks as the
// identification names them, and the oxygen per metal atom its formula
// gives (0 for a metal, whose share of the surface is checked instead).
struct Material {
    const char* file;
    size_t block;
    const char* sample;
    std::vector<Naming> names; // the metal first
    double formula;            // O per metal atom
    const char* series;        // oxides of one metal must come out in their true order
    double bound;              // the relative difference allowed
    const char* known;         // why a result is further off than the goal, or ""
};

// Oxide surfaces carry oxygen the formula does not (hydroxide, water, C-O):
// +-30 % for oxides. Co3O4's O 1s has a third of its area at 531-532 eV,
// surface hydroxide, and comes out beyond that goal; its bound says by how
// much it may, so that a change for the worse still fails.
const double OXIDE_GOAL = 0.30;

const Material MATERIALS[] = {
    {"fe-co-ni-oxide-references.vms",
     0,
     "Co",
     {{"Co", "2p3/2", 778.2}, {"O", "1s", 531}, {"C", "1s", 285}},
     0,
     "Co",
     0,
     ""},
    {"fe-co-ni-oxide-references.vms",
     12,
     "CoO",
     {{"Co", "2p3/2", 780.5}, {"O", "1s", 530}, {"C", "1s", 285}},
     1.0,
     "Co",
     OXIDE_GOAL,
     ""},
    {"fe-co-ni-oxide-references.vms",
     6,
     "Co3O4",
     {{"Co", "2p3/2", 780}, {"O", "1s", 530}, {"C", "1s", 285}},
     4.0 / 3,
     "Co",
     0.40,
     "surface hydroxide"},
    {"fe-co-ni-oxide-references.vms",
     18,
     "Fe",
     {{"Fe", "2p3/2", 707}, {"O", "1s", 530}, {"C", "1s", 285}},
     0,
     "Fe",
     0,
     ""},
    {"fe-co-ni-oxide-references.vms",
     42,
     "FeO",
     {{"Fe", "2p3/2", 710}, {"O", "1s", 530}, {"C", "1s", 285}},
     1.0,
     "Fe",
     OXIDE_GOAL,
     ""},
    {"fe-co-ni-oxide-references.vms",
     34,
     "Fe3O4",
     {{"Fe", "2p3/2", 710.5}, {"O", "1s", 530}, {"C", "1s", 285}},
     4.0 / 3,
     "Fe",
     OXIDE_GOAL,
     ""},
    {"fe-co-ni-oxide-references.vms",
     26,
     "Fe2O3",
     {{"Fe", "2p3/2", 711}, {"O", "1s", 530}, {"C", "1s", 285}},
     1.5,
     "Fe",
     OXIDE_GOAL,
     ""},
    {"fe-co-ni-oxide-references.vms",
     55,
     "Ni",
     {{"Ni", "2p3/2", 852.6}, {"O", "1s", 531}, {"C", "1s", 285}},
     0,
     "Ni",
     0,
     ""},
    {"fe-co-ni-oxide-references.vms",
     61,
     "NiO",
     {{"Ni", "2p3/2", 854}, {"O", "1s", 529.5}, {"C", "1s", 285}},
     1.0,
     "Ni",
     OXIDE_GOAL,
     ""},
    {"cu-cuo-references.vms",
     3,
     "Cu metal",
     {{"Cu", "2p3/2", 932.7}, {"C", "1s", 285}},
     0,
     "Cu",
     0,
     ""},
    {"cu-cuo-references.vms",
     10,
     "CuO",
     {{"Cu", "2p3/2", 933.6}, {"O", "1s", 529.5}},
     1.0,
     "Cu",
     OXIDE_GOAL,
     ""},
    {"al-foil-survey.vms",
     0,
     "Al_foil_grounded",
     {{"Al", "2p3/2", 75}, {"O", "1s", 532}, {"C", "1s", 286}},
     1.5,
     "Al",
     OXIDE_GOAL,
     ""},
};

// A metal's own survey is mostly the metal.
const double METAL_SHARE = 75;

std::vector<SpectrumBlock> ReadScans(const std::string& name)
{
    std::vector<unsigned char> bytes = ReadBytes("data/scans/" + name);
    std::vector<SpectrumBlock> blocks;
    SpectrumProblem problem = {0, ""};
    SpectrumReadOptions options = {false, 0, 0};
    EXPECT_TRUE(ReadSpectrum((const char*)bytes.data(), bytes.size(), options, &blocks, &problem))
        << name << ":" << problem.line << ": " << problem.reason;
    return blocks;
}

} // namespace

// Each material within its bound of its formula (narrow scans first, as the
// command does by default), and each series of one metal's oxides in its
// true order of oxygen per metal.
TEST(QuantifyMaterials, KnownFormulasAndTheOrderOfEachSeries)
{
    std::vector<std::pair<const Material*, double>> measured;
    for (const Material& material : MATERIALS) {
        std::vector<SpectrumBlock> blocks = ReadScans(material.file);
        ASSERT_LT(material.block, blocks.size()) << material.sample;
        ASSERT_EQ(blocks[material.block].sampleId, material.sample);
        Quantification whole;
        ASSERT_TRUE(QuantifySurvey(blocks, material.block,
                                   NameElements(blocks[material.block], material.names),
                                   SHIRLEY_REGIONS, &whole))
            << material.sample << ": " << Describe(whole);
        const QuantifiedElement* metal = Find(whole, material.names[0].symbol);
        const QuantifiedElement* oxygen = Find(whole, "O");
        ASSERT_NE(metal, (const QuantifiedElement*)NULL) << material.sample;
        double ratio = oxygen != NULL ? oxygen->atomicPercent / metal->atomicPercent : 0;
        measured.push_back({&material, ratio});
        if (material.formula == 0) {
            EXPECT_GT(metal->atomicPercent, METAL_SHARE)
                << material.sample << ": " << Describe(whole);
            continue;
        }
        EXPECT_LE(fabs(ratio / material.formula - 1), material.bound)
            << material.sample << ": O/" << material.names[0].symbol << " " << ratio << ", formula "
            << material.formula << (material.known[0] ? ", known: " : "") << material.known;
    }
    for (size_t i = 0; i < measured.size(); i++)
        for (size_t k = 0; k < measured.size(); k++) {
            const Material* a = measured[i].first;
            const Material* b = measured[k].first;
            if (strcmp(a->series, b->series) != 0 || !(a->formula < b->formula))
                continue;
            EXPECT_LT(measured[i].second, measured[k].second)
                << a->sample << " (" << measured[i].second << ") against " << b->sample << " ("
                << measured[k].second << ")";
        }
}
