// Opening a spectrum file in the window: the tools' reading of a file (the
// same size limit and refusals), the library's readers and its one pass
// over a block, and the rows the lists and the plot show. Nothing here
// reads a format or judges a peak: the library does.
#include "spectra_state.h"

#include <stdlib.h>

#include "evidence.h"
#include "identify.h"
#include "peaks.h"
#include "spectra_resource.h"
#include "strings.h"
#include "text.h"

SurveySettings GetSpectraSettings()
{
    SurveySettings settings;
    settings.tolerance = 0; // from the data, as vantelix-find's default
    settings.shift = 0;
    settings.shiftGiven = false;
    settings.shiftAuto = false;
    settings.photonEnergy = 0; // the block's, else Al K alpha
    settings.element.clear();
    settings.lines.clear();
    settings.explain.clear();
    return settings;
}

void OpenSpectraData(SpectraState* state, const std::vector<std::string>& paths)
{
    state->dataProblem = FormatText(IDS_SPECTRA_NO_DATA);
    for (const std::string& path : paths) {
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            continue;
        const char* systemReason = NULL;
        DatabaseCheck check = OpenDatabaseOrExplain(path.c_str(), &state->db, &systemReason);
        if (state->db.records != NULL) {
            state->dataProblem.clear();
            state->dataIdentity = IdentifyPath(path.c_str());
        } else {
            const char* reason =
                systemReason != NULL ? systemReason : DescribeDatabaseStatus(check.status);
            state->dataProblem =
                FormatText(IDS_SPECTRA_DATA_UNUSABLE, {EscapeForMessage(path), reason});
        }
        return;
    }
}

namespace
{

// The row of each peak found: its element and line when one explains it,
// else why not, in the identification's own words.
std::vector<PeakRow> MakePeakRows(const SurveyAnalysis& analysis)
{
    std::vector<PeakRow> rows;
    for (const SpectrumPeak& peak : analysis.found)
        rows.push_back({peak.binding, peak.height, "", "", "", "?", -1});
    const Identification& found = analysis.identification;
    for (size_t rank = 0; rank < found.elements.size(); rank++) {
        const IdentifiedElement& element = found.elements[rank];
        std::string symbol = SymbolOf(element.z);
        for (const IdentifiedLine& line : element.lines) {
            PeakRow& row = rows[analysis.source[line.peak]];
            std::string name = NameListedLine(line);
            std::string evidence = DescribeLineEvidence(element, line, analysis.tolerance);
            std::string label = symbol + " " + LabelLine(line);
            // A peak more than one element claims shows each, by rank.
            bool first = row.rank < 0;
            row.element += (first ? "" : " / ") + symbol;
            row.line += (first ? "" : " / ") + name;
            row.evidence += (first ? "" : " / ") + evidence;
            row.label = first ? label : row.label + " / " + label;
            row.rank = first ? (int)rank : row.rank;
        }
    }
    for (const UnexplainedPeak& peak : found.unexplained) {
        PeakRow& row = rows[analysis.source[peak.peak]];
        row.evidence = DescribeUnexplained(peak);
        if (peak.kind == UNEXPLAINED_VALENCE)
            row.label = row.evidence; // "valence band", as the command line's picture says
    }
    return rows;
}

// The file's bytes and blocks, or the message that says why not.
BOOL ReadSpectrumBlocks(const char* path, std::vector<SpectrumBlock>* blocks, std::string* message)
{
    std::string shown = EscapeForMessage(path);
    char* data = NULL;
    size_t size = 0;
    const char* reason = NULL;
    if (!ReadWholeFile(path, TOOL_MAX_SPECTRUM_BYTES, &data, &size, &reason)) {
        *message = FormatText(IDS_SPECTRA_FILE_PROBLEM, {shown, reason});
        return FALSE;
    }
    SpectrumReadOptions options = {false, 0, 0};
    SpectrumProblem problem = {0, ""};
    BOOL read = ReadSpectrum(data, size, options, blocks, &problem);
    free(data);
    if (!read) {
        *message = FormatText(IDS_SPECTRA_LINE_PROBLEM, {shown, std::to_string(problem.line),
                                                         EscapeForMessage(problem.reason)});
        return FALSE;
    }
    if (blocks->empty()) {
        *message = FormatText(IDS_SPECTRA_NO_BLOCKS, {shown});
        return FALSE;
    }
    return TRUE;
}

void AnalyseChosenBlock(SpectraState* state)
{
    const SpectrumBlock& block = state->blocks[state->chosen];
    state->analysis = SurveyAnalysis();
    state->unsearchable = CheckPeakSearch(block);
    if (state->unsearchable.empty())
        AnalyseBlock(GetSpectraSettings(), block, &state->analysis);
    state->peaks = MakePeakRows(state->analysis);
}

} // namespace

BOOL OpenSpectrumFile(HWND window, const char* path)
{
    SpectraState* state = GetSpectraState(window);
    std::vector<SpectrumBlock> blocks;
    std::string message;
    if (state == NULL)
        return FALSE;
    if (!ReadSpectrumBlocks(path, &blocks, &message)) {
        ShowMessage(window, message.c_str(), MB_ICONERROR | MB_OK);
        return FALSE;
    }
    state->path = path;
    state->identity = IdentifyPath(path);
    state->blocks.swap(blocks);
    state->chosen = WidestSpectrumBlock(state->blocks);
    AnalyseChosenBlock(state);
    ShowSpectrum(window, state);
    return TRUE;
}

void ChooseSpectrumBlock(HWND window, size_t block)
{
    SpectraState* state = GetSpectraState(window);
    if (state == NULL || block >= state->blocks.size() || block == state->chosen)
        return;
    state->chosen = block;
    AnalyseChosenBlock(state);
    ShowSpectrum(window, state);
}
