// Atomic concentrations from a survey and its narrow scans (see quantify.h
// for the formula and its sources). The steps, each a function below:
//
// 1. Each named element's main line: of its subshells inside the survey, the
//    one whose components the intensity model expects strongest together.
// 2. Where it stands: at the peak the identification put one of its lines
//    on (moved by the line table's offset between the two), else at the line
//    table's energy less the shift; the block's highest peak near there is
//    its top, and that peak's width sets the window.
// 3. The window: 3 widths below the lower component (no inelastic tail
//    there); 2 widths above the higher one, then on to where the curve is
//    flat (the first point within its noise of the lowest level in the next
//    4 widths: other chemical states of the element lie there, and a
//    survey's background rises beyond them); for the 2p lines of the 3d
//    metals, 15 eV above the higher component, over their shake-up
//    satellites (M. C. Biesinger et al., Appl. Surf. Sci. 257 (2011) 2717
//    place them up to about 10 eV above each component, several eV wide).
//    Either end is moved in before a line of another named element, or
//    another line of its own or an Auger line, that stands beyond 1.5
//    widths of the components; a line closer than that overlaps and is
//    named.
// 4. The background between end levels averaged over 1 eV (at least 3
//    points), Shirley's or straight, and the area above it.
// 5. A narrow scan of the same sample that names the line (or, naming
//    nothing, spans its energy and less than half the survey) measures it
//    instead; it must hold the components and 1.5 widths beyond them.
// 6. Rates: counts over the dwell per point. Survey areas of elements with
//    no narrow scan are scaled by the ratio of the narrow scans' amounts to
//    the survey's for the elements measured in both.
#include "quantify.h"

#include <float.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "peaks.h"

