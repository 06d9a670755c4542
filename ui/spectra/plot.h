// The spectrum plot: a control of its own, as the system's controls are. Its
// parent hands it a block's curve and peaks by message and hears of clicks
// and of the pointer through WM_NOTIFY; it never draws the plot itself.
//
// It draws the measured curve against binding energy falling to the right,
// the background under the peaks dashed, each peak marked on the curve in
// its element's colour (open and grey when unexplained) and labelled in a
// band above the curve, labels never over one another; the selected peak is
// shaded. Painting goes through a buffer (BeginBufferedPaint), or straight
// to the screen when no buffer can be had.
//
// The standard messages it honours: WM_SETFONT and WM_GETFONT (the font of
// its texts; labels are drawn in it turned upright), WM_MOUSEWHEEL (zoom
// about the pointer), a drag with the left button (pan), a click on a peak
// (PLN_SELECTPEAK), a double click (the whole block), WM_MOUSEMOVE and
// WM_MOUSELEAVE (PLN_POINTER), the keys Left and Right (pan), Up or + and
// Down or - (zoom about the middle) and Home (the whole block), and
// WM_PRINTCLIENT.
#pragma once

#include <windows.h>

#include "plot_view.h"

#define SPECTRUM_PLOT_CLASS "VantelixSpectrumPlot"

// One peak: where it is, how it ranks and what its label says.
struct PlotPeak {
    double energy;     // eV, binding, as measured
    double height;     // above the background: the tallest labels win when not all fit
    int rank;          // the element's place, from 0, for its colour; -1 unexplained
    const char* label; // UTF-8 ("Fe 2p3/2", "O KLL (Auger)", "?")
};

// A block's points in the file's order, and its peaks. The plot copies them.
struct PlotData {
    const double* energy; // binding, eV
    const double* intensity;
    const double* background; // one per point, or null
    size_t count;
    const PlotPeak* peaks;
    size_t peakCount;
};

// Where a label was drawn, in the plot's client coordinates.
struct PlotLabelBox {
    int peak;
    RECT box;
};

// Messages. None of them notifies the parent.
#define PLM_SETDATA                                                                                \
    (WM_USER + 1) // lParam: const PlotData*, or null to empty; the whole
                  // block shown, no peak selected
#define PLM_SETSELECTED                                                                            \
    (WM_USER + 2)                     // wParam: a peak's index or (WPARAM)-1; a peak outside
                                      // the range shown is panned into it
#define PLM_GETSELECTED (WM_USER + 3) // returns the selected peak or -1
#define PLM_GETVIEW (WM_USER + 4)     // lParam: PlotView* that receives the view
#define PLM_SETRANGE (WM_USER + 5)    // lParam: const double[2], the low and high energy to show
#define PLM_SHOWWHOLE (WM_USER + 6)   // the whole block
#define PLM_SETDPI (WM_USER + 7)      // wParam: the DPI to draw at (the parent's, on WM_DPICHANGED)
#define PLM_GETLABELS                                                                              \
    (WM_USER + 8) // wParam: room in lParam's PlotLabelBox array; returns
                  // the number of labels drawn, those that fit written

// Notifications (WM_NOTIFY, idFrom the plot's id).
#define PLN_SELECTPEAK (0U - 3100U) // NMPLOTPEAK: a click took a peak, now selected
#define PLN_POINTER (0U - 3101U)    // NMPLOTPOINTER: the pointer moved over the plot or left it

struct NMPLOTPEAK {
    NMHDR header;
    int peak;
};

struct NMPLOTPOINTER {
    NMHDR header;
    BOOL inside;      // over the curve's area of a plot with data
    double energy;    // eV under the pointer
    double intensity; // the measured intensity at the point nearest that energy
};

// Registers the window class once per process.
BOOL RegisterSpectrumPlot(HINSTANCE instance);
