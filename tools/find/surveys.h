// Surveys: which elements explain a survey's peaks, each with the peaks that
// prove it and the evidence in words.
#pragma once

#include <stdio.h>

#include <string>
#include <vector>

#include "answers.h"
#include "database.h"
#include "find_options.h"
#include "matching.h"
#include "output.h"
#include "scan.h"

// One peak as the survey explains it.
struct SurveyPeak {
    size_t peak;                // index among the peaks given
    const EnergyRecord* record; // null: unexplained
    int64_t delta;
    int contribution; // +1, or +2 with its partner found
    std::string evidence;
    bool partnerExpected;  // a partner position to mark in a picture
    int64_t partnerEnergy; // corrected, hundredths
};

struct SurveyElement {
    unsigned elementKey;
    int score;
    std::vector<SurveyPeak> peaks;
};

struct Survey {
    std::vector<SurveyElement> elements; // by rank
    std::vector<size_t> unexplained;     // peak indices
};

// Ranks the elements that explain the peaks (corrected energies): the best
// element takes its peaks, the rest are scored again on the peaks left.
Survey RankSurvey(const Database* db, const MatchRule& rule, const std::vector<uint32_t>& peaks);

// What the peaks bring when they were found in a spectrum: the name of the
// file and block for the headline, each peak as found (one per peak given,
// in the same order) for its height, and the block and its curves for the
// picture.
struct SurveySpectrum {
    std::string name;
    std::vector<const SpectrumPeak*> peaks;
    const SpectrumBlock* block;
    const PeakSearchCurves* curves;
};

// Ranks the elements, prints them in the chosen format and, with --svg,
// draws the picture. spectrum is null for peaks given as energies. Returns
// the status (1 when the picture cannot be written).
int AnswerSurvey(const Database* db, const MatchRule& rule, const std::vector<GivenEnergy>& peaks,
                 const SurveySpectrum* spectrum, FILE* out, FILE* err);
