// vantelix-find's surveys: settings from the command line, the library's
// one pass over the peaks, and its findings as rows and a picture.
#include "survey_answer.h"

#include <math.h>

#include <algorithm>

#include "commands.h"
#include "evidence.h"
#include "output.h"
#include "picture.h"
#include "survey.h"

namespace
{

void FillSurveyElement(const OutputRow& row, std::string* text)
{
    *text += row.name;
}

void FillScore(const OutputRow& row, std::string* text)
{
    if (row.rank != 0)
        *text += std::to_string(row.total);
}

void FillConfidence(const OutputRow& row, std::string* text)
{
    if (row.rank == 0)
        return;
    char number[16];
    snprintf(number, sizeof number, "%.2f", row.confidence);
    *text += number;
}

void FillEvidence(const OutputRow& row, std::string* text)
{
    *text += row.evidence;
}

// The line table's name of the line, or of the line a satellite belongs to.
void FillSurveyLine(const OutputRow& row, std::string* text)
{
    *text += row.line;
}

// The line table's energy, when the row is a line's own (not a satellite's).
void FillSurveyEnergy(const OutputRow& row, std::string* text)
{
    if (row.partnerExists)
        *text += FormatHundredths((int64_t)row.corrected + row.delta, false);
}

void FillSurveyDelta(const OutputRow& row, std::string* text)
{
    if (row.partnerExists)
        *text += FormatHundredths(row.delta, true);
}

// The element's columns are outer: json gives each element once, with its
// peaks. Peaks found in a spectrum or given with heights add their height.
const OutputColumn SURVEY_COLUMNS[] = {
    {"rank", "Rank", COLUMN_NUMBER, COLUMN_OUTER, FillRank},
    {"element", "Element", COLUMN_NULLABLE_TEXT, COLUMN_OUTER, FillSurveyElement},
    {"score", "Score", COLUMN_NUMBER, COLUMN_OUTER, FillScore},
    {"confidence", "Conf.", COLUMN_NUMBER, COLUMN_OUTER, FillConfidence},
    {"kinetic_eV", "KE (eV)", COLUMN_NUMBER, COLUMN_WITH_KINETIC, FillKinetic},
    {"measured_eV", "Peak (eV)", COLUMN_NUMBER, 0, FillMeasured},
    {"height", "Height", COLUMN_NUMBER, COLUMN_WITH_HEIGHTS, FillHeight},
    {"shift_eV", NULL, COLUMN_NUMBER, 0, FillShift},
    {"line", "Line", COLUMN_TEXT, 0, FillSurveyLine},
    {"energy_eV", "Energy (eV)", COLUMN_NUMBER, 0, FillSurveyEnergy},
    {"delta_eV", "\xCE\x94 (eV)", COLUMN_NUMBER, 0, FillSurveyDelta},
    {"evidence", "Evidence", COLUMN_TEXT, 0, FillEvidence},
};

// What the rows show of each peak of the analysis beyond what it holds: the
// energy as given (kinetic with --ke) and the peak as found in a block.
struct SurveyOrigin {
    std::string name;            // the spectrum's headline, or ""
    const SpectrumBlock* block;  // null for a list of peaks
    std::vector<uint32_t> given; // per peak given or found
    const std::vector<SpectrumPeak>* found;
};

OutputRow SurveyRow(const FindOptions& options, const SurveyAnalysis& analysis,
                    const SurveyOrigin& origin, size_t peak)
{
    OutputRow row = {};
    row.options = &options;
    size_t source = analysis.source[peak];
    row.given = origin.given[source];
    row.corrected = (uint32_t)(RoundToHundredths(analysis.peaks[peak]) + options.shift);
    row.height = analysis.heights.empty() ? 0 : analysis.heights[peak];
    row.evidence = "unexplained";
    row.peak = origin.found != NULL ? &(*origin.found)[source] : NULL;
    return row;
}

// The elements shown (at most --limit), each with its peaks, then the peaks
// no element explains.
std::vector<OutputRow> SurveyRows(const FindOptions& options, const SurveyAnalysis& analysis,
                                  const SurveyOrigin& origin)
{
    const Identification& found = analysis.identification;
    std::vector<OutputRow> rows;
    size_t shown = std::min(found.elements.size(), options.limit);
    for (size_t rank = 0; rank < shown; rank++) {
        const IdentifiedElement& element = found.elements[rank];
        for (const IdentifiedLine& line : element.lines) {
            OutputRow row = SurveyRow(options, analysis, origin, line.peak);
            row.rank = rank + 1;
            row.name = SymbolOf(element.z);
            row.total = element.score;
            row.confidence = element.confidence;
            bool own = line.outcome == OUTCOME_MAIN || line.outcome == OUTCOME_FOUND ||
                       line.outcome == OUTCOME_AUGER;
            row.line = NameListedLine(line);
            // A line's own row shows its reference energy and the difference.
            row.partnerExists = own;
            row.delta = RoundToHundredths(line.reference) - (int64_t)row.corrected;
            row.evidence = DescribeLineEvidence(element, line, analysis.tolerance);
            rows.push_back(row);
        }
    }
    for (const UnexplainedPeak& peak : found.unexplained) {
        OutputRow row = SurveyRow(options, analysis, origin, peak.peak);
        row.evidence = DescribeUnexplained(peak);
        rows.push_back(row);
    }
    return rows;
}

// "photon 1486.60 eV, shift +0.40 eV (C 1s at 284.80 eV)": what placed the
// Auger lines and the corrections applied.
std::string SurveyCorrections(const FindOptions& options, const SurveyAnalysis& analysis)
{
    std::string text = options.kinetic ? "kinetic energies, " : "";
    text += "photon " + FormatHundredths(RoundToHundredths(analysis.photonEnergy), false) + " eV";
    if (options.kinetic && options.workFunctionGiven)
        text += ", work function " + FormatHundredths(options.workFunction, false) + " eV";
    const Identification& found = analysis.identification;
    if (options.shiftAuto)
        text += analysis.shift != 0 || analysis.carbonFound
                    ? ", " + ShiftText(options) + ": C 1s put at 284.80 eV"
                    : ", no shift: no C 1s peak between 279 and 291 eV";
    else if (analysis.charging != 0 && found.chargingPeak != SIZE_MAX)
        text += ", charging " + FormatHundredths(-RoundToHundredths(analysis.charging), true) +
                " eV: C 1s at " +
                FormatHundredths(RoundToHundredths(analysis.peaks[found.chargingPeak]), false) +
                " eV put at 284.80 eV, every line with it";
    else if (options.shift != 0)
        text += ", " + ShiftText(options);
    return text;
}

// "1.50 eV (from the data: 1.00 eV steps)" when the data chose it.
std::string ToleranceText(const SurveyAnalysis& analysis)
{
    std::string text = FormatHundredths(RoundToHundredths(analysis.tolerance), false) + " eV";
    if (analysis.toleranceSource == TOLERANCE_FROM_DATA)
        text += " (from the data: " + FormatHundredths(RoundToHundredths(analysis.step), false) +
                " eV steps, lines " +
                FormatHundredths(RoundToHundredths(analysis.identification.resolution), false) +
                " eV wide)";
    return text;
}

std::string SurveyList(const FindOptions& options, const SurveyAnalysis& analysis)
{
    size_t count = analysis.peaks.size();
    return std::to_string(count) + (count == 1 ? " peak" : " peaks") + " \xC2\xB1 " +
           ToleranceText(analysis) + " (" + SurveyCorrections(options, analysis) + ")";
}

std::string SurveyTitle(const FindOptions& options, const SurveyAnalysis& analysis,
                        const SurveyOrigin& origin)
{
    const Identification& found = analysis.identification;
    size_t elements = found.elements.size();
    size_t shown = std::min(elements, options.limit);
    std::string title = (origin.block != NULL ? origin.name + ": " : std::string()) + "Survey of " +
                        SurveyList(options, analysis) + ": " + std::to_string(elements) +
                        (elements == 1 ? " element" : " elements");
    if (shown < elements)
        title += ", first " + std::to_string(shown) + " shown";
    size_t valence = 0;
    for (const UnexplainedPeak& peak : found.unexplained)
        valence += peak.kind == UNEXPLAINED_VALENCE;
    title += ", " + std::to_string(found.unexplained.size() - valence) + " unexplained";
    if (valence > 0)
        title += ", " + std::to_string(valence) + " in the valence band";
    return title;
}

// Written like every output of the tools: whole or not at all, through
// links, never over a folder or a device; "-" is standard output.
int WritePicture(const FindOptions& options, const SurveyAnalysis& analysis,
                 const SurveyOrigin& origin, FILE* out, FILE* err)
{
    std::string title = (origin.block != NULL ? origin.name + ": " : std::string()) + "Survey of " +
                        SurveyList(options, analysis);
    std::string svg =
        DrawSurvey(DescribeSurveyPicture(analysis, origin.block, title, options.limit));
    const char* reason = NULL;
    if (WriteOutputFile(options.svgPath.c_str(), svg.data(), svg.size(), {}, out, false, &reason) ==
        EXIT_TOOL_OK)
        return EXIT_TOOL_OK;
    fprintf(err, "vantelix-find: %s: %s\n", EscapeForMessage(options.svgPath).c_str(), reason);
    return EXIT_TOOL_BAD_DATA;
}

// Prints the analysis and, with --svg, draws it. The rows speak the measured
// scale, and the options shown carry the shift the analysis applied.
int PrintSurvey(const FindOptions& given, const SurveyAnalysis& analysis,
                const SurveyOrigin& origin, FILE* out, FILE* err)
{
    FindOptions options = given;
    options.shift = RoundToHundredths(analysis.shift);
    // A picture sent to standard output (--svg -) takes the table's place there.
    bool pictureOnOutput =
        !options.svgPath.empty() && NamesStandardOutput(options.svgPath.c_str(), out);
    if (!pictureOnOutput) {
        Printer printer;
        StartOutput(&printer, options, out, SURVEY_COLUMNS,
                    sizeof SURVEY_COLUMNS / sizeof *SURVEY_COLUMNS);
        PrintAnswer(&printer, SurveyTitle(options, analysis, origin),
                    SurveyRows(options, analysis, origin));
        EndOutput(&printer);
        if (!options.why.empty())
            fprintf(out, "%s\n",
                    DescribeVerdict(analysis.identification.explained, analysis.peaks).c_str());
    }
    if (options.svgPath.empty())
        return EXIT_TOOL_OK;
    return WritePicture(options, analysis, origin, out, err);
}

} // namespace

