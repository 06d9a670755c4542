// Naming the elements of a survey as an expert reads it: each element's
// lines weighed by their photoionisation cross-sections at the photon energy
// used, its strongest line required, its Auger lines as evidence, heights
// compared with what the element predicts, and loss features kept apart.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "database.h"
#include "matching.h"

// What a survey's identification works on.
struct SurveyInput {
    std::vector<uint32_t> peaks; // corrected binding energies, hundredths
    std::vector<double> heights; // one per peak above the background, or empty: all count alike
    double photonEnergy;         // eV
    int64_t low, high;           // the surveyed range, corrected hundredths
};

// One peak as an element explains it.
struct SurveyPeak {
    size_t peak;                // index among the peaks given
    const EnergyRecord* record; // the data file's record of the line, when one matches
    std::string line;           // the line's name ("2p3/2", "KL23L23")
    bool auger;
    int64_t expected; // where the line was looked for, corrected hundredths
    std::string evidence;
};

// A line the element predicts inside the survey that has no peak.
struct SurveyMissingLine {
    std::string line;
    int64_t expected; // corrected hundredths
};

struct SurveyElement {
    unsigned elementKey;
    int score;
    double confidence; // 0 to 1
    std::vector<SurveyPeak> peaks;
    std::vector<SurveyMissingLine> missing;
};

struct Survey {
    std::vector<SurveyElement> elements;          // by rank
    std::vector<size_t> unexplained;              // peak indices
    std::vector<std::string> unexplainedEvidence; // one per unexplained peak: a loss, or ""
};

// Ranks the elements that explain the peaks: the best supported element
// takes its peaks, the rest are weighed again on the peaks left.
Survey RankSurvey(const Database* db, const MatchRule& rule, const SurveyInput& input);

// The charge reference of --shift auto: the peak taken for adventitious
// carbon's C 1s (with heights the strongest, else the nearest to 284.80 eV,
// between 279 and 291 eV). False when there is none.
bool FindCarbonReference(const std::vector<uint32_t>& peaks, const std::vector<double>& heights,
                         size_t* found);

// Where --shift auto puts C 1s, in hundredths.
#define SURVEY_CARBON_REFERENCE 28480
