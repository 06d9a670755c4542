// The search rule shared by the dialog and the command-line finder: the
// energy window around a typed energy, and whether a record falls in it and
// passes the element filter.
#pragma once

#include <stdint.h>

#include "record.h"

struct SearchWindow {
    uint32_t low;   // inclusive
    uint32_t high;  // inclusive
};

// low = energy - dispersion, never below 0; high = energy + dispersion,
// saturating at 0xFFFFFFFF so that a wide window reaches the top rather than
// wrapping below its start.
SearchWindow ComputeSearchWindow(uint32_t energy, uint32_t dispersion);

enum MatchResult {
    MATCH_NO = 0,
    MATCH_YES,
    MATCH_IF_LINE_CHECKED,  // in the window; the record's line must be checked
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