SurveySettings MakeSurveySettings(const FindOptions& options)
{
    SurveySettings settings;
    settings.tolerance =
        options.toleranceGiven || options.mode != MODE_SPECTRUM ? options.tolerance / 100.0 : 0;
    settings.shift = (double)options.shift / 100;
    settings.shiftGiven = options.shift != 0;
    settings.shiftAuto = options.shiftAuto;
    settings.photonEnergy = options.sourceGiven ? options.photonEnergy / 100.0 : 0;
    settings.element = options.element;
    settings.lines = options.lines;
    settings.explain = options.why;
    return settings;
}

namespace
{

// The kinetic energy of a peak found in a block, with --ke: as the command
// line's photon energy and work function give it.
uint32_t KineticOf(const FindOptions& options, double binding)
{
    int64_t kinetic =
        (int64_t)options.photonEnergy - RoundToHundredths(binding) - options.workFunction;
    return kinetic > 0 ? (uint32_t)kinetic : 0;
}

} // namespace

int AnswerSurvey(const FindOptions& options, const std::vector<GivenEnergy>& peaks, FILE* out,
                 FILE* err)
{
    // The peaks as binding energies before any shift.
    FindOptions unshifted = options;
    unshifted.shift = 0;
    std::vector<double> binding, heights;
    SurveyOrigin origin = {"", NULL, {}, NULL};
    for (const GivenEnergy& peak : peaks) {
        uint32_t value = 0;
        std::string problem;
        CorrectEnergy(unshifted, peak.given, &value, &problem);
        binding.push_back(value / 100.0);
        origin.given.push_back(peak.given);
        if (options.heightsGiven)
            heights.push_back(peak.height);
    }
    SurveyAnalysis analysis;
    AnalysePeakList(MakeSurveySettings(options), binding, heights, &analysis);
    int status = EXIT_TOOL_OK;
    for (size_t i : analysis.leftOut) {
        fprintf(err,
                "vantelix-find: %s eV with the shift %s eV lies outside 0 to 42949672.95 eV: "
                "left out of the survey\n",
                FormatHundredths(RoundToHundredths(binding[i]), false).c_str(),
                FormatHundredths(RoundToHundredths(analysis.shift), true).c_str());
        status = EXIT_TOOL_BAD_DATA;
    }
    int printed = PrintSurvey(options, analysis, origin, out, err);
    return status != EXIT_TOOL_OK ? status : printed;
}

