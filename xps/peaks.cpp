// The peaks of a spectrum block, found as a spectroscopist reads a survey:
//
// 1. Smoothing: quadratic Savitzky-Golay over about the resolution of a
//    survey (A. Savitzky and M. J. E. Golay, Anal. Chem. 36 (1964) 1627).
// 2. Noise, at the scale of a peak: neighbouring points of a real survey are
//    strongly correlated (the instrument's resolution spans several steps),
//    so point-to-point differences see too little of it. The residual
//    d[i] = y[i] - (y[i-L] + y[i+L]) / 2 with L of a few eV compares points
//    far enough apart to be independent; its robust spread (the median
//    absolute deviation, MAD, with the residuals on the flanks of peaks set
//    aside) gives the noise. Counts follow Poisson, and
//    so do counts per second and most normalised data, by a factor: the
//    model var = gain x signal, with the gain fitted from d / sqrt(signal).
//    Data that are not counts and reach 0 or below get one noise for every
//    point instead.
// 3. Background: SNIP, the clipping of each point to the mean of its
//    neighbours p points away for p = 1 .. M (C. G. Ryan, E. Clayton,
//    W. L. Griffin, S. H. Sie and D. R. Cousens, Nucl. Instr. Meth. B 34
//    (1988) 396; increasing windows as M. Morhac, J. Kliman, V. Matousek,
//    M. Veselsky and I. Turzo, Nucl. Instr. Meth. A 401 (1997) 113), on the
//    log-log-square-root (LLS) transform of counts, which follows a survey's
//    rising steps. Clipping follows the lowest excursions of the noise, so
//    the background is then raised by the median of (smoothed - background)
//    in noise deviations: without that, bumps of correlated noise stood
//    five deviations high.
// 4. A peak: a local maximum of smoothed - background that stands
//    SPECTRA_MIN_SIGNIFICANCE noise deviations above the background, has a
//    prominence (height above the higher of the lowest points between it
//    and a higher point on either side) of SPECTRA_MIN_PROMINENCE deviations
//    (this drops the ripples of broad loss humps), and a plausible width,
//    measured at half its height above the higher of those lowest points.
// 5. And a line of the data themselves, not of SNIP: clipping follows the
//    lowest excursions, so it bridges a step (the step's upper corner stood
//    out as a peak), cuts the chord of a curve (a straight ramp is a curve on
//    the LLS scale) and runs through dips (the ground between dips stood
//    out). The running median follows all of these: a median filter leaves
//    a monotone stretch (a step, a ramp, a rising background) and an edge
//    unchanged, and removes what is narrower than half its window, lines and
//    dips alike (N. C. Gallagher and G. L. Wise, IEEE Trans. Acoust. Speech
//    Signal Process. 29 (1981) 1136; the running median as a spectrum's
//    baseline: M. S. Friedrichs, J. Biomol. NMR 5 (1995) 147). A peak's top
//    must stand SPECTRA_MIN_LEVEL_DEVIATIONS above the lowest of the running
//    medians of the smoothed data over three windows (a group of lines may
//    fill the narrowest), its top taken no higher than the data reach there
//    (Savitzky-Golay weights overshoot a step), and must not be the corner
//    of a plateau: noise puts the median of a window holding a step's edge
//    low among the plateau's values, so a side where the data stay at the
//    top's height at every scale marks a step. And a block whose departures
//    from its running median go twice further down than up has its sharp
//    features pointing down (dips: a trace upside down, a difference): the
//    lines of a photoelectron spectrum stand up from their background, so
//    such a block has none. A group of lines lifts the medians to its own
//    height; a top of the group that stands above the chord of the data
//    around it at its own scale is a line all the same (a straight ramp lies
//    on its chord). The heights reported stay those above SNIP.
#include "peaks.h"

#include <float.h>
#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <cmath>

