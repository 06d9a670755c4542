// How much of each element a spectrum holds: the atomic concentrations of
// the elements a survey's identification named, each from one line, as an
// XPS report gives them.
//
//   x_i = (A_i / S_i) / sum_j (A_j / S_j)
//
// A: the area of the element's main line (the subshell the intensity model
// expects strongest inside the survey, both components of a doublet, with
// their shake-up satellites) above its background, in a narrow scan of the
// same sample where the file has one, else in the survey; S: the line's
// expected strength, sigma x lambda x T x L (intensity.h, the model the
// identification uses). The background is Shirley's, iterated as Proctor
// and Sherwood do it (D. A. Shirley, Phys. Rev. B 5 (1972) 4709;
// A. Proctor and P. M. A. Sherwood, Anal. Chem. 54 (1982) 13), or a
// straight line, between end levels averaged over a few points. Every
// area is a rate (per second of dwell) before blocks are compared; areas
// of the survey mixed with areas of narrow scans are scaled to the scans
// by the elements measured in both. The +- is one standard deviation,
// from counting statistics where the intensities are counts (else the
// noise the peak search estimates) and from the background's end levels.
//
// The library returns facts: which line, which block, which window, each
// factor; a front end makes the words.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

#include "intensity.h"
#include "line_table.h"
#include "spectrum.h"
#include "survey.h"

enum QuantifyBackground {
    QUANTIFY_SHIRLEY,
    QUANTIFY_LINEAR,
};

struct QuantifySettings {
    QuantifyBackground background;
    bool regions;        // narrow scans of the same sample first; false: the survey alone
    double photonEnergy; // eV; > 0 stands for every block's (a command line's source)
};

// The line an element is measured by: one subshell, both components of a
// doublet, the stronger first.
struct QuantifiedLine {
    unsigned z;
    unsigned n, l;
    std::string name; // "2p", "1s", "4f"
    std::vector<const PhotoLine*> components;
};

// Where a line was measured and what its area came to.
struct LineArea {
    size_t block;
    double top;       // eV as measured: the main component's top
    double fwhm;      // eV: its width in that block
    double low, high; // eV: the window
    bool satellites;  // the window reaches over shake-up satellites
    unsigned overlap; // z of another named element with a line inside the window's core; 0 none
    std::vector<double> energy;     // the window's points, rising in binding energy
    std::vector<double> intensity;  // as the file gives them
    std::vector<double> background; // under them
    int iterations;                 // Shirley's, until it settled (1 for a line)
    double area;                    // above the background, intensity unit x eV
    double perSecond;               // what makes the area a rate: 1 / dwell for counts, else 1
    double countingSigma;           // of the area: counting statistics, or the noise
    double endSigma;                // of the area: the background's end levels
    bool counted;                   // countingSigma is counting statistics
};

struct QuantifiedElement {
    unsigned elementKey; // the identification's (collect.h ElementSymbol spells it)
    size_t named;        // its place among the identification's elements
    QuantifiedLine line;
    LineArea survey;     // the line in the survey
    bool fromRegion;     // the area used is `region`'s, else the survey's
    LineArea region;     // the line in its narrow scan, when fromRegion
    bool scaled;         // a survey area scaled to the regions' measure
    LineStrength weight; // the main component's factors; crossSection and strength
                         // summed over the components
    double sensitivity;  // strength relative to C 1s in the survey
    double amount;       // rate / sensitivity (scaled), what is normalised
    double amountSigma;
    double atomicPercent;
    double uncertainty; // at.%, one standard deviation
};

enum QuantifyProblem {
    QUANTIFY_DONE,
    QUANTIFY_NO_ELEMENT,    // no element named, or none with a line in the survey
    QUANTIFY_NO_PHOTON,     // problemBlock has no photon energy
    QUANTIFY_REGION_CUT,    // problemBlock, problemLine's narrow scan, ends inside the line
    QUANTIFY_REGION_UNREAD, // problemBlock, problemLine's narrow scan, cannot be measured
                            // (problemText: why)
    QUANTIFY_TOO_LARGE,     // the areas are too large to add up
    QUANTIFY_NO_AREA,       // no line's area exceeds its uncertainty
};

struct Quantification {
    QuantifyProblem problem;
    size_t problemBlock;
    QuantifiedLine problemLine;
    std::string problemText;
    double problemLow, problemHigh;          // eV: the range a cut region needed
    std::vector<QuantifiedElement> elements; // in the identification's order
    std::vector<unsigned> unmeasured;        // named, but no line inside the survey
    size_t survey;
    double photonEnergy;
    QuantifyBackground background;
    double scale; // regions' rates over the survey's, for survey areas mixed in; 0 unmixed
    double scaleSigma;
    double reference;           // C 1s's strength in the survey: what sensitivities are relative to
    double sourceAnalyserAngle; // the survey block's, degrees; 0 not stated
    bool noiseAssumed;          // a block's intensities are not counts: its +- is the noise's
    size_t noiseBlock;
};

// The concentrations of the elements the analysis of blocks[survey] named.
// False with out->problem set when it cannot be done.
bool QuantifySurvey(const std::vector<SpectrumBlock>& blocks, size_t survey,
                    const SurveyAnalysis& analysis, const QuantifySettings& settings,
                    Quantification* out);

// The pieces, for tests and front ends.

// An element's main line: the subshell the model expects strongest whose
// components all lie inside low..high (eV, as measured, less the shift).
// False when none does.
bool ChooseMainLine(unsigned z, const IntensityModel& model, double low, double high, double shift,
                    QuantifiedLine* line);

// The background under a window (energies rising), from the mean of the
// first `ends` points to the mean of the last `ends`: Shirley's, iterated
// until it moves by less than a millionth of the step, or a straight line.
// share[i] is how far up the step point i stands (0 to 1).
struct WindowBackground {
    std::vector<double> values;
    std::vector<double> share;
    double lowLevel, highLevel;
    int iterations;
    bool converged;
};
WindowBackground FitBackground(const std::vector<double>& energy,
                               const std::vector<double>& intensity, size_t ends,
                               QuantifyBackground kind);

// The area between a curve and its background (trapezoids; energies rising).
double AreaAbove(const std::vector<double>& energy, const std::vector<double>& intensity,
                 const std::vector<double>& background);

// The labels of a block ("Fe 2p", "O1s", "Ni 2p-Co 2p-Fe 2p", "Cu LMM"): the
// lines it says it measured. l > 3 for an Auger series; n 0 when only the
// element is named.
struct MeasuredLabel {
    unsigned z;
    unsigned n, l;
};
std::vector<MeasuredLabel> ReadBlockLabels(const SpectrumBlock& block);

// The method and its parameters for a usage text: one paragraph, unwrapped.
std::string DescribeQuantification();
