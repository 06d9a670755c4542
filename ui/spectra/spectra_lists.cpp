// What the window shows of the open file: its title, the block chooser, the
// plot's data, the elements, the peaks, the records under the selected peak
// (the dialog's own match rule and order) and the status bar.
//
// The three lists hold no rows of their own (LVS_OWNERDATA): each asks for
// the texts of the rows it shows (LVN_GETDISPINFO), so that filling one is
// telling it how many rows there are. Filling a list row by row costs far
// more, above all in turning its drawing off and on again.
#include "spectra_state.h"

#include <commctrl.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "collect.h"
#include "evidence.h"
#include "ordering.h"
#include "plot.h"
#include "spectra_resource.h"
#include "text.h"

// The status bar's parts.
enum { STATUS_POINTER = 0, STATUS_SUMMARY = 1, STATUS_NOTE = 2 };

namespace
{

void SetStatusText(HWND window, int part, const std::string& text)
{
    SendDlgItemMessageA(window, IDC_SPECTRA_STATUS, SB_SETTEXTA, (WPARAM)part,
                        (LPARAM)text.c_str());
}

std::string Decimals(double value, int decimals)
{
    char text[64];
    snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// "0 "Survey" MgFe2O4 (1350.00 to 0.00 eV, 1351 points)", as --list-blocks
// lists a block.
std::string BlockEntry(const SpectrumBlock& block, size_t place)
{
    std::string names;
    if (!block.blockId.empty())
        names += " \"" + TextAsUtf8(block.blockId) + "\"";
    if (!block.sampleId.empty())
        names += " " + TextAsUtf8(block.sampleId);
    std::string first = block.binding.empty() ? "" : Decimals(block.binding.front(), 2);
    std::string last = block.binding.empty() ? "" : Decimals(block.binding.back(), 2);
    return FormatText(IDS_SPECTRA_BLOCK_ENTRY, {std::to_string(place), names, first, last,
                                                std::to_string(block.binding.size())});
}

void FillBlocks(HWND window, const SpectraState* state)
{
    HWND blocks = GetDlgItem(window, IDC_SPECTRA_BLOCKS);
    SendMessageA(blocks, CB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < state->blocks.size(); i++)
        SendMessageA(blocks, CB_ADDSTRING, 0, (LPARAM)BlockEntry(state->blocks[i], i).c_str());
    SendMessageA(blocks, CB_SETCURSEL, (WPARAM)state->chosen, 0);
}

void GiveThePlotItsData(HWND window, const SpectraState* state)
{
    const SpectrumBlock& block = state->blocks[state->chosen];
    std::vector<PlotPeak> peaks;
    for (const PeakRow& row : state->peaks)
        peaks.push_back({row.energy, row.height, row.rank, row.label.c_str()});
    const std::vector<double>& background = state->analysis.curves.background;
    PlotData data = {block.binding.data(),
                     block.intensity.data(),
                     background.size() == block.binding.size() ? background.data() : NULL,
                     std::min(block.binding.size(), block.intensity.size()),
                     peaks.data(),
                     peaks.size()};
    SendDlgItemMessageA(window, IDC_SPECTRA_PLOT, PLM_SETDATA, 0, (LPARAM)&data);
}

// A list now of count rows, none selected, drawn again with the window.
void SetRowCount(HWND window, int id, size_t count)
{
    HWND list = GetDlgItem(window, id);
    LVITEMA none = {};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&none);
    SendMessageA(list, LVM_SETITEMCOUNT, count, 0);
    InvalidateRect(list, NULL, TRUE);
}

// "12 peaks, 5 elements, ±0.50 eV, photon 1486.61 eV", with the shift the
// identification applied (the sample's charging) when there is one, or why
// no peaks.
std::string Summary(const SpectraState* state)
{
    if (!state->unsearchable.empty())
        return FormatText(IDS_SPECTRA_NO_PEAK_SEARCH, {state->unsearchable});
    const SurveyAnalysis& analysis = state->analysis;
    std::vector<std::string> values = {std::to_string(state->peaks.size()),
                                       std::to_string(analysis.identification.elements.size()),
                                       FormatEnergyText(analysis.tolerance),
                                       FormatEnergyText(analysis.photonEnergy)};
    int64_t shift = RoundToHundredths(analysis.shift);
    if (shift == 0)
        return FormatText(IDS_SPECTRA_SUMMARY, values);
    values.push_back(FormatHundredths(shift, true));
    return FormatText(IDS_SPECTRA_SUMMARY_SHIFTED, values);
}

void ShowTitle(HWND window, const SpectraState* state)
{
    std::string title = FormatText(IDS_SPECTRA_FILE_TITLE, {TextAsUtf8(FileNameOf(state->path))});
    SetWindowTextA(window, title.c_str());
}

struct RecordOrder {
    bool operator()(const EnergyRecord* a, const EnergyRecord* b) const
    {
        return CompareRecordsBy(a, b, SORT_ENERGY, strcmp) < 0;
    }
};

// The records within the tolerance of a peak's energy, after the shift, in
// the data file's order; sorted by energy by the caller.
std::vector<const EnergyRecord*> FindPeakRecords(const SpectraState* state, int peak)
{
    std::vector<const EnergyRecord*> records;
    const SurveyAnalysis& analysis = state->analysis;
    int64_t corrected =
        RoundToHundredths(state->peaks[peak].energy) + RoundToHundredths(analysis.shift);
    int64_t tolerance = RoundToHundredths(analysis.tolerance);
    if (corrected < 0 || corrected > (int64_t)UINT32_MAX || tolerance < 0)
        return records;
    uint32_t energy = (uint32_t)corrected;
    RecordFilter filter = MakeRecordFilter(&state->db, "", {}, (uint32_t)tolerance);
    std::vector<std::vector<Match>> matches;
    CollectMatches(&state->db, filter, &energy, 1, SIZE_MAX, &matches);
    for (const std::vector<Match>& found : matches)
        for (const Match& match : found)
            records.push_back(match.record);
    return records;
}

// The text of a row's column, as each list shows it.
std::string ElementCell(const SpectraState* state, size_t row, int column)
{
    const IdentifiedElement& element = state->analysis.identification.elements[row];
    return column == 0 ? SymbolOf(element.z) : Decimals(element.confidence, 2);
}

std::string PeakCell(const SpectraState* state, size_t row, int column)
{
    const PeakRow& peak = state->peaks[row];
    switch (column) {
    case 0:
        return FormatEnergyText(peak.energy);
    case 1:
        return peak.element;
    case 2:
        return peak.line;
    default:
        return peak.evidence;
    }
}

std::string RecordCell(const SpectraState* state, size_t row, int column)
{
    char strings[RECORD_TEXT_BUFFER_SIZE];
    FormatRecord(state->records[row], strings);
    const char* text = strings;
    for (int i = 0; i < column && i < RECORD_FIELD_COUNT - 1; i++)
        text = NextString(text);
    return text;
}

// The cell of any list, "" outside its rows.
std::string ListCell(const SpectraState* state, int id, size_t row, int column)
{
    if (id == IDC_SPECTRA_ELEMENTS && row < state->analysis.identification.elements.size())
        return ElementCell(state, row, column);
    if (id == IDC_SPECTRA_PEAKS && row < state->peaks.size())
        return PeakCell(state, row, column);
    if (id == IDC_SPECTRA_RECORDS && row < state->records.size())
        return RecordCell(state, row, column);
    return "";
}

size_t CountRows(const SpectraState* state, int id)
{
    return id == IDC_SPECTRA_ELEMENTS  ? state->analysis.identification.elements.size()
           : id == IDC_SPECTRA_PEAKS   ? state->peaks.size()
           : id == IDC_SPECTRA_RECORDS ? state->records.size()
                                       : 0;
}

// The window's drawing is turned off while its controls change, and on
// again with the changed controls to be painted at once: otherwise each list
// draws its scroll bars as soon as its count changes, which under Wine costs
// more than the whole analysis. Turning drawing off drops whatever was
// waiting to be painted (DefWindowProc validates every control), so that is
// kept here and asked for again after.
struct Freeze {
    bool frozen; // false: the window was not drawing (hidden, or frozen already)
    std::vector<std::pair<HWND, HRGN>> waiting;
};

void KeepWaitingPaint(HWND control, Freeze* freeze)
{
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    int kind = region != NULL ? GetUpdateRgn(control, region, FALSE) : ERROR;
    if (kind != ERROR && kind != NULLREGION)
        freeze->waiting.push_back({control, region});
    else if (region != NULL)
        DeleteObject(region);
}

Freeze FreezeWindow(HWND window)
{
    Freeze freeze = {false, {}};
    if (!(GetWindowLongPtrA(window, GWL_STYLE) & WS_VISIBLE))
        return freeze;
    KeepWaitingPaint(window, &freeze);
    for (HWND child = GetWindow(window, GW_CHILD); child != NULL;
         child = GetWindow(child, GW_HWNDNEXT))
        KeepWaitingPaint(child, &freeze);
    SendMessageA(window, WM_SETREDRAW, FALSE, 0);
    freeze.frozen = true;
    return freeze;
}

// Drawing on again: what was waiting, and the controls of ids (0: the window
// and every control) with their frames (the lists' scroll bars) but not the
// lists' headers, which no change touches, are painted with the window.
void ThawWindow(HWND window, Freeze* freeze, const int* ids, size_t count)
{
    if (!freeze->frozen)
        return;
    SendMessageA(window, WM_SETREDRAW, TRUE, 0);
    for (const auto& waiting : freeze->waiting) {
        InvalidateRgn(waiting.first, waiting.second, TRUE);
        DeleteObject(waiting.second);
    }
    freeze->waiting.clear();
    const UINT again = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME;
    for (size_t i = 0; i < count; i++) {
        if (ids[i] != 0) {
            RedrawWindow(GetDlgItem(window, ids[i]), NULL, NULL, again);
            continue;
        }
        RedrawWindow(window, NULL, NULL, again);
        for (HWND child = GetWindow(window, GW_CHILD); child != NULL;
             child = GetWindow(child, GW_HWNDNEXT))
            RedrawWindow(child, NULL, NULL, again);
    }
}

// "Records within ±0.50 eV of 284.80 eV": the energy searched is the
// peak's after the shift the summary shows, so a shifted peak says both.
std::string DescribePeakRecords(const SpectraState* state, int peak)
{
    const SurveyAnalysis& analysis = state->analysis;
    int64_t measured = RoundToHundredths(state->peaks[peak].energy);
    int64_t shift = RoundToHundredths(analysis.shift);
    std::string tolerance = FormatEnergyText(analysis.tolerance);
    if (shift == 0)
        return FormatText(IDS_SPECTRA_RECORDS_OF_PEAK,
                          {tolerance, FormatHundredths(measured, false)});
    return FormatText(
        IDS_SPECTRA_RECORDS_OF_SHIFTED_PEAK,
        {tolerance, FormatHundredths(measured + shift, false), FormatHundredths(measured, false)});
}

} // namespace

