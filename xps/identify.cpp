// Naming the elements of a survey by one global choice.
//
// The spectrum above its background (the peak search's smoothed curve less
// its SNIP background) is fitted, by weighted non-negative least squares
// (fit.h), with a template per element and a broad baseline:
//
// - An element's template holds every photoelectron line inside the survey
//   and every principal Auger line its photons start (line_table.h), each a
//   Gaussian whose area is the line's expected strength (intensity.h:
//   cross-section x escape depth x transmission) and whose FWHM is
//   sqrt(W0^2 + G^2 + u^2): W0 the instrument's width, from the survey's
//   three sharpest strong peaks; G the core hole's lifetime width; u how
//   well the line's place is known from the element's main line (0 for the
//   main line, 0.3 eV for its spin-orbit partner, 1 eV for other lines,
//   3 eV for 2s, 3s, ... levels, whose tabulated energies are poor; Auger
//   lines, placed by the Z+1 estimate, 4 eV, and each a place of its own
//   within +-8 eV).
// - The element's lines move together by its offset: its chemical shift,
//   from -2.5 to +6.5 eV of its reference (an oxide's main line lies up to
//   about 6 eV above its metal's), on top of a common offset of every
//   element, the charging. An offset beyond -1.5 to +2.5 eV counts only
//   when a second line of the element sits on a peak at the same offset.
// - Each line may stray from its prediction by a factor of 0.5 to 2 (the
//   intensity model's honest error; 0.7 to 1.4 for the main line's
//   spin-orbit partner; the 2s, 3s, ... levels may vanish), lines under a
//   tenth of the main line together; each strong Auger line by 1/3 to 5,
//   the weak ones of a family together up to 2; and capped satellite
//   columns take what the element's lines bring beside them: shake-up
//   satellites (+7 eV), the broad inelastic loss of insulators (+22 eV),
//   bulk plasmons at the free-electron energy and twice it, the surface
//   plasmon, and a second chemical state 1.8 or 4 eV either way.
// - The baseline is a row of 40 eV wide Gaussians every 20 eV: without it
//   the steps and humps the background leaves would be taken for elements.
// - Lines below 12 eV, the valence band, are left out with it.
//
// Weights: 1 / (s^2 + (0.25 h)^2), s the noise of a point and h the height
// of the nearest peak (the intensity model is no better than a quarter).
// An element's evidence is how much worse the fit becomes without it, with
// every point's variance raised by (2 x what the other elements already
// predict there)^2: a peak another element explains is no evidence.
//
// The choice: every element whose strongest lines sit near a peak is a
// candidate at each offset its peaks suggest; the candidate that improves
// the fit most is added while its evidence exceeds lambda x its prior
// (lambda = 40; prior 0.5 for C, O, N, F, Na, Si, S, Cl and Ca, which are on
// nearly every surface; 3 for the noble gases but argon, Tc, Pm and Po to Pa,
// which are named only when two of their lines sit on peaks; 1 otherwise);
// after each addition an element that no longer pays its way is dropped,
// and at the end each element is tried against every other that could
// take its place. An element is named with a rival that explains its peaks
// at least 70 % as well with lines of its own on each of them.
// An element named with less than 2.5 times the evidence its prior asks is
// "possible". The common charging is none, or the one that puts the
// strongest peak from 279 to 291 eV, adventitious carbon's C 1s, at
// 284.8 eV: taken when it fits better by lambda / 2, or when it brings the
// elements other than carbon nearer their references (charging moves all
// alike; chemistry moves one) and fits no worse by lambda.
//
// A list of peaks is drawn as a spectrum of its own: each peak a Gaussian
// as wide as twice the tolerance (1.5 eV at least), of its height or 1,
// nothing past its outer peaks; a lone peak explained exactly is worth
// 1.5 lambda, and a line a list lacks counts a tenth.
//
// The method follows a prototype's measured lessons: template fitting with
// non-negative least squares, escape depth by Seah's S1 formula, Auger
// energies by the Z+1 approximation (Chung and Jenkins, Surf. Sci. 22 (1970)
// 479), plasmons by the free-electron formula.
#include "identify.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <map>

#include "database.h"
#include "fit.h"
#include "intensity.h"
#include "line_table.h"

namespace
{

// --- Parameters --------------------------------------------------------------------

const double IDENTIFY_FIT_LOWEST = 12.0; // eV: below, the valence band
const double IDENTIFY_VALENCE_BAND =
    15.0; // peaks below: the valence band unless a line claims them
const double IDENTIFY_LOWEST_KINETIC = 20.0; // eV: the secondary electrons' edge
const double IDENTIFY_OFFSET_LOW = -2.5;     // eV, a chemical shift below the reference
const double IDENTIFY_OFFSET_HIGH = 6.5;     // eV, an oxide's main line above its metal's
// Within these an offset needs no confirmation; beyond, a second line of
// the element must sit on a peak at the same offset.
const double IDENTIFY_PLAIN_LOW = -1.5;
const double IDENTIFY_PLAIN_HIGH = 2.5;
const double IDENTIFY_CONFIRMING_SHARE = 0.15;
// The lines an element is looked for by: the tallest, and those at least
// half as tall, at most three.
const size_t IDENTIFY_ANCHORS = 3;
const double IDENTIFY_ANCHOR_HEIGHT = 0.5;
const double IDENTIFY_AUGER_OFFSET = 8.0; // eV either way: Z+1 estimates
const double IDENTIFY_AUGER_STEP = 1.0;   // eV between the Auger places tried
const double IDENTIFY_BASELINE_FWHM = 40.0;
const double IDENTIFY_BASELINE_SPACING = 20.0;
// The baseline is fitted this many peak widths away from every peak.
const double IDENTIFY_BASELINE_MASK = 1.0;
const double IDENTIFY_MODEL_ERROR = 0.25;
const double IDENTIFY_TERRITORY = 2.0;
const double IDENTIFY_LAMBDA = 40.0;
// What a charging found from C 1s must gain over none, in lambda.
const double IDENTIFY_CHARGING_COST = 0.5;
const double IDENTIFY_POSSIBLE_MARGIN = 2.5;
const double IDENTIFY_AMBIGUOUS = 0.7;
const double IDENTIFY_LINE_LOW = 0.5;
const double IDENTIFY_LINE_HIGH = 2.0;
const double IDENTIFY_PARTNER_LOW = 0.7;
const double IDENTIFY_PARTNER_HIGH = 1.4;
// A list of peaks: heights read off a survey, or none at all.
const double IDENTIFY_READ_LOW = 0.3;
const double IDENTIFY_READ_HIGH = 3.0;
const double IDENTIFY_UNKNOWN_LOW = 0.1;
const double IDENTIFY_UNKNOWN_HIGH = 10.0;
// A list names the peaks its writer chose: a line it lacks is weak evidence.
const double IDENTIFY_LIST_ABSENCE = 0.1;
// A list's lone peak, explained exactly, is worth this many lambda: one
// clear main line names an element of prior 1, and a rare one still needs two.
const double IDENTIFY_LIST_PEAK_EVIDENCE = 1.5;
// Where a list's drawing holds less than this many noise units, nothing is named.
const double IDENTIFY_LIST_EMPTY = 1.0;
const double IDENTIFY_AUGER_LOW = 1.0 / 3;
const double IDENTIFY_AUGER_HIGH = 5.0;
const double IDENTIFY_WEAK_AUGER_HIGH = 2.0;
// Auger lines of this share of the element's strongest are fitted apart.
const double IDENTIFY_AUGER_OWN_SHARE = 0.2;
// Lines weaker than this share of the main line ride with the main line's
// coefficient in one column, within the same bounds.
const double IDENTIFY_MINOR_SHARE = 0.1;
// Lines closer than this (or the instrument's width) make one group.
const double IDENTIFY_MERGE = 1.5;
const double IDENTIFY_PARTNER_UNCERTAINTY = 0.3;
const double IDENTIFY_LINE_UNCERTAINTY = 1.0;
const double IDENTIFY_S_UNCERTAINTY = 3.0;
const double IDENTIFY_AUGER_WIDTH = 4.0;
const double IDENTIFY_SHAKE_UP = 7.0;
const double IDENTIFY_SHAKE_UP_WIDTH = 4.0;
const double IDENTIFY_SHAKE_UP_CAP = 0.6;
const double IDENTIFY_LOSS = 22.0;
const double IDENTIFY_LOSS_WIDTH = 12.0;
const double IDENTIFY_LOSS_CAP = 0.4;
const double IDENTIFY_PLASMON_WIDTH = 2.5;
const double IDENTIFY_PLASMON_CAP = 0.6;
const double IDENTIFY_SECOND_PLASMON = 0.4;
const double IDENTIFY_SECOND_STATE = 1.8;
const double IDENTIFY_SECOND_STATE_CAP = 1.0;
const double IDENTIFY_OXIDISED_STATE = 4.0;
// Satellites follow the lines of at least this share.
const double IDENTIFY_SATELLITE_SHARE = 0.3;
// Absent lines: of this share or more, predicted this many noise deviations high.
const double IDENTIFY_ABSENT_SHARE = 0.25;
const double IDENTIFY_ABSENT_DEVIATIONS = 5.0;
// A line on a peak this many times higher than predicted does not make it.
const double IDENTIFY_TOO_HIGH = 5.0;
// A peak is a line's when the line brings this share of its height.
const double IDENTIFY_EXPLAINS = 0.25;
// Common elements (this prior or less) on a clear peak nothing else
// explains are named on this share of the evidence their prior asks.
const double IDENTIFY_COMMON_PRIOR = 0.5;
const double IDENTIFY_COMMON_SHARE = 0.5;
const double IDENTIFY_CLEAR_DEVIATIONS = 10.0;
// A line the fit predicts this many noise deviations high is visible.
const double IDENTIFY_VISIBLE = 5.0;
const size_t IDENTIFY_MOST_ELEMENTS = 24;
const size_t IDENTIFY_SHORTLIST = 6;
// An element is tried at this many placements at most.
const size_t IDENTIFY_PLACEMENTS = 3;
const size_t IDENTIFY_RIVALS = 3;
const int IDENTIFY_SWEEPS = 20;
const double IDENTIFY_CARBON = 284.8;
const unsigned IDENTIFY_CARBON_Z = 6;
const double IDENTIFY_CARBON_LOW = 279.0;
const double IDENTIFY_CARBON_HIGH = 291.0;
// The instrument's width: from the three sharpest peaks standing this high.
const double IDENTIFY_SHARP_DEVIATIONS = 10.0;
const size_t IDENTIFY_SHARP_PEAKS = 3;
const double IDENTIFY_LEAST_WIDTH = 0.3;
const double IDENTIFY_MOST_WIDTH = 6.0;
const double IDENTIFY_LIST_WIDTH = 1.5; // eV: a list of peaks is drawn with lines this wide
const double IDENTIFY_LIST_STEP = 0.3;
// A list is drawn this many line widths beyond its outer peaks: their lines
// whole, and nothing past them, where the list says nothing.
const double IDENTIFY_LIST_MARGIN = 2.0;
// Above every level of the line table: uranium's 1s lies at 115.6 keV.
const double IDENTIFY_HIGHEST_LINE_EV = 120000.0;
const double IDENTIFY_GAUSSIAN_REACH = 3.0; // FWHMs either side a Gaussian is drawn over
const double FWHM_TO_SIGMA = 1.0 / 2.3548200450309493;

bool IsRare(unsigned z)
{
    return z == 10 || z == 36 || z == 54 || z == 86 || z == 43 || z == 61 || (z >= 84 && z <= 91);
}

// --- The spectrum the fit sees -------------------------------------------------------

struct FitSpectrum {
    std::vector<double> energy; // as measured, eV, rising
    std::vector<double> net;    // above the background
    std::vector<double> noise;
    std::vector<double> local; // the highest net within the instrument's width
    std::vector<double> base;  // weights without territory; 0 outside the fit
    double resolution;         // W0, FWHM eV
    bool fromList;             // drawn from a list of peaks
    bool heightsKnown;         // the peaks' heights are measured (a list may have none)
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + (long)middle, values.end());
    return values[middle];
}

