#include "plot.h"

#include <uxtheme.h>
#include <windowsx.h>

#include <math.h>
#include <new>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dpi.h"
#include "spectra_resource.h"
#include "strings.h"

namespace
{

// One colour per element rank, then again (the same as the SVG picture's);
// grey for what nothing explains.
const COLORREF PLOT_COLOURS[] = {
    RGB(0x1f, 0x77, 0xb4), RGB(0xd6, 0x27, 0x28), RGB(0x2c, 0xa0, 0x2c), RGB(0x94, 0x67, 0xbd),
    RGB(0xff, 0x7f, 0x0e), RGB(0x8c, 0x56, 0x4b), RGB(0xe3, 0x77, 0xc2), RGB(0x17, 0xbe, 0xcf)};
const COLORREF PLOT_GREY = RGB(0x9a, 0x9a, 0x9a);
const COLORREF PLOT_SHADE = RGB(0xdc, 0xe8, 0xf7);
const COLORREF PLOT_INK = RGB(0, 0, 0);
const COLORREF PLOT_PAPER = RGB(0xff, 0xff, 0xff);
// The dashes of the background, at 96 DPI: drawn, then left out.
const int PLOT_DASH = 5;
const int PLOT_DASH_GAP = 3;
// The tallest part of the height the label band may take.
const double PLOT_LABEL_BAND_SHARE = 0.4;
// Room above the highest point of the curve, as a share of its range.
const double PLOT_HEADROOM = 0.05;
const char PLOT_ELLIPSIS[] = "\xE2\x80\xA6";

struct StoredPeak {
    double energy;
    double height;
    int rank;
    std::string label;
    double top; // the measured intensity at the point nearest the peak
};

// A label as drawn: its text cut to the band, and where it stands.
struct DrawnLabel {
    LabelPlace place;
    std::string text;
    RECT box;
};

struct PlotState {
    UINT dpi;
    HFONT font;    // the parent's
    HFONT upright; // ours: the same font turned to read upwards
    std::vector<double> energy, intensity, background;
    std::vector<StoredPeak> peaks;
    PlotView view;
    int selected;
    // The layout for the size, DPI, font and view: made again when one changes.
    bool arranged;
    RECT curve; // where the curve lies; the energy axis along its bottom
    int textHeight;
    int labelTop, labelBase;
    double intensityLow, intensityHigh;
    std::vector<DrawnLabel> labels;
    std::string energyTitle, intensityTitle;
    // A press of the left button, until it is released.
    bool pressed, dragged;
    int pressX;
    PlotView pressView;
    bool tracking; // WM_MOUSELEAVE asked for
};

PlotState* GetState(HWND window)
{
    return (PlotState*)GetWindowLongPtrA(window, GWLP_USERDATA);
}

int Scaled(const PlotState* state, int pixels)
{
    return ScalePlotLength(pixels, state->dpi);
}

COLORREF Colour(int rank)
{
    if (rank < 0)
        return PLOT_GREY;
    return PLOT_COLOURS[rank % (int)(sizeof PLOT_COLOURS / sizeof PLOT_COLOURS[0])];
}

bool HasData(const PlotState* state)
{
    return !state->energy.empty();
}

std::string LoadText(UINT id)
{
    char* loaded = LoadStringAlloc(id);
    std::string text = loaded != NULL ? loaded : "";
    FreeText(loaded);
    return text;
}

SIZE MeasureText(HDC dc, const std::string& text)
{
    SIZE size = {0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), (int)text.size(), &size);
    return size;
}

// The number of fraction digits that show a step's ticks apart.
int StepDecimals(double step)
{
    if (!(step > 0))
        return 0;
    int decimals = (int)ceil(-log10(step) - 1e-9);
    return std::min(std::max(decimals, 0), 6);
}

std::string FormatEnergyTick(double value, double step)
{
    if (fabs(value) < step / 2)
        value = 0; // the tick at zero, reached by adding steps, read "-0"
    char text[32];
    snprintf(text, sizeof text, "%.*f", StepDecimals(step), value);
    return text;
}

// Counts as "12k" or "1.5M" once they are large; small values keep the
// digits their step needs.
std::string FormatIntensityTick(double value, double step, double largest)
{
    double unit = largest >= 1e7 ? 1e6 : largest >= 1e4 ? 1e3 : 1;
    const char* suffix = unit == 1e6 ? "M" : unit == 1e3 ? "k" : "";
    double shown = value / unit;
    if (fabs(shown) < step / unit / 2)
        shown = 0; // no "-0"
    char text[32];
    snprintf(text, sizeof text, "%.*f%s", StepDecimals(step / unit), shown, suffix);
    return text;
}