namespace
{

// Savitzky-Golay window, in eV: about the resolution of a survey (an Al or
// Mg K-alpha line is 0.7-0.9 eV wide, analysers at survey pass energies
// 1 eV or more), so smoothing takes noise and leaves peaks.
const double SPECTRA_SMOOTHING_EV = 1.0;
// A quadratic needs more points than 3 to smooth anything at all.
const size_t SPECTRA_SMOOTHING_MIN_POINTS = 5;

// The noise residual's lag L, in eV: beyond the few steps over which a real
// survey's neighbouring points are correlated, inside the flat stretch
// between peaks. At least 2 points.
const double SPECTRA_NOISE_LAG_EV = 3.0;
const size_t SPECTRA_NOISE_LAG_MIN_POINTS = 2;
// MAD x 1.4826 is the standard deviation of normally distributed values;
// the residual's variance is 1 + 1/4 + 1/4 = 1.5 times a point's.
const double SPECTRA_MAD_TO_SIGMA = 1.4826;
// Where more than half the residuals are equal (sparse counts) the MAD is 0:
// the mean absolute deviation x sqrt(pi / 2) serves instead.
const double SPECTRA_MEAN_DEVIATION_TO_SIGMA = 1.2533141373155003;
const double SPECTRA_RESIDUAL_VARIANCE = 1.5;
// Residuals further than this many deviations from their median are taken
// for signal, not noise, and the spread is measured again without them.
const double SPECTRA_CLIPPING_DEVIATIONS = 3.5;
const int SPECTRA_CLIPPING_ROUNDS = 5;
// The signal under which the Poisson model stops falling, as a share of the
// median signal: a point with no counts is not noiseless.
const double SPECTRA_SIGNAL_FLOOR = 0.01;
// Noiseless (computed) data still need a unit for "several deviations": a
// ten-thousandth of the smoothed range, below the noise of any measured
// survey (SNIP and smoothing leave ripples of about a ten-thousandth).
const double SPECTRA_LEAST_NOISE = 1e-4;

// SNIP's clipping half-window, in eV: wider than any photoelectron peak of
// a survey (a few eV), narrower than the rise of its inelastic background.
const double SPECTRA_CLIP_EV = 12.0;

// The widest windows in points, whatever the step: a block of very fine
// steps must not cost its points times its window without end.
const size_t SPECTRA_MAX_WINDOW_POINTS = 500;

// A peak: its height above the background and its prominence, in noise
// deviations of one point, and its full width at half maximum (above the
// higher of its flanks' lowest points). Five deviations of prominence, not
// fewer: where SNIP bridges a step behind a large line, the data stand
// several deviations above the background for several eV, and bumps of
// correlated noise there have three or four.
const double SPECTRA_MIN_SIGNIFICANCE = 5.0;
const double SPECTRA_MIN_PROMINENCE = 5.0;
// Narrower than this many steps is not a line the sampling resolved (after
// smoothing, a lone odd point is wider); wider than the clipping window is
// background.
const double SPECTRA_MIN_FWHM_STEPS = 1.5;
const double SPECTRA_MAX_FWHM_EV = 12.0;

// The half-windows of the running medians a line's top must stand above, in
// eV: SNIP's, then twice and four times it. A group of lines (a 2p doublet
// with its satellites, a 3p triplet of mixed oxides) may fill more than half
// of the narrowest window and lift its median; the level is the lowest of
// the three, so a line in a group still stands above the background, while
// a step or a ramp stands at every one of them.
const double SPECTRA_LEVEL_EV = SPECTRA_CLIP_EV;
const int SPECTRA_LEVEL_SCALES = 3;
// How far above the level, in noise deviations of one point: a step's corner
// or a ramp's point stands there by its noise alone (the median of a window
// whose step lies near its middle is a low value of the plateau's noise,
// and the top was chosen for being high), a line by its height, which is
// never under 5 deviations above the background.
const double SPECTRA_MIN_LEVEL_DEVIATIONS = 3.0;
// A side of a top is a plateau when the data there stay this close to the
// top, in noise deviations, at every scale: a step's corner stands clear of
// its plateau by its noise alone (once the smoothing's overshoot is held to
// the data), a line falls by its height and a rising slope climbs past it.
// At 3.5, none of 400 noisy steps of 1000 to 2000 counts kept a peak, and
// lines of 8 and 6 deviations were found as often as without the test.
const double SPECTRA_PLATEAU_DEVIATIONS = 3.5;
// A block points down when its departures below its running median outweigh
// those above it this many times: surveys upside down weigh 2.4 to 3.6
// times, real surveys and regions 0.4 times or less, and noise alone 0.9 to
// 1.1 (a block of noise and a weak line must keep its line).
const double SPECTRA_DIPS_OVER_LINES = 2.0;
// The values a median is taken from, at most.
const size_t SPECTRA_MEDIAN_SAMPLES = 1001;
// The points at which a block's departures from its running median are
// weighed, at most: evenly spread, they weigh a block of a million points as
// well as all of them would.
const size_t SPECTRA_LEVEL_SAMPLES = 4096;
// A block is weighed so only when it spans this many median windows: in a
// narrower one the window covers most of the block and its lines.
const size_t SPECTRA_LEVEL_WINDOWS = 4;

// The steps of a block may differ from their mean by this share: energies
// written with few decimals round their steps.
const double SPECTRA_STEP_TOLERANCE = 0.25;
// Intensities beyond this magnitude are not measurements, and their sums
// would overflow.
const double SPECTRA_MAX_INTENSITY = 1e100;

// The block in rising energy, with its step.
struct Trace {
    std::vector<double> energy;
    std::vector<double> intensity;
    double step;
    bool reversed; // the file's points fall in energy
};

Trace RisingTrace(const SpectrumBlock& block)
{
    Trace trace;
    trace.energy = block.binding;
    trace.intensity = block.intensity;
    trace.reversed = block.binding.back() < block.binding.front();
    if (trace.reversed) {
        std::reverse(trace.energy.begin(), trace.energy.end());
        std::reverse(trace.intensity.begin(), trace.intensity.end());
    }
    trace.step = (trace.energy.back() - trace.energy.front()) / (double)(trace.energy.size() - 1);
    return trace;
}

// A window of eV in points, between least and the cap (and what the trace
// holds on either side of its middle).
size_t WindowPoints(double eV, double step, size_t least, size_t count)
{
    double points = floor(eV / step + 0.5);
    size_t window =
        points > (double)SPECTRA_MAX_WINDOW_POINTS ? SPECTRA_MAX_WINDOW_POINTS : (size_t)points;
    window = std::max(window, least);
    return std::min(window, (count - 1) / 2);
}

double Median(std::vector<double> values)
{
    size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + (long)middle, values.end());
    return values[middle];
}