// The instrument's width: the median FWHM of the three sharpest strong peaks.
double FindResolution(const SurveyInput& input, const std::vector<double>& peakNoise, double step)
{
    std::vector<double> sharp;
    for (size_t i = 0; i < input.widths.size() && i < input.heights.size(); i++)
        if (peakNoise.empty() || input.heights[i] >= IDENTIFY_SHARP_DEVIATIONS * peakNoise[i])
            sharp.push_back(input.widths[i]);
    if (sharp.empty())
        sharp = input.widths;
    std::sort(sharp.begin(), sharp.end());
    if (sharp.size() > IDENTIFY_SHARP_PEAKS)
        sharp.resize(IDENTIFY_SHARP_PEAKS);
    double width = sharp.empty() ? IDENTIFY_LIST_WIDTH : Median(sharp);
    return std::min(std::max(width, std::max(IDENTIFY_LEAST_WIDTH, 1.5 * step)),
                    IDENTIFY_MOST_WIDTH);
}

size_t NearestPoint(const std::vector<double>& energy, double e)
{
    auto at = std::lower_bound(energy.begin(), energy.end(), e);
    if (at == energy.end())
        return energy.size() - 1;
    size_t i = (size_t)(at - energy.begin());
    if (i > 0 && e - energy[i - 1] < *at - e)
        i--;
    return i;
}

// The highest net within the instrument's width either side: a template's
// line may stray that far from its peak.
void FindLocalHeights(FitSpectrum* spectrum)
{
    size_t n = spectrum->energy.size();
    spectrum->local.assign(n, 0);
    size_t start = 0;
    for (size_t i = 0; i < n; i++) {
        double reach = spectrum->resolution;
        while (spectrum->energy[start] < spectrum->energy[i] - reach)
            start++;
        double highest = 0;
        for (size_t k = start; k < n && spectrum->energy[k] <= spectrum->energy[i] + reach; k++)
            highest = std::max(highest, spectrum->net[k]);
        spectrum->local[i] = highest;
    }
}

// A list's points are ours, drawn on a grid we chose: their weight makes a
// lone peak of the smallest height worth IDENTIFY_LIST_PEAK_EVIDENCE lambda
// whatever the grid. Such a peak, at height h over noise and model error of
// h/4 each, sums 8 g^2 over its points, and g^2 sums to sigma sqrt(pi)/step.
double ListWeight(const FitSpectrum& spectrum)
{
    if (!spectrum.fromList)
        return 1;
    double sigma = spectrum.resolution * FWHM_TO_SIGMA;
    double lone = 8 * sigma * sqrt(3.14159265358979323846) / IDENTIFY_LIST_STEP;
    return IDENTIFY_LIST_PEAK_EVIDENCE * IDENTIFY_LAMBDA / lone;
}

void SetBaseWeights(FitSpectrum* spectrum, double photon, double shift)
{
    size_t n = spectrum->energy.size();
    spectrum->base.assign(n, 0);
    for (size_t i = 0; i < n; i++) {
        double corrected = spectrum->energy[i] + shift;
        if (corrected < IDENTIFY_FIT_LOWEST ||
            photon - spectrum->energy[i] < IDENTIFY_LOWEST_KINETIC)
            continue;
        double model = IDENTIFY_MODEL_ERROR * spectrum->local[i];
        double variance = spectrum->noise[i] * spectrum->noise[i] + model * model;
        if (variance > 0 && isfinite(variance))
            spectrum->base[i] = ListWeight(*spectrum) / variance;
    }
}

// A block: its points in rising energy, above the background.
FitSpectrum DescribeBlock(const SurveyInput& input)
{
    const SpectrumBlock& block = *input.block;
    const PeakSearchCurves& curves = *input.curves;
    FitSpectrum spectrum = {};
    spectrum.heightsKnown = true;
    size_t n = block.binding.size();
    bool reversed = n > 1 && block.binding[n - 1] < block.binding[0];
    for (size_t k = 0; k < n; k++) {
        size_t i = reversed ? n - 1 - k : k;
        spectrum.energy.push_back(block.binding[i]);
        spectrum.net.push_back(curves.smoothed[i] - curves.background[i]);
        spectrum.noise.push_back(curves.noise[i]);
    }
    std::vector<double> peakNoise;
    for (double peak : input.peaks)
        peakNoise.push_back(spectrum.noise[NearestPoint(spectrum.energy, peak)]);
    double step = n > 1 ? (spectrum.energy[n - 1] - spectrum.energy[0]) / (double)(n - 1) : 1;
    spectrum.resolution = FindResolution(input, peakNoise, step);
    return spectrum;
}

// A list of peaks drawn as a spectrum: each peak a Gaussian of its height
// (1 without heights) on a fine grid; its "noise" is the model's error at
// the smallest peak: a line predicted that high would have been listed.
FitSpectrum DrawList(const SurveyInput& input, double tolerance)
{
    FitSpectrum spectrum = {};
    spectrum.fromList = true;
    spectrum.heightsKnown = !input.heights.empty();
    // Peaks as wide as the tolerance they are matched within.
    spectrum.resolution = std::max(IDENTIFY_LIST_WIDTH, 2 * tolerance);
    double margin = IDENTIFY_LIST_MARGIN * spectrum.resolution;
    // No line lies above the photon energy or uranium's 1s: the grid ends
    // there, so a peak listed at 10 MeV costs no grid of 30 million points
    // (it stays unexplained).
    double top =
        std::min(input.photonEnergy > 0 ? input.photonEnergy : INFINITY, IDENTIFY_HIGHEST_LINE_EV);
    double low = std::min(input.low, top) - margin, high = std::min(input.high, top) + margin;
    double smallest = INFINITY;
    for (size_t k = 0; k < input.peaks.size(); k++)
        smallest = std::min(smallest, input.heights.empty() ? 1.0 : input.heights[k]);
    size_t count = (size_t)((high - low) / IDENTIFY_LIST_STEP) + 1;
    double sigma = spectrum.resolution * FWHM_TO_SIGMA;
    for (size_t i = 0; i < count; i++) {
        double e = low + IDENTIFY_LIST_STEP * (double)i;
        double sum = 0;
        for (size_t k = 0; k < input.peaks.size(); k++) {
            double d = (e - input.peaks[k]) / sigma;
            if (fabs(d) < 8)
                sum += (input.heights.empty() ? 1.0 : input.heights[k]) * exp(-0.5 * d * d);
        }
        spectrum.energy.push_back(e);
        spectrum.net.push_back(sum);
        spectrum.noise.push_back(IDENTIFY_MODEL_ERROR * smallest);
    }
    return spectrum;
}

// --- Element models --------------------------------------------------------------------

struct ModelLine {
    const PhotoLine* photo;
    const AugerLine* auger;
    double reference; // eV, binding (Auger: photon - kinetic)
    double strength;  // relative area
    double fwhm;      // eV, with the instrument
    double moved;     // an Auger line: where the spectrum puts it against its estimate, eV
};

// Lines close enough to make one peak, fitted by one coefficient.
struct LineGroup {
    std::vector<ModelLine> lines; // strongest first
    double strength;
    double share; // of the main group
    bool partner; // the main line's spin-orbit partner
};

struct ElementModel {
    unsigned z;
    std::vector<LineGroup> groups; // by falling strength: the main group first
    std::vector<ModelLine> augers;
    double plasmon;        // bulk, eV, 0 none
    double surfacePlasmon; // eV
    double prior;
};

double LineUncertainty(const PhotoLine* line, const PhotoLine* main)
{
    if (line->l == 0 && line->n >= 2)
        return IDENTIFY_S_UNCERTAINTY;
    if (line == main)
        return 0;
    if (line->n == main->n && line->l == main->l)
        return IDENTIFY_PARTNER_UNCERTAINTY;
    return IDENTIFY_LINE_UNCERTAINTY;
}

double Quadrature(double a, double b, double c)
{
    return sqrt(a * a + b * b + c * c);
}

// The height a group's lines make at its top.
double GroupHeight(const LineGroup& group)
{
    double height = 0;
    for (const ModelLine& line : group.lines)
        height += line.strength / line.fwhm;
    return height;
}

// The element's photoelectron lines inside [low, high] (corrected eV, wide
// enough for any offset), grouped, by falling strength.
std::vector<LineGroup> GroupLines(unsigned z, const IntensityModel& model, double low, double high,
                                  double resolution)
{
    size_t count = 0;
    const PhotoLine* lines = ElementPhotoLines(z, &count);
    std::vector<ModelLine> kept;
    for (size_t i = 0; i < count; i++) {
        const PhotoLine* line = &lines[i];
        // Lines in the valence band are left out with it: their tails
        // would reach into the fitted range with nothing to fit.
        if (line->bindingEnergy < std::max(low, IDENTIFY_FIT_LOWEST) || line->bindingEnergy > high)
            continue;
        double strength = ExpectedLineStrength(model, z, line);
        if (strength > 0)
            kept.push_back({line, NULL, line->bindingEnergy, strength, 0, 0});
    }
    if (kept.empty())
        return {};
    // The main line: the tallest, s levels below the first shell as broad
    // as their uncertain places make them.
    auto height = [resolution](const ModelLine& line) {
        return line.strength / Quadrature(resolution,
                                          std::min<double>(line.photo->width, resolution),
                                          LineUncertainty(line.photo, line.photo));
    };
    const PhotoLine* main =
        std::max_element(kept.begin(), kept.end(), [&](const ModelLine& a, const ModelLine& b) {
            return height(a) < height(b);
        })->photo;
    // Tabulated lifetime widths of some shallow levels (4d, 4p of heavy
    // elements) exceed what surveys show; a template broader than its peak
    // would predict intensity beside it, so no line is taken broader than
    // the instrument makes it.
    for (ModelLine& line : kept)
        line.fwhm = Quadrature(resolution, std::min<double>(line.photo->width, resolution),
                               LineUncertainty(line.photo, main));
    // By falling binding energy (the table's order), merging neighbours.
    double merge = std::max(IDENTIFY_MERGE, 0.7 * resolution);
    std::vector<LineGroup> groups;
    for (const ModelLine& line : kept) {
        if (!groups.empty() && groups.back().lines.back().reference - line.reference <= merge) {
            groups.back().lines.push_back(line);
            groups.back().strength += line.strength;
            continue;
        }
        groups.push_back({{line}, line.strength, 0, false});
    }
    for (LineGroup& group : groups)
        std::sort(group.lines.begin(), group.lines.end(),
                  [](const ModelLine& a, const ModelLine& b) { return a.strength > b.strength; });
    // The main line is the tallest: a narrow line makes the peak an expert
    // reads an element by, where a broad one of more area may not.
    std::sort(groups.begin(), groups.end(), [](const LineGroup& a, const LineGroup& b) {
        return GroupHeight(a) > GroupHeight(b);
    });
    for (LineGroup& group : groups) {
        group.share = group.strength / groups.front().strength;
        const PhotoLine* first = group.lines.front().photo;
        group.partner = &group != &groups.front() && first->n == main->n && first->l == main->l;
    }
    return groups;
}

std::vector<ModelLine> ListAugerLines(unsigned z, const IntensityModel& model, double low,
                                      double high, double resolution)
{
    size_t count = 0;
    const AugerLine* lines = ElementAugerLines(z, &count);
    std::vector<ModelLine> kept;
    for (size_t i = 0; i < count; i++) {
        const AugerLine* line = &lines[i];
        double kinetic = line->kineticEnergy;
        double binding = model.photonEnergy - kinetic;
        if (line->initialBinding >= model.photonEnergy || kinetic < IDENTIFY_LOWEST_KINETIC ||
            binding < low || binding > high)
            continue;
        double strength = AugerIntensity(z, line, model.photonEnergy) *
                          InelasticMeanFreePath(kinetic, model.matrixZ) *
                          AnalyserTransmission(model, binding);
        if (strength > 0)
            kept.push_back({NULL, line, binding, strength,
                            Quadrature(resolution, IDENTIFY_AUGER_WIDTH, 0), 0});
    }
    return kept;
}