double PlaceY(const PlotState* state, double value)
{
    double span = state->intensityHigh - state->intensityLow;
    return state->curve.bottom -
           (value - state->intensityLow) / span * (state->curve.bottom - state->curve.top);
}

bool IsVisible(const PlotView& view, double energy)
{
    return energy >= view.low && energy <= view.high;
}

// The range of the intensities (and the background) within the energies
// shown, with a little room above.
void ChooseIntensityRange(PlotState* state)
{
    double low = 0, high = 0;
    bool any = false;
    for (size_t i = 0; i < state->energy.size(); i++) {
        if (!IsVisible(state->view, state->energy[i]))
            continue;
        double values[2] = {state->intensity[i],
                            state->background.empty() ? state->intensity[i] : state->background[i]};
        for (double value : values) {
            if (!isfinite(value))
                continue;
            low = any ? std::min(low, value) : value;
            high = any ? std::max(high, value) : value;
            any = true;
        }
    }
    if (!(high > low))
        high = low + 1;
    state->intensityLow = low;
    state->intensityHigh = high + (high - low) * PLOT_HEADROOM;
}

// The widest intensity tick label, for the room left of the axis.
int WidestIntensityTick(HDC dc, const PlotState* state, double step)
{
    double largest = std::max(fabs(state->intensityLow), fabs(state->intensityHigh));
    int widest = 0;
    for (double tick = ceil(state->intensityLow / step) * step; tick <= state->intensityHigh;
         tick += step)
        widest =
            std::max(widest, (int)MeasureText(dc, FormatIntensityTick(tick, step, largest)).cx);
    return widest;
}

double IntensityStep(const PlotState* state)
{
    int rows = (state->curve.bottom - state->curve.top) / std::max(3 * state->textHeight, 1);
    return ChooseTickStep(state->intensityHigh - state->intensityLow, std::max(rows, 1));
}

double EnergyStep(const PlotState* state)
{
    int columns = (state->view.right - state->view.left) / Scaled(state, PLOT_TICK_SPACING);
    return ChooseTickStep(state->view.high - state->view.low, std::max(columns, 1));
}

// A label's text, cut with an ellipsis to the length the band holds.
std::string FitLabel(HDC dc, const std::string& label, int room)
{
    if (MeasureText(dc, label).cx <= room)
        return label;
    std::string cut = label;
    while (!cut.empty()) {
        // One character off the end: a UTF-8 lead byte and its continuations.
        size_t end = cut.size() - 1;
        while (end > 0 && ((unsigned char)cut[end] & 0xC0) == 0x80)
            end--;
        cut.erase(end);
        if (MeasureText(dc, cut + PLOT_ELLIPSIS).cx <= room)
            break;
    }
    return cut + PLOT_ELLIPSIS;
}

// The labels of the peaks shown, placed side by side in the band: the
// explained before the unexplained, then by height, when not all fit.
void ArrangeLabels(HDC dc, PlotState* state)
{
    state->labels.clear();
    std::vector<LabelWish> wishes;
    for (size_t i = 0; i < state->peaks.size(); i++) {
        const StoredPeak& peak = state->peaks[i];
        if (!IsVisible(state->view, peak.energy))
            continue;
        double height = std::max(peak.height, 0.0);
        double priority = peak.rank >= 0 ? height : -1 / (1 + height);
        wishes.push_back({i, EnergyToX(state->view, peak.energy), priority});
    }
    int half = state->textHeight / 2;
    int gap = state->textHeight + Scaled(state, 1);
    std::vector<LabelPlace> places =
        PlaceLabels(wishes, gap, state->curve.left + half, state->curve.right - half);
    int room = state->labelBase - state->labelTop;
    for (const LabelPlace& place : places) {
        DrawnLabel label;
        label.place = place;
        label.text = FitLabel(dc, state->peaks[place.peak].label, room);
        int length = MeasureText(dc, label.text).cx;
        int x = (int)floor(place.x + 0.5) - half;
        label.box = RECT{x, state->labelBase - length, x + state->textHeight, state->labelBase};
        state->labels.push_back(label);
    }
}