namespace
{

// The window, in widths (FWHM) of the line's main component.
// Below the lower component (binding energy) a line has no inelastic tail:
// a fixed margin. Above the higher one, a shorter margin, then on to where
// the curve is flat (other chemical states of the element lie there).
const double QUANTIFY_LOW_MARGIN_WIDTHS = 3.0;
const double QUANTIFY_MARGIN_WIDTHS = 2.0;
const double QUANTIFY_EXTEND_WIDTHS = 4.0;
const double QUANTIFY_CORE_WIDTHS = 1.5; // the line itself: no clipping, and a scan must hold it
// The window of the 3d metals' 2p lines reaches this far (eV) above the
// higher component, over its shake-up satellites.
const double QUANTIFY_SATELLITE_EV = 15.0;
const unsigned QUANTIFY_SATELLITE_FIRST_Z = 21; // Sc
const unsigned QUANTIFY_SATELLITE_LAST_Z = 29;  // Cu (Zn's 3d shell is full)
// The end levels: the mean over this span (eV), never fewer points.
const double QUANTIFY_END_EV = 1.0;
const size_t QUANTIFY_END_MIN_POINTS = 3;
// A line's components must lie this far (eV) inside the survey.
const double QUANTIFY_SURVEY_MARGIN_EV = 5.0;
// How far (eV) from where a line is expected its top is looked for: placed
// by the identification's peak, or by the line table alone (a chemical
// shift of a few eV, then).
const double QUANTIFY_SEARCH_EV = 2.0;
const double QUANTIFY_TABLE_SEARCH_EV = 6.0;
// The width taken when no peak stands there.
const double QUANTIFY_DEFAULT_FWHM_EV = 2.0;
// Shirley: iterations until the background moves by less than this share
// of its step.
const double QUANTIFY_SHIRLEY_TOLERANCE = 1e-6;
const int QUANTIFY_SHIRLEY_ROUNDS = 50;
// Lines of other elements (and an element's other subshells) that stop a
// window: those of at least this share of the element's strongest line.
const double QUANTIFY_STOPPING_SHARE = 0.05;
// A block that names no line is a narrow scan when it spans less than this
// share of the survey.
const double QUANTIFY_NARROW_SHARE = 0.5;
// Blocks of one sample taken with the same source differ by less than this (eV).
const double QUANTIFY_SAME_PHOTON_EV = 0.5;

const char QUANTIFY_ORBITALS[] = "spdf";

// A block's points rising in binding energy.
struct Curve {
    std::vector<double> energy;
    std::vector<double> intensity;
    std::vector<double> variance; // of each intensity
    bool counted;                 // the variances are counting statistics
    double perSecond;             // 1 / dwell for counts, else 1
};

// Counts, counts per second with a dwell time, or the noise of the peak
// search for anything else.
Curve MakeCurve(const SpectrumBlock& block)
{
    Curve curve;
    curve.energy = block.binding;
    curve.intensity = block.intensity;
    size_t n = block.binding.size();
    double dwell = block.secondsPerPoint;
    bool counts = block.counted && !block.perSecond;
    bool rates = block.counted && block.perSecond && dwell > 0;
    curve.counted = counts || rates;
    curve.perSecond = counts && dwell > 0 ? 1 / dwell : 1;
    curve.variance.resize(n);
    PeakSearchCurves search;
    if (!curve.counted)
        FindSpectrumPeaks(block, &search); // its noise model, each point's deviation
    const std::vector<double>& noise = search.noise;
    for (size_t i = 0; i < n; i++) {
        double y = block.intensity[i];
        if (counts)
            curve.variance[i] = std::max(y, 1.0);
        else if (rates)
            curve.variance[i] = std::max(y * dwell, 1.0) / (dwell * dwell);
        else
            curve.variance[i] = i < noise.size() ? noise[i] * noise[i] : 0;
    }
    if (n > 1 && block.binding[n - 1] < block.binding[0]) {
        std::reverse(curve.energy.begin(), curve.energy.end());
        std::reverse(curve.intensity.begin(), curve.intensity.end());
        std::reverse(curve.variance.begin(), curve.variance.end());
    }
    return curve;
}

double MeanStep(const Curve& curve)
{
    size_t n = curve.energy.size();
    return n > 1 ? (curve.energy[n - 1] - curve.energy[0]) / (double)(n - 1) : 1;
}

// The first point at or above an energy (the count when none is).
size_t PointAtOrAbove(const Curve& curve, double energy)
{
    return (size_t)(std::lower_bound(curve.energy.begin(), curve.energy.end(), energy) -
                    curve.energy.begin());
}

// --- 1. The main line ------------------------------------------------------------

std::string LineName(unsigned n, unsigned l)
{
    return std::to_string(n) + QUANTIFY_ORBITALS[l < 4 ? l : 0];
}

bool HasSatellites(const QuantifiedLine& line)
{
    return line.z >= QUANTIFY_SATELLITE_FIRST_Z && line.z <= QUANTIFY_SATELLITE_LAST_Z &&
           line.n == 2 && line.l == 1;
}

// "2p3/2", "1s", "4f": the subshell a line name begins with.
bool ReadSubshell(const char* text, unsigned* n, unsigned* l)
{
    if (text == NULL || *text < '1' || *text > '9')
        return false;
    const char* orbital = strchr(QUANTIFY_ORBITALS, text[1]);
    if (text[1] == '\0' || orbital == NULL)
        return false;
    *n = (unsigned)(text[0] - '0');
    *l = (unsigned)(orbital - QUANTIFY_ORBITALS);
    return true;
}

// --- 2. Where it stands ------------------------------------------------------------

// The top of a line near an energy: the highest peak within search, with
// its width; else the energy itself and the lower quartile of the block's
// widths (a survey's broad Auger and loss features stay out of it).
void LocateTop(const std::vector<SpectrumPeak>& peaks, double expected, double search, double* top,
               double* fwhm)
{
    const SpectrumPeak* best = NULL;
    std::vector<double> widths;
    for (const SpectrumPeak& peak : peaks) {
        widths.push_back(peak.fwhm);
        if (fabs(peak.binding - expected) <= search && (best == NULL || peak.height > best->height))
            best = &peak;
    }
    if (best != NULL) {
        *top = best->binding;
        *fwhm = best->fwhm;
        return;
    }
    *top = expected;
    if (widths.empty()) {
        *fwhm = QUANTIFY_DEFAULT_FWHM_EV;
        return;
    }
    std::nth_element(widths.begin(), widths.begin() + (long)(widths.size() / 4), widths.end());
    *fwhm = widths[widths.size() / 4];
}

// Where the identification puts the main component: at the peak of one of
// the element's lines of the same subshell, else of its main line, moved by
// the line table's offset between that line and this one. False when it put
// none on a peak.
bool PlaceByIdentification(const IdentifiedElement& element, const QuantifiedLine& line,
                           const SurveyAnalysis& analysis, double* expected)
{
    double mainEnergy = line.components[0]->bindingEnergy;
    const IdentifiedLine* anchor = NULL;
    for (const IdentifiedLine& found : element.lines) {
        unsigned n = 0, l = 0;
        bool onPeak = found.outcome == OUTCOME_MAIN || found.outcome == OUTCOME_FOUND ||
                      found.outcome == OUTCOME_WEAK;
        if (!onPeak || !found.family.empty() || found.peak >= analysis.peaks.size() ||
            !ReadSubshell(found.name.c_str(), &n, &l))
            continue;
        if (n == line.n && l == line.l) {
            anchor = &found;
            break;
        }
        if (anchor == NULL && found.outcome == OUTCOME_MAIN)
            anchor = &found;
    }
    const PhotoLine* anchorLine =
        anchor != NULL ? FindPhotoLine(line.z, anchor->name.c_str()) : NULL;
    if (anchorLine == NULL)
        return false;
    *expected = analysis.peaks[anchor->peak] + (mainEnergy - anchorLine->bindingEnergy);
    return true;
}

// The components' extent around a top.
void ComponentRange(const QuantifiedLine& line, double top, double* lowest, double* highest)
{
    double mainEnergy = line.components[0]->bindingEnergy;
    *lowest = top;
    *highest = top;
    for (const PhotoLine* component : line.components) {
        *lowest = std::min(*lowest, top + component->bindingEnergy - mainEnergy);
        *highest = std::max(*highest, top + component->bindingEnergy - mainEnergy);
    }
}

// A line of some named element that may stop a window, as measured.
struct StoppingLine {
    double energy;
    unsigned z;
    unsigned n, l; // l > 3 for an Auger line
};

// --- 3 and 4. The window, its background and its area ------------------------------

// The mean of the curve over the points within `half` points of i, and its
// variance.
double LocalMean(const Curve& curve, size_t i, size_t half, double* variance)
{
    size_t first = i > half ? i - half : 0;
    size_t last = std::min(i + half, curve.energy.size() - 1);
    double sum = 0, spread = 0;
    for (size_t k = first; k <= last; k++) {
        sum += curve.intensity[k];
        spread += curve.variance[k];
    }
    double count = (double)(last - first + 1);
    *variance = spread / (count * count);
    return sum / count;
}

// Moves an end of the window outward (direction -1 toward lower binding
// energy, +1 higher), at most `limit` eV, to where the line has ended: the
// first point whose local mean is within its noise of the lowest local mean
// in that span. Looking ahead to the lowest level, not merely while the
// curve falls, carries the end over a shoulder (another chemical state of
// the same element) to the flat beyond it.
double FindFlatEnd(const Curve& curve, double end, int direction, double width, double limit)
{
    double step = MeanStep(curve);
    size_t half = (size_t)std::max(1.0, floor(0.25 * width / step + 0.5));
    size_t n = curve.energy.size();
    size_t start = std::min(PointAtOrAbove(curve, end), n - 1);
    std::vector<size_t> points;
    std::vector<double> means, deviations;
    for (size_t at = start;; at = direction < 0 ? at - 1 : at + 1) {
        double variance = 0;
        points.push_back(at);
        means.push_back(LocalMean(curve, at, half, &variance));
        deviations.push_back(sqrt(variance));
        bool atEdge = (direction < 0 && at == 0) || (direction > 0 && at + 1 >= n);
        if (atEdge || fabs(curve.energy[at] - curve.energy[start]) >= limit)
            break;
    }
    size_t lowest = (size_t)(std::min_element(means.begin(), means.end()) - means.begin());
    for (size_t k = 0; k < lowest; k++)
        if (means[k] <= means[lowest] + deviations[k])
            return curve.energy[points[k]];
    return curve.energy[points[lowest]];
}

// The window's ends: the margins, the satellites' reach or the flat end
// above the line, then the lines that stop it and the block's ends.
void SetWindow(const Curve& curve, const QuantifiedLine& line, double lowest, double highest,
               const std::vector<StoppingLine>& stops, LineArea* area)
{
    double w = area->fwhm;
    area->satellites = HasSatellites(line);
    double low = lowest - QUANTIFY_LOW_MARGIN_WIDTHS * w;
    double high = highest + std::max(QUANTIFY_MARGIN_WIDTHS * w,
                                     area->satellites ? QUANTIFY_SATELLITE_EV : 0.0);
    // Above shake-up satellites the inelastic tail may fall for tens of eV:
    // their reach is the end there.
    if (!area->satellites)
        high = FindFlatEnd(curve, std::min(high, curve.energy.back()), 1, w,
                           QUANTIFY_EXTEND_WIDTHS * w);
    double coreLow = lowest - QUANTIFY_CORE_WIDTHS * w;
    double coreHigh = highest + QUANTIFY_CORE_WIDTHS * w;
    area->overlap = 0;
    for (const StoppingLine& stop : stops) {
        if (stop.energy <= low || stop.energy >= high)
            continue;
        if (stop.energy < coreLow)
            low = std::min(std::max(low, stop.energy + QUANTIFY_CORE_WIDTHS * w), coreLow);
        else if (stop.energy > coreHigh)
            high = std::max(std::min(high, stop.energy - QUANTIFY_CORE_WIDTHS * w), coreHigh);
        else if (stop.z != line.z && area->overlap == 0)
            area->overlap = stop.z;
    }
    area->low = std::max(low, curve.energy.front());
    area->high = std::min(high, curve.energy.back());
}

// The trapezoid weight of each point of a window.
std::vector<double> TrapezoidWeights(const std::vector<double>& energy)
{
    size_t n = energy.size();
    std::vector<double> weights(n, 0);
    for (size_t i = 0; i + 1 < n; i++) {
        double half = 0.5 * (energy[i + 1] - energy[i]);
        weights[i] += half;
        weights[i + 1] += half;
    }
    return weights;
}

// The area's two uncertainties: each point's counts (or noise), and the
// two end levels, each the mean of `ends` points, whose shares of the
// background are 1 - share and share.
void WeighUncertainty(const Curve& curve, size_t first, const WindowBackground& background,
                      size_t ends, LineArea* area)
{
    std::vector<double> weights = TrapezoidWeights(area->energy);
    size_t n = weights.size();
    double counting = 0, lowSlope = 0, highSlope = 0, lowVariance = 0, highVariance = 0;
    for (size_t i = 0; i < n; i++) {
        counting += weights[i] * weights[i] * curve.variance[first + i];
        lowSlope += weights[i] * (1 - background.share[i]);
        highSlope += weights[i] * background.share[i];
    }
    for (size_t i = 0; i < ends; i++) {
        lowVariance += curve.variance[first + i];
        highVariance += curve.variance[first + n - 1 - i];
    }
    double count = (double)(ends * ends);
    area->countingSigma = sqrt(counting);
    area->endSigma = sqrt(lowSlope * lowSlope * lowVariance / count +
                          highSlope * highSlope * highVariance / count);
}

// The line measured in a block: its top near expected, its window, its
// background and area.
LineArea MeasureLine(const Curve& curve, size_t block, const QuantifiedLine& line,
                     const std::vector<SpectrumPeak>& peaks, double expected, double search,
                     const std::vector<StoppingLine>& stops, QuantifyBackground kind)
{
    LineArea area = {};
    area.block = block;
    LocateTop(peaks, expected, search, &area.top, &area.fwhm);
    double lowest = 0, highest = 0;
    ComponentRange(line, area.top, &lowest, &highest);
    SetWindow(curve, line, lowest, highest, stops, &area);
    size_t n = curve.energy.size();
    size_t first = std::min(PointAtOrAbove(curve, area.low), n - 1);
    size_t last = (size_t)(std::upper_bound(curve.energy.begin(), curve.energy.end(), area.high) -
                           curve.energy.begin());
    last = last > 0 ? std::min(last - 1, n - 1) : 0;
    if (last < first + 2) { // a window of at least three points
        last = std::min(n - 1, std::max(last, first) + 2);
        first = last >= 2 ? last - 2 : 0;
    }
    area.low = curve.energy[first];
    area.high = curve.energy[last];
    area.energy.assign(curve.energy.begin() + (long)first, curve.energy.begin() + (long)last + 1);
    area.intensity.assign(curve.intensity.begin() + (long)first,
                          curve.intensity.begin() + (long)last + 1);
    double step = MeanStep(curve);
    size_t ends =
        std::max(QUANTIFY_END_MIN_POINTS, (size_t)floor(QUANTIFY_END_EV / step + 0.5) + 1);
    ends = std::max<size_t>(1, std::min(ends, area.energy.size() / 4));
    WindowBackground background = FitBackground(area.energy, area.intensity, ends, kind);
    area.background = background.values;
    area.iterations = background.iterations;
    area.area = AreaAbove(area.energy, area.intensity, area.background);
    area.perSecond = curve.perSecond;
    area.counted = curve.counted;
    WeighUncertainty(curve, first, background, ends, &area);
    return area;
}

// --- 5. Narrow scans -------------------------------------------------------------------

struct RegionSearch {
    QuantifyProblem problem;
    size_t block;
    std::string text;
    double needLow, needHigh;
};

bool ContainsXps(const std::string& technique)
{
    for (size_t i = 0; i + 3 <= technique.size(); i++)
        if ((technique[i] | 0x20) == 'x' && (technique[i + 1] | 0x20) == 'p' &&
            (technique[i + 2] | 0x20) == 's')
            return true;
    return false;
}

bool SameSample(const SpectrumBlock& survey, const SpectrumBlock& block)
{
    bool xps = block.technique.empty() || ContainsXps(block.technique);
    return xps && block.sampleId == survey.sampleId;
}

// Whether a block's labels say it measured the line: 1 yes, 0 they say
// nothing, -1 they name something else.
int LabelsName(const std::vector<MeasuredLabel>& labels, const QuantifiedLine& line)
{
    if (labels.empty())
        return 0;
    for (const MeasuredLabel& label : labels)
        if (label.z == line.z &&
            ((label.n == 0 && label.l == 0) || (label.n == line.n && label.l == line.l)))
            return 1;
    return -1;
}

double Span(const SpectrumBlock& block)
{
    auto ends = std::minmax_element(block.binding.begin(), block.binding.end());
    return *ends.second - *ends.first;
}

bool Holds(const SpectrumBlock& block, double low, double high)
{
    auto ends = std::minmax_element(block.binding.begin(), block.binding.end());
    return *ends.first <= low && *ends.second >= high;
}

// How a narrow scan measures a line: 1 it holds the line's top (near the
// survey's) and the components with 1.5 widths (its own) beyond; 0 it
// shows no peak there and does not span the survey's top (not this line's
// scan after all); -1 it ends inside the line (need says what it lacks).
int CheckRegion(const SpectrumBlock& block, const QuantifiedLine& line, const LineArea& inSurvey,
                RegionSearch* need)
{
    std::vector<SpectrumPeak> peaks = FindSpectrumPeaks(block, NULL);
    double top = 0, fwhm = 0;
    bool seen = false;
    for (const SpectrumPeak& peak : peaks)
        seen = seen || fabs(peak.binding - inSurvey.top) <= QUANTIFY_SEARCH_EV;
    LocateTop(peaks, inSurvey.top, QUANTIFY_SEARCH_EV, &top, &fwhm);
    if (!seen && !Holds(block, inSurvey.top, inSurvey.top))
        return 0;
    if (!seen) // nothing stands there: the area will say how little
        return 1;
    double lowest = 0, highest = 0;
    ComponentRange(line, top, &lowest, &highest);
    need->needLow = lowest - QUANTIFY_CORE_WIDTHS * fwhm;
    need->needHigh = highest + QUANTIFY_CORE_WIDTHS * fwhm;
    return Holds(block, need->needLow, need->needHigh) ? 1 : -1;
}

// The narrow scan that measures a line, checked: false with a problem when
// the one that names it cannot serve; *any false when there is none.
bool FindRegion(const std::vector<SpectrumBlock>& blocks, size_t survey, double photonEnergy,
                const QuantifySettings& settings, const QuantifiedLine& line,
                const LineArea& inSurvey, bool namedOnly, size_t* found, bool* any,
                RegionSearch* problem)
{
    *any = false;
    const SpectrumBlock& reference = blocks[survey];
    RegionSearch first = {QUANTIFY_DONE, 0, "", 0, 0};
    int lastPass = namedOnly ? 1 : 0;
    for (int pass = 1; pass >= lastPass && !*any; pass--) { // those that name it, then the others
        for (size_t b = 0; b < blocks.size() && !*any; b++) {
            const SpectrumBlock& block = blocks[b];
            if (b == survey || block.binding.empty() || !SameSample(reference, block))
                continue;
            int named = LabelsName(ReadBlockLabels(block), line);
            bool narrow = Span(block) < QUANTIFY_NARROW_SHARE * Span(reference);
            bool candidate = pass == 1
                                 ? named == 1
                                 : named == 0 && narrow && Holds(block, inSurvey.top, inSurvey.top);
            if (!candidate)
                continue;
            double photon = settings.photonEnergy > 0 ? settings.photonEnergy : block.photonEnergy;
            if (!(photon > 0)) {
                *problem = {QUANTIFY_NO_PHOTON, b, "", 0, 0};
                return false;
            }
            if (fabs(photon - photonEnergy) > QUANTIFY_SAME_PHOTON_EV)
                continue;
            std::string unsearchable = CheckPeakSearch(block);
            RegionSearch need = {QUANTIFY_REGION_CUT, b, "", 0, 0};
            int holds = unsearchable.empty() ? CheckRegion(block, line, inSurvey, &need) : 0;
            if (!unsearchable.empty() && first.problem == QUANTIFY_DONE)
                first = {QUANTIFY_REGION_UNREAD, b, unsearchable, 0, 0};
            else if (holds > 0) {
                *found = b;
                *any = true;
            } else if (holds < 0 && first.problem == QUANTIFY_DONE)
                first = need;
        }
    }
    if (*any || first.problem == QUANTIFY_DONE)
        return true;
    *problem = first;
    return false;
}

// --- 6. Amounts and concentrations -------------------------------------------------

// The line's strength in a block's model: each factor of the main
// component, the cross-section and the product summed over the components.
LineStrength WeighComponents(const IntensityModel& model, const QuantifiedLine& line)
{
    LineStrength total = WeighLine(model, line.z, line.components[0]);
    for (size_t i = 1; i < line.components.size(); i++) {
        LineStrength other = WeighLine(model, line.z, line.components[i]);
        total.crossSection += other.crossSection;
        total.strength += other.strength;
    }
    return total;
}

double Rate(const LineArea& area)
{
    return area.area * area.perSecond;
}

double RateSigma(const LineArea& area)
{
    return hypot(area.countingSigma, area.endSigma) * area.perSecond;
}

// x_i = a_i / sum a, each a_i with its sigma: the spread of x_i from every
// amount (negative amounts count as none).
void Normalise(std::vector<QuantifiedElement>* elements, double total)
{
    for (QuantifiedElement& element : *elements) {
        double own = std::max(element.amount, 0.0);
        element.atomicPercent = 100 * own / total;
        double variance = 0;
        for (const QuantifiedElement& other : *elements) {
            double derivative = (&other == &element ? total - own : -own) / (total * total);
            variance += derivative * derivative * other.amountSigma * other.amountSigma;
        }
        element.uncertainty = 100 * sqrt(variance);
    }
}

} // namespace