double MedianAbsoluteDeviation(const std::vector<double>& values)
{
    double centre = Median(values);
    std::vector<double> deviations(values.size());
    for (size_t i = 0; i < values.size(); i++)
        deviations[i] = fabs(values[i] - centre);
    return Median(deviations);
}

// The robust standard deviation of values.
double RobustDeviation(const std::vector<double>& values)
{
    double mad = MedianAbsoluteDeviation(values);
    if (mad > 0)
        return SPECTRA_MAD_TO_SIGMA * mad;
    double centre = Median(values);
    double sum = 0;
    for (double value : values)
        sum += fabs(value - centre);
    return SPECTRA_MEAN_DEVIATION_TO_SIGMA * sum / (double)values.size();
}

// The noise of residuals, those far out (on the flanks of peaks) left out
// again and again: the median absolute deviation alone stands up to a
// minority of them only, and a block that is mostly peak would look noisy.
// Sparse counts, whose median deviation is 0, are not normal enough for it.
double NoiseDeviation(std::vector<double> residuals)
{
    double deviation = RobustDeviation(residuals);
    for (int round = 0; round < SPECTRA_CLIPPING_ROUNDS; round++) {
        if (!(MedianAbsoluteDeviation(residuals) > 0))
            break;
        double centre = Median(residuals);
        std::vector<double> kept;
        for (double residual : residuals)
            if (fabs(residual - centre) <= SPECTRA_CLIPPING_DEVIATIONS * deviation)
                kept.push_back(residual);
        if (kept.size() == residuals.size())
            break;
        residuals.swap(kept);
        deviation = RobustDeviation(residuals);
    }
    return deviation;
}

// --- 1. Smoothing ----------------------------------------------------------------

// The quadratic (and cubic) Savitzky-Golay smoothing weight of the point j
// places from the middle of a window of 2m + 1 points (Savitzky and Golay's
// table, in closed form). m = 1 and m = 0 weigh the middle point alone.
double SmoothingWeight(long m, long j)
{
    return 3.0 * (double)(3 * m * m + 3 * m - 1 - 5 * j * j) /
           (double)((2 * m - 1) * (2 * m + 1) * (2 * m + 3));
}

// Near the ends the window shrinks to what lies on both sides.
std::vector<double> Smooth(const std::vector<double>& y, size_t halfWindow)
{
    long n = (long)y.size();
    long m = (long)halfWindow;
    std::vector<double> weights((size_t)(2 * m + 1));
    for (long j = -m; j <= m; j++)
        weights[(size_t)(j + m)] = SmoothingWeight(m, j);
    std::vector<double> smoothed((size_t)n);
    for (long i = 0; i < n; i++) {
        long half = std::min(m, std::min(i, n - 1 - i));
        double sum = 0;
        for (long j = -half; j <= half; j++)
            sum += (half == m ? weights[(size_t)(j + m)] : SmoothingWeight(half, j)) *
                   y[(size_t)(i + j)];
        smoothed[(size_t)i] = sum;
    }
    return smoothed;
}