// Lays the plot out for its size, DPI, font and the energies shown: the
// label band on top, the curve's area, the axes' ticks and titles.
void Arrange(HWND window, PlotState* state, HDC dc)
{
    RECT client;
    GetClientRect(window, &client);
    HGDIOBJ previous =
        SelectObject(dc, state->font != NULL ? state->font : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    state->textHeight = std::max((int)metrics.tmHeight, 1);
    int margin = Scaled(state, PLOT_MARGIN), gap = Scaled(state, PLOT_GAP);
    int tick = Scaled(state, PLOT_TICK);
    int height = state->textHeight;

    state->curve.bottom = client.bottom - margin - height - gap - height - gap / 2 - tick;
    int longest = 0;
    for (const StoredPeak& peak : state->peaks)
        longest = std::max(longest, (int)MeasureText(dc, peak.label).cx);
    int usable = std::max((int)state->curve.bottom - margin, 0);
    int band = std::min(longest + gap, (int)(usable * PLOT_LABEL_BAND_SHARE));
    state->labelTop = margin;
    state->labelBase = margin + (state->peaks.empty() ? 0 : band);
    state->curve.top = state->labelBase + Scaled(state, PLOT_LEADER) + gap;
    if (state->curve.bottom < state->curve.top + height)
        state->curve.bottom = state->curve.top + height;

    ChooseIntensityRange(state);
    int widest = WidestIntensityTick(dc, state, IntensityStep(state));
    state->curve.left = margin + height + gap + widest + gap + tick;
    // Half the widest energy label may stand right of the axis's end.
    int energyLabel = (int)MeasureText(dc, "0000.00").cx;
    state->curve.right = std::max(client.right - margin - energyLabel / 2, state->curve.left + 1);
    PlacePlotView(&state->view, state->curve.left, state->curve.right);
    ArrangeLabels(dc, state);
    SelectObject(dc, previous);
    state->arranged = true;
}

void EnsureArranged(HWND window, PlotState* state)
{
    if (state->arranged)
        return;
    HDC dc = GetDC(window);
    if (dc == NULL)
        return;
    Arrange(window, state, dc);
    ReleaseDC(window, dc);
}

// Every change to what is shown: laid out again, painted again.
void Refresh(HWND window, PlotState* state)
{
    state->arranged = false;
    InvalidateRect(window, NULL, FALSE);
}

void DrawLine(HDC dc, int x1, int y1, int x2, int y2)
{
    MoveToEx(dc, x1, y1, NULL);
    LineTo(dc, x2, y2);
}

// The text centred on x, its top at y.
void DrawCentredText(HDC dc, const std::string& text, int x, int y)
{
    SIZE size = MeasureText(dc, text);
    TextOutA(dc, x - size.cx / 2, y, text.c_str(), (int)text.size());
}

void DrawAxes(HDC dc, const PlotState* state)
{
    const RECT& curve = state->curve;
    int tick = Scaled(state, PLOT_TICK), gap = Scaled(state, PLOT_GAP);
    HPEN pen = CreatePen(PS_SOLID, std::max(Scaled(state, 1), 1), PLOT_INK);
    HGDIOBJ previousPen = SelectObject(dc, pen);
    SetTextColor(dc, PLOT_INK);
    DrawLine(dc, curve.left, curve.top, curve.left, curve.bottom);
    DrawLine(dc, curve.left, curve.bottom, curve.right + 1, curve.bottom);
    const PlotView& view = state->view;
    double step = EnergyStep(state);
    for (double energy = ceil(view.low / step) * step; energy <= view.high + step * 1e-9;
         energy += step) {
        int x = (int)floor(EnergyToX(view, energy) + 0.5);
        DrawLine(dc, x, curve.bottom, x, curve.bottom + tick);
        DrawCentredText(dc, FormatEnergyTick(energy, step), x, curve.bottom + tick + gap / 2);
    }
    DrawCentredText(dc, state->energyTitle, (curve.left + curve.right) / 2,
                    curve.bottom + tick + gap / 2 + state->textHeight + gap);

    double istep = IntensityStep(state);
    double largest = std::max(fabs(state->intensityLow), fabs(state->intensityHigh));
    SetTextAlign(dc, TA_RIGHT | TA_TOP);
    for (double value = ceil(state->intensityLow / istep) * istep; value <= state->intensityHigh;
         value += istep) {
        int y = (int)floor(PlaceY(state, value) + 0.5);
        DrawLine(dc, curve.left - tick, y, curve.left, y);
        std::string text = FormatIntensityTick(value, istep, largest);
        TextOutA(dc, curve.left - tick - gap, y - state->textHeight / 2, text.c_str(),
                 (int)text.size());
    }
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    // The intensity axis's title reads upwards, centred on the axis.
    HGDIOBJ previousFont = SelectObject(dc, state->upright);
    int length = (int)MeasureText(dc, state->intensityTitle).cx;
    TextOutA(dc, Scaled(state, PLOT_MARGIN), (curve.top + curve.bottom + length) / 2,
             state->intensityTitle.c_str(), (int)state->intensityTitle.size());
    SelectObject(dc, previousFont);
    SelectObject(dc, previousPen);
    DeleteObject(pen);
}

// The points of one curve as pixels, in the file's order: only those over
// the range shown and a neighbour either side, cut where they cross its
// ends, so that no coordinate grows past what GDI draws. With many more
// points than pixel columns, each column keeps its highest and lowest.
std::vector<POINT> CurvePoints(const PlotState* state, const std::vector<double>& values)
{
    std::vector<POINT> points;
    const PlotView& view = state->view;
    double left = view.left - 1.0, right = view.right + 1.0;
    bool dense = values.size() > 2 * (size_t)(view.right - view.left);
    double previousX = 0, previousY = 0;
    bool havePrevious = false;
    auto add = [&](double x, double y) {
        POINT point = {(LONG)floor(x + 0.5), (LONG)floor(y + 0.5)};
        if (dense && points.size() >= 2 && points[points.size() - 2].x == point.x) {
            // The column already has two points: widen them to this one.
            POINT& a = points[points.size() - 2];
            POINT& b = points.back();
            a.y = std::min(a.y, point.y);
            b.y = std::max(b.y, point.y);
            return;
        }
        points.push_back(point);
    };
    for (size_t i = 0; i < values.size(); i++) {
        double energy = state->energy[i], value = values[i];
        if (!isfinite(energy) || !isfinite(value)) {
            havePrevious = false;
            continue;
        }
        double x = EnergyToX(view, energy), y = PlaceY(state, value);
        if (havePrevious) {
            // The part of the segment from the previous point that lies
            // over the range shown.
            double x1 = previousX, y1 = previousY, x2 = x, y2 = y;
            double from = std::max(std::min(x1, x2), left), to = std::min(std::max(x1, x2), right);
            if (from <= to) {
                auto at = [&](double px) {
                    return x2 == x1 ? y2 : y1 + (y2 - y1) * (px - x1) / (x2 - x1);
                };
                double startX = std::min(std::max(x1, left), right);
                double endX = std::min(std::max(x2, left), right);
                if (points.empty() || startX != previousX)
                    add(startX, at(startX));
                add(endX, at(endX));
            }
        } else if (x >= left && x <= right) {
            add(x, y);
        }
        previousX = x;
        previousY = y;
        havePrevious = true;
    }
    return points;
}

void DrawCurves(HDC dc, const PlotState* state)
{
    int saved = SaveDC(dc);
    const RECT& curve = state->curve;
    IntersectClipRect(dc, curve.left + 1, curve.top, curve.right + 1, curve.bottom);
    int width = std::max(Scaled(state, 1), 1);
    if (!state->background.empty()) {
        LOGBRUSH brush = {BS_SOLID, PLOT_GREY, 0};
        DWORD dashes[2] = {(DWORD)Scaled(state, PLOT_DASH), (DWORD)Scaled(state, PLOT_DASH_GAP)};
        HPEN dashed =
            ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, width, &brush, 2, dashes);
        HGDIOBJ previous = SelectObject(dc, dashed);
        std::vector<POINT> points = CurvePoints(state, state->background);
        if (points.size() >= 2)
            Polyline(dc, points.data(), (int)points.size());
        SelectObject(dc, previous);
        DeleteObject(dashed);
    }
    HPEN pen = CreatePen(PS_SOLID, width, PLOT_INK);
    HGDIOBJ previous = SelectObject(dc, pen);
    std::vector<POINT> points = CurvePoints(state, state->intensity);
    if (points.size() >= 2)
        Polyline(dc, points.data(), (int)points.size());
    SelectObject(dc, previous);
    DeleteObject(pen);
    RestoreDC(dc, saved);
}

