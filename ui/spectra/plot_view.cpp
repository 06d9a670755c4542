/*
 * Does the plot's arithmetic: turning energies into pixels and back, keeping the shown range
 * inside the block, choosing a tick step and spreading labels apart. Energy falls from left to
 * right, so the high end sits at the left edge. A view comes from MakePlotView; zooming, panning
 * and bringing an energy into view all end in SetPlotRange, which keeps the limits.
 */
#include "plot_view.h"

#include <math.h>

#include <algorithm>

// Adding 48, half of 96, rounds to the nearest pixel: 5 at 144 DPI gives 768 / 96 = 8.
int ScalePlotLength(int pixels, unsigned dpi)
{
    return (int)(((long long)pixels * dpi + 48) / 96);
}

PlotView MakePlotView(double low, double high, double smallestSpan, int left, int right)
{
    if (high < low)
        std::swap(low, high);
    // A block narrower than smallestSpan is widened about its middle: 100 to 100 with a smallest
    // span of 2 becomes 99 to 101. SetPlotRange relies on the whole being no narrower.
    if (!(high - low >= smallestSpan)) {
        double middle = (low + high) / 2;
        low = middle - smallestSpan / 2;
        high = middle + smallestSpan / 2;
    }
    PlotView view = {low, high, low, high, smallestSpan, left, right};
    PlacePlotView(&view, left, right);
    return view;
}

void PlacePlotView(PlotView* view, int left, int right)
{
    view->left = left;
    // At least one pixel wide, since XToEnergy and PanPlotView divide by the width.
    view->right = right > left ? right : left + 1;
}

double EnergyToX(const PlotView& view, double energy)
{
    return view.left + (view.high - energy) / (view.high - view.low) * (view.right - view.left);
}

double XToEnergy(const PlotView& view, double x)
{
    return view.high - (x - view.left) / (view.right - view.left) * (view.high - view.low);
}

void SetPlotRange(PlotView* view, double low, double high)
{
    if (high < low)
        std::swap(low, high);
    double whole = view->wholeHigh - view->wholeLow;
    // The whole block's span is the last limit applied. For a block of 0 to 100, asking for 90 to
    // 130 keeps the span of 40 and slides to 60 to 100.
    double span = std::min(std::max(high - low, view->smallestSpan), whole);
    double middle = (low + high) / 2;
    low = middle - span / 2;
    // Slid back inside the block, the span kept.
    low = std::min(std::max(low, view->wholeLow), view->wholeHigh - span);
    view->low = low;
    view->high = low + span;
}

void ZoomPlotView(PlotView* view, double x, double factor)
{
    if (!(factor > 0))
        return;
    double anchor = XToEnergy(*view, x);
    double whole = view->wholeHigh - view->wholeLow;
    // Limited before the anchor is placed; SetPlotRange would otherwise correct the span about the
    // middle and move the anchor.
    double span = std::min(std::max((view->high - view->low) * factor, view->smallestSpan), whole);
    // The anchor keeps its fraction of the range, so it stays under x.
    double fraction = (view->high - anchor) / (view->high - view->low);
    double high = anchor + fraction * span;
    SetPlotRange(view, high - span, high);
}

double WheelZoomFactor(int wheelDelta)
{
    // One notch of 120 multiplies the span by 0.8 and one back by 1.25, so opposite turns cancel.
    return pow(0.8, wheelDelta / 120.0);
}

void PanPlotView(PlotView* view, double dx)
{
    double shift = dx / (view->right - view->left) * (view->high - view->low);
    SetPlotRange(view, view->low + shift, view->high + shift);
}

void ShowWholePlot(PlotView* view)
{
    view->low = view->wholeLow;
    view->high = view->wholeHigh;
}

void BringIntoPlotView(PlotView* view, double energy)
{
    if (energy < view->low)
        SetPlotRange(view, energy, energy + (view->high - view->low));
    else if (energy > view->high)
        SetPlotRange(view, energy - (view->high - view->low), energy);
}

double ChooseTickStep(double span, int maxTicks)
{
    if (!(span > 0) || maxTicks < 1)
        return span > 0 ? span : 1;
    // A span of 37 with 5 ticks gives raw 7.4 and power 1; 1, 2 and 5 fall short, so the step is
    // 10.
    double raw = span / maxTicks;
    double power = pow(10, floor(log10(raw)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= raw)
            return factor * power;
    return 10 * power;
}

namespace
{

// The labels that fit, room of them: all when they do, else the highest
// priorities (the first of equals), in order of x.
std::vector<LabelWish> ChooseLabels(const std::vector<LabelWish>& wishes, size_t room)
{
    std::vector<LabelWish> chosen = wishes;
    if (chosen.size() > room) {
        std::stable_sort(chosen.begin(), chosen.end(), [](const LabelWish& a, const LabelWish& b) {
            return a.priority > b.priority;
        });
        chosen.resize(room);
    }
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const LabelWish& a, const LabelWish& b) { return a.x < b.x; });
    return chosen;
}

} // namespace

std::vector<LabelPlace> PlaceLabels(const std::vector<LabelWish>& wishes, double gap, double left,
                                    double right)
{
    std::vector<LabelPlace> places;
    if (!(gap > 0) || right < left)
        return places;
    // One more label than gaps: a width of 100 with a gap of 30 holds 4.
    size_t room = (size_t)floor((right - left) / gap) + 1;
    std::vector<LabelWish> chosen = ChooseLabels(wishes, room);
    // Pools of neighbours that press on each other, each at the mean of its
    // members' wishes less their places' offsets.
    struct Pool {
        double sum;
        size_t count;
    };
    std::vector<Pool> pools;
    for (size_t i = 0; i < chosen.size(); i++) {
        // Less its offset, each wish need only be no lower than the one before. Wishes 50 and 52
        // with gap 10 become 50 and 42, pool at 46 and end at 46 and 56.
        pools.push_back({chosen[i].x - (double)i * gap, 1});
        while (pools.size() > 1) {
            Pool& last = pools.back();
            Pool& before = pools[pools.size() - 2];
            if (before.sum / (double)before.count < last.sum / (double)last.count)
                break;
            before.sum += last.sum;
            before.count += last.count;
            pools.pop_back();
        }
    }
    // Leaves room for the labels that follow, so the last one ends no further than right.
    double highest = right - (double)(chosen.size() > 0 ? chosen.size() - 1 : 0) * gap;
    for (const Pool& pool : pools)
        for (size_t k = 0; k < pool.count; k++) {
            size_t i = places.size();
            double q = std::min(std::max(pool.sum / (double)pool.count, left), highest);
            places.push_back({chosen[i].peak, chosen[i].x, q + (double)i * gap});
        }
    return places;
}