double ElementPriorOf(unsigned z)
{
    switch (z) {
    case 6:
    case 7:
    case 8:
    case 9:
    case 11:
    case 14:
    case 16:
    case 17:
    case 20:
        return 0.5;
    default:
        return IsRare(z) ? 3.0 : 1.0;
    }
}

std::vector<ElementModel> BuildModels(const IdentifySettings& settings,
                                      const IntensityModel& intensity, double low, double high,
                                      double resolution, bool points)
{
    std::vector<ElementModel> models;
    for (unsigned z = 3; z <= 92; z++) {
        if (settings.element != 0 && z != settings.element)
            continue;
        ElementModel model = {z, {}, {}, 0, 0, ElementPriorOf(z)};
        model.groups = GroupLines(z, intensity, low - IDENTIFY_OFFSET_HIGH - IDENTIFY_AUGER_OFFSET,
                                  high - IDENTIFY_OFFSET_LOW + IDENTIFY_AUGER_OFFSET, resolution);
        if (model.groups.empty())
            continue;
        model.augers = ListAugerLines(z, intensity, low - IDENTIFY_AUGER_OFFSET,
                                      high + IDENTIFY_AUGER_OFFSET, resolution);
        // A list's peaks are points drawn at one width: so are its lines.
        if (points) {
            for (LineGroup& group : model.groups)
                for (ModelLine& line : group.lines)
                    line.fwhm = resolution;
            for (ModelLine& line : model.augers)
                line.fwhm = resolution;
        }
        const ElementProperties* properties = FindElementProperties(z);
        model.plasmon = properties != NULL ? properties->bulkPlasmon : 0;
        model.surfacePlasmon = properties != NULL ? properties->surfacePlasmon : 0;
        models.push_back(model);
    }
    return models;
}

struct Search;
size_t NearestPeak(const Search& search, const SurveyInput& input, double measured, double within);

// --- Columns -----------------------------------------------------------------------------

struct Placement {
    double offset;      // the photoelectron lines', eV
    double augerOffset; // the Auger lines', eV
};

// Gaussians of the given areas, centres (as measured) and widths, over the
// fitted points they reach, as one column's runs.
struct Gaussian {
    double centre, area, fwhm;
};

FitColumn DrawColumn(const FitSpectrum& spectrum, const std::vector<Gaussian>& gaussians)
{
    FitColumn column = {{}, 0, INFINITY, FIT_NO_LINK};
    std::vector<std::pair<size_t, size_t>> spans;
    for (const Gaussian& g : gaussians) {
        double reach = IDENTIFY_GAUSSIAN_REACH * g.fwhm;
        auto first =
            std::lower_bound(spectrum.energy.begin(), spectrum.energy.end(), g.centre - reach);
        auto last = std::upper_bound(first, spectrum.energy.end(), g.centre + reach);
        if (first != last)
            spans.push_back({(size_t)(first - spectrum.energy.begin()),
                             (size_t)(last - spectrum.energy.begin())});
    }
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<size_t, size_t>> merged;
    for (const auto& span : spans) {
        if (!merged.empty() && span.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, span.second);
        else
            merged.push_back(span);
    }
    for (const auto& span : merged) {
        FitRun run = {span.first, std::vector<double>(span.second - span.first, 0)};
        bool any = false;
        for (size_t i = span.first; i < span.second; i++) {
            if (spectrum.base[i] == 0)
                continue;
            double sum = 0;
            for (const Gaussian& g : gaussians) {
                double sigma = g.fwhm * FWHM_TO_SIGMA;
                double d = (spectrum.energy[i] - g.centre) / sigma;
                if (fabs(d) < IDENTIFY_GAUSSIAN_REACH * 2.3548)
                    sum += g.area / (sigma * 2.5066282746310002) * exp(-0.5 * d * d);
            }
            run.values[i - span.first] = sum;
            any = any || sum != 0;
        }
        if (any)
            column.runs.push_back(std::move(run));
    }
    return column;
}

bool IsEmptyColumn(const FitColumn& column)
{
    return column.runs.empty();
}

enum ColumnKind {
    COLUMN_BASELINE,
    COLUMN_MAIN,
    COLUMN_GROUP,
    COLUMN_MINOR,
    COLUMN_AUGER,
    COLUMN_SHAKE_UP,
    COLUMN_LOSS,
    COLUMN_PLASMON,
    COLUMN_LOWER_STATE,
    COLUMN_HIGHER_STATE,
};

// What a column stands for.
struct ColumnRole {
    ColumnKind kind;
    size_t member; // index among the chosen elements; SIZE_MAX for the baseline
    size_t group;  // COLUMN_MAIN, COLUMN_GROUP: its group
};

// The measured place of a line: reference + offset, less the shift.
double Place(double reference, double offset, double shift)
{
    return reference + offset - shift;
}

void AddGroup(const LineGroup& group, double offset, double shift, double scale,
              std::vector<Gaussian>* gaussians)
{
    for (const ModelLine& line : group.lines)
        gaussians->push_back(
            {Place(line.reference, offset, shift), line.strength * scale, line.fwhm});
}

// A satellite of the element's strong lines: each moved by `above` eV,
// widened, at the given share.
std::vector<Gaussian> DrawSatellite(const ElementModel& model, const Placement& at, double shift,
                                    double above, double width)
{
    std::vector<Gaussian> gaussians;
    for (const LineGroup& group : model.groups) {
        if (group.share < IDENTIFY_SATELLITE_SHARE)
            continue;
        for (const ModelLine& line : group.lines)
            gaussians.push_back({Place(line.reference, at.offset, shift) + above, line.strength,
                                 Quadrature(line.fwhm, width, 0)});
    }
    return gaussians;
}

// The s levels below the first shell are broad, their strengths and places
// the least known: they may be weak or lost in the background, so they may
// vanish from the fit and never count against their element.
bool IsMayVanish(const ElementModel& model, size_t g)
{
    const PhotoLine* first = model.groups[g].lines.front().photo;
    return g > 0 && first->l == 0 && first->n >= 2;
}

// The columns of one element at a placement, with their roles; the main
// column first, the others linked to it.
void DrawElement(const FitSpectrum& spectrum, const ElementModel& model, const Placement& at,
                 double shift, size_t member, std::vector<FitColumn>* columns,
                 std::vector<ColumnRole>* roles)
{
    size_t main = columns->size();
    std::vector<Gaussian> minor;
    for (size_t g = 0; g < model.groups.size(); g++) {
        const LineGroup& group = model.groups[g];
        if (g > 0 && group.share < IDENTIFY_MINOR_SHARE) {
            AddGroup(group, at.offset, shift, 1, &minor);
            continue;
        }
        std::vector<Gaussian> gaussians;
        AddGroup(group, at.offset, shift, 1, &gaussians);
        FitColumn column = DrawColumn(spectrum, gaussians);
        if (g == 0) {
            columns->push_back(column);
            roles->push_back({COLUMN_MAIN, member, 0});
            continue;
        }
        if (IsEmptyColumn(column))
            continue;
        column.link = main;
        column.lower = group.partner ? IDENTIFY_PARTNER_LOW : IDENTIFY_LINE_LOW;
        column.upper = group.partner ? IDENTIFY_PARTNER_HIGH : IDENTIFY_LINE_HIGH;
        // Heights read off a survey by eye say less, and a list without
        // heights nothing, of how strong each line is.
        if (spectrum.fromList) {
            column.lower = spectrum.heightsKnown ? IDENTIFY_READ_LOW : IDENTIFY_UNKNOWN_LOW;
            column.upper = spectrum.heightsKnown ? IDENTIFY_READ_HIGH : IDENTIFY_UNKNOWN_HIGH;
        }
        if (IsMayVanish(model, g))
            column.lower = 0;
        columns->push_back(column);
        roles->push_back({COLUMN_GROUP, member, g});
    }
    struct Linked {
        ColumnKind kind;
        std::vector<Gaussian> gaussians;
        double lower, upper;
    };
    std::vector<Linked> linked;
    // Weak lines may vanish: their places and strengths are the least known.
    linked.push_back({COLUMN_MINOR, minor, 0, IDENTIFY_LINE_HIGH});
    // Each Auger line of weight apart, the weak ones of a family together:
    // the estimated strengths of Auger lines err line by line, and a line
    // may vanish, so none counts against its element.
    double strongestAuger = 0;
    for (const ModelLine& line : model.augers)
        strongestAuger = std::max(strongestAuger, line.strength);
    std::map<std::string, std::vector<Gaussian>> weak;
    for (const ModelLine& line : model.augers) {
        Gaussian g = {Place(line.reference, line.moved, shift), line.strength, line.fwhm};
        if (line.strength >= IDENTIFY_AUGER_OWN_SHARE * strongestAuger)
            linked.push_back({COLUMN_AUGER, {g}, 0, IDENTIFY_AUGER_HIGH});
        else
            weak[line.auger->family].push_back(g);
    }
    for (const auto& family : weak)
        linked.push_back({COLUMN_AUGER, family.second, 0, IDENTIFY_WEAK_AUGER_HIGH});
    linked.push_back({COLUMN_SHAKE_UP,
                      DrawSatellite(model, at, shift, IDENTIFY_SHAKE_UP, IDENTIFY_SHAKE_UP_WIDTH),
                      0, IDENTIFY_SHAKE_UP_CAP});
    linked.push_back({COLUMN_LOSS,
                      DrawSatellite(model, at, shift, IDENTIFY_LOSS, IDENTIFY_LOSS_WIDTH), 0,
                      IDENTIFY_LOSS_CAP});
    if (model.plasmon > 0) {
        std::vector<Gaussian> plasmons =
            DrawSatellite(model, at, shift, model.plasmon, IDENTIFY_PLASMON_WIDTH);
        for (Gaussian g :
             DrawSatellite(model, at, shift, 2 * model.plasmon, 2 * IDENTIFY_PLASMON_WIDTH)) {
            g.area *= IDENTIFY_SECOND_PLASMON;
            plasmons.push_back(g);
        }
        linked.push_back({COLUMN_PLASMON, plasmons, 0, IDENTIFY_PLASMON_CAP});
        // The surface plasmon, at the bulk one's energy over the square root
        // of two, a column of its own: its strength follows the surface.
        linked.push_back(
            {COLUMN_PLASMON,
             DrawSatellite(model, at, shift, model.surfacePlasmon, IDENTIFY_PLASMON_WIDTH), 0,
             IDENTIFY_PLASMON_CAP});
    }
    linked.push_back({COLUMN_LOWER_STATE,
                      DrawSatellite(model, at, shift, -IDENTIFY_SECOND_STATE, 0), 0,
                      IDENTIFY_SECOND_STATE_CAP});
    linked.push_back({COLUMN_HIGHER_STATE,
                      DrawSatellite(model, at, shift, IDENTIFY_SECOND_STATE, 0), 0,
                      IDENTIFY_SECOND_STATE_CAP});
    // An oxidised state beside the element's own (SiO2 on Si, 4 eV above),
    // or the element's own beside the oxide it was placed by.
    linked.push_back({COLUMN_HIGHER_STATE,
                      DrawSatellite(model, at, shift, IDENTIFY_OXIDISED_STATE, 0), 0,
                      IDENTIFY_SECOND_STATE_CAP});
    linked.push_back({COLUMN_LOWER_STATE,
                      DrawSatellite(model, at, shift, -IDENTIFY_OXIDISED_STATE, 0), 0,
                      IDENTIFY_SECOND_STATE_CAP});
    for (const Linked& link : linked) {
        FitColumn column = DrawColumn(spectrum, link.gaussians);
        if (IsEmptyColumn(column))
            continue;
        column.link = main;
        column.lower = link.lower;
        column.upper = link.upper;
        columns->push_back(column);
        roles->push_back({link.kind, member, SIZE_MAX});
    }
}

// The photoelectron lines of weight at their predicted ratios, for
// screening candidates: weak lines and the Auger lines, whose strengths are
// estimates the fit may lower to nothing, are left out.
FitColumn DrawTemplate(const FitSpectrum& spectrum, const ElementModel& model, const Placement& at,
                       double shift)
{
    std::vector<Gaussian> gaussians;
    for (size_t g = 0; g < model.groups.size(); g++)
        if (g == 0 || (model.groups[g].share >= IDENTIFY_MINOR_SHARE && !IsMayVanish(model, g)))
            AddGroup(model.groups[g], at.offset, shift, 1, &gaussians);
    return DrawColumn(spectrum, gaussians);
}