// Where a peak's mark sits: just above the curve at the peak.
int MarkY(const PlotState* state, const StoredPeak& peak)
{
    double y = PlaceY(state, peak.top) - Scaled(state, PLOT_MARK_RADIUS) - Scaled(state, 2);
    return (int)std::min(std::max(y, (double)state->curve.top), (double)state->curve.bottom);
}

void DrawSelection(HDC dc, const PlotState* state)
{
    if (state->selected < 0 || !IsVisible(state->view, state->peaks[state->selected].energy))
        return;
    int x = (int)floor(EnergyToX(state->view, state->peaks[state->selected].energy) + 0.5);
    int half = Scaled(state, PLOT_PICK);
    HBRUSH shade = CreateSolidBrush(PLOT_SHADE);
    RECT column = {x - half, state->curve.top, x + half + 1, state->curve.bottom};
    FillRect(dc, &column, shade);
    for (const DrawnLabel& label : state->labels)
        if ((int)label.place.peak == state->selected) {
            RECT box = label.box;
            InflateRect(&box, Scaled(state, 2), Scaled(state, 2));
            FillRect(dc, &box, shade);
        }
    DeleteObject(shade);
}

void DrawPeaks(HDC dc, const PlotState* state)
{
    int radius = Scaled(state, PLOT_MARK_RADIUS);
    int width = std::max(Scaled(state, 1), 1);
    for (const StoredPeak& peak : state->peaks) {
        if (!IsVisible(state->view, peak.energy))
            continue;
        int x = (int)floor(EnergyToX(state->view, peak.energy) + 0.5);
        int y = MarkY(state, peak);
        HPEN pen = CreatePen(PS_SOLID, width, Colour(peak.rank));
        HBRUSH fill = CreateSolidBrush(peak.rank >= 0 ? Colour(peak.rank) : PLOT_PAPER);
        HGDIOBJ previousPen = SelectObject(dc, pen), previousBrush = SelectObject(dc, fill);
        Ellipse(dc, x - radius, y - radius, x + radius + 1, y + radius + 1);
        SelectObject(dc, previousBrush);
        SelectObject(dc, previousPen);
        DeleteObject(fill);
        DeleteObject(pen);
    }
    // Each label: a leader from above its mark up to the band, then the
    // text reading upwards from the band's base.
    HGDIOBJ previousFont = SelectObject(dc, state->upright);
    int leader = Scaled(state, PLOT_LEADER);
    for (const DrawnLabel& label : state->labels) {
        const StoredPeak& peak = state->peaks[label.place.peak];
        COLORREF colour = Colour(peak.rank);
        HPEN pen = CreatePen(PS_SOLID, std::max(Scaled(state, 1) / 2, 1), colour);
        HGDIOBJ previousPen = SelectObject(dc, pen);
        int x = (int)floor(label.place.wished + 0.5);
        int centre = (label.box.left + label.box.right) / 2;
        POINT points[3] = {{x, MarkY(state, peak) - radius - Scaled(state, 2)},
                           {x, state->labelBase + leader},
                           {centre, state->labelBase + Scaled(state, 2)}};
        if (points[0].y > points[1].y)
            Polyline(dc, points, 3);
        SelectObject(dc, previousPen);
        DeleteObject(pen);
        SetTextColor(dc, colour);
        TextOutA(dc, label.box.left, label.box.bottom, label.text.c_str(), (int)label.text.size());
    }
    SelectObject(dc, previousFont);
}

