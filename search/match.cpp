#include "match.h"

SearchWindow ComputeSearchWindow(uint32_t energy, uint32_t dispersion)
{
    SearchWindow window;
    window.low = energy - (dispersion < energy ? dispersion : energy);
    window.high = dispersion > UINT32_MAX - energy ? UINT32_MAX : energy + dispersion;
    return window;
}