std::vector<QuantifiedLine> ListLines(unsigned z, const IntensityModel& model, double low,
                                      double high, double shift)
{
    size_t count = 0;
    const PhotoLine* lines = ElementPhotoLines(z, &count);
    std::vector<std::pair<double, QuantifiedLine>> weighed;
    for (size_t i = 0; i < count; i++) {
        QuantifiedLine group = {z, lines[i].n, lines[i].l, LineName(lines[i].n, lines[i].l), {}};
        bool seen = false, inside = true;
        double strength = 0;
        for (size_t k = 0; k < count; k++) {
            if (lines[k].n != group.n || lines[k].l != group.l)
                continue;
            seen = seen || k < i; // each subshell once, from its first line
            double measured = lines[k].bindingEnergy - shift;
            inside = inside && measured >= low && measured <= high;
            strength += ExpectedLineStrength(model, z, &lines[k]);
            group.components.push_back(&lines[k]);
        }
        if (seen || !inside || !(strength > 0))
            continue;
        // The component of the larger j (more electrons) first.
        std::sort(group.components.begin(), group.components.end(),
                  [](const PhotoLine* a, const PhotoLine* b) { return a->twoJ > b->twoJ; });
        weighed.push_back({strength, group});
    }
    std::stable_sort(weighed.begin(), weighed.end(),
                     [](const std::pair<double, QuantifiedLine>& a,
                        const std::pair<double, QuantifiedLine>& b) { return a.first > b.first; });
    std::vector<QuantifiedLine> listed;
    for (const auto& line : weighed)
        listed.push_back(line.second);
    return listed;
}