// Places each Auger line where the spectrum meets it best within the
// estimate's error: the Z+1 energies err line by line by a few eV.
void MoveAugerLines(const FitSpectrum& spectrum, double shift, ElementModel* model)
{
    double strongest = 0;
    for (const ModelLine& line : model->augers)
        strongest = std::max(strongest, line.strength);
    for (ModelLine& line : model->augers) {
        line.moved = 0;
        // Weak lines stay where the estimate puts them: moved, they would
        // reach for other elements' peaks.
        if (line.strength < IDENTIFY_AUGER_OWN_SHARE * strongest)
            continue;
        double best = 0;
        for (double a = -IDENTIFY_AUGER_OFFSET; a <= IDENTIFY_AUGER_OFFSET + 1e-9;
             a += IDENTIFY_AUGER_STEP) {
            FitColumn column =
                DrawColumn(spectrum, {{Place(line.reference, a, shift), line.strength, line.fwhm}});
            double dot = WeightedDotColumn(column, spectrum.base, spectrum.net);
            double norm = WeightedNormColumn(column, spectrum.base);
            double gain = dot > 0 && norm > 0 ? dot * dot / norm : 0;
            if (gain > best) {
                best = gain;
                line.moved = a;
            }
        }
    }
}

std::vector<FitColumn> DrawBaseline(const FitSpectrum& spectrum);

// The spectrum less a broad baseline fitted apart from every peak found
// (each peak's points, a width either side, weigh nothing): what the
// background leaves between the lines (loss tails, steps the background
// does not follow), never a share of a line itself.
std::vector<double> SubtractBaseline(const FitSpectrum& spectrum, const SurveyInput& input)
{
    FitProblem problem = {spectrum.net, spectrum.base};
    for (size_t k = 0; k < input.peaks.size(); k++) {
        double width =
            input.widths.size() == input.peaks.size() ? input.widths[k] : spectrum.resolution;
        double reach = std::max(width, spectrum.resolution) * IDENTIFY_BASELINE_MASK;
        auto first = std::lower_bound(spectrum.energy.begin(), spectrum.energy.end(),
                                      input.peaks[k] - reach);
        auto last = std::upper_bound(first, spectrum.energy.end(), input.peaks[k] + reach);
        for (auto at = first; at != last; ++at)
            problem.weight[(size_t)(at - spectrum.energy.begin())] = 0;
    }
    std::vector<FitColumn> columns = DrawBaseline(spectrum);
    std::vector<bool> active(columns.size(), true);
    std::vector<double> coefficients, residual;
    SolveBounded(problem, columns, active, &coefficients, &residual, IDENTIFY_SWEEPS);
    std::vector<double> target = spectrum.net;
    for (size_t j = 0; j < columns.size(); j++)
        AddColumn(columns[j], -coefficients[j], &target);
    return target;
}

std::vector<FitColumn> DrawBaseline(const FitSpectrum& spectrum)
{
    std::vector<FitColumn> columns;
    if (spectrum.energy.empty())
        return columns;
    double low = spectrum.energy.front(), high = spectrum.energy.back();
    for (double centre = low; centre <= high + IDENTIFY_BASELINE_SPACING;
         centre += IDENTIFY_BASELINE_SPACING) {
        FitColumn column = DrawColumn(spectrum, {{centre, 1, IDENTIFY_BASELINE_FWHM}});
        if (!IsEmptyColumn(column))
            columns.push_back(column);
    }
    return columns;
}

// --- The search ---------------------------------------------------------------------------

struct Candidate {
    size_t model;
    Placement at;
};

struct Member {
    Candidate candidate;
    double gain;
};

// A fit of the baseline and some elements.
struct FitState {
    std::vector<Member> members;
    std::vector<FitColumn> columns;
    std::vector<ColumnRole> roles;
    std::vector<double> coefficients;
    std::vector<double> residual;
    double squares; // weighted by the base weights
};

// An element's columns as drawn once at a placement, their links counted
// from the element's first column.
struct DrawnElement {
    std::vector<FitColumn> columns;
    std::vector<ColumnRole> roles;
};

typedef std::map<std::pair<size_t, double>, DrawnElement> DrawnElements;
typedef std::map<std::pair<size_t, double>, FitColumn> DrawnTemplates;

struct Search {
    const FitSpectrum* spectrum;
    const std::vector<ElementModel>* models;
    FitProblem problem;
    std::vector<FitColumn> baseline;
    double shift; // the given shift plus the charging tried
    // Elements and screening templates drawn so far at this shift: a search
    // draws the same ones again and again.
    DrawnElements* drawn;
    DrawnTemplates* templates;
    // The peaks' indices by energy, then by index: the nearest peak to a
    // place is found in O(log n) however many peaks crowd it.
    const std::vector<size_t>* byEnergy;
};

// Appends an element's columns at a placement, drawn once.
void AppendElement(const Search& search, const Candidate& candidate, size_t member,
                   std::vector<FitColumn>* columns, std::vector<ColumnRole>* roles)
{
    auto key = std::make_pair(candidate.model, candidate.at.offset);
    auto found = search.drawn->find(key);
    if (found == search.drawn->end()) {
        DrawnElement drawn;
        DrawElement(*search.spectrum, (*search.models)[candidate.model], candidate.at, search.shift,
                    0, &drawn.columns, &drawn.roles);
        found = search.drawn->emplace(key, std::move(drawn)).first;
    }
    size_t first = columns->size();
    for (size_t k = 0; k < found->second.columns.size(); k++) {
        columns->push_back(found->second.columns[k]);
        if (columns->back().link != FIT_NO_LINK)
            columns->back().link += first;
        ColumnRole role = found->second.roles[k];
        role.member = member;
        roles->push_back(role);
    }
}

// Where each member's columns start in a fit's list.
std::vector<size_t> FirstColumns(const FitState& state)
{
    std::vector<size_t> first(state.members.size(), SIZE_MAX);
    for (size_t j = 0; j < state.columns.size(); j++) {
        size_t m = state.roles[j].member;
        if (m != SIZE_MAX && first[m] == SIZE_MAX)
            first[m] = j;
    }
    return first;
}

bool IsSamePlacement(const Candidate& a, const Candidate& b)
{
    return a.model == b.model && a.at.offset == b.at.offset;
}

// Fits the baseline (none here: it is subtracted first) and the members'
// columns. From a warm fit, the members it had keep their coefficients,
// and only the columns of new members, and of those whose points a new or
// a removed member covers, are fitted again: the rest of the spectrum is
// as the warm fit left it.
FitState FitMembers(const Search& search, const std::vector<Member>& members, const FitState* warm)
{
    FitState state;
    state.members = members;
    state.columns = search.baseline;
    state.roles.assign(search.baseline.size(), {COLUMN_BASELINE, SIZE_MAX, SIZE_MAX});
    for (size_t m = 0; m < members.size(); m++)
        AppendElement(search, members[m].candidate, m, &state.columns, &state.roles);
    state.coefficients.assign(state.columns.size(), 0);
    std::vector<bool> update(state.columns.size(), true);
    if (warm != NULL) {
        std::vector<size_t> first = FirstColumns(state);
        std::vector<size_t> warmFirst = FirstColumns(*warm);
        std::vector<bool> kept(warm->members.size(), false);
        std::vector<char> touched(search.spectrum->energy.size(), 0);
        auto touch = [&](const FitColumn& column) {
            for (const FitRun& run : column.runs)
                std::fill(touched.begin() + (long)run.first,
                          touched.begin() + (long)(run.first + run.values.size()), 1);
        };
        for (size_t m = 0; m < members.size(); m++) {
            size_t w = 0;
            while (w < warm->members.size() &&
                   !IsSamePlacement(warm->members[w].candidate, members[m].candidate))
                w++;
            size_t end = m + 1 < members.size() ? first[m + 1] : state.columns.size();
            if (w == warm->members.size()) {
                for (size_t j = first[m]; j < end; j++)
                    touch(state.columns[j]);
                continue;
            }
            kept[w] = true;
            for (size_t j = first[m]; j < end; j++)
                state.coefficients[j] = warm->coefficients[warmFirst[w] + (j - first[m])];
        }
        for (size_t w = 0; w < warm->members.size(); w++)
            if (!kept[w])
                for (size_t j = 0; j < warm->columns.size(); j++)
                    if (warm->roles[j].member == w)
                        touch(warm->columns[j]);
        for (size_t j = 0; j < state.columns.size(); j++) {
            bool covers = false;
            for (const FitRun& run : state.columns[j].runs)
                for (size_t i = run.first; i < run.first + run.values.size() && !covers; i++)
                    covers = touched[i] != 0;
            update[j] = covers;
        }
    }
    SolveBounded(search.problem, state.columns, update, &state.coefficients, &state.residual,
                 IDENTIFY_SWEEPS);
    state.squares = WeightedSquares(state.residual, search.problem.weight);
    return state;
}

// What the chosen elements but one (skip; SIZE_MAX none) predict at each point.
std::vector<double> PredictElements(const FitState& state, size_t skip, size_t points)
{
    std::vector<double> model(points, 0);
    for (size_t j = 0; j < state.columns.size(); j++)
        if (state.roles[j].member != SIZE_MAX && state.roles[j].member != skip)
            AddColumn(state.columns[j], state.coefficients[j], &model);
    return model;
}

// The territory an element's evidence may not come from: what the other
// elements' lines predict, and its own Auger lines, whose energies and
// strengths are estimates: they confirm an element, they never make its case.
std::vector<double> PredictTerritory(const FitState& state, size_t member, size_t points)
{
    std::vector<double> model(points, 0);
    for (size_t j = 0; j < state.columns.size(); j++) {
        const ColumnRole& role = state.roles[j];
        // Satellites are capped guesses of what lines bring beside them:
        // they hold no territory of their own.
        bool line = role.kind == COLUMN_MAIN || role.kind == COLUMN_GROUP ||
                    role.kind == COLUMN_MINOR || role.kind == COLUMN_AUGER;
        if (role.member != SIZE_MAX && line && (role.member != member || role.kind == COLUMN_AUGER))
            AddColumn(state.columns[j], state.coefficients[j], &model);
    }
    return model;
}

// The weights of evidence: a point that other elements explain counts less.
std::vector<double> TerritoryWeights(const Search& search, const std::vector<double>& others)
{
    const FitSpectrum& spectrum = *search.spectrum;
    std::vector<double> weight(spectrum.energy.size(), 0);
    for (size_t i = 0; i < weight.size(); i++) {
        if (spectrum.base[i] == 0)
            continue;
        double territory = IDENTIFY_TERRITORY * others[i];
        weight[i] = 1 / (1 / spectrum.base[i] + territory * territory);
    }
    return weight;
}

// How much better the fit is with an element than without: point by point,
// weighed by the territory weights where the element explains more, but
// by the plain weights where it predicts more than is there, so that other
// elements' lines never excuse one that is missing.
double Evidence(const Search& search, const std::vector<double>& without,
                const std::vector<double>& with, const std::vector<double>& territory)
{
    const std::vector<double>& base = search.spectrum->base;
    double absence = search.spectrum->fromList ? IDENTIFY_LIST_ABSENCE : 1.0;
    double sum = 0;
    for (size_t i = 0; i < with.size(); i++) {
        double change = without[i] * without[i] - with[i] * with[i];
        sum += change * (change > 0 ? territory[i] : absence * base[i]);
    }
    return sum;
}

// How much worse the fit is without member m: refitted without it.
double MemberGain(const Search& search, const FitState& state, size_t m, FitState* without)
{
    std::vector<double> others = PredictTerritory(state, m, search.spectrum->energy.size());
    std::vector<double> weight = TerritoryWeights(search, others);
    std::vector<Member> rest = state.members;
    rest.erase(rest.begin() + (long)m);
    *without = FitMembers(search, rest, &state);
    return Evidence(search, without->residual, state.residual, weight);
}

