// The spectrum window's controls and where they stand. The window lays
// itself out in pixels from its DPI and the height of its font, so that at
// every scale each control has the room its text needs:
//
//   Block: [the block chooser                                      ]
//   [the plot                                                       ]
//   Elements        Peaks                     Records ...
//   [elements]      [peaks list         ]     [records list           ]
//   [status bar: pointer | summary | note                           ]
#include "spectra_state.h"

#include <commctrl.h>

#include <algorithm>

#include "controls.h"
#include "dpi.h"
#include "plot.h"
#include "record_text.h"
#include "spectra_resource.h"

namespace
{

// Lengths at 96 DPI.
enum {
    LAYOUT_MARGIN = 7,
    LAYOUT_GAP = 5,
    LAYOUT_LABEL_GAP = 2, // between a list's label and the list
    LAYOUT_ELEMENTS_WIDTH = 150,
    LAYOUT_SMALLEST_PLOT = 180,
    LAYOUT_SMALLEST_LISTS = 120,
    LAYOUT_SMALLEST_WIDTH = 720,
    LAYOUT_DROP_ENTRIES = 12,
    STATUS_POINTER_WIDTH = 230,
    STATUS_SUMMARY_WIDTH = 330,
};
// The share of the height below the block chooser that the lists take.
const double LAYOUT_LIST_SHARE = 0.36;
// The share of the width beside the elements that the peaks list takes.
const double LAYOUT_PEAKS_SHARE = 0.45;

const char ELEMENT_COLUMN_TITLES[] = "Element\0Confidence\0";
const int ELEMENT_COLUMN_WIDTHS[] = {60, 70, 0};
const char PEAK_COLUMN_TITLES[] = "Peak (eV)\0Element\0Line\0Evidence\0";
const int PEAK_COLUMN_WIDTHS[] = {70, 60, 70, 480, 0};

struct ControlDefinition {
    int id;
    const char* type;
    DWORD style;
    UINT text; // string id, or 0
};

// In tab order; each list's label just before it, so that its mnemonic
// (Alt+E, Alt+P, Alt+R) moves to the list.
const ControlDefinition CONTROLS[] = {
    {IDC_SPECTRA_BLOCK_LABEL, "Static", SS_LEFT, IDS_SPECTRA_BLOCK_LABEL},
    {IDC_SPECTRA_BLOCKS, "ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0},
    {IDC_SPECTRA_PLOT, SPECTRUM_PLOT_CLASS, WS_TABSTOP, IDS_SPECTRA_HINT},
    {IDC_SPECTRA_ELEMENTS_LABEL, "Static", SS_LEFT, IDS_SPECTRA_ELEMENTS_LABEL},
    {IDC_SPECTRA_ELEMENTS, WC_LISTVIEWA,
     LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 0},
    {IDC_SPECTRA_PEAKS_LABEL, "Static", SS_LEFT, IDS_SPECTRA_PEAKS_LABEL},
    {IDC_SPECTRA_PEAKS, WC_LISTVIEWA,
     LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 0},
    {IDC_SPECTRA_RECORDS_LABEL, "Static", SS_LEFT, IDS_SPECTRA_RECORDS_LABEL},
    {IDC_SPECTRA_RECORDS, WC_LISTVIEWA,
     LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 0},
    {IDC_SPECTRA_STATUS, STATUSCLASSNAMEA, SBARS_SIZEGRIP, 0},
};

int Scaled(const SpectraState* state, int pixels)
{
    return ScaleToDpi(pixels, state->dpi);
}

int FontHeight(HWND window, HFONT font)
{
    HDC dc = GetDC(window);
    if (dc == NULL)
        return 0;
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return metrics.tmHeight;
}

int TextWidth(HWND control, HFONT font)
{
    char text[256] = "";
    int length = GetWindowTextA(control, text, sizeof text);
    HDC dc = GetDC(control);
    if (dc == NULL)
        return 0;
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE size = {0, 0};
    GetTextExtentPoint32A(dc, text, length, &size);
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return size.cx;
}

int WindowHeight(HWND control)
{
    RECT rect;
    GetWindowRect(control, &rect);
    return rect.bottom - rect.top;
}

// The heights of the rows that do not grow: the chooser's and the status bar's.
struct FixedRows {
    int text, chooser, status;
};

FixedRows MeasureRows(HWND window, const SpectraState* state)
{
    FixedRows rows;
    rows.text = FontHeight(window, state->font);
    rows.chooser = WindowHeight(GetDlgItem(window, IDC_SPECTRA_BLOCKS));
    rows.status = WindowHeight(GetDlgItem(window, IDC_SPECTRA_STATUS));
    return rows;
}

void Place(HWND window, int id, int x, int y, int width, int height)
{
    MoveWindow(GetDlgItem(window, id), x, y, std::max(width, 0), std::max(height, 0), TRUE);
}

void SetStatusParts(HWND window, const SpectraState* state)
{
    int parts[3] = {Scaled(state, STATUS_POINTER_WIDTH),
                    Scaled(state, STATUS_POINTER_WIDTH + STATUS_SUMMARY_WIDTH), -1};
    SendDlgItemMessageA(window, IDC_SPECTRA_STATUS, SB_SETPARTS, 3, (LPARAM)parts);
}

} // namespace

BOOL CreateSpectraControls(HWND window, SpectraState* state)
{
    HINSTANCE instance = (HINSTANCE)GetWindowLongPtrA(window, GWLP_HINSTANCE);
    for (const ControlDefinition& control : CONTROLS) {
        std::string text = control.text != 0 ? FormatText(control.text) : "";
        HWND made =
            CreateWindowExA(0, control.type, text.c_str(), WS_CHILD | WS_VISIBLE | control.style, 0,
                            0, 0, 0, window, (HMENU)(INT_PTR)control.id, instance, NULL);
        if (made == NULL)
            return FALSE;
    }
    static const int LISTS[] = {IDC_SPECTRA_ELEMENTS, IDC_SPECTRA_PEAKS, IDC_SPECTRA_RECORDS};
    for (int id : LISTS)
        SendDlgItemMessageA(window, id, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                            LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    ApplySpectraDpi(window, state, TRUE);
    return TRUE;
}

void ApplySpectraDpi(HWND window, SpectraState* state, BOOL insert)
{
    HFONT font = CreateMessageFont(state->dpi);
    if (font != NULL) {
        for (const ControlDefinition& control : CONTROLS)
            SendDlgItemMessageA(window, control.id, WM_SETFONT, (WPARAM)font, FALSE);
        if (state->font != NULL)
            DeleteObject(state->font);
        state->font = font;
    }
    SendDlgItemMessageA(window, IDC_SPECTRA_PLOT, PLM_SETDPI, state->dpi, 0);
    SizeListColumns(GetDlgItem(window, IDC_SPECTRA_ELEMENTS), ELEMENT_COLUMN_TITLES,
                    ELEMENT_COLUMN_WIDTHS, state->dpi, insert);
    SizeListColumns(GetDlgItem(window, IDC_SPECTRA_PEAKS), PEAK_COLUMN_TITLES, PEAK_COLUMN_WIDTHS,
                    state->dpi, insert);
    SizeListColumns(GetDlgItem(window, IDC_SPECTRA_RECORDS), RECORD_COLUMN_TITLES,
                    RECORD_COLUMN_WIDTHS, state->dpi, insert);
    // The status bar takes the height of its new font when told of a size.
    SendDlgItemMessageA(window, IDC_SPECTRA_STATUS, WM_SIZE, 0, 0);
    SetStatusParts(window, state);
    SetWindowIcons(window, state->dpi);
}

void LayOutSpectraControls(HWND window, const SpectraState* state)
{
    RECT client;
    GetClientRect(window, &client);
    FixedRows rows = MeasureRows(window, state);
    int margin = Scaled(state, LAYOUT_MARGIN), gap = Scaled(state, LAYOUT_GAP);
    int labelGap = Scaled(state, LAYOUT_LABEL_GAP);
    int width = client.right - 2 * margin;

    // The block chooser, its label centred beside it.
    HWND label = GetDlgItem(window, IDC_SPECTRA_BLOCK_LABEL);
    int labelWidth = TextWidth(label, state->font);
    Place(window, IDC_SPECTRA_BLOCK_LABEL, margin, margin + (rows.chooser - rows.text) / 2,
          labelWidth, rows.text);
    int chooserLeft = margin + labelWidth + gap;
    Place(window, IDC_SPECTRA_BLOCKS, chooserLeft, margin, client.right - margin - chooserLeft,
          rows.chooser * LAYOUT_DROP_ENTRIES);

    // The lists take their share of what is left, and never less than their
    // smallest; the plot the rest.
    SendDlgItemMessageA(window, IDC_SPECTRA_STATUS, WM_SIZE, 0, 0);
    int top = margin + rows.chooser + gap;
    int bottom = client.bottom - rows.status - margin;
    int lists =
        std::max((int)((bottom - top) * LAYOUT_LIST_SHARE), Scaled(state, LAYOUT_SMALLEST_LISTS));
    int listTop = bottom - lists;
    int labelTop = listTop - labelGap - rows.text;
    Place(window, IDC_SPECTRA_PLOT, margin, top, width, labelTop - gap - top);

    int elements = Scaled(state, LAYOUT_ELEMENTS_WIDTH);
    int rest = width - elements - 2 * gap;
    // The records' five columns want a little more than half.
    int peaks = (int)(rest * LAYOUT_PEAKS_SHARE);
    int x[3] = {margin, margin + elements + gap, margin + elements + gap + peaks + gap};
    int widths[3] = {elements, peaks, rest - peaks};
    static const int LABELS[] = {IDC_SPECTRA_ELEMENTS_LABEL, IDC_SPECTRA_PEAKS_LABEL,
                                 IDC_SPECTRA_RECORDS_LABEL};
    static const int LISTS[] = {IDC_SPECTRA_ELEMENTS, IDC_SPECTRA_PEAKS, IDC_SPECTRA_RECORDS};
    for (int i = 0; i < 3; i++) {
        Place(window, LABELS[i], x[i], labelTop, widths[i], rows.text);
        Place(window, LISTS[i], x[i], listTop, widths[i], lists);
    }
}

SIZE GetSpectraMinimumSize(HWND window, const SpectraState* state)
{
    FixedRows rows = MeasureRows(window, state);
    int margin = Scaled(state, LAYOUT_MARGIN), gap = Scaled(state, LAYOUT_GAP);
    int client = margin + rows.chooser + gap + Scaled(state, LAYOUT_SMALLEST_PLOT) + gap +
                 rows.text + Scaled(state, LAYOUT_LABEL_GAP) +
                 Scaled(state, LAYOUT_SMALLEST_LISTS) + margin + rows.status;
    // The frame and the menu bar, as the window has them now.
    RECT outer, inner;
    GetWindowRect(window, &outer);
    GetClientRect(window, &inner);
    int frameX = (outer.right - outer.left) - inner.right;
    int frameY = (outer.bottom - outer.top) - inner.bottom;
    return SIZE{Scaled(state, LAYOUT_SMALLEST_WIDTH) + frameX, client + frameY};
}
