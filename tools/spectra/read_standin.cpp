// STAND-IN, to be deleted when the real spectrum readers land: it reads
// two-column text only ("energy intensity" per line, binding energy unless
// the options say kinetic) into one block, so that the peak search and
// vantelix-find --spectrum can be built and tested before the readers exist.
#include <errno.h>
#include <stdlib.h>

#include <cmath>

#include "spectrum.h"

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == ',' || c == ';';
}

// One number of a line from at, which moves past it; false when there is none.
bool ReadNumber(const std::string& line, size_t* at, double* value)
{
    while (*at < line.size() && IsBlank(line[*at]))
        (*at)++;
    if (*at >= line.size())
        return false;
    const char* start = line.c_str() + *at;
    char* end = NULL;
    errno = 0;
    *value = strtod(start, &end);
    if (end == start || errno == ERANGE || !std::isfinite(*value))
        return false;
    *at += (size_t)(end - start);
    return true;
}

} // namespace

SpectrumFormat DetectSpectrumFormat(const char*, size_t)
{
    return SPECTRUM_TEXT;
}

bool ReadSpectrum(const char* data, size_t size, const SpectrumReadOptions& options,
                  std::vector<SpectrumBlock>* blocks, SpectrumProblem* problem)
{
    SpectrumBlock block = {};
    block.firstLine = 1;
    block.kineticAxis = options.kinetic;
    block.photonEnergy = options.kinetic ? options.photonEnergy : 0;
    size_t number = 0;
    for (size_t start = 0; start < size;) {
        size_t end = start;
        while (end < size && data[end] != '\n')
            end++;
        std::string line(data + start, end - start);
        start = end + 1;
        number++;
        size_t at = 0;
        while (at < line.size() && IsBlank(line[at]))
            at++;
        if (at == line.size() || line[at] == '#')
            continue;
        double energy = 0;
        double intensity = 0;
        if (!ReadNumber(line, &at, &energy) || !ReadNumber(line, &at, &intensity)) {
            *problem = {number, "not two numbers (energy and intensity)"};
            return false;
        }
        while (at < line.size() && IsBlank(line[at]))
            at++;
        if (at != line.size()) {
            *problem = {number, "more than two numbers"};
            return false;
        }
        if (options.kinetic)
            energy = options.photonEnergy - energy - options.workFunction;
        block.binding.push_back(energy);
        block.intensity.push_back(intensity);
    }
    if (block.binding.empty()) {
        *problem = {number == 0 ? 1 : number, "no points"};
        return false;
    }
    blocks->push_back(block);
    return true;
}

size_t WidestSpectrumBlock(const std::vector<SpectrumBlock>& blocks)
{
    size_t widest = 0;
    double widestRange = -1;
    for (size_t i = 0; i < blocks.size(); i++) {
        const std::vector<double>& energy = blocks[i].binding;
        if (energy.empty())
            continue;
        double range = std::fabs(energy.back() - energy.front());
        if (range > widestRange) {
            widest = i;
            widestRange = range;
        }
    }
    return widest;
}
