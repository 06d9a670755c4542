#include "match.h"

SearchWindow ComputeSearchWindow(uint32_t energy, uint32_t dispersion)
{
    SearchWindow window;
    window.low = energy - (dispersion < energy ? dispersion : energy);
    window.high = dispersion > UINT32_MAX - energy ? UINT32_MAX : energy + dispersion;
    return window;
}

MatchResult MatchRecord(const EnergyRecord* record, unsigned elementKey, SearchWindow window)
{
    unsigned recordKey = RecordElementKey(record);
    if (elementKey != 0 && recordKey != elementKey)
        return MATCH_NO;
    uint32_t energy = RecordEnergy(record);
    if (energy < window.low || energy > window.high)
        return MATCH_NO;
    return recordKey == elementKey ? MATCH_IF_LINE_CHECKED : MATCH_YES;
}
