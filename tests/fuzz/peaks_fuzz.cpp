// Fuzz target: the peak search on any block. The first byte chooses how the
// block is made (counted or not, falling energies, raw values that may be
// anything at all, a jolt in the energies), the next two its step, and
// every further pair of bytes an intensity (or four bytes a raw float).
// The search must refuse the block with a reason or answer with finite
// peaks inside its range, sorted, and curves as long as the block.
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "peaks.h"

namespace
{

enum {
    FUZZ_COUNTED = 1,
    FUZZ_FALLING = 2,
    FUZZ_RAW_FLOATS = 4,
    FUZZ_JOLT = 8,
};

void Check(bool condition)
{
    if (!condition)
        abort();
}

SpectrumBlock MakeBlock(const uint8_t* data, size_t size)
{
    SpectrumBlock block = {};
    unsigned flags = data[0];
    double step = 0.001 * (1 + (data[1] | (data[2] << 8)));
    block.counted = (flags & FUZZ_COUNTED) != 0;
    size_t width = (flags & FUZZ_RAW_FLOATS) ? 4 : 2;
    for (size_t at = 3; at + width <= size; at += width) {
        double intensity;
        if (width == 4) {
            float raw;
            memcpy(&raw, data + at, sizeof raw);
            intensity = raw;
        } else {
            intensity = (int16_t)(data[at] | (data[at + 1] << 8));
        }
        double place = (double)block.binding.size();
        block.binding.push_back(100 + ((flags & FUZZ_FALLING) ? -place : place) * step);
        block.intensity.push_back(intensity);
    }
    if ((flags & FUZZ_JOLT) && block.binding.size() > 2)
        block.binding[block.binding.size() / 2] += step * (data[0] >> 4) / 4;
    return block;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    SpectrumBlock block = MakeBlock(data, size);
    PeakSearchCurves curves;
    std::vector<SpectrumPeak> peaks = FindSpectrumPeaks(block, &curves);
    if (!CheckPeakSearch(block).empty()) {
        Check(peaks.empty() && curves.smoothed.empty() && curves.background.empty());
        return 0;
    }
    Check(curves.smoothed.size() == block.binding.size());
    Check(curves.background.size() == block.binding.size());
    double low = fmin(block.binding.front(), block.binding.back());
    double high = fmax(block.binding.front(), block.binding.back());
    for (size_t i = 0; i < peaks.size(); i++) {
        const SpectrumPeak& peak = peaks[i];
        Check(isfinite(peak.binding) && isfinite(peak.height) && isfinite(peak.fwhm) &&
              isfinite(peak.significance));
        Check(peak.binding >= low && peak.binding <= high);
        Check(peak.height > 0 && peak.fwhm > 0 && peak.significance > 0);
        Check(i == 0 || peaks[i - 1].binding <= peak.binding);
    }
    return 0;
}