// --- 2. Noise --------------------------------------------------------------------

struct NoiseModel {
    bool poisson;    // var = gain x signal; else var = sigma^2 everywhere
    double gainRoot; // kept as its root: the gain of tiny units would underflow
    double sigma;
    double signalFloor; // Poisson: the signal never counts as less
    double least;       // no point's deviation is smaller
};

double NoiseAt(const NoiseModel& noise, double signal)
{
    double sigma =
        noise.poisson ? noise.gainRoot * sqrt(std::max(signal, noise.signalFloor)) : noise.sigma;
    return std::max(sigma, noise.least);
}

bool AllPositive(const std::vector<double>& values)
{
    for (double value : values)
        if (value <= 0)
            return false;
    return true;
}

NoiseModel EstimateNoise(const SpectrumBlock& block, const Trace& trace,
                         const std::vector<double>& smoothed)
{
    const std::vector<double>& y = trace.intensity;
    size_t n = y.size();
    size_t lag = WindowPoints(SPECTRA_NOISE_LAG_EV, trace.step, SPECTRA_NOISE_LAG_MIN_POINTS, n);
    lag = std::min(lag, (n - 1) / 4); // leaves at least half the points as residuals
    NoiseModel noise = {};
    noise.poisson = block.counted || AllPositive(y);
    std::vector<double> magnitudes(n);
    for (size_t i = 0; i < n; i++)
        magnitudes[i] = fabs(smoothed[i]);
    noise.signalFloor = std::max(SPECTRA_SIGNAL_FLOOR * Median(magnitudes), DBL_MIN);
    std::vector<double> residuals;
    residuals.reserve(n - 2 * lag);
    for (size_t i = lag; i + lag < n; i++) {
        double residual = y[i] - 0.5 * y[i - lag] - 0.5 * y[i + lag];
        if (noise.poisson)
            residual /= sqrt(std::max(smoothed[i], noise.signalFloor));
        residuals.push_back(residual);
    }
    double deviation = NoiseDeviation(residuals) / sqrt(SPECTRA_RESIDUAL_VARIANCE);
    noise.gainRoot = deviation;
    noise.sigma = deviation;
    auto range = std::minmax_element(smoothed.begin(), smoothed.end());
    noise.least = SPECTRA_LEAST_NOISE * (*range.second - *range.first);
    return noise;
}

// --- 3. Background -----------------------------------------------------------------

// The LLS transform (Morhac et al. 1997) and its inverse, on counts.
double Lls(double counts)
{
    return log(log(sqrt(counts + 1) + 1) + 1);
}

double InverseLls(double value)
{
    double root = exp(exp(value) - 1) - 1;
    return root * root - 1;
}

// The largest count the transform is given: its inverse squares a number
// near the count's square root, which must not overflow.
const double SPECTRA_MAX_COUNTS = 1e300;

// What one count is in the data's unit: the gain (noiseless data: the gain
// their least deviation stands for), or one deviation.
double CountUnit(const NoiseModel& noise)
{
    if (noise.poisson && noise.gainRoot > 0)
        return std::max(noise.gainRoot * noise.gainRoot, DBL_MIN);
    if (noise.poisson)
        return std::max(noise.least * noise.least / noise.signalFloor, DBL_MIN);
    return std::max(NoiseAt(noise, 0), DBL_MIN);
}

// SNIP over the smoothed data. LLS needs counts: under the Poisson model the
// signal in counts is signal / gain; otherwise the data above their least
// value in units of the noise stand for them.
std::vector<double> ClipBackground(const std::vector<double>& smoothed, const NoiseModel& noise,
                                   size_t halfWindow)
{
    size_t n = smoothed.size();
    double offset = noise.poisson ? 0 : *std::min_element(smoothed.begin(), smoothed.end());
    double unit = CountUnit(noise);
    std::vector<double> clipped(n);
    for (size_t i = 0; i < n; i++)
        clipped[i] = Lls(std::min(std::max(smoothed[i] - offset, 0.0) / unit, SPECTRA_MAX_COUNTS));
    std::vector<double> next = clipped;
    for (size_t p = 1; p <= halfWindow; p++) {
        for (size_t i = p; i + p < n; i++)
            next[i] = std::min(clipped[i], 0.5 * (clipped[i - p] + clipped[i + p]));
        std::copy(next.begin() + (long)p, next.end() - (long)p, clipped.begin() + (long)p);
    }
    std::vector<double> background(n);
    for (size_t i = 0; i < n; i++)
        background[i] = InverseLls(clipped[i]) * unit + offset;
    return background;
}

