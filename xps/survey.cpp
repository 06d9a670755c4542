// A survey in one pass: peaks, tolerance, charge reference, identification.
#include "survey.h"

#include <math.h>

#include <algorithm>

#include "line_table.h"
#include "text.h"

namespace
{

// The largest energy a record holds, in hundredths: peaks beyond it after
// the shift have nothing to match.
const int64_t SURVEY_HIGHEST = 4294967295;

int64_t Distance(double a, double b)
{
    int64_t d = RoundToHundredths(a) - RoundToHundredths(b);
    return d < 0 ? -d : d;
}

// The shift: given, or the one that puts C 1s at 284.8 eV.
void SettleShift(const SurveySettings& settings, const std::vector<double>& peaks,
                 const std::vector<double>& heights, SurveyAnalysis* analysis)
{
    analysis->shift = settings.shiftAuto ? 0 : settings.shift;
    analysis->carbonFound = false;
    size_t carbon = 0;
    if (settings.shiftAuto && FindCarbonReference(peaks, heights, &carbon)) {
        analysis->carbonFound = true;
        analysis->shift = (double)(RoundToHundredths(SURVEY_CARBON_REFERENCE) -
                                   RoundToHundredths(peaks[carbon])) /
                          100;
    }
}

// Keeps the peaks that lie from 0 to the largest record energy, as measured
// and after the shift.
void KeepPeaksInRange(const std::vector<double>& peaks, const std::vector<double>& heights,
                      SurveyAnalysis* analysis)
{
    int64_t shift = RoundToHundredths(analysis->shift);
    for (size_t i = 0; i < peaks.size(); i++) {
        int64_t measured = RoundToHundredths(peaks[i]);
        int64_t corrected = measured + shift;
        if (measured < 0 || corrected < 0 || corrected > SURVEY_HIGHEST) {
            analysis->leftOut.push_back(i);
            continue;
        }
        analysis->peaks.push_back(peaks[i]);
        if (!heights.empty())
            analysis->heights.push_back(heights[i]);
        analysis->source.push_back(i);
    }
}

void SetPeakRange(SurveyAnalysis* analysis)
{
    analysis->low = 0;
    analysis->high = 0;
    if (analysis->peaks.empty())
        return;
    auto ends = std::minmax_element(analysis->peaks.begin(), analysis->peaks.end());
    analysis->low = *ends.first;
    analysis->high = *ends.second;
}

unsigned ElementAsked(const std::string& symbol)
{
    if (symbol.empty())
        return 0;
    std::string spelt = symbol;
    spelt[0] = (char)toupper((unsigned char)spelt[0]);
    for (size_t i = 1; i < spelt.size(); i++)
        spelt[i] = (char)tolower((unsigned char)spelt[i]);
    return AtomicNumber(spelt.c_str());
}

void Identify(const SurveySettings& settings, const SpectrumBlock* block, SurveyAnalysis* analysis)
{
    IdentifySettings identify = {analysis->tolerance,
                                 analysis->shift,
                                 !settings.shiftGiven && !settings.shiftAuto,
                                 ElementAsked(settings.element),
                                 settings.lines,
                                 ElementAsked(settings.explain)};
    // An element the line table does not know has no candidate at all.
    if (!settings.element.empty() && identify.element == 0)
        return;
    SurveyInput input = {analysis->peaks, analysis->heights, {},    analysis->photonEnergy,
                         analysis->low,   analysis->high,    block, NULL};
    if (block != NULL) {
        input.curves = &analysis->curves;
        for (size_t i : analysis->source)
            input.widths.push_back(analysis->found[i].fwhm);
    }
    analysis->identification = IdentifySurvey(identify, input);
    analysis->charging = analysis->identification.charging;
    analysis->shift += analysis->charging;
}

void StartAnalysis(SurveyAnalysis* analysis)
{
    *analysis = SurveyAnalysis();
    analysis->identification.chargingPeak = SIZE_MAX;
}

// A block's tolerance: its step, or half the width of its sharpest peaks if
// more, within bounds.
double ChooseBlockTolerance(const SurveyAnalysis& analysis)
{
    std::vector<double> widths;
    for (const SpectrumPeak& peak : analysis.found)
        widths.push_back(peak.fwhm);
    std::sort(widths.begin(), widths.end());
    double sharp = widths.empty() ? 0 : widths[std::min<size_t>(1, widths.size() - 1)];
    double tolerance = std::max(analysis.step, 0.5 * sharp);
    return std::min(std::max(tolerance, SURVEY_LEAST_TOLERANCE), SURVEY_MOST_TOLERANCE);
}

} // namespace

