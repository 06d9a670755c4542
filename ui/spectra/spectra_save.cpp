// The common file dialogs and what the window saves: the picture as the
// command line draws it (xps/picture.h), the peaks as the list shows them
// and the records as the tools write them, each through the tools' one way
// of writing a file (whole or not at all, never over the spectrum or the
// data file).
#include "spectra_state.h"

#include <commctrl.h>
#include <commdlg.h>
#include <stdio.h>

#include "csv_records.h"
#include "picture.h"
#include "record_text.h"
#include "spectra_resource.h"
#include "strings.h"
#include "text.h"

// Room for a path of 260 UTF-16 units, each up to three bytes of UTF-8.
#define SPECTRA_PATH_BYTES 1024

namespace
{

// A filter of the string table, its '|' turned into the NULs the dialogs
// want between and after its entries.
std::string LoadFilter(UINT id)
{
    std::string filter = FormatText(id);
    for (char& c : filter)
        if (c == '|')
            c = '\0';
    return filter + '\0';
}

// The Save dialog with a suggested name; the path chosen, or "".
std::string AskFileToSave(HWND window, UINT filter, const char* extension,
                          const std::string& suggested)
{
    std::string filters = LoadFilter(filter);
    char* path = (char*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, SPECTRA_PATH_BYTES);
    if (path == NULL)
        return "";
    lstrcpynA(path, suggested.c_str(), SPECTRA_PATH_BYTES);
    OPENFILENAMEA ask = {};
    ask.lStructSize = sizeof ask;
    ask.hwndOwner = window;
    ask.lpstrFilter = filters.c_str();
    ask.lpstrFile = path;
    ask.nMaxFile = SPECTRA_PATH_BYTES;
    ask.lpstrDefExt = extension;
    ask.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    std::string chosen = GetSaveFileNameA(&ask) ? path : "";
    FreeText(path);
    return chosen;
}

// The open file's name without its extension, and a suffix.
std::string SuggestName(const SpectraState* state, const char* suffix)
{
    std::string name = FileNameOf(state->path);
    size_t dot = name.find_last_of('.');
    return (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + suffix;
}

// The files no save may replace: the spectrum shown and the data file.
std::vector<RunInput> SavedInputs(const SpectraState* state)
{
    std::vector<RunInput> inputs = {{state->identity, "the spectrum file"},
                                    {state->dataIdentity, "the data file"}};
    return inputs;
}

void ShowSaveProblem(HWND window, const std::string& path, const char* reason)
{
    std::string message = FormatText(IDS_SPECTRA_FILE_PROBLEM, {EscapeForMessage(path), reason});
    ShowMessage(window, message.c_str(), MB_ICONERROR | MB_OK);
}

BOOL HasSpectrum(HWND window, const SpectraState* state)
{
    if (!state->path.empty())
        return TRUE;
    ShowMessage(window, FormatText(IDS_SPECTRA_NOTHING_TO_SAVE).c_str(),
                MB_ICONINFORMATION | MB_OK);
    return FALSE;
}

// Writes rows through a planned output; writeRows fills the stream.
template <typename WriteRows>
void WriteCsvFile(HWND window, const SpectraState* state, const std::string& path,
                  WriteRows writeRows)
{
    OutputFile output;
    const char* reason = NULL;
    if (PlanOutput(path.c_str(), SavedInputs(state), NULL, &output, &reason) != EXIT_TOOL_OK ||
        !OpenOutput(&output, NULL, false, &reason)) {
        ShowSaveProblem(window, path, reason != NULL ? reason : "it cannot be written");
        return;
    }
    writeRows(output.stream);
    if (!CommitOutput(&output, &reason))
        ShowSaveProblem(window, path, reason);
}

// A number to its decimals; with decimals -1, six significant digits.
std::string Number(double value, int decimals)
{
    char text[64];
    if (decimals < 0)
        snprintf(text, sizeof text, "%.6g", value);
    else
        snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace

char* AskFileToOpen(HWND window)
{
    std::string filters = LoadFilter(IDS_SPECTRA_OPEN_FILTER);
    char* path = (char*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, SPECTRA_PATH_BYTES);
    if (path == NULL)
        return NULL;
    OPENFILENAMEA ask = {};
    ask.lStructSize = sizeof ask;
    ask.hwndOwner = window;
    ask.lpstrFilter = filters.c_str();
    ask.nFilterIndex = 1;
    ask.lpstrFile = path;
    ask.nMaxFile = SPECTRA_PATH_BYTES;
    ask.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&ask)) {
        FreeText(path);
        return NULL;
    }
    return path;
}

void SavePicture(HWND window, SpectraState* state)
{
    if (!HasSpectrum(window, state))
        return;
    std::string path =
        AskFileToSave(window, IDS_SPECTRA_SVG_FILTER, "svg", SuggestName(state, ".svg"));
    if (path.empty())
        return;
    std::string title = FileNameOf(state->path) + ", block " + std::to_string(state->chosen) +
                        " of " + std::to_string(state->blocks.size());
    std::string svg = DrawSurvey(
        DescribeSurveyPicture(state->analysis, &state->blocks[state->chosen], title, SIZE_MAX));
    const char* reason = NULL;
    if (WriteOutputFile(path.c_str(), svg.data(), svg.size(), SavedInputs(state), NULL, true,
                        &reason) != EXIT_TOOL_OK)
        ShowSaveProblem(window, path, reason);
}

void SavePeaks(HWND window, SpectraState* state)
{
    if (!HasSpectrum(window, state))
        return;
    std::string path =
        AskFileToSave(window, IDS_SPECTRA_CSV_FILTER, "csv", SuggestName(state, "-peaks.csv"));
    if (path.empty())
        return;
    WriteCsvFile(window, state, path, [&](FILE* out) {
        fputs("measured_eV,element,line,evidence,height,fwhm_eV,significance\n", out);
        for (size_t i = 0; i < state->peaks.size(); i++) {
            const PeakRow& row = state->peaks[i];
            const SpectrumPeak& peak = state->analysis.found[i];
            const std::string fields[] = {FormatEnergyText(row.energy),
                                          row.element,
                                          row.line,
                                          row.evidence,
                                          Number(peak.height, -1),
                                          Number(peak.fwhm, 2),
                                          Number(peak.significance, 1)};
            for (size_t f = 0; f < sizeof fields / sizeof *fields; f++) {
                if (f > 0)
                    fputc(',', out);
                WriteCsvField(out, fields[f].c_str());
            }
            fputc('\n', out);
        }
    });
}

void SaveRecords(HWND window, SpectraState* state)
{
    if (!HasSpectrum(window, state))
        return;
    if (GetSelectedPeakRow(window) < 0) {
        ShowMessage(window, FormatText(IDS_SPECTRA_NO_RECORDS_TO_SAVE).c_str(),
                    MB_ICONINFORMATION | MB_OK);
        return;
    }
    std::string path =
        AskFileToSave(window, IDS_SPECTRA_CSV_FILTER, "csv", SuggestName(state, "-records.csv"));
    if (path.empty())
        return;
    WriteCsvFile(window, state, path, [&](FILE* out) {
        fputs(CSV_HEADER "\n", out);
        for (const EnergyRecord* record : state->records)
            WriteRecordCsv(out, record);
    });
}
