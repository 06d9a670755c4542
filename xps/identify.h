// Naming the elements of a survey as an expert reads it: each element's
// lines weighed by their photoionisation cross-sections at the photon energy
// used, its strongest line required, its Auger lines as evidence, heights
// compared with what the element predicts, and loss features kept apart.
//
// The identification returns facts: which line sits on which peak, where
// each line was expected, how its height compares, which rule set a line
// aside. evidence.h turns them into words; a window may show them its own way.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

#include "collect.h"
#include "database.h"

// What the identification is asked: how near a peak must be, the charge
// shift, and the candidates (an element and its lines, or every element).
struct IdentifySettings {
    double tolerance;    // eV
    double shift;        // eV, added to every measured energy before it is compared
    RecordFilter filter; // the candidates; its tolerance is not used
};

// What it works on: the peaks as measured, with their heights when known.
struct SurveyInput {
    std::vector<double> peaks;   // binding energies as measured, eV; within 0 to 42949672.95
                                 // after the shift
    std::vector<double> heights; // one per peak above the background, or empty: all count alike
    double photonEnergy;         // eV
    double low, high;            // the surveyed range as measured, eV
};

enum IdentifyOutcome {
    OUTCOME_MAIN,     // the element's main line, on its peak
    OUTCOME_FOUND,    // another line, found at the main line's offset
    OUTCOME_WEAK,     // found, but under a fifth of the height the main line predicts
    OUTCOME_AUGER,    // an Auger line near its estimate
    OUTCOME_MISSING,  // a line of weight predicted where there is no peak
    OUTCOME_TOO_HIGH, // on a peak far higher than predicted: another element's
    OUTCOME_SHARED,   // under a peak another element took
};

// One line of an element as the survey shows it.
struct IdentifiedLine {
    IdentifyOutcome outcome;
    std::string name;           // the line table's: "2p3/2", "KL23L23"
    std::string family;         // an Auger line's family ("KLL"); "" for a photoelectron line
    size_t peak;                // the peak it sits on (OUTCOME_MISSING: none)
    double expected;            // where the element puts it, eV as measured
    const EnergyRecord* record; // the data file's record of the line at its peak, or null
    double reference;           // eV: the record's energy, else where the line was looked for
                                // (after the shift)
    double ratio;               // the peak's height against the prediction; 0 when unknown
    std::vector<std::string> sameGroup; // the element's other lines under the same peak
    unsigned takenBy;                   // OUTCOME_SHARED: the element whose peak it is
};

struct IdentifiedElement {
    unsigned elementKey; // as the data file spells the symbol (collect.h ElementSymbol)
    unsigned z;          // atomic number (line_table.h)
    int score;
    double confidence; // 0 to 1
    bool shifted;      // its main line lies beyond the tolerance of its record: a chemical shift
    double mainDelta;  // eV, how far: |record - peak after the shift|
    std::vector<IdentifiedLine> lines;  // on peaks: the main line first, Auger lines last
    std::vector<IdentifiedLine> absent; // predicted, but no peak of their own
};

// A peak no element explains; a loss feature when a weak peak stands 10 to
// 25 eV above a stronger one and that offset repeats above another peak.
struct UnexplainedPeak {
    size_t peak;
    bool loss;
    size_t parent; // with loss: the peak it is a loss of
};

struct Identification {
    std::vector<IdentifiedElement> elements; // by rank
    std::vector<UnexplainedPeak> unexplained;
};

// Ranks the elements that explain the peaks: the best supported element
// takes its peaks, the rest are weighed again on the peaks left.
Identification IdentifySurvey(const Database* db, const IdentifySettings& settings,
                              const SurveyInput& input);