// SNIP follows the lowest excursions of the noise, so its background lies
// below the middle of the noise by a deviation or two: a bump of noise
// would stand that much higher. The median of (smoothed - background) in
// noise deviations over the whole block, where peaks are a minority, is
// that offset, and the background is raised by it. (Taken in stretches of
// the block instead, the offset grew under groups of large lines.)
void RaiseBackground(const std::vector<double>& smoothed, const NoiseModel& noise,
                     std::vector<double>* background)
{
    size_t n = smoothed.size();
    std::vector<double> offsets(n);
    for (size_t i = 0; i < n; i++)
        offsets[i] = (smoothed[i] - (*background)[i]) / NoiseAt(noise, smoothed[i]);
    double offset = std::max(Median(offsets), 0.0);
    for (size_t i = 0; i < n; i++)
        (*background)[i] =
            std::min((*background)[i] + offset * NoiseAt(noise, smoothed[i]), smoothed[i]);
}

// --- 4. Peaks ----------------------------------------------------------------------

// What lies around a candidate, up to a higher point or the window's end on
// each side: the lowest point there.
struct Flank {
    size_t lowest;
    double depth; // net at the lowest point
};

Flank WalkFlank(const std::vector<double>& net, size_t top, int direction, size_t window)
{
    Flank flank = {top, net[top]};
    size_t at = top;
    for (size_t taken = 0; taken < window; taken++) {
        if ((direction < 0 && at == 0) || (direction > 0 && at + 1 == net.size()))
            break;
        at = direction < 0 ? at - 1 : at + 1;
        if (net[at] > net[top])
            break;
        if (net[at] < flank.depth)
            flank = {at, net[at]};
    }
    return flank;
}

// Where net falls to level between the top and the flank's lowest point,
// linearly between points. The lowest point is at or under the level.
double FindLevel(const std::vector<double>& net, const std::vector<double>& energy, size_t top,
                 const Flank& flank, double level)
{
    size_t at = top;
    while (at != flank.lowest) {
        size_t next = flank.lowest < top ? at - 1 : at + 1;
        if (net[next] <= level) {
            double share = (net[at] - level) / (net[at] - net[next]);
            return energy[at] + share * (energy[next] - energy[at]);
        }
        at = next;
    }
    return energy[at];
}

// The full width at half maximum, the maximum taken above the higher of the
// flanks' lowest points: a line on another's flank or on a step the
// background does not follow is measured by itself (the width at half
// prominence). A line on a flat background has its usual FWHM.
double MeasureWidth(const std::vector<double>& net, const std::vector<double>& energy, size_t top,
                    const Flank& left, const Flank& right)
{
    double level = 0.5 * (net[top] + std::max(left.depth, right.depth));
    return fabs(FindLevel(net, energy, top, right, level) -
                FindLevel(net, energy, top, left, level));
}

// The top between points: the vertex of the parabola through the top and
// its neighbours.
double RefineTop(const std::vector<double>& net, const std::vector<double>& energy, size_t top)
{
    if (top == 0 || top + 1 == net.size())
        return energy[top];
    double before = net[top - 1];
    double after = net[top + 1];
    double curvature = before - 2 * net[top] + after;
    if (curvature >= 0)
        return energy[top];
    double offset = std::min(std::max(0.5 * (before - after) / curvature, -0.5), 0.5);
    return energy[top] + offset * (energy[top + 1] - energy[top - 1]) / 2;
}

// The local maxima of net; the middle of a flat top.
std::vector<size_t> LocalMaxima(const std::vector<double>& net)
{
    std::vector<size_t> tops;
    for (size_t i = 1; i + 1 < net.size(); i++) {
        if (!(net[i] > net[i - 1]))
            continue;
        size_t end = i;
        while (end + 1 < net.size() && net[end + 1] == net[i])
            end++;
        if (end + 1 < net.size() && net[end + 1] < net[i])
            tops.push_back((i + end) / 2);
        i = end;
    }
    return tops;
}

// --- 5. The data's own level ------------------------------------------------------

// The median of count values from first on, taken from at most
// SPECTRA_MEDIAN_SAMPLES of them evenly spread: a window of many thousand
// points (a block of very fine steps) costs no more than one of a thousand.
double SampledMedian(const std::vector<double>& values, size_t first, size_t count)
{
    size_t stride = (count + SPECTRA_MEDIAN_SAMPLES - 1) / SPECTRA_MEDIAN_SAMPLES;
    std::vector<double> taken;
    taken.reserve(count / stride + 1);
    for (size_t i = first; i < first + count; i += stride)
        taken.push_back(values[i]);
    return Median(taken);
}

