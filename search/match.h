// The search rule shared by the dialog and the command-line finder: the
// energy window around a typed energy, and whether a record falls in it and
// passes the element filter.
//
// The rule: a record matches when
//     energy - dispersion <= record energy <= energy + dispersion
// in hundredths of an eV, so both ends of the window are included: 284.30 and
// 285.30 both match 284.80 +- 0.50. Written out again, to change with it:
//   - benchmarks/compare_find.sh, whose sqlite3 queries (BETWEEN) and awk
//     programs (>= and <=) must find exactly the rows vantelix-find finds;
//   - the README ("both ends of the window are included") and the
//     vantelix-find usage text ("window ends are included").
// compare_find.sh also relies on the column layout of the tools' CSV,
// element,line,formula,energy_eV,detail_code (CSV_HEADER in
// tools/csv_records.h): awk takes the energy as the second-to-last field,
// $(NF-1), which stays right whatever commas a quoted formula holds because a
// detail code never holds one. A new column, or a change of their order, must
// change those awk programs too.
#pragma once

#include <stdint.h>

#include "record.h"

struct SearchWindow {
    uint32_t low;  // inclusive
    uint32_t high; // inclusive
};

// low = energy - dispersion, never below 0; high = energy + dispersion,
// saturating at 0xFFFFFFFF so that a wide window reaches the top rather than
// wrapping below its start.
SearchWindow ComputeSearchWindow(uint32_t energy, uint32_t dispersion);

enum MatchResult {
    MATCH_NO = 0,
    MATCH_YES,
    MATCH_IF_LINE_CHECKED, // in the window; the record's line must be checked
};

// elementKey 0 means any element. A record of the chosen element (or, with
// no element chosen, a record whose own key is 0) matches only when its
// spectral line is checked; the caller decides that.
// Inline: it runs for every record of every search.
inline MatchResult MatchRecord(const EnergyRecord* record, unsigned elementKey, SearchWindow window)
{
    unsigned recordKey = RecordElementKey(record);
    if (elementKey != 0 && recordKey != elementKey)
        return MATCH_NO;
    uint32_t energy = RecordEnergy(record);
    if (energy < window.low || energy > window.high)
        return MATCH_NO;
    return recordKey == elementKey ? MATCH_IF_LINE_CHECKED : MATCH_YES;
}