bool ChooseMainLine(unsigned z, const IntensityModel& model, double low, double high, double shift,
                    QuantifiedLine* line)
{
    std::vector<QuantifiedLine> lines = ListLines(z, model, low, high, shift);
    if (lines.empty())
        return false;
    *line = lines[0];
    return true;
}

WindowBackground FitBackground(const std::vector<double>& energy,
                               const std::vector<double>& intensity, size_t ends,
                               QuantifyBackground kind)
{
    WindowBackground fit = {};
    size_t n = std::min(energy.size(), intensity.size());
    if (n == 0)
        return fit;
    ends = std::max<size_t>(1, std::min(ends, n));
    double low = 0, high = 0;
    for (size_t i = 0; i < ends; i++) {
        low += intensity[i];
        high += intensity[n - 1 - i];
    }
    fit.lowLevel = low / (double)ends;
    fit.highLevel = high / (double)ends;
    double step = fit.highLevel - fit.lowLevel;
    double span = energy[n - 1] - energy[0];
    fit.share.resize(n);
    for (size_t i = 0; i < n; i++)
        fit.share[i] = span > 0 ? (energy[i] - energy[0]) / span : 0;
    fit.iterations = 1;
    fit.converged = true;
    fit.values.assign(n, fit.lowLevel);
    for (size_t i = 0; i < n; i++)
        fit.values[i] = fit.lowLevel + step * fit.share[i];
    if (kind != QUANTIFY_SHIRLEY)
        return fit;
    // Shirley: the background at E rises by the step times the share of the
    // area above the background that lies below E; it starts flat.
    std::vector<double> line = fit.values, lineShare = fit.share;
    fit.values.assign(n, fit.lowLevel);
    fit.converged = false;
    std::vector<double> cumulative(n, 0);
    for (fit.iterations = 1; fit.iterations <= QUANTIFY_SHIRLEY_ROUNDS; fit.iterations++) {
        for (size_t i = 1; i < n; i++)
            cumulative[i] = cumulative[i - 1] + 0.5 * (energy[i] - energy[i - 1]) *
                                                    (intensity[i] - fit.values[i] +
                                                     intensity[i - 1] - fit.values[i - 1]);
        double total = cumulative[n - 1];
        if (!(total > 0) || !std::isfinite(total)) {
            // Nothing stands above it: the straight line is all there is.
            fit.values = line;
            fit.share = lineShare;
            return fit;
        }
        double moved = 0;
        for (size_t i = 0; i < n; i++) {
            double share = cumulative[i] / total;
            double value = fit.lowLevel + step * share;
            moved = std::max(moved, fabs(value - fit.values[i]));
            fit.values[i] = value;
            fit.share[i] = share;
        }
        if (moved <= QUANTIFY_SHIRLEY_TOLERANCE * std::max(fabs(step), DBL_MIN)) {
            fit.converged = true;
            return fit;
        }
    }
    fit.iterations = QUANTIFY_SHIRLEY_ROUNDS;
    return fit;
}