// The median of values over a window of 2 halfWindow + 1 points around at,
// moved inside the block near its ends (the whole block when it is shorter).
double MedianAround(const std::vector<double>& values, size_t at, size_t halfWindow)
{
    size_t n = values.size();
    size_t width = std::min(2 * std::min(halfWindow, n) + 1, n);
    size_t start = at > halfWindow ? at - halfWindow : 0;
    start = std::min(start, n - width);
    return SampledMedian(values, start, width);
}

// The level of the data around a point: the lowest of the running medians
// of the smoothed data over the SPECTRA_LEVEL_SCALES windows.
double LevelAround(const std::vector<double>& smoothed, size_t at, size_t halfWindow)
{
    double level = MedianAround(smoothed, at, halfWindow);
    for (int scale = 1; scale < SPECTRA_LEVEL_SCALES; scale++)
        level = std::min(level, MedianAround(smoothed, at, halfWindow << scale));
    return level;
}

// The top of the smoothed data, but never above the highest point of the
// data within halfWindow points: the Savitzky-Golay weights overshoot a step
// by a tenth of its height, which would stand above any level.
double TopWithinData(const std::vector<double>& data, const std::vector<double>& smoothed,
                     size_t at, size_t halfWindow)
{
    size_t first = at > halfWindow ? at - halfWindow : 0;
    size_t last = std::min(at + halfWindow, data.size() - 1);
    double highest = *std::max_element(data.begin() + (long)first, data.begin() + (long)last + 1);
    return std::min(smoothed[at], highest);
}

// Whether the data stay at the top's height on one side, at every scale:
// the medians of the smoothed data from gap points away to each of the
// level windows on that side all lie within flatness of the top. That side
// is a plateau and the top its corner: a step. A line falls to its base on
// both sides at some scale; a shoulder on a rising slope has a side that
// climbs past its top at the wider scales.
bool HasPlateauSide(const std::vector<double>& smoothed, size_t top, double topValue, size_t gap,
                    size_t halfWindow, double flatness)
{
    size_t n = smoothed.size();
    for (int direction = -1; direction <= 1; direction += 2) {
        bool flat = true;
        bool any = false;
        for (int scale = 0; scale < SPECTRA_LEVEL_SCALES && flat; scale++) {
            size_t reach = halfWindow << scale;
            // A side the block's end cuts short cannot show a plateau.
            if (reach <= gap || (direction < 0 ? top < reach : top + reach >= n)) {
                any = false;
                break;
            }
            size_t first = direction < 0 ? top - reach : top + gap;
            size_t last = direction < 0 ? top - gap : top + reach;
            double side = SampledMedian(smoothed, first, last - first + 1);
            flat = fabs(topValue - side) < flatness;
            any = true;
        }
        if (any && flat)
            return true;
    }
    return false;
}

// Whether the block's sharp features point down: its departures from the
// running median, weighed at evenly spread points whose window lies whole in
// the block, go SPECTRA_DIPS_OVER_LINES times further below it than above
// it. Blocks too narrow to weigh so are taken as pointing up.
bool PointsDown(const std::vector<double>& smoothed, size_t halfWindow)
{
    size_t n = smoothed.size();
    if (n < SPECTRA_LEVEL_WINDOWS * (2 * halfWindow + 1))
        return false;
    size_t stride = std::max<size_t>(1, (n - 2 * halfWindow) / SPECTRA_LEVEL_SAMPLES);
    double above = 0, below = 0;
    for (size_t i = halfWindow; i + halfWindow < n; i += stride) {
        double departure = smoothed[i] - MedianAround(smoothed, i, halfWindow);
        (departure > 0 ? above : below) += fabs(departure);
    }
    return below > SPECTRA_DIPS_OVER_LINES * above;
}

