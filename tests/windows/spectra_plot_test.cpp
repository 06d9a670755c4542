// The plot: the mapping of energies to pixels, zoom, pan and the labels'
// places, checked without a window; then the control itself driven by the
// mouse as a user drives it, on a real survey.
#include <gtest/gtest.h>

#include <windows.h>

#include <math.h>

#include <string>
#include <vector>

#include "plot.h"
#include "plot_view.h"
#include "spectra_harness.h"
#include "spectra_resource.h"
#include "spectra_window.h"

namespace
{

const char SURVEY[] = "mgfe2o4-spent-survey.vms";

// A survey from 1350 eV down to 0, drawn between pixels 60 and 960.
PlotView SurveyView()
{
    return MakePlotView(0, 1350, PLOT_SMALLEST_SPAN, 60, 960);
}

double Span(const PlotView& view)
{
    return view.high - view.low;
}

PlotView ViewOf(HWND plot)
{
    PlotView view = {};
    SendMessageA(plot, PLM_GETVIEW, 0, (LPARAM)&view);
    return view;
}

// A point of the plot in screen coordinates, as WM_MOUSEWHEEL carries it.
LPARAM ScreenPoint(HWND plot, int x, int y)
{
    POINT point = {x, y};
    ClientToScreen(plot, &point);
    return MAKELPARAM(point.x, point.y);
}

int CurveMiddle(HWND plot)
{
    RECT client;
    GetClientRect(plot, &client);
    return client.bottom * 3 / 4;
}

void ExpectLabelsApart(HWND plot)
{
    PlotLabelBox labels[256];
    int count = (int)SendMessageA(plot, PLM_GETLABELS, 256, (LPARAM)labels);
    ASSERT_LE(count, 256);
    RECT client;
    GetClientRect(plot, &client);
    for (int i = 0; i < count; i++) {
        SCOPED_TRACE(i);
        RECT inside;
        IntersectRect(&inside, &labels[i].box, &client);
        EXPECT_TRUE(EqualRect(&inside, &labels[i].box));
        EXPECT_GT(labels[i].box.bottom - labels[i].box.top, 0);
        for (int j = i + 1; j < count; j++) {
            RECT overlap;
            EXPECT_FALSE(IntersectRect(&overlap, &labels[i].box, &labels[j].box)) << "over " << j;
        }
    }
}

} // namespace

TEST(PlotView, BindingEnergyFallsToTheRightAndPixelsMapBack)
{
    PlotView view = SurveyView();
    EXPECT_DOUBLE_EQ(EnergyToX(view, 1350), 60);
    EXPECT_DOUBLE_EQ(EnergyToX(view, 0), 960);
    EXPECT_DOUBLE_EQ(EnergyToX(view, 675), 510);
    for (double x : {60.0, 61.5, 333.0, 959.0})
        EXPECT_NEAR(EnergyToX(view, XToEnergy(view, x)), x, 1e-9);
    // The same energies at twice the pixels: a new DPI keeps what is shown.
    PlacePlotView(&view, 120, 1920);
    EXPECT_DOUBLE_EQ(EnergyToX(view, 675), 1020);
    EXPECT_DOUBLE_EQ(view.high, 1350);
}

TEST(PlotView, ZoomKeepsTheEnergyUnderThePointerWithinTheBlock)
{
    const struct {
        double x, factor, span;
    } cases[] = {
        {510, 0.8, 1080},                // the middle, one notch in
        {100, 0.5, 675},                 // near the left end
        {900, 0.25, 337.5},              // near the right end
        {300, 1e-6, PLOT_SMALLEST_SPAN}, // no narrower than the smallest span
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.x);
        PlotView view = SurveyView();
        double under = XToEnergy(view, each.x);
        ZoomPlotView(&view, each.x, each.factor);
        EXPECT_NEAR(Span(view), each.span, 1e-9);
        EXPECT_NEAR(XToEnergy(view, each.x), under, 1e-9);
    }
    // Out again past the whole block: the whole block, no more.
    PlotView view = SurveyView();
    ZoomPlotView(&view, 200, 0.5);
    ZoomPlotView(&view, 800, 4);
    EXPECT_DOUBLE_EQ(view.low, 0);
    EXPECT_DOUBLE_EQ(view.high, 1350);
    // Near an end, zooming out slides the range back inside the block.
    view = SurveyView();
    SetPlotRange(&view, 1200, 1350);
    ZoomPlotView(&view, 100, 2);
    EXPECT_DOUBLE_EQ(view.high, 1350);
    EXPECT_NEAR(Span(view), 300, 1e-9);
    EXPECT_NEAR(WheelZoomFactor(120), 0.8, 1e-12);
    EXPECT_NEAR(WheelZoomFactor(-240), 1.5625, 1e-12);
}

