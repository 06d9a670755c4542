// Naming the elements of a survey as an expert reads it, by one global
// choice: the set of elements whose lines, taken together, best explain the
// whole spectrum. Each element is a template of every photoelectron line
// and every principal Auger line its photons can start, weighed by the
// intensity model (intensity.h), with its satellites and plasmon losses;
// the templates are fitted to the spectrum above its background, and an
// element is named when leaving it out costs more than its prior allows.
// identify.cpp states the method, its parameters and their sources.
//
// The identification returns facts: which line sits on which peak, where
// each line was expected, the element's chemical offset and the common
// charging, the margin of its evidence, the rule that decided.
// evidence.h turns them into words; a window may show them its own way.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

#include "spectrum.h"

// What the identification is asked.
struct IdentifySettings {
    double tolerance;               // eV: how far a peak may lie from where a line is placed
    double shift;                   // eV, added to every measured energy (a charge reference given)
    bool charging;                  // look for a common offset of every element's lines as well
    unsigned element;               // 0: every element; else the only candidate (atomic number)
    std::vector<std::string> lines; // with element: the lines that may anchor it ("" all)
    unsigned explain; // an atomic number whose verdict to explain in full (--why), or 0
};

// What it works on: the peaks as measured, and the spectrum they were found
// in when there is one (a list of peaks is drawn as a spectrum of its own).
struct SurveyInput {
    std::vector<double> peaks;   // binding energies as measured, eV
    std::vector<double> heights; // one per peak above the background, or empty
    std::vector<double> widths;  // one FWHM per peak (eV), or empty
    double photonEnergy;         // eV
    double low, high;            // the surveyed range as measured, eV
    const SpectrumBlock* block;  // null for a list of peaks
    const PeakSearchCurves* curves;
};

enum IdentifyOutcome {
    OUTCOME_MAIN,      // the element's main line, on its peak
    OUTCOME_FOUND,     // another photoelectron line of the element on its peak
    OUTCOME_AUGER,     // an Auger line near its estimate
    OUTCOME_SATELLITE, // a shake-up satellite of the element's lines
    OUTCOME_PLASMON,   // a plasmon loss of the element's lines
    OUTCOME_LOSS,      // the broad inelastic loss of an insulator's lines
    OUTCOME_STATE,     // a second chemical state of one of the element's lines
    OUTCOME_MISSING,   // a line of weight predicted where there is no peak
    OUTCOME_TOO_HIGH,  // on a peak far higher than predicted: another element's too
    OUTCOME_SHARED,    // under a peak that another element's line explains
};

// One line of an element as the survey shows it.
struct IdentifiedLine {
    IdentifyOutcome outcome;
    std::string name;   // the line table's: "2p3/2", "KL23L23"; a satellite's parent line
    std::string family; // an Auger line's family ("KLL"); "" otherwise
    size_t peak;        // the peak it sits on (absent lines: the nearest peak, or SIZE_MAX)
    double expected;    // where the element puts it, eV as measured
    double reference;   // the line table's energy, eV (binding = photon - kinetic for Auger)
    double ratio;       // the fitted strength against the predicted one; 0 unknown
    std::vector<std::string> sameGroup; // the element's other lines under the same peak
    unsigned takenBy; // OUTCOME_SHARED: the element (atomic number) whose line explains it
    double loss;      // a satellite or loss: eV above its parent line
};

// The rule that named an element, or left it out (for --why).
enum IdentifyRule {
    RULE_NAMED,         // its lines explain enough of the spectrum for its prior
    RULE_POSSIBLE,      // named, but with a small margin
    RULE_NOT_IN_RANGE,  // no line of weight inside the surveyed range
    RULE_NO_PEAK,       // no peak where its strongest lines would lie
    RULE_TOO_LITTLE,    // its lines would explain too little for its prior
    RULE_EXPLAINED,     // another element's lines explain its peaks better
    RULE_RARE_ONE_LINE, // a rare element seen on fewer than two lines
    RULE_UNCONFIRMED,   // enough evidence, but one line on a peak where more should be
    RULE_NOT_CANDIDATE, // not among the elements asked for
};

// Where one of an element's lines falls, and what the spectrum holds there.
struct LineVerdict {
    std::string name;
    bool auger;
    double expected;      // eV as measured
    double predicted;     // its predicted height at its place, in the spectrum's unit
    size_t peak;          // the nearest peak within the tolerance, or SIZE_MAX
    unsigned explainedBy; // the named element whose line explains that peak, or 0
};

struct ElementVerdict {
    unsigned z;
    IdentifyRule rule;
    double gain;                    // how much worse the fit is without it (chi-square)
    double threshold;               // what it must be to be named: lambda x prior
    double offset;                  // its chemical offset, eV (after the charging)
    unsigned rival;                 // RULE_EXPLAINED: the element that explains its peaks
    std::vector<LineVerdict> lines; // its lines of weight, strongest first
};

struct IdentifiedElement {
    unsigned z;          // atomic number (line_table.h)
    unsigned elementKey; // its symbol as an element key (database.h)
    int score;           // its evidence in units of lambda: how strongly the spectrum asks for it
    double confidence;   // 0 to 1, from its margin
    bool possible;       // named on a small margin
    bool rare;           // a rare element, named only on two lines on peaks
    double offset;       // eV: its lines against their reference, after the charging
    std::vector<unsigned> alternatives; // elements that explain its peaks nearly as well
    std::vector<IdentifiedLine> lines;  // on peaks: the main line first, Auger and losses last
    std::vector<IdentifiedLine> absent; // predicted, but no peak of their own
};

enum UnexplainedKind {
    UNEXPLAINED_PLAIN,
    UNEXPLAINED_LOSS,    // a loss feature: a weak peak 10 to 25 eV above a stronger one
    UNEXPLAINED_VALENCE, // the valence band
};

struct UnexplainedPeak {
    size_t peak;
    UnexplainedKind kind;
    size_t parent; // UNEXPLAINED_LOSS: the peak it is a loss of
};

struct Identification {
    std::vector<IdentifiedElement> elements; // by rank
    std::vector<UnexplainedPeak> unexplained;
    double charging;          // eV: the common offset found, added to every energy after the shift
    size_t chargingPeak;      // the peak taken for adventitious carbon's C 1s, or SIZE_MAX
    double resolution;        // eV: the instrument's width taken from the sharpest peaks
    bool mirrored;            // the spectrum's background falls towards high binding energy
    ElementVerdict explained; // the verdict asked for by settings.explain
};

// Names the elements that explain the peaks (and the spectrum, when given).
Identification IdentifySurvey(const IdentifySettings& settings, const SurveyInput& input);

// The method and its parameters for a usage text: one paragraph, unwrapped.
std::string DescribeIdentification();

// The prior of an element: how much evidence it needs, relative to others
// (the common light elements less, the rare ones more).
double ElementPrior(unsigned z);
