// SPECS Prodigy .xy exports: '#' lines of "key: value" metadata, then the
// regions one after another. A region's header names it ("# Region:"), its
// photon energy, dwell time and values per curve; then come its curves, each
// under a "# Cycle: c, Curve: k[, Scan: s]" line and a "# ColumnLabels:"
// line, as lines of energy and intensity (and, by the export settings,
// further columns such as the transmission function, which are ignored).
//
// A block is a region's curve of one cycle: the scans of it that the export
// lists one by one are added up point by point (counts summed, count rates
// averaged). A curve whose first column is a channel index (Prodigy's
// "FixedEnergies" snapshots) has no energy axis and makes no block. An
// export made with "External Channel Data: yes" follows a region's curves
// with the values of other instruments on the same energies (a temperature,
// a current), each under "# External Channel Data Cycle: c, NAME" and its
// own column labels: no spectrum, so they are read past and make no block.
#include <string.h>

#include "spectrum_text.h"

namespace
{

// What the header lines of the current region say.
struct XyRegion {
    size_t index; // 1 for the first region of the file
    size_t line;  // of its "# Region:" line
    std::string name;
    std::string group;
    std::string method;
    std::string source;
    double excitation;      // 0 when not stated
    double dwell;           // s; 0 when not stated
    int64_t valuesPerCurve; // -1 when not stated
    int64_t scans;          // "Number of Scans"; -1 when not stated
};

// One curve of one scan as the file lists it.
struct XySection {
    bool open;
    size_t line; // of the line that opened it
    int64_t cycle;
    int64_t curve;
    bool energyAxis;     // the first column is an energy, not a channel index
    bool external;       // an external channel's values, not a spectrum's
    int labelsPerSecond; // from its column labels: 1 counts/s, 0 counts, -1 not said
    std::vector<double> x;
    std::vector<double> y;
};

// The block being built from the scans of one curve.
struct XyBlock {
    bool open;
    size_t region;
    int64_t cycle;
    int64_t curve;
    size_t scans;
    bool perSecond;
    bool counted;
    std::vector<double> x;
    std::vector<double> y;
};

struct XyReader {
    TextLines lines;
    SpectrumProblem* problem;
    const SpectrumReadOptions* options;
    std::vector<SpectrumBlock>* blocks;
    int kineticSetting;   // the export's "Energy Axis": 1 kinetic, 0 binding, -1 not said
    int perSecondSetting; // the export's "Count Rate": 1 per second, 0 counts, -1 not said
    XyRegion region;
    XySection section;
    XyBlock block;
};

// "# Key:   value" split into its key and value, both trimmed.
void SplitXyMeta(TextLine line, TextLine* key, TextLine* value)
{
    TextLine text = TrimTextLine(TextLine{line.begin + 1, line.end});
    const char* colon = (const char*)memchr(text.begin, ':', (size_t)(text.end - text.begin));
    *key = TrimTextLine(TextLine{text.begin, colon != NULL ? colon : text.end});
    *value = TrimTextLine(TextLine{colon != NULL ? colon + 1 : text.end, text.end});
}

// A header value that must be a number when it is there at all.
bool ReadXyNumber(XyReader* reader, TextLine key, TextLine value, double* number)
{
    if (ParseSpectrumReal(value, false, number) && !IsUnknownValue(*number))
        return true;
    return FailSpectrum(reader->problem, reader->lines.number,
                        "expected a number for '" + CopyTextLine(key) + "', found " +
                            QuoteTextLine(value));
}

bool ReadXyCount(XyReader* reader, TextLine key, TextLine value, int64_t* count)
{
    if (ParseSpectrumInteger(value, count) && *count >= 0)
        return true;
    return FailSpectrum(reader->problem, reader->lines.number,
                        "expected a count for '" + CopyTextLine(key) + "', found " +
                            QuoteTextLine(value));
}

// --- Blocks from sections -----------------------------------------------------------

std::string NameXyBlock(const XyReader& reader)
{
    std::string name = reader.region.name;
    if (reader.block.cycle > 0)
        name += " (cycle " + std::to_string(reader.block.cycle) + ")";
    if (reader.block.curve > 0)
        name += " (curve " + std::to_string(reader.block.curve) + ")";
    return name;
}

// What the block measured: Prodigy's header names a region ("Fe2p", "O 1s",
// "Survey") and nothing else, so the name is the block's species label and
// the transition is left to it.
void LabelXyBlock(const XyRegion& region, SpectrumBlock* block)
{
    block->species = region.name;
}

bool FinishXyBlock(XyReader* reader)
{
    XyBlock* built = &reader->block;
    if (!built->open)
        return true;
    built->open = false;
    const XyRegion& region = reader->region;
    bool kinetic =
        reader->kineticSetting >= 0 ? reader->kineticSetting == 1 : reader->options->kinetic;
    double photonEnergy = region.excitation > 0 ? region.excitation : reader->options->photonEnergy;
    if (kinetic && photonEnergy <= 0)
        return FailSpectrum(reader->problem, region.line,
                            "region '" + region.name +
                                "' has kinetic energies but no excitation energy: give the photon "
                                "energy");
    SpectrumBlock block = {};
    block.blockId = NameXyBlock(*reader);
    block.sampleId = region.group;
    block.technique = region.method;
    block.sourceLabel = region.source;
    block.photonEnergy = photonEnergy > 0 ? photonEnergy : 0;
    block.kineticAxis = kinetic;
    block.binding = built->x;
    for (double& energy : block.binding)
        if (kinetic)
            energy = ConvertKineticEnergy(energy, photonEnergy, reader->options->workFunction);
    block.intensity = built->y;
    // Count rates of separate scans are averaged; counts are summed.
    if (built->perSecond && built->scans > 1)
        for (double& value : block.intensity)
            value /= (double)built->scans;
    block.counted = built->counted;
    block.perSecond = built->perSecond;
    block.intensityUnit = !built->counted ? "" : built->perSecond ? "c/s" : "counts";
    size_t scans = built->scans > 1 ? built->scans : (size_t)(region.scans > 1 ? region.scans : 1);
    block.secondsPerPoint = region.dwell > 0 ? region.dwell * (double)scans : 0;
    block.firstLine = region.line;
    LabelXyBlock(region, &block);
    reader->blocks->push_back(block);
    return true;
}

// Adds a scan to the block of its curve; a scan of another curve starts a block.
bool AddXyScan(XyReader* reader, XySection* section)
{
    XyBlock* built = &reader->block;
    bool sameCurve = built->open && built->region == reader->region.index &&
                     built->cycle == section->cycle && built->curve == section->curve;
    if (!sameCurve) {
        if (!FinishXyBlock(reader))
            return false;
        int perSecond =
            section->labelsPerSecond >= 0 ? section->labelsPerSecond : reader->perSecondSetting;
        *built = XyBlock{true,           reader->region.index, section->cycle, section->curve, 1,
                         perSecond == 1, perSecond >= 0,       section->x,     section->y};
        return true;
    }
    if (section->x.size() != built->x.size() || section->x.front() != built->x.front() ||
        section->x.back() != built->x.back())
        return FailSpectrum(reader->problem, section->line,
                            "a scan of region '" + reader->region.name +
                                "' has other energies than the scan before it");
    for (size_t i = 0; i < built->y.size(); i++)
        built->y[i] += section->y[i];
    built->scans++;
    return true;
}

// Ends the curve being read: checked against the count its region states,
// then added to its block. atLine is where it ended, for messages.
bool FinishXySection(XyReader* reader, size_t atLine)
{
    XySection* section = &reader->section;
    if (!section->open)
        return true;
    section->open = false;
    if (section->x.empty() || !section->energyAxis)
        return true;
    int64_t stated = reader->region.valuesPerCurve;
    if (stated >= 0 && (uint64_t)stated != section->x.size())
        return FailSpectrum(reader->problem, atLine,
                            "region '" + reader->region.name + "' ends after " +
                                std::to_string(section->x.size()) + " of the " +
                                std::to_string(stated) + " values per curve its header states");
    return AddXyScan(reader, section);
}

void OpenXySection(XyReader* reader, int64_t cycle, int64_t curve)
{
    XySection* section = &reader->section;
    section->open = true;
    section->line = reader->lines.number;
    section->cycle = cycle;
    section->curve = curve;
    section->energyAxis = true;
    section->external = false;
    section->labelsPerSecond = -1;
    section->x.clear();
    section->y.clear();
}

// --- Header lines -------------------------------------------------------------------

bool StartXyRegion(XyReader* reader, TextLine name)
{
    if (!FinishXySection(reader, reader->lines.number) || !FinishXyBlock(reader))
        return false;
    XyRegion* region = &reader->region;
    std::string group = region->group;
    *region = XyRegion{
        region->index + 1, reader->lines.number, CopyTextLine(name), group, "", "", 0, 0, -1, -1};
    return true;
}

// A group heads the regions after it; the last region's curve ends here.
bool StartXyGroup(XyReader* reader, TextLine name)
{
    if (!FinishXySection(reader, reader->lines.number) || !FinishXyBlock(reader))
        return false;
    reader->region.group = CopyTextLine(name);
    return true;
}

// "# Cycle: 0, Curve: 0, Scan: 0" opens a curve; "# Cycle: 0" alone only
// heads the cycle's number of scans.
bool ReadXyCycle(XyReader* reader, TextLine text)
{
    int64_t numbers[2] = {0, 0};
    const char* names[2] = {"Cycle", "Curve"};
    bool curve = false;
    for (int i = 0; i < 2; i++) {
        const char* at = text.begin;
        for (; at < text.end; at++)
            if (StartsWithIgnoringCase(TextLine{at, text.end}, names[i]))
                break;
        if (at == text.end)
            continue;
        curve = curve || i == 1;
        const char* digits = at + strlen(names[i]) + 1; // after "Name:"
        const char* stop = digits;
        while (stop < text.end && *stop != ',')
            stop++;
        if (digits > stop || !ParseSpectrumInteger(TextLine{digits, stop}, &numbers[i]))
            return FailSpectrum(reader->problem, reader->lines.number,
                                "expected 'Cycle: N, Curve: N', found " + QuoteTextLine(text));
    }
    if (!curve)
        return true;
    if (!FinishXySection(reader, reader->lines.number))
        return false;
    OpenXySection(reader, numbers[0], numbers[1]);
    return true;
}

// "# External Channel Data Cycle: 0, Temp1_Sen [K]" ends the curve before it
// and opens the channel's values, which make no block.
bool StartXyExternalChannel(XyReader* reader)
{
    if (!FinishXySection(reader, reader->lines.number))
        return false;
    OpenXySection(reader, 0, 0);
    reader->section.external = true;
    reader->section.energyAxis = false;
    return true;
}

// "# ColumnLabels: energy counts/s": an energy axis or a channel index, and
// the intensity's unit. An external channel's labels ("energy Temp1_Sen
// [K]") change nothing: its values are no spectrum.
void ReadXyColumnLabels(XyReader* reader, TextLine labels)
{
    XySection* section = &reader->section;
    if (!section->open)
        OpenXySection(reader, 0, 0);
    if (section->external)
        return;
    section->energyAxis = StartsWithIgnoringCase(labels, "energy");
    const char* at = labels.begin;
    while (at < labels.end && *at != ' ' && *at != '\t')
        at++;
    TextLine second = TrimTextLine(TextLine{at, labels.end});
    if (StartsWithIgnoringCase(second, "counts/s") || StartsWithIgnoringCase(second, "cps"))
        section->labelsPerSecond = 1;
    else if (StartsWithIgnoringCase(second, "counts"))
        section->labelsPerSecond = 0;
}

bool ReadXyMeta(XyReader* reader, TextLine line)
{
    TextLine key, value;
    SplitXyMeta(line, &key, &value);
    XyRegion* region = &reader->region;
    if (EqualsIgnoringCase(key, "Region"))
        return StartXyRegion(reader, value);
    if (EqualsIgnoringCase(key, "Group"))
        return StartXyGroup(reader, value);
    if (EqualsIgnoringCase(key, "Cycle"))
        return ReadXyCycle(reader, TrimTextLine(TextLine{line.begin + 1, line.end}));
    if (EqualsIgnoringCase(key, "External Channel Data Cycle"))
        return StartXyExternalChannel(reader);
    if (EqualsIgnoringCase(key, "ColumnLabels"))
        ReadXyColumnLabels(reader, value);
    else if (EqualsIgnoringCase(key, "Energy Axis"))
        reader->kineticSetting = StartsWithIgnoringCase(value, "Kinetic") ? 1 : 0;
    else if (EqualsIgnoringCase(key, "Count Rate"))
        reader->perSecondSetting = EqualsIgnoringCase(value, "Counts per Second") ? 1 : 0;
    else if (EqualsIgnoringCase(key, "Analysis Method"))
        region->method = CopyTextLine(value);
    else if (EqualsIgnoringCase(key, "Source"))
        region->source = CopyTextLine(value);
    else if (EqualsIgnoringCase(key, "Excitation Energy"))
        return ReadXyNumber(reader, key, value, &region->excitation);
    else if (EqualsIgnoringCase(key, "Dwell Time"))
        return ReadXyNumber(reader, key, value, &region->dwell);
    else if (EqualsIgnoringCase(key, "Values/Curve"))
        return ReadXyCount(reader, key, value, &region->valuesPerCurve);
    else if (EqualsIgnoringCase(key, "Number of Scans"))
        return ReadXyCount(reader, key, value, &region->scans);
    return true;
}

// --- Data lines -------------------------------------------------------------------------

bool ReadXyData(XyReader* reader, TextLine line)
{
    if (reader->region.index == 0)
        return FailSpectrum(reader->problem, reader->lines.number,
                            "a data line before any '# Region:' line");
    XySection* section = &reader->section;
    if (!section->open)
        OpenXySection(reader, 0, 0);
    if (section->external)
        return true; // another instrument's values: read past
    const char* split = line.begin;
    while (split < line.end && *split != ' ' && *split != '\t')
        split++;
    const char* after = split;
    while (after < line.end && (*after == ' ' || *after == '\t'))
        after++;
    const char* stop = after;
    while (stop < line.end && *stop != ' ' && *stop != '\t')
        stop++;
    double x, y;
    if (!ParseSpectrumReal(TextLine{line.begin, split}, false, &x) ||
        !ParseSpectrumReal(TextLine{after, stop}, false, &y))
        return FailSpectrum(reader->problem, reader->lines.number,
                            "expected an energy and an intensity, found " + QuoteTextLine(line));
    if (IsUnknownValue(x) || IsUnknownValue(y))
        return FailSpectrum(reader->problem, reader->lines.number,
                            "a value of 1E37 or beyond: " + QuoteTextLine(line));
    int64_t stated = reader->region.valuesPerCurve;
    if (stated >= 0 && section->x.size() == (uint64_t)stated)
        return FailSpectrum(reader->problem, reader->lines.number,
                            "region '" + reader->region.name + "' has more than the " +
                                std::to_string(stated) + " values per curve its header states");
    section->x.push_back(x);
    section->y.push_back(y);
    return true;
}

} // namespace

bool ReadSpecsXySpectrum(const char* data, size_t size, const SpectrumReadOptions& options,
                         std::vector<SpectrumBlock>* blocks, SpectrumProblem* problem)
{
    XyReader reader = {};
    reader.lines = StartTextLines(data, size);
    reader.problem = problem;
    reader.options = &options;
    reader.blocks = blocks;
    reader.kineticSetting = -1;
    reader.perSecondSetting = -1;
    TextLine line;
    while (ReadTextLine(&reader.lines, &line)) {
        if (HoldsNul(line))
            return FailSpectrum(problem, reader.lines.number, "a NUL byte: not a text file");
        line = TrimTextLine(line);
        if (line.begin == line.end)
            continue;
        bool read = line.begin[0] == '#' ? ReadXyMeta(&reader, line) : ReadXyData(&reader, line);
        if (!read)
            return false;
    }
    size_t last = CountLastLine(reader.lines);
    if (!FinishXySection(&reader, last) || !FinishXyBlock(&reader))
        return false;
    if (blocks->empty())
        return FailSpectrum(problem, last, "no region holds values on an energy axis");
    return true;
}
