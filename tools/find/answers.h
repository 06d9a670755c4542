// vantelix-find's answers: the matches of each energy, grouped matches, and
// the formulas that explain a peak list.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "database.h"
#include "find_options.h"
#include "matching.h"
#include "output.h"

// One energy of a batch: as given, and its binding energy after the shift.
struct GivenEnergy {
    uint32_t given;
    uint32_t corrected;
    double height; // a survey peak's height as given, 0 when none
};

// How many energies one walk answers at most, and how many matches a walk
// may hold (24 bytes each, 24 MB) before the batch is answered in smaller
// pieces.
enum {
    FIND_CHUNK_ENERGIES = 4096,
    FIND_MATCH_BUDGET = 1 << 20,
};

// Starts the output of a single energy, batch, group or peak-list answer
// with the columns of its mode.
void StartAnswers(Printer* printer, const FindOptions& options, FILE* out);

// The corrected energies of a batch, peak list or survey.
std::vector<uint32_t> CorrectedEnergies(const std::vector<GivenEnergy>& energies);

// Answers every energy in the order given, a chunk of energies per walk, each
// answer printed as soon as its chunk is walked: memory holds one chunk's
// matches. Each chunk is sized by the matches per energy of the one before;
// a walk holding more than the budget is given up and its chunk halved.
// Partners are looked for among all the energies of the batch.
void AnswerBatch(Printer* printer, const Database* db, const MatchRule& rule,
                 const std::vector<GivenEnergy>& energies);
// The same with another budget of matches per walk (FIND_MATCH_BUDGET above).
void AnswerBatchWithin(Printer* printer, const Database* db, const MatchRule& rule,
                       const std::vector<GivenEnergy>& energies, size_t budget);

// --peaks: the formulas with a record for every peak, by the sum of |delta|.
void AnswerPeaks(Printer* printer, const Database* db, const MatchRule& rule,
                 const std::vector<GivenEnergy>& peaks);

// The headline of an energy's answer.
std::string EnergyTitle(const FindOptions& options, const GivenEnergy& energy);
// The headline of a list's answer: "2 peaks ± 0.50 eV (shift +0.30 eV)",
// naming every correction applied to the energies given.
std::string ListTitle(const FindOptions& options, size_t count, const char* one, const char* many);