void EmptyRecordRows(HWND window)
{
    SpectraState* state = GetSpectraState(window);
    if (state != NULL)
        state->records.clear();
    SendDlgItemMessageA(window, IDC_SPECTRA_RECORDS, LVM_SETITEMCOUNT, 0, 0);
}

void ShowPeakRecords(HWND window, SpectraState* state, int peak)
{
    std::string label = FormatText(state->db.records != NULL ? IDS_SPECTRA_RECORDS_LABEL
                                                             : IDS_SPECTRA_RECORDS_NO_DATA);
    state->records.clear();
    if (peak >= 0 && (size_t)peak < state->peaks.size() && state->db.records != NULL) {
        label = DescribePeakRecords(state, peak);
        state->records = FindPeakRecords(state, peak);
        std::stable_sort(state->records.begin(), state->records.end(), RecordOrder());
    }
    Freeze freeze = FreezeWindow(window);
    SetRowCount(window, IDC_SPECTRA_RECORDS, state->records.size());
    SetDlgItemTextA(window, IDC_SPECTRA_RECORDS_LABEL, label.c_str());
    static const int CHANGED[] = {IDC_SPECTRA_RECORDS, IDC_SPECTRA_RECORDS_LABEL};
    ThawWindow(window, &freeze, CHANGED, 2);
}