int AnswerBlockSurvey(const FindOptions& options, const std::string& file, const std::string& title,
                      const SpectrumBlock& block, FILE* out, FILE* err)
{
    SurveyAnalysis analysis;
    AnalyseBlock(MakeSurveySettings(options), block, &analysis);
    SurveyOrigin origin = {title, &block, {}, &analysis.found};
    for (const SpectrumPeak& peak : analysis.found)
        origin.given.push_back(
            options.kinetic ? KineticOf(options, peak.binding)
                            : (uint32_t)std::max<int64_t>(RoundToHundredths(peak.binding), 0));
    size_t outside = analysis.leftOut.size();
    // With no peak left there is nothing to identify: a refusal, not an
    // empty survey.
    if (outside > 0 && outside == analysis.found.size()) {
        fprintf(err,
                "vantelix-find: %s: every peak found (%zu) lies outside 0 to 42949672.95 eV "
                "after the shift\n",
                EscapeForMessage(file).c_str(), outside);
        return EXIT_TOOL_BAD_DATA;
    }
    if (outside > 0)
        fprintf(err,
                "vantelix-find: %s: %zu %s outside 0 to 42949672.95 eV after the shift, "
                "left out of the survey\n",
                EscapeForMessage(file).c_str(), outside, outside == 1 ? "peak" : "peaks");
    if (analysis.identification.mirrored)
        fprintf(err,
                "vantelix-find: %s: the block's background falls towards high binding energy, "
                "as a survey's never does: its energy axis may be mirrored\n",
                EscapeForMessage(file).c_str());
    return PrintSurvey(options, analysis, origin, out, err);
}