double AreaAbove(const std::vector<double>& energy, const std::vector<double>& intensity,
                 const std::vector<double>& background)
{
    double area = 0;
    size_t n = std::min(energy.size(), std::min(intensity.size(), background.size()));
    for (size_t i = 1; i < n; i++)
        area += 0.5 * (energy[i] - energy[i - 1]) *
                (intensity[i] - background[i] + intensity[i - 1] - background[i - 1]);
    return area;
}

namespace
{

bool IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool IsLower(char c)
{
    return c >= 'a' && c <= 'z';
}

// An element symbol at text: an upper-case letter and perhaps a lower-case
// one, not followed by another lower-case letter ("Survey" names no S).
unsigned ReadSymbol(const std::string& text, size_t at, size_t* length)
{
    if (at >= text.size() || !IsUpper(text[at]))
        return 0;
    for (size_t size = 2; size >= 1; size--) {
        if (at + size > text.size() || (size == 2 && !IsLower(text[at + 1])))
            continue;
        if (at + size < text.size() && IsLower(text[at + size]))
            continue;
        unsigned z = AtomicNumber(text.substr(at, size).c_str());
        if (z != 0) {
            *length = size;
            return z;
        }
    }
    return 0;
}

// After a symbol: a subshell ("2p", "2p3/2", "1s") or an Auger series
// ("LMM", "KLL", "L3M45M45"); blanks between.
void ReadLevel(const std::string& text, size_t at, MeasuredLabel* label)
{
    while (at < text.size() && text[at] == ' ')
        at++;
    unsigned n = 0, l = 0;
    if (at < text.size() && ReadSubshell(text.c_str() + at, &n, &l)) {
        label->n = n;
        label->l = l;
        return;
    }
    size_t series = 0;
    while (at + series < text.size() && strchr("KLMNO", text[at + series]) != NULL &&
           text[at + series] != '\0')
        series++;
    if (series >= 3) {
        label->n = 0;
        label->l = 4; // an Auger series
    }
}

} // namespace