// The same without refitting: an upper bound.
double MemberGainBound(const Search& search, const FitState& state, size_t m)
{
    size_t n = search.spectrum->energy.size();
    std::vector<double> others = PredictTerritory(state, m, n);
    std::vector<double> weight = TerritoryWeights(search, others);
    std::vector<double> without = state.residual;
    for (size_t j = 0; j < state.columns.size(); j++)
        if (state.roles[j].member == m)
            AddColumn(state.columns[j], state.coefficients[j], &without);
    return Evidence(search, without, state.residual, weight);
}

// A candidate's gain on the residual, in closed form (one column).
double ScreenGain(const Search& search, const FitColumn& column,
                  const std::vector<double>& residual, const std::vector<double>& weight)
{
    double dot = WeightedDotColumn(column, weight, residual);
    double norm = WeightedNormColumn(column, weight);
    return dot > 0 && norm > 0 ? dot * dot / norm : 0;
    (void)search;
}

double Threshold(const ElementModel& model)
{
    return IDENTIFY_LAMBDA * model.prior;
}

// Whether two of the element's lines of weight sit on peaks at an offset.
// The lines an element is looked for by: those that make its tallest peaks
// (a narrow line stands out where a broad one of more area may not), at
// most three, of at least half the tallest's height.
std::vector<size_t> ChooseAnchors(const ElementModel& model)
{
    std::vector<size_t> order(model.groups.size());
    for (size_t g = 0; g < order.size(); g++)
        order[g] = g;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return GroupHeight(model.groups[a]) > GroupHeight(model.groups[b]);
    });
    std::vector<size_t> anchors;
    for (size_t g : order)
        if (anchors.size() < IDENTIFY_ANCHORS &&
            GroupHeight(model.groups[g]) >=
                IDENTIFY_ANCHOR_HEIGHT * GroupHeight(model.groups[order[0]]))
            anchors.push_back(g);
    return anchors;
}

// Whether a second line confirms a large offset, found by the anchor group:
// the anchor's spin-orbit partner where it makes a peak of its own, else
// another line of weight on a peak of its own.
bool IsConfirmed(const Search& search, const SurveyInput& input, const ElementModel& model,
                 size_t anchor, double offset, double tolerance)
{
    double within = tolerance + 0.5 * search.spectrum->resolution;
    const ModelLine& line = model.groups[anchor].lines.front();
    double anchorPlace = Place(line.reference, offset, search.shift);
    size_t partner = SIZE_MAX;
    for (size_t g = 0; g < model.groups.size(); g++) {
        const PhotoLine* other = model.groups[g].lines.front().photo;
        if (g != anchor && other->n == line.photo->n && other->l == line.photo->l &&
            line.photo->l > 0 && model.groups[g].share >= IDENTIFY_CONFIRMING_SHARE)
            partner = g;
    }
    // A second line confirms only on a peak of its own.
    size_t anchorPeak = NearestPeak(search, input, anchorPlace, within);
    auto onOwnPeak = [&](double place) {
        size_t peak = NearestPeak(search, input, place, within);
        return peak != SIZE_MAX && peak != anchorPeak;
    };
    if (partner != SIZE_MAX) {
        double place = Place(model.groups[partner].lines.front().reference, offset, search.shift);
        if (fabs(place - anchorPlace) > within)
            return onOwnPeak(place);
    }
    for (size_t g = 0; g < model.groups.size(); g++) {
        if (g == anchor || g == partner || model.groups[g].share < IDENTIFY_CONFIRMING_SHARE)
            continue;
        double place = Place(model.groups[g].lines.front().reference, offset, search.shift);
        if (fabs(place - anchorPlace) > within && onOwnPeak(place))
            return true;
    }
    return false;
}

// Every element whose strongest lines sit near a peak, at each offset a
// peak suggests, its Auger place the best of those tried.
std::vector<Candidate> ListCandidates(const Search& search, const SurveyInput& input,
                                      const IdentifySettings& settings)
{
    const FitSpectrum& spectrum = *search.spectrum;
    std::vector<double> weight = spectrum.base;
    std::vector<Candidate> candidates;
    for (size_t m = 0; m < search.models->size(); m++) {
        const ElementModel& model = (*search.models)[m];
        std::vector<double> offsets;
        for (size_t g : ChooseAnchors(model)) {
            const ModelLine& anchor = model.groups[g].lines.front();
            if (!settings.lines.empty() && std::find(settings.lines.begin(), settings.lines.end(),
                                                     anchor.photo->name) == settings.lines.end())
                continue;
            for (double peak : input.peaks) {
                double offset = peak + search.shift - anchor.reference;
                if (offset < IDENTIFY_OFFSET_LOW - settings.tolerance ||
                    offset > IDENTIFY_OFFSET_HIGH + settings.tolerance ||
                    peak + search.shift < IDENTIFY_FIT_LOWEST)
                    continue;
                // A large shift stands only where a second line confirms it.
                if ((offset > IDENTIFY_PLAIN_HIGH || offset < IDENTIFY_PLAIN_LOW) &&
                    !IsConfirmed(search, input, model, g, offset, settings.tolerance))
                    continue;
                offsets.push_back(offset);
            }
        }
        std::sort(offsets.begin(), offsets.end());
        offsets.erase(std::unique(offsets.begin(), offsets.end(),
                                  [](double a, double b) { return fabs(a - b) < 0.3; }),
                      offsets.end());
        // The placements that meet the spectrum best, a few: a crowd of
        // peaks suggests many, of which the best serve.
        if (offsets.size() > IDENTIFY_PLACEMENTS) {
            std::vector<std::pair<double, double>> ranked;
            for (double offset : offsets)
                ranked.push_back(
                    {-ScreenGain(search, DrawTemplate(spectrum, model, {offset, 0}, search.shift),
                                 spectrum.net, weight),
                     offset});
            std::sort(ranked.begin(), ranked.end());
            offsets.clear();
            for (size_t k = 0; k < IDENTIFY_PLACEMENTS; k++)
                offsets.push_back(ranked[k].second);
        }
        for (double offset : offsets)
            candidates.push_back({m, {offset, 0}});
    }
    return candidates;
}

bool IsMember(const std::vector<Member>& members, size_t model)
{
    for (const Member& member : members)
        if (member.candidate.model == model)
            return true;
    return false;
}

// The candidates that improve the fit most, one per element, by their
// gain over their threshold.
std::vector<Candidate> Shortlist(const Search& search, const FitState& state,
                                 const std::vector<Candidate>& candidates, size_t count)
{
    size_t n = search.spectrum->energy.size();
    std::vector<double> elements = PredictElements(state, SIZE_MAX, n);
    std::vector<double> weight = TerritoryWeights(search, elements);
    // Against what the elements leave, not the baseline: the baseline takes a
    // share of large peaks until an element takes them.
    std::vector<double> residual = search.spectrum->net;
    for (size_t i = 0; i < n; i++)
        residual[i] -= elements[i];
    // A list's lines it does not name count little against a candidate.
    if (search.spectrum->fromList)
        for (size_t i = 0; i < n; i++)
            if (!(residual[i] > IDENTIFY_LIST_EMPTY * search.spectrum->noise[i]))
                weight[i] *= IDENTIFY_LIST_ABSENCE;
    std::map<size_t, std::pair<double, Candidate>> best;
    for (const Candidate& candidate : candidates) {
        if (IsMember(state.members, candidate.model))
            continue;
        const ElementModel& model = (*search.models)[candidate.model];
        auto key = std::make_pair(candidate.model, candidate.at.offset);
        auto drawn = search.templates->find(key);
        if (drawn == search.templates->end())
            drawn = search.templates
                        ->emplace(key,
                                  DrawTemplate(*search.spectrum, model, candidate.at, search.shift))
                        .first;
        double gain = ScreenGain(search, drawn->second, residual, weight) / Threshold(model);
        auto found = best.find(candidate.model);
        if (found == best.end() || gain > found->second.first)
            best[candidate.model] = {gain, candidate};
    }
    std::vector<std::pair<double, Candidate>> ranked;
    for (const auto& entry : best)
        if (entry.second.first > 0.5)
            ranked.push_back(entry.second);
    std::sort(ranked.begin(), ranked.end(),
              [](const std::pair<double, Candidate>& a, const std::pair<double, Candidate>& b) {
                  return a.first > b.first;
              });
    std::vector<Candidate> list;
    for (size_t i = 0; i < ranked.size() && i < count; i++)
        list.push_back(ranked[i].second);
    return list;
}

// The gain of a new member, the last of state's, against the fit without it.
double NewMemberGain(const Search& search, const FitState& with, const FitState& without)
{
    size_t last = with.members.size() - 1;
    std::vector<double> weight =
        TerritoryWeights(search, PredictTerritory(with, last, search.spectrum->energy.size()));
    return Evidence(search, without.residual, with.residual, weight);
}

// Drops the member that pays least, while one does not pay its way.
bool DropWeakest(const Search& search, FitState* state)
{
    size_t weakest = SIZE_MAX;
    double worst = 0;
    FitState weakestWithout;
    for (size_t m = 0; m < state->members.size(); m++) {
        const ElementModel& model = (*search.models)[state->members[m].candidate.model];
        double threshold = Threshold(model);
        double gain = MemberGainBound(search, *state, m);
        FitState without;
        if (gain < 3 * threshold)
            gain = MemberGain(search, *state, m, &without);
        state->members[m].gain = gain;
        double net = gain / threshold - 1;
        if (net < worst) {
            worst = net;
            weakest = m;
            weakestWithout = without;
        }
    }
    if (weakest == SIZE_MAX)
        return false;
    *state = weakestWithout;
    return true;
}

// Adds the best candidate while one pays its way; drops those that stop
// paying.
FitState ChooseElements(const Search& search, const std::vector<Candidate>& candidates)
{
    FitState state = FitMembers(search, {}, NULL);
    for (size_t round = 0; round < 2 * IDENTIFY_MOST_ELEMENTS; round++) {
        if (state.members.size() >= IDENTIFY_MOST_ELEMENTS)
            break;
        FitState best;
        double bestNet = 0;
        for (const Candidate& candidate :
             Shortlist(search, state, candidates, IDENTIFY_SHORTLIST)) {
            std::vector<Member> members = state.members;
            members.push_back({candidate, 0});
            FitState trial = FitMembers(search, members, &state);
            double gain = NewMemberGain(search, trial, state);
            double net = gain / Threshold((*search.models)[candidate.model]) - 1;
            if (net > bestNet) {
                bestNet = net;
                trial.members.back().gain = gain;
                best = trial;
            }
        }
        if (!(bestNet > 0))
            break;
        state = best;
        while (DropWeakest(search, &state)) {
        }
    }
    return state;
}

// Tries each member against the candidates that could take its place:
// the one that explains the spectrum better for its prior stays.
FitState TrySwaps(const Search& search, const std::vector<Candidate>& candidates, FitState state)
{
    for (size_t m = 0; m < state.members.size(); m++) {
        FitState without;
        double gain = MemberGain(search, state, m, &without);
        const ElementModel& model = (*search.models)[state.members[m].candidate.model];
        double net = gain / Threshold(model);
        for (const Candidate& rival : Shortlist(search, without, candidates, IDENTIFY_RIVALS)) {
            if (rival.model == state.members[m].candidate.model)
                continue;
            std::vector<Member> members = without.members;
            members.push_back({rival, 0});
            FitState trial = FitMembers(search, members, &without);
            double rivalGain = NewMemberGain(search, trial, without);
            double rivalNet = rivalGain / Threshold((*search.models)[rival.model]);
            if (rivalNet > net * 1.05) {
                trial.members.back().gain = rivalGain;
                // Keep the order: the rival takes the member's place.
                std::vector<Member> reordered = trial.members;
                Member moved = reordered.back();
                reordered.pop_back();
                reordered.insert(reordered.begin() + (long)m, moved);
                state = FitMembers(search, reordered, &trial);
                gain = rivalGain;
                net = rivalNet;
            }
        }
    }
    return state;
}

double Objective(const Search& search, const FitState& state)
{
    double total = state.squares;
    for (const Member& member : state.members)
        total += Threshold((*search.models)[member.candidate.model]);
    return total;
}

// --- Facts ----------------------------------------------------------------------------------

