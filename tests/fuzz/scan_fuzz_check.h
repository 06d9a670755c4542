// What every spectrum reader promises on any bytes, for the fuzz targets:
// blocks of finite values, one intensity per energy (and no transmission,
// or one finite value per energy), a source-analyser angle from 0 to 180
// degrees, or a refusal with a reason and a line inside the file (or just
// after its last line).
#pragma once

#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "spectrum.h"

typedef bool (*SpectrumReader)(const char* data, size_t size, const SpectrumReadOptions& options,
                               std::vector<SpectrumBlock>* blocks, SpectrumProblem* problem);

// The most lines the bytes can hold: lines end in LF, or in CR in a text
// without any LF.
inline size_t CountMostLines(const char* data, size_t size)
{
    size_t feeds = 0, returns = 0;
    for (size_t i = 0; i < size; i++) {
        feeds += data[i] == '\n';
        returns += data[i] == '\r';
    }
    return (feeds > returns ? feeds : returns) + 1;
}

inline bool AreFinite(const std::vector<double>& values)
{
    for (double value : values)
        if (!isfinite(value))
            return false;
    return true;
}

// Bit 0 of the last byte: kinetic energies; bit 1: a photon energy; bit 2:
// a work function. A seed's final line feed gives a photon energy alone.
inline SpectrumReadOptions PickFuzzOptions(const uint8_t* data, size_t size)
{
    uint8_t choice = size > 0 ? data[size - 1] : 0;
    return SpectrumReadOptions{(choice & 1) != 0, (choice & 2) ? 1486.6 : 0,
                               (choice & 4) ? 4.5 : 0};
}

inline void CheckSpectrumReader(SpectrumReader reader, const uint8_t* bytes, size_t size,
                                const SpectrumReadOptions& options)
{
    const char* data = (const char*)bytes;
    std::vector<SpectrumBlock> blocks;
    SpectrumProblem problem = {0, ""};
    size_t lines = CountMostLines(data, size);
    if (!reader(data, size, options, &blocks, &problem)) {
        if (problem.line < 1 || problem.line > lines || problem.reason.empty())
            abort();
        return;
    }
    if (blocks.empty())
        abort();
    for (const SpectrumBlock& block : blocks) {
        if (block.binding.size() != block.intensity.size() || !AreFinite(block.binding) ||
            !AreFinite(block.intensity) || !isfinite(block.photonEnergy) ||
            !isfinite(block.secondsPerPoint) || block.secondsPerPoint < 0 || block.firstLine < 1 ||
            block.firstLine > lines)
            abort();
        if (!block.transmission.empty() &&
            (block.transmission.size() != block.intensity.size() || !AreFinite(block.transmission)))
            abort();
        for (double value : block.transmission)
            if (fabs(value) >= 1e37) // a value marked as not known leaves no curve
                abort();
        if (!(block.sourceAnalyserAngle >= 0 && block.sourceAnalyserAngle <= 180))
            abort();
    }
    // The survey's block is one of them.
    if (WidestSpectrumBlock(blocks) >= blocks.size())
        abort();
}