void DrawHint(HWND window, HDC dc)
{
    char* hint = GetWindowTextAlloc(window);
    if (hint == NULL)
        return;
    RECT client;
    GetClientRect(window, &client);
    InflateRect(&client, -client.right / 8, -client.bottom / 3);
    SetTextColor(dc, PLOT_GREY);
    DrawTextA(dc, hint, -1, &client, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    FreeText(hint);
}

void Paint(HWND window, PlotState* state, HDC dc)
{
    if (!state->arranged)
        Arrange(window, state, dc);
    RECT client;
    GetClientRect(window, &client);
    HBRUSH paper = CreateSolidBrush(PLOT_PAPER);
    FillRect(dc, &client, paper);
    DeleteObject(paper);
    HGDIOBJ previousFont =
        SelectObject(dc, state->font != NULL ? state->font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    if (HasData(state)) {
        DrawSelection(dc, state);
        DrawAxes(dc, state);
        DrawCurves(dc, state);
        DrawPeaks(dc, state);
    } else {
        DrawHint(window, dc);
    }
    if (GetFocus() == window) {
        InflateRect(&client, -1, -1);
        SetTextColor(dc, PLOT_INK);
        DrawFocusRect(dc, &client);
    }
    SelectObject(dc, previousFont);
}

void OnPaint(HWND window, PlotState* state)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (dc == NULL)
        return;
    RECT client;
    GetClientRect(window, &client);
    HDC buffer = NULL;
    HPAINTBUFFER painting = BeginBufferedPaint(dc, &client, BPBF_COMPATIBLEBITMAP, NULL, &buffer);
    if (painting != NULL) {
        Paint(window, state, buffer);
        EndBufferedPaint(painting, TRUE);
    } else {
        Paint(window, state, dc); // no buffer: straight to the screen
    }
    EndPaint(window, &paint);
}

// The font turned a quarter to the left, reading upwards.
void MakeUprightFont(PlotState* state)
{
    if (state->upright != NULL)
        DeleteObject(state->upright);
    state->upright = NULL;
    LOGFONTA description;
    HGDIOBJ font = state->font != NULL ? (HGDIOBJ)state->font : GetStockObject(DEFAULT_GUI_FONT);
    if (GetObjectA(font, sizeof description, &description) != sizeof description)
        return;
    description.lfEscapement = 900;
    description.lfOrientation = 900;
    state->upright = CreateFontIndirectA(&description);
}

double NearestIntensity(const PlotState* state, double energy)
{
    double best = 0, distance = INFINITY;
    for (size_t i = 0; i < state->energy.size(); i++) {
        double d = fabs(state->energy[i] - energy);
        if (d < distance && isfinite(state->intensity[i])) {
            distance = d;
            best = state->intensity[i];
        }
    }
    return best;
}

void SetData(HWND window, PlotState* state, const PlotData* data)
{
    state->energy.clear();
    state->intensity.clear();
    state->background.clear();
    state->peaks.clear();
    state->selected = -1;
    double low = 0, high = 1, step = 0;
    if (data != NULL && data->count > 0) {
        state->energy.assign(data->energy, data->energy + data->count);
        state->intensity.assign(data->intensity, data->intensity + data->count);
        if (data->background != NULL)
            state->background.assign(data->background, data->background + data->count);
        bool any = false;
        for (double energy : state->energy) {
            if (!isfinite(energy))
                continue;
            low = any ? std::min(low, energy) : energy;
            high = any ? std::max(high, energy) : energy;
            any = true;
        }
        step = data->count > 1 ? (high - low) / (double)(data->count - 1) : 0;
        for (size_t i = 0; i < data->peakCount; i++) {
            const PlotPeak& peak = data->peaks[i];
            state->peaks.push_back(
                {peak.energy, peak.height, peak.rank, peak.label != NULL ? peak.label : "", 0});
            state->peaks.back().top = NearestIntensity(state, peak.energy);
        }
    }
    double smallest = std::max(PLOT_SMALLEST_SPAN, PLOT_SMALLEST_POINTS * step);
    state->view = MakePlotView(low, high, smallest, state->view.left, state->view.right);
    Refresh(window, state);
}

void Notify(HWND window, NMHDR* header, UINT code)
{
    header->hwndFrom = window;
    header->idFrom = (UINT_PTR)GetDlgCtrlID(window);
    header->code = code;
    SendMessageA(GetParent(window), WM_NOTIFY, header->idFrom, (LPARAM)header);
}

void NotifyPointer(HWND window, PlotState* state, int x, int y)
{
    NMPLOTPOINTER pointer = {};
    EnsureArranged(window, state);
    POINT at = {x, y};
    pointer.inside = HasData(state) && PtInRect(&state->curve, at) && x <= state->curve.right;
    if (pointer.inside) {
        pointer.energy = XToEnergy(state->view, x);
        pointer.intensity = NearestIntensity(state, pointer.energy);
    }
    Notify(window, &pointer.header, PLN_POINTER);
}

// The peak under a point: a label in the band, or the nearest mark within
// reach over the curve. -1 for none.
int FindPeakAt(HWND window, PlotState* state, int x, int y)
{
    EnsureArranged(window, state);
    int reach = Scaled(state, PLOT_PICK);
    if (y < state->labelBase + Scaled(state, PLOT_LEADER)) {
        for (const DrawnLabel& label : state->labels) {
            RECT box = label.box;
            InflateRect(&box, 1, reach);
            POINT at = {x, y};
            if (PtInRect(&box, at))
                return (int)label.place.peak;
        }
        return -1;
    }
    int found = -1;
    double nearest = reach + 0.5;
    for (size_t i = 0; i < state->peaks.size(); i++) {
        if (!IsVisible(state->view, state->peaks[i].energy))
            continue;
        double distance = fabs(EnergyToX(state->view, state->peaks[i].energy) - x);
        if (distance <= nearest) {
            nearest = distance;
            found = (int)i;
        }
    }
    return found;
}

void SelectPeak(HWND window, PlotState* state, int peak)
{
    state->selected = peak >= 0 && (size_t)peak < state->peaks.size() ? peak : -1;
    if (state->selected >= 0)
        BringIntoPlotView(&state->view, state->peaks[state->selected].energy);
    Refresh(window, state);
}

void OnButtonDown(HWND window, PlotState* state, int x)
{
    SetFocus(window);
    SetCapture(window);
    state->pressed = true;
    state->dragged = false;
    state->pressX = x;
    state->pressView = state->view;
}

void OnMouseMove(HWND window, PlotState* state, int x, int y)
{
    if (!state->tracking) {
        TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, window, 0};
        state->tracking = TrackMouseEvent(&track) != FALSE;
    }
    if (state->pressed && HasData(state)) {
        if (abs(x - state->pressX) >= GetMetricForDpi(SM_CXDRAG, state->dpi))
            state->dragged = true;
        if (state->dragged) {
            state->view = state->pressView;
            PanPlotView(&state->view, x - state->pressX);
            Refresh(window, state);
        }
    }
    NotifyPointer(window, state, x, y);
}