std::vector<MeasuredLabel> ReadBlockLabels(const SpectrumBlock& block)
{
    std::string text = block.species + " " + block.transition;
    std::vector<MeasuredLabel> labels;
    size_t at = 0;
    while (at < text.size()) {
        size_t length = 0;
        bool starts = at == 0 || !(IsUpper(text[at - 1]) || IsLower(text[at - 1]));
        unsigned z = starts ? ReadSymbol(text, at, &length) : 0;
        if (z == 0) {
            at++;
            continue;
        }
        MeasuredLabel label = {z, 0, 0};
        ReadLevel(text, at + length, &label);
        labels.push_back(label);
        at += length;
    }
    return labels;
}

namespace
{

// The lines that may stop the windows: every named element's lines of some
// strength and its Auger lines, moved as its main line is.
std::vector<StoppingLine> GatherStoppingLines(const std::vector<QuantifiedLine>& lines,
                                              const std::vector<double>& offsets,
                                              const IntensityModel& model, double shift)
{
    std::vector<StoppingLine> stops;
    for (size_t e = 0; e < lines.size(); e++) {
        unsigned z = lines[e].z;
        size_t count = 0;
        const PhotoLine* photo = ElementPhotoLines(z, &count);
        double strongest = 0;
        for (size_t i = 0; i < count; i++)
            strongest = std::max(strongest, ExpectedLineStrength(model, z, &photo[i]));
        for (size_t i = 0; i < count; i++) {
            bool own = photo[i].n == lines[e].n && photo[i].l == lines[e].l;
            if (!own &&
                ExpectedLineStrength(model, z, &photo[i]) >= QUANTIFY_STOPPING_SHARE * strongest)
                stops.push_back(
                    {photo[i].bindingEnergy - shift + offsets[e], z, photo[i].n, photo[i].l});
        }
        const AugerLine* auger = ElementAugerLines(z, &count);
        for (size_t i = 0; i < count; i++)
            stops.push_back({model.photonEnergy - auger[i].kineticEnergy - shift, z, 0, 4});
    }
    return stops;
}

// An element's lines inside the survey, strongest first, and where the
// identification puts the first.
struct Plan {
    size_t element; // in the identification
    std::vector<QuantifiedLine> lines;
    double expected; // the main component of lines[0], eV as measured
    double search;
};

std::vector<Plan> PlanLines(const SurveyAnalysis& analysis, const IntensityModel& model, double low,
                            double high, Quantification* out)
{
    std::vector<Plan> plans;
    const std::vector<IdentifiedElement>& named = analysis.identification.elements;
    for (size_t e = 0; e < named.size(); e++) {
        Plan plan = {e, {}, 0, QUANTIFY_SEARCH_EV};
        if (named[e].z != 0)
            plan.lines = ListLines(named[e].z, model, low + QUANTIFY_SURVEY_MARGIN_EV,
                                   high - QUANTIFY_SURVEY_MARGIN_EV, analysis.shift);
        if (plan.lines.empty()) {
            out->unmeasured.push_back(named[e].z);
            continue;
        }
        if (!PlaceByIdentification(named[e], plan.lines[0], analysis, &plan.expected)) {
            plan.expected = plan.lines[0].components[0]->bindingEnergy - analysis.shift;
            plan.search = QUANTIFY_TABLE_SEARCH_EV;
        }
        plans.push_back(plan);
    }
    return plans;
}

// Where another of the element's lines stands, by the line table's offset.
double MoveExpected(const Plan& plan, const QuantifiedLine& line)
{
    return plan.expected +
           (line.components[0]->bindingEnergy - plan.lines[0].components[0]->bindingEnergy);
}

// Survey areas mixed with narrow scans' take the scans' measure: the ratio
// of the scans' amounts to the survey's over the elements measured in both.
bool ScaleSurvey(std::vector<QuantifiedElement>* elements, const std::vector<double>& surveyAmount,
                 const std::vector<double>& surveySigma, Quantification* out)
{
    double regions = 0, regionsVariance = 0, survey = 0, surveyVariance = 0;
    bool mixed = false;
    size_t measured = 0;
    for (size_t i = 0; i < elements->size(); i++) {
        const QuantifiedElement& element = (*elements)[i];
        mixed = mixed || !element.fromRegion;
        if (!element.fromRegion)
            continue;
        measured++;
        regions += element.amount;
        regionsVariance += element.amountSigma * element.amountSigma;
        survey += surveyAmount[i];
        surveyVariance += surveySigma[i] * surveySigma[i];
    }
    if (!mixed || measured == 0)
        return true;
    if (!(regions > 0) || !(survey > 0))
        return false;
    out->scale = regions / survey;
    out->scaleSigma = out->scale * sqrt(regionsVariance / (regions * regions) +
                                        surveyVariance / (survey * survey));
    for (size_t i = 0; i < elements->size(); i++) {
        QuantifiedElement& element = (*elements)[i];
        if (element.fromRegion)
            continue;
        element.scaled = true;
        element.amount = out->scale * surveyAmount[i];
        element.amountSigma = fabs(element.amount) *
                              hypot(surveyAmount[i] != 0 ? surveySigma[i] / surveyAmount[i] : 0,
                                    out->scaleSigma / out->scale);
    }
    return true;
}

void StartQuantification(size_t survey, const QuantifySettings& settings, Quantification* out)
{
    *out = Quantification();
    out->problem = QUANTIFY_DONE;
    out->survey = survey;
    out->background = settings.background;
    out->reference = 1;
}

bool Fail(Quantification* out, QuantifyProblem problem, size_t block)
{
    out->problem = problem;
    out->problemBlock = block;
    return false;
}

} // namespace