// Whether the top stands drop above the chord of the data around it at
// some scale: the straight line between the medians of the smoothed data
// reach points to either side, reach a quarter, a half and the whole of
// halfWindow. A line in a group on a steep background (W 4d5/2 between S 2s
// and W 4d3/2, a shoulder of the rising data) stands above the chord at its
// own width while the group lifts the running medians to its height; a
// straight ramp lies on its chord at every scale, and a step's corner, which
// stands above it, has a plateau side (HasPlateauSide).
bool StandsAboveChord(const std::vector<double>& smoothed, size_t top, double topValue,
                      size_t halfWindow, double drop)
{
    size_t n = smoothed.size();
    for (size_t reach : {halfWindow / 4, halfWindow / 2, halfWindow}) {
        size_t side = std::max<size_t>(reach / 4, 1);
        if (reach < 2 || top < reach + side || top + reach + side >= n)
            continue;
        double below = SampledMedian(smoothed, top - reach - side, 2 * side + 1);
        double above = SampledMedian(smoothed, top + reach - side, 2 * side + 1);
        if (topValue - (below + above) / 2 >= drop)
            return true;
    }
    return false;
}

std::vector<SpectrumPeak> SelectPeaks(const Trace& trace, const std::vector<double>& smoothed,
                                      const std::vector<double>& background,
                                      const NoiseModel& noise, size_t window, size_t smoothing)
{
    size_t n = smoothed.size();
    std::vector<double> net(n);
    for (size_t i = 0; i < n; i++)
        net[i] = smoothed[i] - background[i];
    std::vector<SpectrumPeak> peaks;
    // Not capped as the other windows are: the medians sample their windows.
    size_t levelWindow = (size_t)std::min(std::max(floor(SPECTRA_LEVEL_EV / trace.step + 0.5), 1.0),
                                          (double)((n - 1) / 2));
    if (PointsDown(smoothed, levelWindow))
        return peaks;
    for (size_t top : LocalMaxima(net)) {
        double sigma = NoiseAt(noise, smoothed[top]);
        double height = net[top];
        if (!(height >= SPECTRA_MIN_SIGNIFICANCE * sigma))
            continue;
        Flank left = WalkFlank(net, top, -1, window);
        Flank right = WalkFlank(net, top, 1, window);
        if (height - std::max(left.depth, right.depth) < SPECTRA_MIN_PROMINENCE * sigma)
            continue;
        double width = MeasureWidth(net, trace.energy, top, left, right);
        if (width < SPECTRA_MIN_FWHM_STEPS * trace.step || width > SPECTRA_MAX_FWHM_EV)
            continue;
        double level = LevelAround(smoothed, top, levelWindow);
        // The top's neighbours only: a wider window lets noise stand higher.
        double topValue = TopWithinData(trace.intensity, smoothed, top, 1);
        if (!(topValue - level >= SPECTRA_MIN_LEVEL_DEVIATIONS * sigma) &&
            !StandsAboveChord(smoothed, top, topValue, levelWindow, SPECTRA_MIN_PROMINENCE * sigma))
            continue;
        if (HasPlateauSide(smoothed, top, topValue, smoothing + 1, levelWindow,
                           SPECTRA_PLATEAU_DEVIATIONS * sigma))
            continue;
        peaks.push_back({RefineTop(net, trace.energy, top), height, width, height / sigma});
    }
    return peaks;
}

std::string PointText(size_t index)
{
    return "point " + std::to_string(index + 1) + ": ";
}

std::string OneDecimal(double value)
{
    char text[64];
    snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string FourDigits(double value)
{
    char text[64];
    snprintf(text, sizeof text, "%.4g", value);
    return text;
}

} // namespace

std::string CheckPeakSearch(const SpectrumBlock& block)
{
    const std::vector<double>& energy = block.binding;
    size_t n = energy.size();
    if (block.intensity.size() != n)
        return "the block has " + std::to_string(n) + " energies but " +
               std::to_string(block.intensity.size()) + " intensities";
    if (n < SPECTRA_MIN_POINTS)
        return "the block has " + std::to_string(n) + (n == 1 ? " point" : " points") +
               ", fewer than the " + std::to_string(SPECTRA_MIN_POINTS) + " the peak search needs";
    if (n > SPECTRA_MAX_POINTS)
        return "the block has " + std::to_string(n) + " points, more than the " +
               std::to_string(SPECTRA_MAX_POINTS) + " the peak search takes";
    for (size_t i = 0; i < n; i++) {
        if (!std::isfinite(energy[i]))
            return PointText(i) + "the energy is not a finite number";
        if (!std::isfinite(block.intensity[i]) || fabs(block.intensity[i]) > SPECTRA_MAX_INTENSITY)
            return PointText(i) + "the intensity is not a finite number of at most " +
                   FourDigits(SPECTRA_MAX_INTENSITY);
    }
    double step = (energy[n - 1] - energy[0]) / (double)(n - 1);
    if (!(fabs(step) > 0) || !std::isfinite(step))
        return "the energies neither rise nor fall";
    for (size_t i = 1; i < n; i++) {
        double difference = energy[i] - energy[i - 1];
        if (!(fabs(difference - step) <= SPECTRA_STEP_TOLERANCE * fabs(step)))
            return PointText(i) + "a step of " + FourDigits(difference) +
                   " eV where the block's steps are " + FourDigits(step) +
                   " eV: the peak search needs evenly spaced energies";
    }
    return "";
}

