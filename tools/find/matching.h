// vantelix-find's matching: the dialog's rule over many energies in one walk.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "database.h"
#include "find_options.h"

struct Match {
    const EnergyRecord* record;
    int64_t delta;    // record - corrected measured energy, hundredths
    uint32_t ordinal; // the record's place in the file, from 0
};

struct MatchRule {
    const FindOptions* options;
    unsigned elementKey; // 0: any element
};

// The rule of a search: the typed element as the data file spells it (the
// window's element choice ignores letter case: "fe" is the file's "Fe").
MatchRule MakeMatchRule(const Database* db, const FindOptions& options);

// The symbol of an element key: its bytes up to the first NUL.
std::string ElementSymbol(unsigned elementKey);

// The element's symbol as shown: the file's spelling, or the typed one.
std::string ElementShown(const MatchRule& rule);

// The matches of each corrected energy, in file order, from one walk. Gives
// up (false, matches emptied) once more than budget matches are held, so a
// caller can answer fewer energies at a time.
bool CollectMatches(const Database* db, const MatchRule& rule, const uint32_t* corrected,
                    size_t count, size_t budget, std::vector<std::vector<Match>>* matches);

// By the --sort column, or by |delta| and then energy.
void SortMatches(std::vector<Match>* matches, const FindOptions& options);

int64_t Magnitude(int64_t value);
