// The identification on spectra and lists whose answer an XPS user knows:
// charging told apart from chemistry, an oxide's large offset confirmed by
// a second line, rare elements, the valence band, a mirrored survey and
// the rule --why gives. The spectra are drawn from the tabulated energies
// of real samples, with heights as surveys show them.
#include <gtest/gtest.h>
#include <math.h>

#include <set>
#include <string>
#include <vector>

#include "evidence.h"
#include "peaks.h"
#include "survey.h"
#include "synthetic_spectrum.h"

namespace
{

SurveySettings DefaultSettings()
{
    return {0, 0, false, false, 0, "", {}, ""};
}

std::set<std::string> NamedElements(const SurveyAnalysis& analysis)
{
    std::set<std::string> named;
    for (const IdentifiedElement& element : analysis.identification.elements)
        named.insert(SymbolOf(element.z));
    return named;
}

const IdentifiedElement* FindElement(const SurveyAnalysis& analysis, const std::string& symbol)
{
    for (const IdentifiedElement& element : analysis.identification.elements)
        if (SymbolOf(element.z) == symbol)
            return &element;
    return NULL;
}

// Copper metal with adventitious carbon and a little oxygen: Cu 2s, 2p,
// 3s, 3p and its strongest LMM line, C 1s at 284.8, O 1s and O KLL; every
// line moved by shift, as charging moves them.
SpectrumBlock ChargedCopper(double shift)
{
    std::vector<SyntheticLine> lines = {
        {1096.7, 1500, 3.5}, {932.7, 9000, 2.2}, {952.3, 4600, 2.4},
        {568.0, 3000, 3.0},  {122.5, 700, 3.0},  {75.1, 1700, 2.6},
        {284.8, 2500, 2.0},  {531.0, 4000, 2.2}, {976.0, 800, 4.0},
    };
    for (SyntheticLine& line : lines)
        line.binding += shift;
    return MakeSyntheticBlock(SyntheticSurvey(lines));
}

SurveyAnalysis AnalyseList(const std::vector<double>& peaks, const std::vector<double>& heights,
                           double tolerance, const char* element, const char* explain)
{
    SurveySettings settings = DefaultSettings();
    settings.tolerance = tolerance;
    settings.element = element;
    settings.explain = explain;
    SurveyAnalysis analysis;
    AnalysePeakList(settings, peaks, heights, &analysis);
    return analysis;
}

} // namespace

// A charge moves every line alike: it is found from C 1s and applied, and
// no element is said to be chemically shifted by it.
TEST(Identification, ChargingMovesEveryLineAndIsNoChemicalShift)
{
    for (double shift : {0.0, 3.0, -2.0, 6.0}) {
        SCOPED_TRACE(shift);
        SurveyAnalysis analysis;
        AnalyseBlock(DefaultSettings(), ChargedCopper(shift), &analysis);
        EXPECT_EQ(NamedElements(analysis), (std::set<std::string>{"C", "Cu", "O"}));
        // The shift applied undoes the charge, to within the peaks' places.
        EXPECT_NEAR(analysis.shift, -shift, 0.5);
        const IdentifiedElement* copper = FindElement(analysis, "Cu");
        ASSERT_NE(copper, nullptr);
        EXPECT_LE(fabs(copper->offset), analysis.tolerance) << "copper is metal, not shifted";
    }
}