TEST(PlotView, PanFollowsTheDragAndStopsAtTheBlocksEnds)
{
    PlotView view = SurveyView();
    SetPlotRange(&view, 500, 590); // 90 eV over 900 pixels: 0.1 eV a pixel
    PanPlotView(&view, 100);       // dragged right: higher energies come in
    EXPECT_NEAR(view.low, 510, 1e-9);
    EXPECT_NEAR(view.high, 600, 1e-9);
    PanPlotView(&view, -300);
    EXPECT_NEAR(view.low, 480, 1e-9);
    PanPlotView(&view, 1e6);
    EXPECT_DOUBLE_EQ(view.high, 1350);
    EXPECT_NEAR(Span(view), 90, 1e-9);
    PanPlotView(&view, -1e7);
    EXPECT_DOUBLE_EQ(view.low, 0);
    BringIntoPlotView(&view, 700);
    EXPECT_NEAR(view.high, 700, 1e-9);
    ShowWholePlot(&view);
    EXPECT_DOUBLE_EQ(view.low, 0);
    EXPECT_DOUBLE_EQ(view.high, 1350);
}

TEST(PlotView, TicksAreRoundAndFewerThanAsked)
{
    EXPECT_DOUBLE_EQ(ChooseTickStep(1350, 10), 200);
    EXPECT_DOUBLE_EQ(ChooseTickStep(1350, 5), 500);
    EXPECT_DOUBLE_EQ(ChooseTickStep(2.5, 5), 0.5);
    EXPECT_DOUBLE_EQ(ChooseTickStep(12000, 4), 5000);
}

TEST(PlotView, LabelsStandApartNearTheirPeaksAndTheStrongestStay)
{
    const double gap = 14, left = 10, right = 500;
    // Alone, a label stands on its peak.
    std::vector<LabelPlace> alone = PlaceLabels({{0, 200, 1}}, gap, left, right);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_DOUBLE_EQ(alone[0].x, 200);
    // Five peaks on one spot spread evenly around it.
    std::vector<LabelWish> cluster;
    for (size_t i = 0; i < 5; i++)
        cluster.push_back({i, 300, 1});
    std::vector<LabelPlace> spread = PlaceLabels(cluster, gap, left, right);
    ASSERT_EQ(spread.size(), 5u);
    EXPECT_DOUBLE_EQ(spread[0].x, 300 - 2 * gap);
    EXPECT_DOUBLE_EQ(spread[4].x, 300 + 2 * gap);
    // At the edge they stay inside.
    std::vector<LabelWish> edge = {{0, 12, 1}, {1, 11, 1}, {2, 10, 1}};
    for (const LabelPlace& place : PlaceLabels(edge, gap, left, right))
        EXPECT_GE(place.x, left);
    // More than fit: the highest priorities keep a label, each apart.
    std::vector<LabelWish> crowd;
    for (size_t i = 0; i < 100; i++)
        crowd.push_back({i, 10 + 4.9 * i, (double)(i % 7)});
    std::vector<LabelPlace> kept = PlaceLabels(crowd, gap, left, right);
    EXPECT_EQ(kept.size(), (size_t)((right - left) / gap) + 1);
    for (size_t i = 0; i < kept.size(); i++) {
        EXPECT_GE(kept[i].x, left);
        EXPECT_LE(kept[i].x, right);
        if (i > 0) {
            EXPECT_GE(kept[i].x - kept[i - 1].x, gap - 1e-9);
        }
        EXPECT_GE(crowd[kept[i].peak].priority, 1.0);
    }
}

TEST(SpectraPlot, TheWheelZoomsTheEnergyAxisAboutThePointer)
{
    HWND window = StartSpectra(ScanPath(SURVEY).c_str());
    ASSERT_NE(window, nullptr);
    HWND plot = GetDlgItem(window, IDC_SPECTRA_PLOT);
    PlotView whole = ViewOf(plot);
    int x = (whole.left + 2 * whole.right) / 3, y = CurveMiddle(plot);
    double under = XToEnergy(whole, x);
    SendMessageA(plot, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), ScreenPoint(plot, x, y));
    PlotView in = ViewOf(plot);
    EXPECT_NEAR(Span(in), 0.8 * Span(whole), 1e-6);
    EXPECT_NEAR(XToEnergy(in, x), under, 1e-6);
    SendMessageA(plot, WM_MOUSEWHEEL, MAKEWPARAM(0, 2 * WHEEL_DELTA), ScreenPoint(plot, x, y));
    PlotView further = ViewOf(plot);
    EXPECT_NEAR(Span(further), 0.8 * 0.8 * 0.8 * Span(whole), 1e-6);
    EXPECT_NEAR(XToEnergy(further, x), under, 1e-6);
    ExpectLabelsApart(plot);
    // Back out, past the whole block.
    SendMessageA(plot, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)(-10 * WHEEL_DELTA)),
                 ScreenPoint(plot, x, y));
    PlotView out = ViewOf(plot);
    EXPECT_DOUBLE_EQ(out.low, whole.low);
    EXPECT_DOUBLE_EQ(out.high, whole.high);
    CloseSpectra(window);
}