std::vector<SpectrumPeak> FindSpectrumPeaks(const SpectrumBlock& block, PeakSearchCurves* curves)
{
    if (curves != NULL) {
        curves->smoothed.clear();
        curves->background.clear();
        curves->noise.clear();
    }
    if (!CheckPeakSearch(block).empty())
        return {};
    Trace trace = RisingTrace(block);
    size_t n = trace.energy.size();
    size_t smoothing =
        WindowPoints(0.5 * SPECTRA_SMOOTHING_EV, trace.step, SPECTRA_SMOOTHING_MIN_POINTS / 2, n);
    std::vector<double> smoothed = Smooth(trace.intensity, smoothing);
    NoiseModel noise = EstimateNoise(block, trace, smoothed);
    size_t clip = WindowPoints(SPECTRA_CLIP_EV, trace.step, 1, n);
    std::vector<double> background = ClipBackground(smoothed, noise, clip);
    std::vector<SpectrumPeak> peaks;
    if (noise.least > 0) { // a flat block has no peaks, and no unit to weigh them by
        RaiseBackground(smoothed, noise, &background);
        peaks = SelectPeaks(trace, smoothed, background, noise, clip, smoothing);
    }
    if (curves != NULL) {
        if (trace.reversed) {
            std::reverse(smoothed.begin(), smoothed.end());
            std::reverse(background.begin(), background.end());
        }
        curves->noise.resize(n);
        for (size_t i = 0; i < n; i++)
            curves->noise[i] = NoiseAt(noise, smoothed[i]);
        curves->smoothed = std::move(smoothed);
        curves->background = std::move(background);
    }
    return peaks;
}

std::string DescribePeakSearch()
{
    return "Peaks of a spectrum: quadratic Savitzky-Golay smoothing over " +
           OneDecimal(SPECTRA_SMOOTHING_EV) + " eV (at least " +
           std::to_string(SPECTRA_SMOOTHING_MIN_POINTS) +
           " points); background by SNIP on the LLS transform (clipping half-window " +
           OneDecimal(SPECTRA_CLIP_EV) +
           " eV), raised by its median offset below the noise; noise sigma^2 = gain x signal "
           "(Poisson with a fitted gain; one sigma for all points when the intensities are "
           "not counts and reach 0), from the median absolute deviation of y[i] - (y[i-L] + "
           "y[i+L])/2 with L = " +
           OneDecimal(SPECTRA_NOISE_LAG_EV) +
           " eV. A peak is a local maximum of smoothed - background at least " +
           OneDecimal(SPECTRA_MIN_SIGNIFICANCE) + " sigma high and " +
           OneDecimal(SPECTRA_MIN_PROMINENCE) +
           " sigma above the higher of the lowest points between it and higher ground on "
           "either side (its prominence), with a FWHM (at half the prominence) of " +
           OneDecimal(SPECTRA_MIN_FWHM_STEPS) + " steps to " + OneDecimal(SPECTRA_MAX_FWHM_EV) +
           " eV. Its top (held to what the data reach) must also stand " +
           OneDecimal(SPECTRA_MIN_LEVEL_DEVIATIONS) +
           " sigma above the lowest running median of the data over half-windows of " +
           OneDecimal(SPECTRA_LEVEL_EV) + ", " + OneDecimal(2 * SPECTRA_LEVEL_EV) + " and " +
           OneDecimal(4 * SPECTRA_LEVEL_EV) + " eV, or " + OneDecimal(SPECTRA_MIN_PROMINENCE) +
           " sigma above the chord of the data a quarter, a half or all of the first to either "
           "side (a line in a group), and not be the corner of a side that stays within " +
           OneDecimal(SPECTRA_PLATEAU_DEVIATIONS) +
           " sigma of it at all three: steps, ramps and the ground between dips are no lines; "
           "a block whose departures below that median outweigh those above " +
           OneDecimal(SPECTRA_DIPS_OVER_LINES) +
           " times points down and has none. Its significance is its height in sigma. The "
           "block with the widest energy range is searched unless --block says otherwise.";
}
