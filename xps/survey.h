// One pass over a survey: its peaks (found in a block, or given as a list),
// the tolerance and the charge reference, the identification of its
// elements. Each step hands the next a struct; shifts are settled here and
// applied in the identification alone, and every energy is in eV.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

#include "identify.h"
#include "spectrum.h"

// Al K alpha: the photon energy of a survey when neither the settings nor
// the block give one.
#define SURVEY_DEFAULT_PHOTON 1486.6
// --shift auto puts the C 1s peak, looked for from 279 to 291 eV, here (eV).
#define SURVEY_CARBON_REFERENCE 284.8
#define SURVEY_CARBON_LOW 279.0
#define SURVEY_CARBON_HIGH 291.0
// A list of peaks is matched within this tolerance unless told (eV); a
// block's follows its step and the widths of its peaks, within these bounds.
#define SURVEY_LIST_TOLERANCE 0.5
#define SURVEY_LEAST_TOLERANCE 0.5
#define SURVEY_MOST_TOLERANCE 2.5

struct SurveySettings {
    double tolerance;               // eV; 0: from the data
    double shift;                   // eV, added to every measured energy (a charge reference given)
    bool shiftGiven;                // a shift was given: no charging is looked for besides
    bool shiftAuto;                 // put the C 1s peak at 284.8 eV instead
    double photonEnergy;            // eV; 0: the block's, else Al K alpha
    std::string element;            // the only candidate, as typed; "" for every element
    std::vector<std::string> lines; // with element: its lines that may anchor it
    std::string explain;            // an element whose verdict to explain (--why), or ""
};

// How the tolerance was chosen.
enum ToleranceSource {
    TOLERANCE_GIVEN,
    TOLERANCE_LIST,      // the default of a list of peaks
    TOLERANCE_FROM_DATA, // from the block's step and the widths of its peaks
};

struct SurveyAnalysis {
    double photonEnergy; // the one used
    double tolerance;    // eV, the one used
    ToleranceSource toleranceSource;
    double step;      // the block's step, eV (0 for a list)
    double shift;     // the one applied: given, or found from C 1s, plus the charging found
    bool carbonFound; // with shiftAuto: a C 1s peak set the shift
    double charging;  // the common offset the identification found (part of shift)
    // A block's peak search (empty for a list of peaks).
    std::vector<SpectrumPeak> found;
    PeakSearchCurves curves;
    // The peaks identified, as measured, and where each came from among the
    // peaks given or found; a peak below 0 eV as measured, or outside 0 to
    // 42949672.95 eV after the shift, is left out.
    std::vector<double> peaks;
    std::vector<double> heights; // one per peak, or empty
    std::vector<size_t> source;
    std::vector<size_t> leftOut; // indices among the peaks given or found
    double low, high;            // the surveyed range as measured, eV
    Identification identification;
};

// The peak taken for adventitious carbon's C 1s: with heights the strongest,
// else the nearest to 284.8 eV, between 279 and 291 eV. False when there is
// none.
bool FindCarbonReference(const std::vector<double>& peaks, const std::vector<double>& heights,
                         size_t* found);

// A list of peaks, binding energies as measured with their heights (for all
// or none).
void AnalysePeakList(const SurveySettings& settings, const std::vector<double>& peaks,
                     const std::vector<double>& heights, SurveyAnalysis* analysis);

// A block: its peaks searched, then the same. The block must pass
// CheckPeakSearch.
void AnalyseBlock(const SurveySettings& settings, const SpectrumBlock& block,
                  SurveyAnalysis* analysis);