// Fe2O3's 2p lies 4 eV above the metal's: alone, a peak there names no iron;
// its 2p1/2 at the same offset, or its 3p, confirms it.
TEST(Identification, AnOxidesLargeOffsetNeedsASecondLine)
{
    const struct {
        const char* name;
        std::vector<double> peaks, heights;
        bool iron;
    } cases[] = {
        {"2p3/2 alone", {710.8}, {}, false},
        {"with 2p1/2", {710.8, 724.4}, {}, true},
        {"with 2p1/2 and 3p, heights read off", {710.8, 724.4, 55.8}, {1000, 500, 150}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SurveyAnalysis analysis = AnalyseList(c.peaks, c.heights, 1, "", "");
        const IdentifiedElement* iron = FindElement(analysis, "Fe");
        EXPECT_EQ(iron != NULL, c.iron);
        if (iron != NULL) {
            EXPECT_NEAR(iron->offset, 4.0, 0.6);
        }
    }
}

// Technetium is named only on two of its lines, and then said to be rare.
TEST(Identification, ARareElementNeedsTwoLines)
{
    SurveyAnalysis one = AnalyseList({253.9}, {}, 0.5, "Tc", "Tc");
    EXPECT_TRUE(one.identification.elements.empty());
    EXPECT_NE(one.identification.explained.rule, RULE_NAMED);
    SurveyAnalysis two = AnalyseList({253.9, 257.6}, {1000, 690}, 0.5, "Tc", "Tc");
    const IdentifiedElement* technetium = FindElement(two, "Tc");
    ASSERT_NE(technetium, nullptr);
    EXPECT_TRUE(technetium->rare);
    EXPECT_NE(DescribeLineEvidence(*technetium, technetium->lines.front(), two.tolerance)
                  .find("a rare element, named because two of its lines sit on peaks"),
              std::string::npos);
}

// Below 15 eV a peak is the valence band, but W 4f at 31 eV is tungsten's.
TEST(Identification, TheValenceBandIsNoElementButShallowCoreLinesAre)
{
    SpectrumBlock block = MakeSyntheticBlock(SyntheticSurvey({
        {5.0, 600, 4.0},
        {31.4, 6000, 1.8},
        {33.6, 4500, 1.8},
        {243.5, 2500, 3.5},
        {255.9, 1700, 3.5},
        {423.6, 1200, 4.0},
        {490.4, 600, 5.0},
        {284.8, 1500, 2.0},
        {531.0, 2500, 2.2},
    }));
    SurveyAnalysis analysis;
    AnalyseBlock(DefaultSettings(), block, &analysis);
    const Identification& found = analysis.identification;
    ASSERT_EQ(found.unexplained.size(), 1u);
    EXPECT_EQ(found.unexplained[0].kind, UNEXPLAINED_VALENCE);
    EXPECT_NEAR(analysis.peaks[found.unexplained[0].peak], 5.0, 1.0);
    const IdentifiedElement* tungsten = FindElement(analysis, "W");
    ASSERT_NE(tungsten, nullptr);
    bool fourF = false;
    for (const IdentifiedLine& line : tungsten->lines)
        fourF |= line.name == "4f7/2" && fabs(analysis.peaks[line.peak] - 31.4) < 1.5;
    EXPECT_TRUE(fourF);
}

// A survey's inelastic background rises towards high binding energy; one
// that falls across the whole range looks read backwards.
TEST(Identification, ABackgroundFallingToHighBindingEnergyLooksMirrored)
{
    const struct {
        double baseline, rise;
        bool mirrored;
    } cases[] = {{400, 2, false}, {1200, -0.8, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rise);
        SyntheticSpectrum spectrum = SyntheticSurvey(BrassLines());
        spectrum.baseline = c.baseline;
        spectrum.rise = c.rise;
        spectrum.stepShare = c.mirrored ? 0 : spectrum.stepShare;
        SurveyAnalysis analysis;
        AnalyseBlock(DefaultSettings(), MakeSyntheticBlock(spectrum), &analysis);
        EXPECT_EQ(analysis.identification.mirrored, c.mirrored);
    }
}

// --why: the rule that decided, for an element named, one asked about whose
// lines have no peak, one outside the survey and one not a candidate.
TEST(Identification, WhySaysWhichRuleDecided)
{
    SpectrumBlock brass = MakeSyntheticBlock(SyntheticSurvey(BrassLines()));
    const struct {
        const char* element; // the only candidate, or ""
        const char* asked;
        IdentifyRule rule;
    } cases[] = {
        {"", "Cu", RULE_NAMED},
        {"", "Ni", RULE_NO_PEAK},
        {"Cu", "Zn", RULE_NOT_CANDIDATE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        SurveySettings settings = DefaultSettings();
        settings.element = c.element;
        settings.explain = c.asked;
        SurveyAnalysis analysis;
        AnalyseBlock(settings, brass, &analysis);
        EXPECT_EQ(analysis.identification.explained.rule, c.rule)
            << DescribeVerdict(analysis.identification.explained, analysis.peaks);
    }
    // Au 4f alone: oxygen's lines lie outside the peaks given.
    SurveyAnalysis gold = AnalyseList({84.0, 87.7}, {}, 0.5, "", "O");
    EXPECT_EQ(gold.identification.explained.rule, RULE_NOT_IN_RANGE);
}