namespace
{

// What measuring every element shares: the blocks, the survey's curve and
// model, the lines that stop windows.
struct Measuring {
    const std::vector<SpectrumBlock>* blocks;
    size_t survey;
    const SurveyAnalysis* analysis;
    const QuantifySettings* settings;
    IntensityModel model;
    Curve curve;
    std::vector<StoppingLine> stops;
};

// A line's area in the survey, as an amount (rate over strength).
void MeasureInSurvey(const Measuring& measuring, const QuantifiedLine& line, double expected,
                     double search, QuantifiedElement* element, Quantification* out)
{
    element->line = line;
    element->survey =
        MeasureLine(measuring.curve, measuring.survey, line, measuring.analysis->found, expected,
                    search, measuring.stops, measuring.settings->background);
    element->weight = WeighComponents(measuring.model, line);
    element->sensitivity = element->weight.strength / out->reference;
    double strength = element->weight.strength > 0 ? element->weight.strength : 1;
    element->amount = Rate(element->survey) / strength;
    element->amountSigma = RateSigma(element->survey) / strength;
}

// The same line in its narrow scan.
void MeasureInRegion(const Measuring& measuring, size_t region, QuantifiedElement* element,
                     Quantification* out)
{
    const SpectrumBlock& scan = (*measuring.blocks)[region];
    IntensityModel model = MakeIntensityModel(out->photonEnergy, &scan);
    std::vector<SpectrumPeak> peaks = FindSpectrumPeaks(scan, NULL);
    element->fromRegion = true;
    element->region =
        MeasureLine(MakeCurve(scan), region, element->line, peaks, element->survey.top,
                    QUANTIFY_SEARCH_EV, measuring.stops, measuring.settings->background);
    element->weight = WeighComponents(model, element->line);
    element->sensitivity = element->weight.strength / out->reference;
    double strength = element->weight.strength > 0 ? element->weight.strength : 1;
    element->amount = Rate(element->region) / strength;
    element->amountSigma = RateSigma(element->region) / strength;
}

// An element measured: its main line in the survey and, regions first, in
// the narrow scan that holds it; with no scan of the main line, a scan that
// names another of its lines measures that line instead (the analyst chose
// it). False with out's problem set when a scan of the line cannot serve.
bool MeasureElement(const Measuring& measuring, const Plan& plan, QuantifiedElement* element,
                    Quantification* out)
{
    element->elementKey = measuring.analysis->identification.elements[plan.element].elementKey;
    element->named = plan.element;
    MeasureInSurvey(measuring, plan.lines[0], plan.expected, plan.search, element, out);
    if (!measuring.settings->regions)
        return true;
    for (size_t k = 0; k < plan.lines.size(); k++) {
        const QuantifiedLine& line = plan.lines[k];
        QuantifiedElement trial = *element;
        if (k > 0)
            MeasureInSurvey(measuring, line, MoveExpected(plan, line), plan.search, &trial, out);
        size_t region = 0;
        bool any = false;
        RegionSearch problem = {};
        if (!FindRegion(*measuring.blocks, measuring.survey, out->photonEnergy, *measuring.settings,
                        line, trial.survey, k > 0, &region, &any, &problem)) {
            out->problemLine = line;
            out->problemText = problem.text;
            out->problemLow = problem.needLow;
            out->problemHigh = problem.needHigh;
            return Fail(out, problem.problem, problem.block);
        }
        if (any) {
            *element = trial;
            MeasureInRegion(measuring, region, element, out);
            return true;
        }
    }
    return true;
}

// Each amount over their sum, once every one is a finite number and one at
// least stands above its own uncertainty.
bool SettleConcentrations(Quantification* out)
{
    double total = 0;
    bool standing = false;
    for (const QuantifiedElement& element : out->elements) {
        if (!std::isfinite(element.amount) || !std::isfinite(element.amountSigma))
            return Fail(out, QUANTIFY_TOO_LARGE, out->survey);
        total += std::max(element.amount, 0.0);
        standing = standing || element.amount > element.amountSigma;
    }
    if (!std::isfinite(total))
        return Fail(out, QUANTIFY_TOO_LARGE, out->survey);
    if (!standing || !(total > 0))
        return Fail(out, QUANTIFY_NO_AREA, out->survey);
    Normalise(&out->elements, total);
    return true;
}

void NoteNoise(const LineArea& area, Quantification* out)
{
    if (!area.counted && !out->noiseAssumed) {
        out->noiseAssumed = true;
        out->noiseBlock = area.block;
    }
}

} // namespace