void OnButtonUp(HWND window, PlotState* state, int x, int y)
{
    bool click = state->pressed && !state->dragged;
    state->pressed = false;
    if (GetCapture() == window)
        ReleaseCapture();
    if (!click)
        return;
    int peak = FindPeakAt(window, state, x, y);
    if (peak < 0)
        return;
    SelectPeak(window, state, peak);
    NMPLOTPEAK selected = {};
    selected.peak = peak;
    Notify(window, &selected.header, PLN_SELECTPEAK);
}

void OnWheel(HWND window, PlotState* state, int delta, int screenX, int screenY)
{
    if (!HasData(state))
        return;
    POINT at = {screenX, screenY};
    ScreenToClient(window, &at);
    EnsureArranged(window, state);
    double x =
        std::min(std::max((double)at.x, (double)state->view.left), (double)state->view.right);
    ZoomPlotView(&state->view, x, WheelZoomFactor(delta));
    Refresh(window, state);
}

BOOL OnKey(HWND window, PlotState* state, WPARAM key)
{
    if (!HasData(state))
        return FALSE;
    EnsureArranged(window, state);
    double width = state->view.right - state->view.left;
    double middle = (state->view.left + state->view.right) / 2.0;
    switch (key) {
    case VK_LEFT: // towards higher energies, drawn on the left
        PanPlotView(&state->view, width / 10);
        break;
    case VK_RIGHT:
        PanPlotView(&state->view, -width / 10);
        break;
    case VK_UP:
    case VK_ADD:
    case VK_OEM_PLUS:
        ZoomPlotView(&state->view, middle, WheelZoomFactor(WHEEL_DELTA));
        break;
    case VK_DOWN:
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
        ZoomPlotView(&state->view, middle, WheelZoomFactor(-WHEEL_DELTA));
        break;
    case VK_HOME:
        ShowWholePlot(&state->view);
        break;
    default:
        return FALSE;
    }
    Refresh(window, state);
    return TRUE;
}

