// What the spectrum plot shows and where, apart from the window that paints
// it: the energies shown and the pixels they fall on at the window's DPI,
// zoom and pan, the ticks of the axes and where the peak labels stand.
// Portable: no window system here, so that a test checks the mapping, the
// zoom and the labels without a window.
#pragma once

#include <stddef.h>

#include <vector>

// Lengths of the plot in pixels at 96 DPI; the plot scales them to its own.
enum {
    PLOT_MARGIN = 8,        // around everything
    PLOT_GAP = 4,           // between the parts (tick labels, axis titles, labels, curve)
    PLOT_TICK = 5,          // tick marks
    PLOT_MARK_RADIUS = 3,   // a peak's mark on the curve
    PLOT_LEADER = 6,        // the bend of a label's leader under the label band
    PLOT_PICK = 6,          // a click this near a peak's mark or label takes the peak
    PLOT_TICK_SPACING = 80, // the fewest pixels between two energy ticks
};

// The narrowest range zoom shows: this many eV, or a few points of the block.
#define PLOT_SMALLEST_SPAN 0.5
#define PLOT_SMALLEST_POINTS 8

// A length given at 96 DPI, at dpi.
int ScalePlotLength(int pixels, unsigned dpi);

// The energies shown and where they fall: binding energy falls to the right,
// so high is at the left edge x = left and low at the right edge x = right.
struct PlotView {
    double low, high;           // eV shown
    double wholeLow, wholeHigh; // eV of the whole block
    double smallestSpan;        // eV: zoom stops here
    int left, right;            // pixels of high and low
};

// A view of the whole range [low, high], between the pixels left and right.
// A range of no width is widened to the smallest span around it.
PlotView MakePlotView(double low, double high, double smallestSpan, int left, int right);
// The pixels of the energies change (a new size or DPI); the energies stay.
void PlacePlotView(PlotView* view, int left, int right);

double EnergyToX(const PlotView& view, double energy);
double XToEnergy(const PlotView& view, double x);

// Zooms about the pixel x: the energy under x stays under x while the range
// shown is multiplied by factor (below 1 zooms in), within the smallest span
// and the whole block; at the block's ends the range slides back inside.
void ZoomPlotView(PlotView* view, double x, double factor);
// The zoom factor of a wheel turn in WHEEL_DELTA units (120 a notch): each
// notch away from the user shows 0.8 of the range, each notch towards 1.25.
double WheelZoomFactor(int wheelDelta);
// Pans by dx pixels as a drag does: the energy that was under the pointer
// follows it, so dragging to the right shows higher energies. Stops at the
// block's ends.
void PanPlotView(PlotView* view, double dx);
// Shows [low, high], clamped as zoom and pan clamp.
void SetPlotRange(PlotView* view, double low, double high);
void ShowWholePlot(PlotView* view);
// Pans the least that brings energy inside the range shown.
void BringIntoPlotView(PlotView* view, double energy);

// A round tick step (1, 2 or 5 times a power of ten) giving at most
// maxTicks ticks over span; span itself when nothing fits.
double ChooseTickStep(double span, int maxTicks);

// A label a peak would like at x, and how much it matters when not all fit.
struct LabelWish {
    size_t peak;
    double x;
    double priority; // larger first
};
struct LabelPlace {
    size_t peak;
    double wished; // x of the peak
    double x;      // where the label stands
};

// Places labels of thickness gap side by side between left and right, none
// over another: when they cannot all stand there the highest priorities
// keep theirs. Each stands as near its peak as the others let it: the
// labels in order of their peaks, x[i] - i x gap must rise, and the
// least-squares rising fit to the wishes (pool adjacent violators) is
// taken, clamped to the bounds. Returned in order of x.
std::vector<LabelPlace> PlaceLabels(const std::vector<LabelWish>& wishes, double gap, double left,
                                    double right);