void ShowSpectrum(HWND window, SpectraState* state)
{
    Freeze freeze = FreezeWindow(window);
    ShowTitle(window, state);
    FillBlocks(window, state);
    GiveThePlotItsData(window, state);
    SetRowCount(window, IDC_SPECTRA_ELEMENTS, state->analysis.identification.elements.size());
    SetRowCount(window, IDC_SPECTRA_PEAKS, state->peaks.size());
    ShowPeakRecords(window, state, -1);
    SetStatusText(window, STATUS_SUMMARY, Summary(state));
    SetStatusText(window, STATUS_NOTE, state->dataProblem);
    static const int EVERYTHING[] = {0};
    ThawWindow(window, &freeze, EVERYTHING, 1);
}

void FillListCell(HWND window, NMLVDISPINFOA* request)
{
    SpectraState* state = GetSpectraState(window);
    LVITEMA& item = request->item;
    if (state == NULL || !(item.mask & LVIF_TEXT) || item.pszText == NULL || item.cchTextMax <= 0)
        return;
    std::string text = ListCell(state, (int)request->hdr.idFrom, (size_t)item.iItem, item.iSubItem);
    lstrcpynA(item.pszText, text.c_str(), item.cchTextMax);
}

int FindTypedRow(HWND window, int id, const LVFINDINFOA& find, int from)
{
    SpectraState* state = GetSpectraState(window);
    if (state == NULL || !(find.flags & (LVFI_STRING | LVFI_PARTIAL)) || find.psz == NULL)
        return -1;
    size_t count = CountRows(state, id), wanted = strlen(find.psz);
    size_t start = from >= 0 ? (size_t)from : 0;
    for (size_t k = 0; k < count; k++) {
        size_t row = start + k;
        if (row >= count) {
            if (!(find.flags & LVFI_WRAP))
                break;
            row -= count;
        }
        std::string cell = ListCell(state, id, row, 0);
        bool partial = (find.flags & LVFI_PARTIAL) != 0;
        if ((partial ? cell.size() >= wanted : cell.size() == wanted) &&
            CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, cell.c_str(), (int)wanted,
                           find.psz, (int)wanted) == CSTR_EQUAL)
            return (int)row;
    }
    return -1;
}