bool QuantifySurvey(const std::vector<SpectrumBlock>& blocks, size_t survey,
                    const SurveyAnalysis& analysis, const QuantifySettings& settings,
                    Quantification* out)
{
    StartQuantification(survey, settings, out);
    if (survey >= blocks.size() || !CheckPeakSearch(blocks[survey]).empty())
        return Fail(out, QUANTIFY_NO_ELEMENT, survey);
    const SpectrumBlock& block = blocks[survey];
    out->photonEnergy = settings.photonEnergy > 0 ? settings.photonEnergy : block.photonEnergy;
    out->sourceAnalyserAngle = block.sourceAnalyserAngle;
    if (!(out->photonEnergy > 0))
        return Fail(out, QUANTIFY_NO_PHOTON, survey);
    Measuring measuring = {&blocks,
                           survey,
                           &analysis,
                           &settings,
                           MakeIntensityModel(out->photonEnergy, &block),
                           MakeCurve(block),
                           {}};
    auto range = std::minmax_element(block.binding.begin(), block.binding.end());
    std::vector<Plan> plans =
        PlanLines(analysis, measuring.model, *range.first, *range.second, out);
    if (plans.empty())
        return Fail(out, QUANTIFY_NO_ELEMENT, survey);
    const PhotoLine* carbon = FindPhotoLine(6, "1s");
    double reference = carbon != NULL ? ExpectedLineStrength(measuring.model, 6, carbon) : 0;
    out->reference = reference > 0 ? reference : 1;
    std::vector<QuantifiedLine> lines;
    std::vector<double> offsets;
    for (const Plan& plan : plans) {
        lines.push_back(plan.lines[0]);
        offsets.push_back(plan.expected -
                          (plan.lines[0].components[0]->bindingEnergy - analysis.shift));
    }
    measuring.stops = GatherStoppingLines(lines, offsets, measuring.model, analysis.shift);
    std::vector<double> surveyAmount, surveySigma;
    for (const Plan& plan : plans) {
        QuantifiedElement element = {};
        if (!MeasureElement(measuring, plan, &element, out))
            return false;
        // The line's amount in the survey, for scaling the survey to the scans.
        double strength = WeighComponents(measuring.model, element.line).strength;
        strength = strength > 0 ? strength : 1;
        surveyAmount.push_back(Rate(element.survey) / strength);
        surveySigma.push_back(RateSigma(element.survey) / strength);
        NoteNoise(element.fromRegion ? element.region : element.survey, out);
        out->elements.push_back(element);
    }
    if (!ScaleSurvey(&out->elements, surveyAmount, surveySigma, out)) {
        // Nothing in the scans to scale the survey by: the survey alone.
        for (size_t i = 0; i < out->elements.size(); i++) {
            QuantifiedElement& element = out->elements[i];
            element.fromRegion = false;
            element.weight = WeighComponents(measuring.model, element.line);
            element.sensitivity = element.weight.strength / out->reference;
            element.amount = surveyAmount[i];
            element.amountSigma = surveySigma[i];
        }
    }
    return SettleConcentrations(out);
}

std::string DescribeQuantification()
{
    char text[1400];
    snprintf(text, sizeof text,
             "Quantify: each element named is measured by its main line (the subshell the "
             "intensity model expects strongest inside the survey, both components of a "
             "doublet) in a narrow scan of the same sample that names the line (or, naming "
             "nothing, spans it) where the file has one, else in the survey; survey areas mixed "
             "with scans are scaled by the elements measured in both. Window: %.0f widths (FWHM) "
             "below the lower component; above the higher one %.0f widths, then on to where the "
             "curve is flat (at most %.0f widths more), or %.0f eV over the 3d metals' 2p "
             "satellites; moved in before other lines of the elements named. Background: "
             "Shirley (iterated) or linear, between end levels averaged over %.0f eV (at least "
             "%zu points). Sensitivity = cross-section x mean free path (Seah S1) x "
             "transmission (the block's curve where it varies, else KE^%.1f) x angular factor "
             "(1: magic-angle assumption), relative to C 1s. At.%% = (area per second / "
             "sensitivity), normalised; +- one standard deviation from counting statistics (or "
             "the noise where intensities are not counts) and the background's end levels.",
             QUANTIFY_LOW_MARGIN_WIDTHS, QUANTIFY_MARGIN_WIDTHS, QUANTIFY_EXTEND_WIDTHS,
             QUANTIFY_SATELLITE_EV, QUANTIFY_END_EV, QUANTIFY_END_MIN_POINTS,
             INTENSITY_DEFAULT_TRANSMISSION_POWER);
    return text;
}