bool FindCarbonReference(const std::vector<double>& peaks, const std::vector<double>& heights,
                         size_t* found)
{
    int64_t low = RoundToHundredths(SURVEY_CARBON_LOW);
    int64_t high = RoundToHundredths(SURVEY_CARBON_HIGH);
    bool any = false;
    for (size_t i = 0; i < peaks.size(); i++) {
        int64_t energy = RoundToHundredths(peaks[i]);
        if (energy < low || energy > high)
            continue;
        bool better = !any;
        if (any && !heights.empty())
            better = heights[i] > heights[*found];
        else if (any)
            better = Distance(peaks[i], SURVEY_CARBON_REFERENCE) <
                     Distance(peaks[*found], SURVEY_CARBON_REFERENCE);
        if (better) {
            *found = i;
            any = true;
        }
    }
    return any;
}

void AnalysePeakList(const SurveySettings& settings, const std::vector<double>& peaks,
                     const std::vector<double>& heights, SurveyAnalysis* analysis)
{
    StartAnalysis(analysis);
    analysis->photonEnergy =
        settings.photonEnergy > 0 ? settings.photonEnergy : SURVEY_DEFAULT_PHOTON;
    analysis->tolerance = settings.tolerance > 0 ? settings.tolerance : SURVEY_LIST_TOLERANCE;
    analysis->toleranceSource = settings.tolerance > 0 ? TOLERANCE_GIVEN : TOLERANCE_LIST;
    SettleShift(settings, peaks, heights, analysis);
    KeepPeaksInRange(peaks, heights, analysis);
    SetPeakRange(analysis);
    Identify(settings, NULL, analysis);
}

void AnalyseBlock(const SurveySettings& settings, const SpectrumBlock& block,
                  SurveyAnalysis* analysis)
{
    StartAnalysis(analysis);
    analysis->photonEnergy = settings.photonEnergy > 0 ? settings.photonEnergy
                             : block.photonEnergy > 0  ? block.photonEnergy
                                                       : SURVEY_DEFAULT_PHOTON;
    analysis->found = FindSpectrumPeaks(block, &analysis->curves);
    size_t n = block.binding.size();
    analysis->step = n > 1 ? fabs(block.binding[n - 1] - block.binding[0]) / (double)(n - 1) : 0;
    analysis->tolerance =
        settings.tolerance > 0 ? settings.tolerance : ChooseBlockTolerance(*analysis);
    analysis->toleranceSource = settings.tolerance > 0 ? TOLERANCE_GIVEN : TOLERANCE_FROM_DATA;
    std::vector<double> peaks, heights;
    for (const SpectrumPeak& peak : analysis->found) {
        peaks.push_back(peak.binding);
        heights.push_back(peak.height);
    }
    SettleShift(settings, peaks, heights, analysis);
    KeepPeaksInRange(peaks, heights, analysis);
    SetPeakRange(analysis);
    if (n > 0) {
        // The block's whole range as measured.
        auto ends = std::minmax_element(block.binding.begin(), block.binding.end());
        analysis->low =
            analysis->peaks.empty() ? *ends.first : std::min(analysis->low, *ends.first);
        analysis->high =
            analysis->peaks.empty() ? *ends.second : std::max(analysis->high, *ends.second);
    }
    Identify(settings, &block, analysis);
}