void SelectPeakRow(HWND window, int peak)
{
    HWND list = GetDlgItem(window, IDC_SPECTRA_PEAKS);
    LVITEMA item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, (WPARAM)peak, (LPARAM)&item);
    SendMessageA(list, LVM_ENSUREVISIBLE, (WPARAM)peak, FALSE);
}

int GetSelectedPeakRow(HWND window)
{
    return (int)SendDlgItemMessageA(window, IDC_SPECTRA_PEAKS, LVM_GETNEXTITEM, (WPARAM)-1,
                                    LVNI_SELECTED);
}

const EnergyRecord* GetSelectedRecordRow(HWND window)
{
    SpectraState* state = GetSpectraState(window);
    int row = (int)SendDlgItemMessageA(window, IDC_SPECTRA_RECORDS, LVM_GETNEXTITEM, (WPARAM)-1,
                                       LVNI_SELECTED);
    return state != NULL && row >= 0 && (size_t)row < state->records.size() ? state->records[row]
                                                                            : NULL;
}

void ShowPointer(HWND window, BOOL inside, double energy, double intensity)
{
    std::string text;
    if (inside) {
        char value[32];
        snprintf(value, sizeof value, "%.6g", intensity);
        text = FormatText(IDS_SPECTRA_POINTER, {FormatEnergyText(energy), value});
    }
    SetStatusText(window, STATUS_POINTER, text);
}