// The wheel goes to the control with the focus; over the plot, the window
// hands it to the plot, as a user expects.
TEST(SpectraPlot, TheWheelOverThePlotZoomsItWhicheverControlHasTheFocus)
{
    HWND window = StartSpectra(ScanPath(SURVEY).c_str());
    ASSERT_NE(window, nullptr);
    SetForegroundWindow(window);
    HWND plot = GetDlgItem(window, IDC_SPECTRA_PLOT);
    SetFocus(GetDlgItem(window, IDC_SPECTRA_PEAKS));
    PlotView whole = ViewOf(plot);
    int x = (whole.left + whole.right) / 2;
    MSG wheel = {GetFocus(),
                 WM_MOUSEWHEEL,
                 MAKEWPARAM(0, WHEEL_DELTA),
                 ScreenPoint(plot, x, CurveMiddle(plot)),
                 0,
                 {0, 0}};
    EXPECT_TRUE(TranslateSpectraMessage(window, NULL, &wheel));
    EXPECT_NEAR(Span(ViewOf(plot)), 0.8 * Span(whole), 1e-6);
    CloseSpectra(window);
}

TEST(SpectraPlot, DraggingPansAndADoubleClickShowsTheWholeBlock)
{
    HWND window = StartSpectra(ScanPath(SURVEY).c_str());
    ASSERT_NE(window, nullptr);
    HWND plot = GetDlgItem(window, IDC_SPECTRA_PLOT);
    PlotView whole = ViewOf(plot);
    const double range[2] = {500, 700};
    SendMessageA(plot, PLM_SETRANGE, 0, (LPARAM)range);
    PlotView zoomed = ViewOf(plot);
    double perPixel = Span(zoomed) / (zoomed.right - zoomed.left);
    int x = (zoomed.left + zoomed.right) / 2, y = CurveMiddle(plot);
    SendMessageA(plot, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(plot, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 40, y));
    SendMessageA(plot, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 100, y));
    SendMessageA(plot, WM_LBUTTONUP, 0, MAKELPARAM(x + 100, y));
    PlotView panned = ViewOf(plot);
    EXPECT_NEAR(panned.low, 500 + 100 * perPixel, 1e-6);
    EXPECT_NEAR(panned.high, 700 + 100 * perPixel, 1e-6);
    // A drag is no click: no peak was taken.
    EXPECT_EQ(SelectedRow(window, IDC_SPECTRA_PEAKS), -1);
    // The energy axis's keys pan and zoom too.
    SendMessageA(plot, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_NEAR(ViewOf(plot).low, panned.low - Span(panned) / 10, 1e-6);
    SendMessageA(plot, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
    PlotView again = ViewOf(plot);
    EXPECT_DOUBLE_EQ(again.low, whole.low);
    EXPECT_DOUBLE_EQ(again.high, whole.high);
    CloseSpectra(window);
}

TEST(SpectraPlot, TheStatusBarShowsTheEnergyAndIntensityUnderThePointer)
{
    HWND window = StartSpectra(ScanPath(SURVEY).c_str());
    ASSERT_NE(window, nullptr);
    HWND plot = GetDlgItem(window, IDC_SPECTRA_PLOT);
    PlotView view = ViewOf(plot);
    int x = (view.left + view.right) / 2;
    SendMessageA(plot, WM_MOUSEMOVE, 0, MAKELPARAM(x, CurveMiddle(plot)));
    char energy[32];
    snprintf(energy, sizeof energy, "%.2f eV, intensity ", XToEnergy(view, x));
    std::string shown = StatusText(window, 0);
    EXPECT_EQ(shown.find(energy), 0u) << shown;
    EXPECT_GT(atof(shown.c_str() + strlen(energy)), 0.0) << shown;
    // Over the label band there is no energy to say.
    SendMessageA(plot, WM_MOUSEMOVE, 0, MAKELPARAM(x, 2));
    EXPECT_EQ(StatusText(window, 0), "");
    CloseSpectra(window);
}

TEST(SpectraPlot, TheLabelsOfRealSurveysNeverOverlap)
{
    for (const char* name : {"mgfe2o4-spent-survey.vms", "ws2-mos2-flakes-wide.vms",
                             "fe-ni-co-mixed-oxides.vms", "omicron_eis.vms"}) {
        SCOPED_TRACE(name);
        HWND window = StartSpectra(ScanPath(name).c_str());
        ASSERT_NE(window, nullptr);
        HWND plot = GetDlgItem(window, IDC_SPECTRA_PLOT);
        ExpectLabelsApart(plot);
        // A narrow window crowds them.
        SetWindowPos(window, NULL, 0, 0, 400, 500, SWP_NOMOVE | SWP_NOZORDER);
        ExpectLabelsApart(plot);
        CloseSpectra(window);
    }
}