// One column's value at a point.
double ColumnAt(const FitColumn& column, size_t i)
{
    for (const FitRun& run : column.runs)
        if (i >= run.first && i < run.first + run.values.size())
            return run.values[i - run.first];
    return 0;
}

double GaussianAt(double e, double centre, double area, double fwhm)
{
    double sigma = fwhm * FWHM_TO_SIGMA;
    double d = (e - centre) / sigma;
    return area / (sigma * 2.5066282746310002) * exp(-0.5 * d * d);
}

struct PeakClaim {
    size_t member; // SIZE_MAX: nothing
    ColumnKind kind;
    const ModelLine* line; // the line that brings most, for photoelectron and Auger columns
    const LineGroup* group;
    double value;
};

// Which member's column brings most at a peak's place, and which line of it.
PeakClaim ClaimPeak(const Search& search, const FitState& state, double measured)
{
    const FitSpectrum& spectrum = *search.spectrum;
    size_t i = NearestPoint(spectrum.energy, measured);
    PeakClaim best = {SIZE_MAX, COLUMN_BASELINE, NULL, NULL, 0};
    for (size_t j = 0; j < state.columns.size(); j++) {
        const ColumnRole& role = state.roles[j];
        if (role.member == SIZE_MAX)
            continue;
        double value = state.coefficients[j] * ColumnAt(state.columns[j], i);
        if (value <= best.value)
            continue;
        best = {role.member, role.kind, NULL, NULL, value};
        const Member& member = state.members[role.member];
        const ElementModel& model = (*search.models)[member.candidate.model];
        double e = spectrum.energy[i];
        double strongest = -1;
        auto consider = [&](const ModelLine& line, double offset, const LineGroup* group) {
            double v = GaussianAt(e, Place(line.reference, offset, search.shift), line.strength,
                                  line.fwhm);
            if (v > strongest) {
                strongest = v;
                best.line = &line;
                best.group = group;
            }
        };
        if (role.kind == COLUMN_AUGER) {
            for (const ModelLine& line : model.augers)
                consider(line, line.moved, NULL);
        } else if (role.kind == COLUMN_MAIN || role.kind == COLUMN_GROUP) {
            const LineGroup& group = model.groups[role.group];
            for (const ModelLine& line : group.lines)
                consider(line, member.candidate.at.offset, &group);
        } else if (role.kind == COLUMN_MINOR) {
            for (const LineGroup& group : model.groups)
                if (group.share < IDENTIFY_MINOR_SHARE)
                    for (const ModelLine& line : group.lines)
                        consider(line, member.candidate.at.offset, &group);
        } else {
            // A satellite: its parent is the strongest line below it.
            double nearest = INFINITY;
            for (const LineGroup& group : model.groups) {
                if (group.share < IDENTIFY_SATELLITE_SHARE)
                    continue;
                double place =
                    Place(group.lines.front().reference, member.candidate.at.offset, search.shift);
                double above = e - place;
                if (above > -IDENTIFY_SECOND_STATE - 0.5 && above < nearest) {
                    nearest = above;
                    best.line = &group.lines.front();
                    best.group = &group;
                }
            }
        }
    }
    return best;
}

IdentifyOutcome OutcomeOf(ColumnKind kind)
{
    switch (kind) {
    case COLUMN_AUGER:
        return OUTCOME_AUGER;
    case COLUMN_SHAKE_UP:
        return OUTCOME_SATELLITE;
    case COLUMN_PLASMON:
        return OUTCOME_PLASMON;
    case COLUMN_LOSS:
        return OUTCOME_LOSS;
    case COLUMN_LOWER_STATE:
    case COLUMN_HIGHER_STATE:
        return OUTCOME_STATE;
    default:
        return OUTCOME_FOUND;
    }
}

double Confidence(double margin)
{
    return margin > 0 ? 1 - exp(-margin / 2) : 0;
}

// The fitted strength of a group against its prediction from the main line.
double GroupRatio(const FitState& state, size_t member, size_t group)
{
    double main = 0, mine = 0;
    bool found = false;
    for (size_t j = 0; j < state.columns.size(); j++) {
        const ColumnRole& role = state.roles[j];
        if (role.member != member)
            continue;
        if (role.kind == COLUMN_MAIN)
            main = state.coefficients[j];
        if ((role.kind == COLUMN_MAIN || role.kind == COLUMN_GROUP) && role.group == group) {
            mine = state.coefficients[j];
            found = true;
        }
    }
    return found && main > 0 ? mine / main : 0;
}

// The main column's coefficient: how strong the element came out.
double MainCoefficient(const FitState& state, size_t member)
{
    for (size_t j = 0; j < state.columns.size(); j++)
        if (state.roles[j].member == member && state.roles[j].kind == COLUMN_MAIN)
            return state.coefficients[j];
    return 0;
}

// The height of a line's Gaussian at its top, at the member's strength.
double PredictedHeight(const ModelLine& line, double coefficient)
{
    return GaussianAt(0, 0, line.strength, line.fwhm) * coefficient;
}

// The first of the peaks at the lowest energy at or above measured, as a
// place in byEnergy.
size_t FirstPeakFrom(const std::vector<size_t>& byEnergy, const SurveyInput& input, double measured)
{
    return (size_t)(std::lower_bound(byEnergy.begin(), byEnergy.end(), measured,
                                     [&](size_t k, double e) { return input.peaks[k] < e; }) -
                    byEnergy.begin());
}

// The peak nearest to measured within within, or SIZE_MAX; of peaks as near,
// the lower energy, then the first given.
size_t NearestPeak(const Search& search, const SurveyInput& input, double measured, double within)
{
    const std::vector<size_t>& byEnergy = *search.byEnergy;
    size_t above = FirstPeakFrom(byEnergy, input, measured);
    size_t best = SIZE_MAX;
    if (above > 0) {
        // The first given of the peaks at the energy just below.
        size_t below = FirstPeakFrom(byEnergy, input, input.peaks[byEnergy[above - 1]]);
        best = byEnergy[below];
    }
    if (above < byEnergy.size() && (best == SIZE_MAX || input.peaks[byEnergy[above]] - measured <
                                                            measured - input.peaks[best]))
        best = byEnergy[above];
    return best != SIZE_MAX && fabs(input.peaks[best] - measured) <= within ? best : SIZE_MAX;
}

std::vector<std::string> OtherNames(const LineGroup& group, const ModelLine* named)
{
    std::vector<std::string> names;
    for (const ModelLine& line : group.lines)
        if (&line != named)
            names.push_back(line.photo->name);
    return names;
}

struct Outcome {
    Identification identification;
    std::vector<size_t> peakMember; // per peak: the member whose line it is, or SIZE_MAX
};

// A peak's height above the background, in the spectrum's unit.
double PeakHeightAt(const Search& search, const SurveyInput& input, size_t peak)
{
    size_t i = NearestPoint(search.spectrum->energy, input.peaks[peak]);
    return std::max(search.spectrum->net[i], 0.0);
}

void DescribeAbsent(const Search& search, const FitState& state, const SurveyInput& input,
                    const std::vector<PeakClaim>& claims, double tolerance, size_t m,
                    IdentifiedElement* element)
{
    const Member& member = state.members[m];
    const ElementModel& model = (*search.models)[member.candidate.model];
    double coefficient = MainCoefficient(state, m);
    for (size_t g = 0; g < model.groups.size(); g++) {
        const LineGroup& group = model.groups[g];
        const ModelLine& line = group.lines.front();
        double place = Place(line.reference, member.candidate.at.offset, search.shift);
        if (place + search.shift < IDENTIFY_FIT_LOWEST || place < search.spectrum->energy.front() ||
            place > search.spectrum->energy.back())
            continue;
        size_t i = NearestPoint(search.spectrum->energy, place);
        double predicted = PredictedHeight(line, coefficient);
        size_t peak =
            NearestPeak(search, input, place, tolerance + 0.5 * search.spectrum->resolution);
        if (search.spectrum->base[i] == 0 || (peak != SIZE_MAX && claims[peak].member == m))
            continue;
        IdentifiedLine absent = {
            OUTCOME_MISSING, line.photo->name, "", peak, place, line.reference, 0, {}, 0, 0};
        // On a peak many times higher than the element can make: another
        // element's, named or not.
        double height = peak != SIZE_MAX ? PeakHeightAt(search, input, peak) : 0;
        if (predicted > 0 && height > IDENTIFY_TOO_HIGH * predicted) {
            absent.outcome = OUTCOME_TOO_HIGH;
            absent.ratio = height / predicted;
            element->absent.push_back(absent);
            continue;
        }
        // A peak there that no element explains is not "no peak".
        if (group.share < IDENTIFY_ABSENT_SHARE ||
            predicted < IDENTIFY_ABSENT_DEVIATIONS * search.spectrum->noise[i] ||
            (peak != SIZE_MAX && claims[peak].member == SIZE_MAX))
            continue;
        if (peak != SIZE_MAX && claims[peak].member != SIZE_MAX) {
            absent.outcome = OUTCOME_SHARED;
            absent.takenBy = (*search.models)[state.members[claims[peak].member].candidate.model].z;
        }
        element->absent.push_back(absent);
    }
}

Outcome DescribeState(const Search& search, const FitState& state, const SurveyInput& input,
                      double tolerance)
{
    Outcome outcome = {};
    Identification& found = outcome.identification;
    std::vector<PeakClaim> claims;
    for (double peak : input.peaks) {
        PeakClaim claim = ClaimPeak(search, state, peak);
        size_t i = NearestPoint(search.spectrum->energy, peak);
        double height = std::max(search.spectrum->net[i], 0.0);
        if (claim.value < IDENTIFY_EXPLAINS * height)
            claim.member = SIZE_MAX;
        // Below the core levels: only a photoelectron line claims a peak.
        if (peak + search.shift < IDENTIFY_VALENCE_BAND && claim.kind != COLUMN_MAIN &&
            claim.kind != COLUMN_GROUP && claim.kind != COLUMN_MINOR)
            claim.member = SIZE_MAX;
        claims.push_back(claim);
    }
    // Elements by falling evidence.
    std::vector<size_t> order(state.members.size());
    for (size_t m = 0; m < order.size(); m++)
        order[m] = m;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return state.members[a].gain > state.members[b].gain;
    });
    for (size_t m : order) {
        const Member& member = state.members[m];
        const ElementModel& model = (*search.models)[member.candidate.model];
        IdentifiedElement element = {};
        element.z = model.z;
        element.elementKey = ElementKeyFromText(LineTableSymbol(model.z));
        double margin = member.gain / Threshold(model);
        element.score = (int)floor(member.gain / IDENTIFY_LAMBDA + 0.5);
        element.confidence = Confidence(margin);
        element.possible = margin < IDENTIFY_POSSIBLE_MARGIN;
        element.rare = IsRare(model.z);
        element.offset = member.candidate.at.offset;
        std::vector<IdentifiedLine> lines;
        for (size_t k = 0; k < claims.size(); k++) {
            const PeakClaim& claim = claims[k];
            if (claim.member != m || claim.line == NULL)
                continue;
            IdentifiedLine line = {OutcomeOf(claim.kind), "", "", k, 0, 0, 0, {}, 0, 0};
            if (claim.kind == COLUMN_AUGER) {
                line.name = claim.line->auger->name;
                line.family = claim.line->auger->family;
                // Where the element's placement puts it, before the line
                // was moved onto its peak.
                line.expected =
                    Place(claim.line->reference, member.candidate.at.augerOffset, search.shift);
                line.reference = claim.line->reference;
            } else {
                line.name = claim.line->photo->name;
                line.reference = claim.line->reference;
                line.expected =
                    Place(claim.line->reference, member.candidate.at.offset, search.shift);
                if (line.outcome == OUTCOME_FOUND) {
                    line.sameGroup = OtherNames(*claim.group, claim.line);
                    size_t g = (size_t)(claim.group - &model.groups.front());
                    // A list without heights says nothing of strengths.
                    bool measured = search.spectrum->heightsKnown;
                    line.ratio = g == 0 || !measured ? 0 : GroupRatio(state, m, g);
                    if (g == 0)
                        line.outcome = OUTCOME_MAIN;
                } else {
                    line.loss = input.peaks[k] - line.expected;
                }
            }
            lines.push_back(line);
        }
        // The main line first, then photoelectron lines by place, then the rest.
        std::stable_sort(
            lines.begin(), lines.end(),
            [](const IdentifiedLine& a, const IdentifiedLine& b) { return a.outcome < b.outcome; });
        element.lines = lines;
        DescribeAbsent(search, state, input, claims, tolerance, m, &element);
        found.elements.push_back(element);
    }
    outcome.peakMember.assign(input.peaks.size(), SIZE_MAX);
    for (size_t k = 0; k < claims.size(); k++) {
        outcome.peakMember[k] = claims[k].member;
        if (claims[k].member != SIZE_MAX && claims[k].line != NULL)
            continue;
        UnexplainedKind kind = input.peaks[k] + search.shift < IDENTIFY_VALENCE_BAND
                                   ? UNEXPLAINED_VALENCE
                                   : UNEXPLAINED_PLAIN;
        found.unexplained.push_back({k, kind, SIZE_MAX});
    }
    return outcome;
}