LRESULT GetLabels(HWND window, PlotState* state, size_t room, PlotLabelBox* boxes)
{
    EnsureArranged(window, state);
    for (size_t i = 0; i < state->labels.size() && i < room && boxes != NULL; i++)
        boxes[i] = PlotLabelBox{(int)state->labels[i].place.peak, state->labels[i].box};
    return (LRESULT)state->labels.size();
}

BOOL OnCreate(HWND window)
{
    PlotState* state = new (std::nothrow) PlotState();
    if (state == NULL)
        return FALSE;
    state->dpi = GetWindowDpi(window);
    state->selected = -1;
    state->view = MakePlotView(0, 1, PLOT_SMALLEST_SPAN, 0, 1);
    state->energyTitle = LoadText(IDS_SPECTRA_ENERGY_AXIS);
    state->intensityTitle = LoadText(IDS_SPECTRA_INTENSITY_AXIS);
    MakeUprightFont(state);
    SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)state);
    BufferedPaintInit();
    return TRUE;
}

void OnDestroy(HWND window, PlotState* state)
{
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    if (state->upright != NULL)
        DeleteObject(state->upright);
    delete state;
    BufferedPaintUnInit();
}

LRESULT HandlePlotMessage(HWND window, PlotState* state, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case PLM_SETDATA:
        SetData(window, state, (const PlotData*)lParam);
        return TRUE;
    case PLM_SETSELECTED:
        SelectPeak(window, state, (int)wParam);
        return TRUE;
    case PLM_GETSELECTED:
        return state->selected;
    case PLM_GETVIEW:
        EnsureArranged(window, state);
        *(PlotView*)lParam = state->view;
        return TRUE;
    case PLM_SETRANGE:
        SetPlotRange(&state->view, ((const double*)lParam)[0], ((const double*)lParam)[1]);
        Refresh(window, state);
        return TRUE;
    case PLM_SHOWWHOLE:
        ShowWholePlot(&state->view);
        Refresh(window, state);
        return TRUE;
    case PLM_SETDPI:
        state->dpi = (UINT)wParam != 0 ? (UINT)wParam : state->dpi;
        Refresh(window, state);
        return TRUE;
    case PLM_GETLABELS:
        return GetLabels(window, state, (size_t)wParam, (PlotLabelBox*)lParam);
    }
    return 0;
}

