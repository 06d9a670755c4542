// The format of a spectrum file, its reader, whether a block is of
// photoelectrons, and the block a survey is.
#include <string.h>

#include <algorithm>

#include "spectrum_text.h"
#include "text.h"

namespace
{

// Header lines looked at for a Prodigy export's marks before deciding on
// plain text.
#define DETECT_MAX_LINES 64

bool IsProdigyMark(TextLine line)
{
    if (line.begin == line.end || line.begin[0] != '#')
        return false;
    TextLine text = TrimTextLine(TextLine{line.begin + 1, line.end});
    return StartsWithIgnoringCase(text, "Region:") ||
           StartsWithIgnoringCase(text, "XY-Serializer") ||
           (StartsWithIgnoringCase(text, "Created by:") &&
            ContainsIgnoringCase(CopyTextLine(text), "Prodigy"));
}

// Techniques whose spectra are not of photoelectrons, and what they count.
// A name is matched whole or as the first word ("AES diff", "SIMS depth
// profile"), ignoring case.
struct OtherTechnique {
    const char* name;
    const char* counts;
};

const OtherTechnique SPECTRUM_OTHER_TECHNIQUES[] = {
    {"AES", "electrons excited by electrons"},  {"ELS", "electrons excited by electrons"},
    {"EELS", "electrons excited by electrons"}, {"EDX", "X-rays excited by electrons"},
    {"ISS", "ions scattered by the surface"},   {"SIMS", "ions sputtered by ions"},
    {"SNMS", "atoms sputtered by ions"},        {"FABMS", "ions sputtered by atoms"},
    {"XRF", "X-rays of fluorescence"},
};

bool NamesTechnique(const std::string& technique, const char* name)
{
    TextLine text = TrimTextLine(TextLine{technique.data(), technique.data() + technique.size()});
    size_t length = strlen(name);
    return StartsWithIgnoringCase(text, name) &&
           (text.begin + length == text.end || text.begin[length] == ' ');
}

double MeasureRange(const SpectrumBlock& block)
{
    if (block.binding.empty())
        return 0;
    auto extremes = std::minmax_element(block.binding.begin(), block.binding.end());
    return *extremes.second - *extremes.first;
}

} // namespace

SpectrumFormat DetectSpectrumFormat(const char* data, size_t size)
{
    TextLines lines = StartTextLines(data, size);
    TextLine line;
    bool first = true;
    // A Prodigy export marks itself in the '#' lines it starts with.
    for (int i = 0; i < DETECT_MAX_LINES && ReadTextLine(&lines, &line); i++) {
        line = TrimTextLine(line);
        if (line.begin == line.end)
            continue;
        if (first && StartsWithIgnoringCase(line, "VAMAS Surface Chemical Analysis"))
            return SPECTRUM_VAMAS;
        first = false;
        if (line.begin[0] != '#')
            break;
        if (IsProdigyMark(line))
            return SPECTRUM_XY;
    }
    return SPECTRUM_TEXT;
}

bool ReadSpectrum(const char* data, size_t size, const SpectrumReadOptions& options,
                  std::vector<SpectrumBlock>* blocks, SpectrumProblem* problem)
{
    blocks->clear();
    bool read = false;
    switch (DetectSpectrumFormat(data, size)) {
    case SPECTRUM_VAMAS:
        read = ReadVamasSpectrum(data, size, options, blocks, problem);
        break;
    case SPECTRUM_XY:
        read = ReadSpecsXySpectrum(data, size, options, blocks, problem);
        break;
    case SPECTRUM_TEXT:
        read = ReadTwoColumnSpectrum(data, size, options, blocks, problem);
        break;
    }
    if (!read)
        blocks->clear();
    return read;
}

std::string CheckPhotoelectronBlock(const SpectrumBlock& block)
{
    for (const OtherTechnique& other : SPECTRUM_OTHER_TECHNIQUES)
        if (NamesTechnique(block.technique, other.name))
            return EscapeForMessage("the technique is '" + block.technique + "'" +
                                    (block.sourceLabel.empty()
                                         ? std::string()
                                         : ", the source '" + block.sourceLabel + "'") +
                                    ": a spectrum of " + other.counts + ", not of photoelectrons");
    return "";
}

size_t WidestSpectrumBlock(const std::vector<SpectrumBlock>& blocks)
{
    size_t widest = 0;
    double widestRange = -1;
    for (size_t i = 0; i < blocks.size(); i++) {
        double range = MeasureRange(blocks[i]);
        if (range > widestRange) {
            widest = i;
            widestRange = range;
        }
    }
    return widest;
}