// The strongest peak from 279 to 291 eV after the given shift.
size_t FindCarbonPeak(const SurveyInput& input, double shift)
{
    size_t best = SIZE_MAX;
    for (size_t k = 0; k < input.peaks.size(); k++) {
        double e = input.peaks[k] + shift;
        if (e < IDENTIFY_CARBON_LOW || e > IDENTIFY_CARBON_HIGH)
            continue;
        double height = input.heights.empty() ? 1 : input.heights[k];
        double bestHeight = best == SIZE_MAX ? -1 : input.heights.empty() ? 1 : input.heights[best];
        if (best == SIZE_MAX || height > bestHeight ||
            (height == bestHeight &&
             fabs(e - IDENTIFY_CARBON) < fabs(input.peaks[best] + shift - IDENTIFY_CARBON)))
            best = k;
    }
    return best;
}

struct Run {
    double charging;
    size_t carbon;
    FitState state;
    double objective;
};

// The median distance of the named elements other than carbon from their
// references, eV; -1 when carbon is the only one.
double MedianOffset(const std::vector<ElementModel>& models, const Run& run)
{
    std::vector<double> offsets;
    for (const Member& member : run.state.members)
        if (models[member.candidate.model].z != IDENTIFY_CARBON_Z)
            offsets.push_back(fabs(member.candidate.at.offset));
    if (offsets.empty())
        return -1;
    std::sort(offsets.begin(), offsets.end());
    return offsets[offsets.size() / 2];
}

// Without a charging, or with the one C 1s suggests: the charging when it
// fits better by IDENTIFY_CHARGING_COST lambda. Charging moves every
// element's lines alike, so where each element has an offset of its own the
// fit may barely tell the two apart: then the charging is taken when it
// brings the elements other than carbon nearer their references and fits no
// worse by more than lambda.
Run ChooseCharging(const std::vector<ElementModel>& models, const std::vector<Run>& runs)
{
    const Run& none = runs.front();
    if (runs.size() < 2)
        return none;
    const Run& charged = runs[1];
    if (charged.objective + IDENTIFY_CHARGING_COST * IDENTIFY_LAMBDA < none.objective)
        return charged;
    double before = MedianOffset(models, none), after = MedianOffset(models, charged);
    bool nearer = before >= 0 && after >= 0 && after < before;
    return nearer && charged.objective < none.objective + IDENTIFY_LAMBDA ? charged : none;
}

// The Auger lines of the elements that are candidates, placed.
void MoveCandidatesAugerLines(const Search& search, const std::vector<Candidate>& candidates,
                              std::vector<ElementModel>* models)
{
    std::vector<bool> moved(models->size(), false);
    for (const Candidate& candidate : candidates) {
        if (moved[candidate.model])
            continue;
        MoveAugerLines(*search.spectrum, search.shift, &(*models)[candidate.model]);
        moved[candidate.model] = true;
    }
}

// How many of a member's lines of weight the fit makes visible (this many
// noise deviations high), and how many peaks its photoelectron lines bring
// at least a quarter of.
void CountLines(const Search& search, const FitState& state, const SurveyInput& input, size_t m,
                size_t* onPeaks, size_t* visible)
{
    *onPeaks = 0;
    const FitSpectrum& spectrum = *search.spectrum;
    for (double peak : input.peaks) {
        size_t i = NearestPoint(spectrum.energy, peak);
        double brought = 0;
        for (size_t j = 0; j < state.columns.size(); j++) {
            const ColumnRole& role = state.roles[j];
            if (role.member == m && (role.kind == COLUMN_MAIN || role.kind == COLUMN_GROUP ||
                                     role.kind == COLUMN_MINOR))
                brought += state.coefficients[j] * ColumnAt(state.columns[j], i);
        }
        if (spectrum.net[i] > 0 && brought >= IDENTIFY_EXPLAINS * spectrum.net[i])
            (*onPeaks)++;
    }
    *visible = 0;
    const Member& member = state.members[m];
    const ElementModel& model = (*search.models)[member.candidate.model];
    double coefficient = MainCoefficient(state, m);
    for (const LineGroup& group : model.groups) {
        if (group.share < IDENTIFY_CONFIRMING_SHARE)
            continue;
        const ModelLine& line = group.lines.front();
        double place = Place(line.reference, member.candidate.at.offset, search.shift);
        if (place < spectrum.energy.front() || place > spectrum.energy.back())
            continue;
        size_t i = NearestPoint(spectrum.energy, place);
        if (spectrum.base[i] > 0 &&
            PredictedHeight(line, coefficient) >= IDENTIFY_VISIBLE * spectrum.noise[i])
            (*visible)++;
    }
}

// An element that the fit predicts on two lines or more, but whose lines
// bring a share of fewer than two peaks, is not confirmed (one peak alone
// suits many elements); nor is a rare element on fewer than two. The element most
// easily done without goes first, and the rest are weighed again.
void DropUnconfirmed(const Search& search, const SurveyInput& input, FitState* state)
{
    for (;;) {
        size_t weakest = SIZE_MAX;
        for (size_t m = 0; m < state->members.size(); m++) {
            const ElementModel& model = (*search.models)[state->members[m].candidate.model];
            size_t onPeaks = 0, visible = 0;
            CountLines(search, *state, input, m, &onPeaks, &visible);
            // An element none of whose lines the fit makes visible lives
            // on the noise and on its satellites: it is not there.
            if (visible == 0 && !search.spectrum->fromList) {
                weakest = m;
                break;
            }
            if (model.prior <= IDENTIFY_COMMON_PRIOR)
                continue;
            // A list names the peaks its writer chose: only a rare element
            // needs its second line there.
            bool unconfirmed =
                onPeaks < 2 && (IsRare(model.z) || (visible >= 2 && !search.spectrum->fromList));
            if (unconfirmed &&
                (weakest == SIZE_MAX || state->members[m].gain < state->members[weakest].gain))
                weakest = m;
        }
        if (weakest == SIZE_MAX)
            return;
        std::vector<Member> rest = state->members;
        rest.erase(rest.begin() + (long)weakest);
        *state = FitMembers(search, rest, state);
    }
}

// The one rule beside the fit: an element on nearly every surface (C, N,
// O, F, ...) whose main line sits on a clear peak that nothing else
// explains is named on half the evidence its prior asks (as possible): its
// one line may share its peak's flanks with others' satellites, and
// nothing else claims the peak.
void AdmitCommonElements(const Search& search, const SurveyInput& input,
                         const std::vector<Candidate>& candidates, double tolerance,
                         FitState* state)
{
    for (;;) {
        std::vector<bool> claimed(input.peaks.size(), false);
        for (size_t k = 0; k < input.peaks.size(); k++) {
            PeakClaim claim = ClaimPeak(search, *state, input.peaks[k]);
            size_t i = NearestPoint(search.spectrum->energy, input.peaks[k]);
            claimed[k] = claim.member != SIZE_MAX &&
                         claim.value >= IDENTIFY_EXPLAINS * std::max(search.spectrum->net[i], 0.0);
        }
        FitState best;
        double bestNet = -1;
        for (const Candidate& candidate : candidates) {
            const ElementModel& model = (*search.models)[candidate.model];
            if (model.prior > IDENTIFY_COMMON_PRIOR || IsMember(state->members, candidate.model) ||
                candidate.at.offset > IDENTIFY_PLAIN_HIGH ||
                candidate.at.offset < IDENTIFY_PLAIN_LOW)
                continue;
            double place = Place(model.groups.front().lines.front().reference, candidate.at.offset,
                                 search.shift);
            size_t peak = NearestPeak(search, input, place, tolerance);
            if (peak == SIZE_MAX || claimed[peak])
                continue;
            size_t i = NearestPoint(search.spectrum->energy, input.peaks[peak]);
            if (search.spectrum->net[i] < IDENTIFY_CLEAR_DEVIATIONS * search.spectrum->noise[i])
                continue;
            std::vector<Member> members = state->members;
            members.push_back({candidate, 0});
            FitState trial = FitMembers(search, members, state);
            double gain = NewMemberGain(search, trial, *state);
            double net = gain / Threshold(model);
            if (net >= IDENTIFY_COMMON_SHARE && net > bestNet) {
                bestNet = net;
                trial.members.back().gain = gain;
                best = trial;
            }
        }
        if (bestNet < 0)
            return;
        *state = best;
    }
}

Run RunSearch(Search* search, std::vector<ElementModel>* models, const SurveyInput& input,
              const IdentifySettings& settings, double charging, size_t carbon)
{
    search->shift = settings.shift + charging;
    search->drawn->clear();
    search->templates->clear();
    std::vector<Candidate> candidates = ListCandidates(*search, input, settings);
    MoveCandidatesAugerLines(*search, candidates, models);
    FitState state = ChooseElements(*search, candidates);
    state = TrySwaps(*search, candidates, state);
    while (DropWeakest(*search, &state)) {
    }
    DropUnconfirmed(*search, input, &state);
    AdmitCommonElements(*search, input, candidates, settings.tolerance, &state);
    return {charging, carbon, state, Objective(*search, state)};
}

// Rivals that explain a member's peaks nearly as well.
// Whether an element's own lines, at a placement, lie within the tolerance
// of a peak: satellites and second states may explain a peak, but only a
// line names its element.
bool HasLineOn(const Search& search, const ElementModel& model, const Placement& at, double peak,
               double tolerance)
{
    for (const LineGroup& group : model.groups)
        for (const ModelLine& line : group.lines)
            if (fabs(Place(line.reference, at.offset, search.shift) - peak) <= tolerance)
                return true;
    for (const ModelLine& line : model.augers)
        if (fabs(Place(line.reference, line.moved, search.shift) - peak) <= tolerance)
            return true;
    return false;
}

// A rival is an alternative only when its own lines fall on every peak the
// element's own lines explain, as Pr 3d does on Cu 2p.
bool CoversLinesOf(const Search& search, const Candidate& rival, const IdentifiedElement& element,
                   const SurveyInput& input, double tolerance)
{
    const ElementModel& model = (*search.models)[rival.model];
    for (const IdentifiedLine& line : element.lines) {
        bool own = line.outcome == OUTCOME_MAIN || line.outcome == OUTCOME_FOUND ||
                   line.outcome == OUTCOME_AUGER;
        if (own && line.peak < input.peaks.size() &&
            !HasLineOn(search, model, rival.at, input.peaks[line.peak], tolerance))
            return false;
    }
    return true;
}

void FindAlternatives(const Search& search, const std::vector<Candidate>& candidates,
                      const FitState& state, const SurveyInput& input, double tolerance,
                      Identification* found)
{
    for (IdentifiedElement& element : found->elements) {
        size_t m = 0;
        while (m < state.members.size() &&
               (*search.models)[state.members[m].candidate.model].z != element.z)
            m++;
        if (m == state.members.size())
            continue;
        FitState without;
        double gain = MemberGain(search, state, m, &without);
        for (const Candidate& rival : Shortlist(search, without, candidates, IDENTIFY_RIVALS)) {
            if (rival.model == state.members[m].candidate.model)
                continue;
            std::vector<Member> members = without.members;
            members.push_back({rival, 0});
            FitState trial = FitMembers(search, members, &without);
            double rivalGain = NewMemberGain(search, trial, without);
            unsigned z = (*search.models)[rival.model].z;
            if (rivalGain >= IDENTIFY_AMBIGUOUS * gain &&
                rivalGain > Threshold((*search.models)[rival.model]) &&
                CoversLinesOf(search, rival, element, input, tolerance))
                element.alternatives.push_back(z);
        }
    }
}