LRESULT CALLBACK PlotProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE && !OnCreate(window))
        return FALSE;
    PlotState* state = GetState(window);
    if (state == NULL)
        return DefWindowProcA(window, message, wParam, lParam);
    if (message >= PLM_SETDATA && message <= PLM_GETLABELS)
        return HandlePlotMessage(window, state, message, wParam, lParam);
    switch (message) {
    case WM_NCDESTROY:
        OnDestroy(window, state);
        break;
    case WM_PAINT:
        OnPaint(window, state);
        return 0;
    case WM_PRINTCLIENT:
        Paint(window, state, (HDC)wParam);
        return 0;
    case WM_ERASEBKGND:
        return 1; // the paint fills everything
    case WM_SIZE:
        Refresh(window, state);
        return 0;
    case WM_SETFONT:
        state->font = (HFONT)wParam;
        MakeUprightFont(state);
        state->arranged = false;
        if (LOWORD(lParam))
            InvalidateRect(window, NULL, FALSE);
        return 0;
    case WM_GETFONT:
        return (LRESULT)state->font;
    case WM_SETTEXT:
        InvalidateRect(window, NULL, FALSE);
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(window, NULL, FALSE);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_KEYDOWN:
        if (OnKey(window, state, wParam))
            return 0;
        break;
    case WM_LBUTTONDOWN:
        OnButtonDown(window, state, GET_X_LPARAM(lParam));
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(window, state, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
        OnButtonUp(window, state, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_CAPTURECHANGED:
        state->pressed = false;
        return 0;
    case WM_LBUTTONDBLCLK:
        ShowWholePlot(&state->view);
        Refresh(window, state);
        return 0;
    case WM_MOUSELEAVE:
        state->tracking = false;
        NotifyPointer(window, state, -1, -1);
        return 0;
    case WM_MOUSEWHEEL:
        OnWheel(window, state, GET_WHEEL_DELTA_WPARAM(wParam), GET_X_LPARAM(lParam),
                GET_Y_LPARAM(lParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

BOOL RegisterSpectrumPlot(HINSTANCE instance)
{
    WNDCLASSEXA type = {};
    if (GetClassInfoExA(instance, SPECTRUM_PLOT_CLASS, &type))
        return TRUE;
    type.cbSize = sizeof type;
    type.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    type.lpfnWndProc = PlotProc;
    type.hInstance = instance;
    type.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_CROSS);
    type.lpszClassName = SPECTRUM_PLOT_CLASS;
    return RegisterClassExA(&type) != 0;
}