// A survey falls towards low binding energy: the inelastic background of
// every line lies above it. One whose background falls towards high binding
// energy across its range looks mirrored.
bool LooksMirrored(const FitSpectrum& spectrum, const SurveyInput& input)
{
    if (input.curves == NULL || spectrum.energy.size() < 30)
        return false;
    const std::vector<double>& background = input.curves->background;
    const std::vector<double>& binding = input.block->binding;
    std::vector<double> low, high;
    double first = spectrum.energy.front(), last = spectrum.energy.back();
    double third = (last - first) / 3;
    for (size_t i = 0; i < binding.size(); i++) {
        if (binding[i] < first + third)
            low.push_back(background[i]);
        else if (binding[i] > last - third)
            high.push_back(background[i]);
    }
    double lowLevel = Median(low), highLevel = Median(high);
    return lowLevel > 0 && highLevel < 0.5 * lowLevel;
}

// Where an element's lines fall and what the spectrum holds there, at a
// placement and strength (the main line's coefficient).
std::vector<LineVerdict> DescribeLinesOf(const Search& search, const SurveyInput& input,
                                         const ElementModel& model, const Placement& at,
                                         double coefficient, const std::vector<size_t>& peakOwner,
                                         const FitState& state, double tolerance)
{
    std::vector<LineVerdict> lines;
    auto add = [&](const ModelLine& line, bool auger, double offset) {
        double place = Place(line.reference, offset, search.shift);
        LineVerdict verdict = {auger ? line.auger->name : line.photo->name, auger,    place,
                               PredictedHeight(line, coefficient),          SIZE_MAX, 0};
        verdict.peak =
            NearestPeak(search, input, place, tolerance + 0.5 * search.spectrum->resolution);
        if (verdict.peak != SIZE_MAX && peakOwner[verdict.peak] != SIZE_MAX)
            verdict.explainedBy =
                (*search.models)[state.members[peakOwner[verdict.peak]].candidate.model].z;
        lines.push_back(verdict);
    };
    for (size_t g = 0; g < model.groups.size() && lines.size() < 8; g++)
        if (model.groups[g].share >= IDENTIFY_MINOR_SHARE || g == 0)
            add(model.groups[g].lines.front(), false, at.offset);
    std::vector<const ModelLine*> augers;
    for (const ModelLine& line : model.augers)
        augers.push_back(&line);
    std::sort(augers.begin(), augers.end(),
              [](const ModelLine* a, const ModelLine* b) { return a->strength > b->strength; });
    for (size_t a = 0; a < augers.size() && a < 2; a++)
        add(*augers[a], true, augers[a]->moved);
    return lines;
}

// The verdict on one element (--why): named, or which rule left it out.
ElementVerdict ExplainElement(const Search& search, const SurveyInput& input,
                              const IdentifySettings& settings, const FitState& state,
                              const std::vector<size_t>& peakOwner, unsigned z)
{
    ElementVerdict verdict = {z, RULE_NOT_IN_RANGE, 0, 0, 0, 0, {}};
    if (settings.element != 0 && settings.element != z) {
        verdict.rule = RULE_NOT_CANDIDATE;
        return verdict;
    }
    size_t model = SIZE_MAX;
    for (size_t m = 0; m < search.models->size(); m++)
        if ((*search.models)[m].z == z)
            model = m;
    if (model == SIZE_MAX)
        return verdict;
    const ElementModel& element = (*search.models)[model];
    verdict.threshold = Threshold(element);
    for (size_t m = 0; m < state.members.size(); m++) {
        if (state.members[m].candidate.model != model)
            continue;
        verdict.gain = state.members[m].gain;
        verdict.offset = state.members[m].candidate.at.offset;
        verdict.rule = verdict.gain < IDENTIFY_POSSIBLE_MARGIN * verdict.threshold ? RULE_POSSIBLE
                                                                                   : RULE_NAMED;
        verdict.lines =
            DescribeLinesOf(search, input, element, state.members[m].candidate.at,
                            MainCoefficient(state, m), peakOwner, state, settings.tolerance);
        return verdict;
    }
    // Not named: its best placement, fitted beside the elements named.
    Candidate best = {model, {0, 0}};
    double bestGain = -1;
    FitState bestTrial;
    for (const Candidate& candidate : ListCandidates(search, input, settings)) {
        if (candidate.model != model)
            continue;
        std::vector<Member> members = state.members;
        members.push_back({candidate, 0});
        FitState trial = FitMembers(search, members, &state);
        double gain = NewMemberGain(search, trial, state);
        if (gain > bestGain) {
            bestGain = gain;
            best = candidate;
            bestTrial = trial;
        }
    }
    if (bestGain < 0) {
        verdict.rule = RULE_NO_PEAK;
        verdict.lines = DescribeLinesOf(search, input, element, best.at, 0, peakOwner, state,
                                        settings.tolerance);
        // Its main line's place holds a peak, but another element's line.
        if (!verdict.lines.empty() && verdict.lines.front().explainedBy != 0) {
            verdict.rule = RULE_EXPLAINED;
            verdict.rival = verdict.lines.front().explainedBy;
        }
        return verdict;
    }
    verdict.gain = bestGain;
    verdict.offset = best.at.offset;
    verdict.lines = DescribeLinesOf(search, input, element, best.at,
                                    MainCoefficient(bestTrial, bestTrial.members.size() - 1),
                                    peakOwner, state, settings.tolerance);
    // Its main line's peak, when another element's line explains it.
    unsigned rival = verdict.lines.empty() ? 0 : verdict.lines.front().explainedBy;
    if (bestGain >= verdict.threshold && IsRare(z)) {
        verdict.rule = RULE_RARE_ONE_LINE;
    } else if (rival != 0) {
        verdict.rule = RULE_EXPLAINED;
        verdict.rival = rival;
    } else {
        // Enough evidence, yet left out: the confirmation a single line needs.
        verdict.rule = bestGain >= verdict.threshold ? RULE_UNCONFIRMED : RULE_TOO_LITTLE;
    }
    return verdict;
}

} // namespace

std::string DescribeIdentification()
{
    char text[2000];
    snprintf(text, sizeof text,
             "Elements of a survey: one global choice. The spectrum above its background is "
             "fitted by non-negative least squares with a template per element (every "
             "photoelectron line in range and every principal Auger line, areas from "
             "cross-section x escape depth (Seah's S1) x transmission, Gaussians of the "
             "instrument's width (the three sharpest strong peaks) with lifetime widths; "
             "lines free within %.1f to %.0fx their prediction, Auger lines %.2f to %.0fx; "
             "shake-up, loss, plasmon and second-state satellites capped) and a baseline of "
             "%.0f eV Gaussians every %.0f eV. An element's offset (its chemical shift) runs "
             "from %.1f to %+.1f eV (beyond %.1f to %+.1f eV only with a second line on a peak "
             "at the same offset), on top of a common charging: none, or C 1s at %.1f eV, "
             "taken when it fits better or brings the other elements nearer their references. "
             "An element is named when leaving it out worsens chi-square, each point weighed "
             "by 1/(noise^2 + (%.2f x peak)^2 + (%.0f x the other elements' prediction)^2), "
             "by more than %.0f x its prior (0.5 for C, N, O, F, Na, Si, S, Cl, Ca; 3 for rare "
             "elements, which also need two lines on peaks; 1 otherwise); under %.1f times "
             "that, it is possible. Peaks below %.0f eV are the valence band unless a core "
             "line claims them. A list of peaks is drawn as a spectrum, each lone peak worth "
             "%.1f x %.0f.",
             IDENTIFY_LINE_LOW, IDENTIFY_LINE_HIGH, IDENTIFY_AUGER_LOW, IDENTIFY_AUGER_HIGH,
             IDENTIFY_BASELINE_FWHM, IDENTIFY_BASELINE_SPACING, IDENTIFY_OFFSET_LOW,
             IDENTIFY_OFFSET_HIGH, IDENTIFY_PLAIN_LOW, IDENTIFY_PLAIN_HIGH, IDENTIFY_CARBON,
             IDENTIFY_MODEL_ERROR, IDENTIFY_TERRITORY, IDENTIFY_LAMBDA, IDENTIFY_POSSIBLE_MARGIN,
             IDENTIFY_VALENCE_BAND, IDENTIFY_LIST_PEAK_EVIDENCE, IDENTIFY_LAMBDA);
    return text;
}

double ElementPrior(unsigned z)
{
    return ElementPriorOf(z);
}

Identification IdentifySurvey(const IdentifySettings& settings, const SurveyInput& input)
{
    Identification empty = {};
    empty.chargingPeak = SIZE_MAX;
    if (input.peaks.empty())
        return empty;
    bool fromBlock = input.block != NULL && input.curves != NULL &&
                     input.curves->noise.size() == input.block->binding.size() &&
                     input.block->binding.size() > 1;
    FitSpectrum spectrum = fromBlock ? DescribeBlock(input) : DrawList(input, settings.tolerance);
    FindLocalHeights(&spectrum);
    IntensityModel intensity = MakeIntensityModel(input.photonEnergy, input.block);
    std::vector<ElementModel> models = BuildModels(
        settings, intensity, spectrum.energy.front() + settings.shift - 10,
        spectrum.energy.back() + settings.shift + 10, spectrum.resolution, spectrum.fromList);
    DrawnElements drawn;
    DrawnTemplates templates;
    std::vector<size_t> byEnergy(input.peaks.size());
    for (size_t k = 0; k < byEnergy.size(); k++)
        byEnergy[k] = k;
    std::stable_sort(byEnergy.begin(), byEnergy.end(),
                     [&](size_t a, size_t b) { return input.peaks[a] < input.peaks[b]; });
    Search search = {&spectrum, &models, {}, {}, settings.shift, &drawn, &templates, &byEnergy};
    // The charging tried: none, and the one C 1s suggests.
    std::vector<std::pair<double, size_t>> chargings = {{0, SIZE_MAX}};
    size_t carbon = settings.charging ? FindCarbonPeak(input, settings.shift) : SIZE_MAX;
    if (carbon != SIZE_MAX && fabs(IDENTIFY_CARBON - input.peaks[carbon] - settings.shift) > 0.3)
        chargings.push_back({IDENTIFY_CARBON - input.peaks[carbon] - settings.shift, carbon});
    std::vector<Run> runs;
    for (const auto& charging : chargings) {
        SetBaseWeights(&spectrum, input.photonEnergy, settings.shift + charging.first);
        search.problem = {SubtractBaseline(spectrum, input), spectrum.base};
        runs.push_back(
            RunSearch(&search, &models, input, settings, charging.first, charging.second));
    }
    Run best = ChooseCharging(models, runs);
    SetBaseWeights(&spectrum, input.photonEnergy, settings.shift + best.charging);
    search.problem = {SubtractBaseline(spectrum, input), spectrum.base};
    search.shift = settings.shift + best.charging;
    drawn.clear();
    templates.clear();
    std::vector<Candidate> candidates = ListCandidates(search, input, settings);
    MoveCandidatesAugerLines(search, candidates, &models);
    Outcome outcome = DescribeState(search, best.state, input, settings.tolerance);
    Identification found = outcome.identification;
    FindAlternatives(search, candidates, best.state, input, settings.tolerance, &found);
    found.charging = best.charging;
    found.chargingPeak = best.carbon;
    found.resolution = spectrum.resolution;
    found.mirrored = fromBlock && LooksMirrored(spectrum, input);
    found.explained = {0, RULE_NOT_IN_RANGE, 0, 0, 0, 0, {}};
    if (settings.explain != 0)
        found.explained = ExplainElement(search, input, settings, best.state, outcome.peakMember,
                                         settings.explain);
    return found;
}
