// The survey picture, written as plain SVG text.
#include "picture.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <utility>

#include "evidence.h"
#include "text.h"

namespace
{

enum {
    PICTURE_WIDTH = 960,
    PICTURE_HEIGHT = 400,
    PICTURE_LEFT = 40,
    PICTURE_RIGHT = 920,
    PICTURE_AXIS = 330,
    PICTURE_PEAK_TOP = 230,
    PICTURE_LABEL_BASE = 216, // the list's labels read upwards from here
    PICTURE_LABEL_TOP = 32,   // to at most here, under the title
    PICTURE_TITLE_BASE = 24,  // the title's first row
    PICTURE_TITLE_ROW = 18,
    PICTURE_LABEL_MOST = 48, // characters: longer than any line's label
    PICTURE_UNIT_MOST = 16,
};
// The width of a character of the title (font-size 14), a little generous.
const double PICTURE_TITLE_CHARACTER_WIDTH = 8.2;

// One colour per element rank, then again; grey for what nothing explains.
const char* const PICTURE_COLOURS[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd",
                                       "#ff7f0e", "#8c564b", "#e377c2", "#17becf"};
const char PICTURE_GREY[] = "#9a9a9a";
const char PICTURE_REPLACEMENT[] = "\xEF\xBF\xBD"; // U+FFFD

const char* Colour(int rank)
{
    if (rank < 0)
        return PICTURE_GREY;
    return PICTURE_COLOURS[rank % (int)(sizeof PICTURE_COLOURS / sizeof PICTURE_COLOURS[0])];
}

// An element named on a small margin is drawn fainter than a confirmed one.
bool IsPossible(const SurveyPicture& picture, int rank)
{
    return rank >= 0 && (size_t)rank < picture.possible.size() && picture.possible[(size_t)rank];
}

std::string Opacity(const SurveyPicture& picture, int rank)
{
    return IsPossible(picture, rank) ? " opacity=\"0.45\"" : "";
}

// Everything below the title, moved down by offset px (a title of several
// rows, a label band taller than its place).
std::string ShiftDown(const std::string& body, int offset)
{
    if (offset <= 0)
        return body;
    return "<g transform=\"translate(0," + std::to_string(offset) + ")\">\n" + body + "</g>\n";
}

// Whether a character may stand in the picture's text: XML 1.0 allows it
// (U+FFFE and U+FFFF it does not; surrogates are no UTF-8) and it is no
// control character (C0, DEL, C1: XML forbids most of C0 and discourages
// the rest, and none of them draws anything).
bool IsPictureCharacter(uint32_t code)
{
    bool control = code < 0x20 || (code >= 0x7F && code < 0xA0);
    return !control && code != 0xFFFE && code != 0xFFFF;
}

// Record text as XML character data: markup escaped, and bytes that are not
// UTF-8 or characters that may not stand in the picture become U+FFFD, so
// that any data file gives a well-formed picture.
std::string EscapeXml(const std::string& text)
{
    std::string escaped;
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        size_t length = DecodeUtf8(text.data() + at, text.size() - at, &code);
        if (length == 0 || !IsPictureCharacter(code)) {
            escaped += PICTURE_REPLACEMENT;
            at += length == 0 ? 1 : length;
            continue;
        }
        switch (code) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped.append(text, at, length);
        }
        at += length;
    }
    return escaped;
}

struct Axis {
    double low;  // eV at the right end
    double high; // eV at the left end
};

double PlaceX(const Axis& axis, double energy)
{
    return PICTURE_LEFT +
           (axis.high - energy) / (axis.high - axis.low) * (PICTURE_RIGHT - PICTURE_LEFT);
}

// A round tick step giving about eight ticks.
double TickStep(double span)
{
    double raw = span / 8;
    double power = pow(10, floor(log10(raw)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= raw)
            return factor * power;
    return 10 * power;
}

std::string Number(double value)
{
    return FormatNumber(value, 1);
}

// The ticks of an axis: the whole multiples of a round step between low and
// high. Counting them in whole steps writes the one at zero "0", never
// "-0.0", and ends even where the step is too small to move a large number.
struct Ticks {
    long long first; // first x step is the lowest tick
    long long last;
    double step;
    int decimals; // that the step needs
};

Ticks ChooseTicks(double low, double high)
{
    Ticks ticks = {1, 0, 1, 0}; // none
    double step = TickStep(high - low);
    double first = ceil(low / step);
    double last = floor(high / step);
    if (!(step > 0) || !(fabs(first) < 1e15) || !(fabs(last) < 1e15))
        return ticks;
    ticks.first = (long long)first;
    ticks.last = (long long)last;
    ticks.step = step;
    ticks.decimals = step >= 1 ? 0 : std::min((int)ceil(-log10(step) - 1e-9), 17);
    return ticks;
}

std::string TickText(const Ticks& ticks, long long i)
{
    return FormatNumber((double)i * ticks.step, ticks.decimals);
}

// The picture's title at its top, wrapped at spaces (a word longer than a
// row, at its characters) so that it never runs off the right edge; returns
// the height its rows beyond the first take.
int DrawTitle(const std::string& title, std::string* svg)
{
    const size_t most =
        (size_t)((PICTURE_WIDTH - 10 - PICTURE_LEFT) / PICTURE_TITLE_CHARACTER_WIDTH);
    std::vector<std::string> rows(1);
    size_t rowCharacters = 0;
    for (size_t at = 0; at < title.size();) {
        size_t end = std::min(title.find(' ', at), title.size());
        std::string word = title.substr(at, end - at);
        size_t characters = CountCharacters(word);
        if (rowCharacters > 0 && rowCharacters + 1 + characters > most) {
            rows.push_back("");
            rowCharacters = 0;
        } else if (rowCharacters > 0) {
            rows.back() += ' ';
            rowCharacters++;
        }
        for (size_t w = 0; w < word.size(); w++) {
            bool starts = ((unsigned char)word[w] & 0xC0) != 0x80;
            if (starts && rowCharacters == most) {
                rows.push_back("");
                rowCharacters = 0;
            }
            rows.back() += word[w];
            rowCharacters += starts;
        }
        at = end + 1;
    }
    for (size_t r = 0; r < rows.size(); r++)
        *svg += "<text class=\"title\" x=\"" + Number(PICTURE_LEFT) + "\" y=\"" +
                Number(PICTURE_TITLE_BASE + (double)(r * PICTURE_TITLE_ROW)) +
                "\" font-size=\"14\">" + EscapeXml(rows[r]) + "</text>\n";
    return (int)((rows.size() - 1) * PICTURE_TITLE_ROW);
}

Axis ChooseAxis(const SurveyPicture& picture)
{
    double low = 1e12;
    double high = -1e12;
    for (const PicturePeak& peak : picture.peaks) {
        low = std::min(low, peak.energy);
        high = std::max(high, peak.energy);
    }
    if (picture.peaks.empty()) {
        low = 0;
        high = 1;
    }
    double pad = std::max((high - low) * 0.05, 5.0);
    return Axis{std::max(low - pad, 0.0), high + pad};
}

// The energy axis along the line at y = baseline.
void DrawAxis(const Axis& axis, int baseline, std::string* svg)
{
    *svg += "<line x1=\"" + Number(PICTURE_LEFT) + "\" y1=\"" + Number(baseline) + "\" x2=\"" +
            Number(PICTURE_RIGHT) + "\" y2=\"" + Number(baseline) + "\" stroke=\"black\"/>\n";
    Ticks ticks = ChooseTicks(axis.low, axis.high);
    for (long long i = ticks.first; i <= ticks.last; i++) {
        std::string x = Number(PlaceX(axis, (double)i * ticks.step));
        *svg += "<line x1=\"" + x + "\" y1=\"" + Number(baseline) + "\" x2=\"" + x + "\" y2=\"" +
                Number(baseline + 6) + "\" stroke=\"black\"/>\n";
        *svg += "<text class=\"tick\" x=\"" + x + "\" y=\"" + Number(baseline + 20) +
                "\" text-anchor=\"middle\">" + TickText(ticks, i) + "</text>\n";
    }
    *svg += "<text x=\"" + Number((PICTURE_LEFT + PICTURE_RIGHT) / 2) + "\" y=\"" +
            Number(baseline + 45) +
            "\" text-anchor=\"middle\">Binding energy (eV), falling to the right</text>\n";
}

// Where an element expects a line that has no peak: a dashed stub and an
// open triangle on the axis.
void DrawMissingLines(const SurveyPicture& picture, const Axis& axis, std::string* svg)
{
    for (const PictureMark& mark : picture.missing) {
        double energy = mark.energy;
        if (energy < axis.low || energy > axis.high)
            continue;
        double x = PlaceX(axis, energy);
        const char* colour = Colour(mark.rank);
        std::string opacity = Opacity(picture, mark.rank);
        *svg += "<line x1=\"" + Number(x) + "\" y1=\"" + Number(PICTURE_AXIS) + "\" x2=\"" +
                Number(x) + "\" y2=\"" + Number(PICTURE_AXIS - 60) + "\" stroke=\"" + colour +
                "\" stroke-dasharray=\"4 3\"" + opacity + "/>\n";
        *svg += "<polygon points=\"" + Number(x - 5) + "," + Number(PICTURE_AXIS - 70) + " " +
                Number(x + 5) + "," + Number(PICTURE_AXIS - 70) + " " + Number(x) + "," +
                Number(PICTURE_AXIS - 60) + "\" fill=\"none\" stroke=\"" + colour + "\"" + opacity +
                "><title>" + EscapeXml(mark.label) + " expected at " +
                FormatHundredths(RoundToHundredths(mark.energy), false) +
                ", no peak</title></polygon>\n";
    }
}

// --- A measured spectrum ------------------------------------------------------------

enum {
    SPECTRUM_LABEL_TOP = 40, // labels read upwards from their base to at most here
    SPECTRUM_LABEL_BASE = 215,
    SPECTRUM_PLOT_TOP = 235, // the highest intensity
    SPECTRUM_AXIS = 490,
    SPECTRUM_LEGEND = 560, // the legend's first row
    SPECTRUM_LEGEND_ROW = 20,
    SPECTRUM_LABEL_GAP = 13, // px between neighbouring labels: font-size 11 and a little air
    SPECTRUM_LABEL_FONT = 11,
};
// The width of a character at font-size 11 in a sans-serif font, a little
// generous, so that a label's length is never under-estimated.
const double SPECTRUM_CHARACTER_WIDTH = 6.8;

// The curve's extent in each pixel column of the plot: a spectrum of many
// more points than columns is drawn from these, and labels stand on them.
struct Columns {
    std::vector<double> low;
    std::vector<double> high;
    std::vector<double> background; // the last point's in the column
    std::vector<bool> filled;
};

Columns GatherColumns(const PictureCurve& curve, const Axis& axis)
{
    size_t count = PICTURE_RIGHT - PICTURE_LEFT + 1;
    Columns columns = {std::vector<double>(count), std::vector<double>(count),
                       std::vector<double>(count), std::vector<bool>(count, false)};
    for (size_t i = 0; i < curve.energy.size(); i++) {
        double x = floor(PlaceX(axis, curve.energy[i]) + 0.5) - PICTURE_LEFT;
        size_t column = (size_t)std::min(std::max(x, 0.0), (double)(count - 1));
        double value = curve.intensity[i];
        if (!columns.filled[column]) {
            columns.low[column] = value;
            columns.high[column] = value;
            columns.filled[column] = true;
        }
        columns.low[column] = std::min(columns.low[column], value);
        columns.high[column] = std::max(columns.high[column], value);
        columns.background[column] = curve.background[i];
    }
    return columns;
}

// Intensities from the lowest (background or curve) to the highest.
struct Scale {
    double low;
    double high;
};

Scale ChooseScale(const PictureCurve& curve)
{
    Scale scale = {0, 1};
    if (curve.intensity.empty())
        return scale;
    auto range = std::minmax_element(curve.intensity.begin(), curve.intensity.end());
    scale.low = *range.first;
    scale.high = *range.second;
    for (double value : curve.background)
        scale.low = std::min(scale.low, value);
    if (!(scale.high > scale.low))
        scale.high = scale.low + 1;
    return scale;
}

double PlaceY(const Scale& scale, double value)
{
    return SPECTRUM_AXIS -
           (value - scale.low) / (scale.high - scale.low) * (SPECTRUM_AXIS - SPECTRUM_PLOT_TOP);
}

// Text cut to most characters, the last an ellipsis.
std::string CutText(const std::string& text, size_t most)
{
    std::string cut;
    size_t characters = 0;
    for (char c : text) {
        bool starts = ((unsigned char)c & 0xC0) != 0x80;
        if (starts && ++characters > most - 1)
            break;
        cut += c;
    }
    return cut + "\xE2\x80\xA6"; // ellipsis
}

// A power of ten as superscript digits: "³", "⁻⁶".
std::string Superscript(int power)
{
    static const char* const DIGITS[] = {"\u2070", "\u00b9", "\u00b2", "\u00b3", "\u2074",
                                         "\u2075", "\u2076", "\u2077", "\u2078", "\u2079"};
    std::string text = power < 0 ? "\u207b" : "";
    for (char digit : std::to_string(power < 0 ? -power : power))
        text += DIGITS[digit - '0'];
    return text;
}

// The intensity axis: ticks in thousands, millions or thousandths of the
// file's unit, so that no tick's number is wider than the margin, and the
// axis named with the unit and the power of ten. A unit the file spells
// at length is cut: it is the file's text, not ours.
void DrawIntensityAxis(const PictureCurve& curve, const Scale& scale, std::string* svg)
{
    double largest = std::max(fabs(scale.low), fabs(scale.high));
    int power = largest > 0 ? 3 * (int)floor(log10(largest) / 3) : 0;
    double factor = pow(10, power);
    Ticks ticks = ChooseTicks(scale.low / factor, scale.high / factor);
    for (long long i = ticks.first; i <= ticks.last; i++) {
        std::string y = Number(PlaceY(scale, (double)i * ticks.step * factor));
        *svg += "<line x1=\"" + Number(PICTURE_LEFT - 4) + "\" y1=\"" + y + "\" x2=\"" +
                Number(PICTURE_LEFT) + "\" y2=\"" + y + "\" stroke=\"black\"/>\n";
        *svg += "<text class=\"tick\" x=\"" + Number(PICTURE_LEFT - 6) + "\" y=\"" + y +
                "\" dy=\"3\" text-anchor=\"end\" font-size=\"10\">" + TickText(ticks, i) +
                "</text>\n";
    }
    std::string unit = curve.unit;
    if (CountCharacters(unit) > PICTURE_UNIT_MOST)
        unit = CutText(unit, PICTURE_UNIT_MOST);
    std::string scaled = power == 0 ? "" : "10" + Superscript(power);
    std::string named = scaled.empty() || unit.empty() ? scaled + unit : scaled + " " + unit;
    *svg += "<text class=\"axis-name\" transform=\"translate(12," + Number(SPECTRUM_AXIS) +
            ") rotate(-90)\">Intensity" + (named.empty() ? "" : " (" + EscapeXml(named) + ")") +
            "</text>\n";
}

// The measured curve (one point per column, or the column's low and high
// when it holds several) and the background, dashed.
void DrawCurve(const PictureCurve& curve, const Axis& axis, const Columns& columns,
               const Scale& scale, std::string* svg)
{
    bool dense = curve.energy.size() > 2 * columns.filled.size();
    std::string measured;
    std::string background;
    if (dense) {
        for (size_t c = 0; c < columns.filled.size(); c++) {
            if (!columns.filled[c])
                continue;
            std::string x = Number((double)(PICTURE_LEFT + c));
            measured += x + "," + Number(PlaceY(scale, columns.high[c])) + " ";
            if (columns.low[c] != columns.high[c])
                measured += x + "," + Number(PlaceY(scale, columns.low[c])) + " ";
            background += x + "," + Number(PlaceY(scale, columns.background[c])) + " ";
        }
    } else {
        for (size_t i = 0; i < curve.energy.size(); i++) {
            std::string x = Number(PlaceX(axis, curve.energy[i]));
            measured += x + "," + Number(PlaceY(scale, curve.intensity[i])) + " ";
            background += x + "," + Number(PlaceY(scale, curve.background[i])) + " ";
        }
    }
    *svg += "<polyline class=\"background\" points=\"" + background + "\" fill=\"none\" stroke=\"" +
            PICTURE_GREY + "\" stroke-dasharray=\"5 3\"/>\n";
    *svg += "<polyline class=\"measured\" points=\"" + measured +
            "\" fill=\"none\" stroke=\"black\" stroke-width=\"1\"/>\n";
    *svg += "<line x1=\"" + Number(PICTURE_LEFT) + "\" y1=\"" + Number(SPECTRUM_PLOT_TOP) +
            "\" x2=\"" + Number(PICTURE_LEFT) + "\" y2=\"" + Number(SPECTRUM_AXIS) +
            "\" stroke=\"black\"/>\n";
    DrawIntensityAxis(curve, scale, svg);
}

// Each area quantified, between the curve and its background, shaded in
// its element's colour beneath the curve.
void DrawAreas(const SurveyPicture& picture, const Axis& axis, const Scale& scale, std::string* svg)
{
    for (const PictureArea& area : picture.areas) {
        size_t n =
            std::min(area.energy.size(), std::min(area.intensity.size(), area.background.size()));
        if (n < 2)
            continue;
        std::string points;
        for (size_t i = 0; i < n; i++)
            points += Number(PlaceX(axis, area.energy[i])) + "," +
                      Number(PlaceY(scale, area.intensity[i])) + " ";
        for (size_t i = n; i-- > 0;)
            points += Number(PlaceX(axis, area.energy[i])) + "," +
                      Number(PlaceY(scale, area.background[i])) + " ";
        const char* colour = Colour(area.rank);
        *svg += "<polygon class=\"quantified\" points=\"" + points + "\" fill=\"" + colour +
                "\" fill-opacity=\"0.35\" stroke=\"" + colour + "\" stroke-width=\"0.5\"/>\n";
    }
}

// The top of the curve within two columns of x, where a peak's mark sits.
double CurveTop(const Columns& columns, double x)
{
    long middle = (long)floor(x + 0.5) - PICTURE_LEFT;
    double top = 0;
    bool found = false;
    for (long c = middle - 2; c <= middle + 2; c++) {
        if (c < 0 || c >= (long)columns.filled.size() || !columns.filled[(size_t)c])
            continue;
        top = found ? std::max(top, columns.high[(size_t)c]) : columns.high[(size_t)c];
        found = true;
    }
    return found ? top : 0;
}

// Label places at least gap apart, in the order of the wished places
// (sorted), each as near its wish as the others allow, inside [left,
// right]: with q[i] = place[i] - i x gap the places only have to rise, and
// the least-squares rising fit to the wishes (pool-adjacent-violators),
// clamped to the bounds, is the answer. The caller ensures they fit.
std::vector<double> SpreadLabels(const std::vector<double>& wished, double gap, double left,
                                 double right)
{
    struct Pool {
        double sum;
        size_t count;
    };
    std::vector<Pool> pools;
    for (size_t i = 0; i < wished.size(); i++) {
        pools.push_back({wished[i] - (double)i * gap, 1});
        while (pools.size() > 1 && pools[pools.size() - 2].sum / pools[pools.size() - 2].count >=
                                       pools.back().sum / pools.back().count) {
            pools[pools.size() - 2].sum += pools.back().sum;
            pools[pools.size() - 2].count += pools.back().count;
            pools.pop_back();
        }
    }
    std::vector<double> places;
    double highest = right - (double)(wished.size() - 1) * gap;
    for (const Pool& pool : pools)
        for (size_t k = 0; k < pool.count; k++) {
            double q = std::min(std::max(pool.sum / pool.count, left), highest);
            places.push_back(q + (double)places.size() * gap);
        }
    return places;
}

// The label of a peak, its line and energy. The label band grows to hold
// the longest; only a text longer than any line's label is cut.
std::string LabelText(const PicturePeak& peak)
{
    std::string text = peak.label + " " + FormatHundredths(RoundToHundredths(peak.energy), false);
    return CountCharacters(text) > PICTURE_LABEL_MOST ? CutText(text, PICTURE_LABEL_MOST) : text;
}

// How far the label band must rise above its base for the longest label.
double LabelRise(const SurveyPicture& picture, const std::vector<size_t>& labelled)
{
    size_t longest = 0;
    for (size_t i : labelled)
        longest = std::max(longest, CountCharacters(LabelText(picture.peaks[i])));
    return ceil((double)longest * SPECTRUM_CHARACTER_WIDTH);
}

// A peak's label, reading upwards from base at place. Rotated text extends
// left of its anchor by its ascent: the anchor is moved right to centre it.
void DrawPeakLabel(const SurveyPicture& picture, const PicturePeak& peak, double place, int base,
                   std::string* svg)
{
    *svg += "<text class=\"peak-label\" transform=\"translate(" + Number(place + 4) + "," +
            Number(base) + ") rotate(-90)\" font-size=\"" + std::to_string(SPECTRUM_LABEL_FONT) +
            "\" fill=\"" + Colour(peak.rank) + "\"" + Opacity(picture, peak.rank) + ">" +
            EscapeXml(LabelText(peak)) + "</text>\n";
}

// Whether a mark at x in colour is drawn for the first time: marks that fall
// on the same place (x in steps of one over perPixel pixels) in the same
// colour are one mark, so the picture's size is bounded whatever the count
// of peaks.
bool IsNewMark(std::set<std::pair<long, int>>* drawn, double x, double perPixel, int rank)
{
    return drawn->insert({(long)floor(x * perPixel + 0.5), rank}).second;
}

// The peaks that get a label: all when they fit side by side, else the
// explained ones first, by height.
std::vector<size_t> ChooseLabelled(const std::vector<PicturePeak>& peaks)
{
    std::vector<size_t> order(peaks.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = i;
    size_t room = (size_t)((PICTURE_RIGHT - PICTURE_LEFT) / SPECTRUM_LABEL_GAP) + 1;
    if (order.size() > room) {
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            if ((peaks[a].rank < 0) != (peaks[b].rank < 0))
                return peaks[b].rank < 0;
            return peaks[a].height > peaks[b].height;
        });
        order.resize(room);
    }
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return peaks[a].energy > peaks[b].energy; });
    return order; // left to right: binding energy falls
}

// Each peak: a mark on the curve; each labelled one a leader up to its
// label, which reads upwards from the label band's base.
void DrawSpectrumPeaks(const SurveyPicture& picture, const std::vector<size_t>& labelled,
                       const Axis& axis, const Columns& columns, const Scale& scale,
                       std::string* svg)
{
    std::set<std::pair<long, int>> drawn;
    for (const PicturePeak& peak : picture.peaks) {
        double x = PlaceX(axis, peak.energy);
        if (!IsNewMark(&drawn, x, 10, peak.rank)) // the tenths the picture's numbers hold
            continue;
        double y = PlaceY(scale, CurveTop(columns, x)) - 5;
        bool explained = peak.rank >= 0;
        *svg += "<circle cx=\"" + Number(x) + "\" cy=\"" + Number(y) + "\" r=\"3\" fill=\"" +
                (explained ? Colour(peak.rank) : "white") + "\" stroke=\"" + Colour(peak.rank) +
                "\"" + Opacity(picture, peak.rank) + "/>\n";
    }
    std::vector<double> wished;
    for (size_t i : labelled)
        wished.push_back(PlaceX(axis, picture.peaks[i].energy));
    std::vector<double> places =
        SpreadLabels(wished, SPECTRUM_LABEL_GAP, PICTURE_LEFT + 4, PICTURE_RIGHT - 4);
    for (size_t k = 0; k < labelled.size(); k++) {
        const PicturePeak& peak = picture.peaks[labelled[k]];
        double x = wished[k];
        double y = PlaceY(scale, CurveTop(columns, x)) - 10;
        const char* colour = Colour(peak.rank);
        std::string opacity = Opacity(picture, peak.rank);
        *svg += "<polyline points=\"" + Number(x) + "," + Number(y) + " " + Number(x) + "," +
                Number(SPECTRUM_LABEL_BASE + 12) + " " + Number(places[k]) + "," +
                Number(SPECTRUM_LABEL_BASE + 3) + "\" fill=\"none\" stroke=\"" + colour +
                "\" stroke-width=\"0.6\"" + opacity + "/>\n";
        DrawPeakLabel(picture, peak, places[k], SPECTRUM_LABEL_BASE, svg);
    }
}

// A list of peaks: each a vertical line from the axis in its element's
// colour, and labels spread and capped as a spectrum's are, each joined to
// its line by a leader.
void DrawPeaks(const SurveyPicture& picture, const std::vector<size_t>& labelled, const Axis& axis,
               std::string* svg)
{
    std::set<std::pair<long, int>> drawn;
    for (const PicturePeak& peak : picture.peaks) {
        double x = PlaceX(axis, peak.energy);
        if (!IsNewMark(&drawn, x, 1, peak.rank)) // lines 2 px wide
            continue;
        *svg += "<line x1=\"" + Number(x) + "\" y1=\"" + Number(PICTURE_AXIS) + "\" x2=\"" +
                Number(x) + "\" y2=\"" + Number(PICTURE_PEAK_TOP) + "\" stroke=\"" +
                Colour(peak.rank) + "\" stroke-width=\"2\"" + Opacity(picture, peak.rank) + "/>\n";
    }
    std::vector<double> wished;
    for (size_t i : labelled)
        wished.push_back(PlaceX(axis, picture.peaks[i].energy));
    std::vector<double> places =
        SpreadLabels(wished, SPECTRUM_LABEL_GAP, PICTURE_LEFT + 4, PICTURE_RIGHT - 4);
    for (size_t k = 0; k < labelled.size(); k++) {
        const PicturePeak& peak = picture.peaks[labelled[k]];
        const char* colour = Colour(peak.rank);
        std::string opacity = Opacity(picture, peak.rank);
        *svg += "<polyline points=\"" + Number(wished[k]) + "," + Number(PICTURE_PEAK_TOP) + " " +
                Number(places[k]) + "," + Number(PICTURE_LABEL_BASE + 3) +
                "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"0.6\"" + opacity +
                "/>\n";
        DrawPeakLabel(picture, peak, places[k], PICTURE_LABEL_BASE, svg);
    }
}

// One row after another of coloured squares and symbols, then the marks of
// unexplained peaks and of the background.
int DrawLegend(const SurveyPicture& picture, std::string* svg)
{
    std::vector<std::pair<std::string, int>> entries;
    for (size_t rank = 0; rank < picture.elements.size(); rank++)
        entries.push_back(
            {picture.elements[rank] + (IsPossible(picture, (int)rank) ? " (possible)" : ""),
             (int)rank});
    // The grey mark, when a peak is drawn grey.
    for (const PicturePeak& peak : picture.peaks)
        if (peak.rank < 0) {
            entries.push_back({"unexplained", -1});
            break;
        }
    double x = PICTURE_LEFT;
    int y = SPECTRUM_LEGEND;
    for (const auto& entry : entries) {
        double width = 18 + SPECTRUM_CHARACTER_WIDTH * (double)CountCharacters(entry.first) + 14;
        if (x + width > PICTURE_RIGHT) {
            x = PICTURE_LEFT;
            y += SPECTRUM_LEGEND_ROW;
        }
        const char* colour = Colour(entry.second);
        std::string opacity = Opacity(picture, entry.second);
        *svg += "<rect x=\"" + Number(x) + "\" y=\"" + Number(y - 10) +
                "\" width=\"12\" height=\"12\" fill=\"" + (entry.second >= 0 ? colour : "white") +
                "\" stroke=\"" + colour + "\"" + opacity + "/>\n";
        *svg += "<text class=\"legend\" x=\"" + Number(x + 18) + "\" y=\"" + Number(y) + "\"" +
                opacity + ">" + EscapeXml(entry.first) + "</text>\n";
        x += width;
    }
    *svg +=
        "<text x=\"" + Number(PICTURE_RIGHT) + "\" y=\"" + Number(y + SPECTRUM_LEGEND_ROW) +
        "\" text-anchor=\"end\" fill=\"" + PICTURE_GREY + "\">dashed: background under the peaks" +
        (picture.areas.empty() ? "" : "; shaded: each area quantified, above its own background") +
        "</text>\n";
    return y + SPECTRUM_LEGEND_ROW + 16;
}

// The SVG document: the title's rows at the top, the body below them, moved
// down by the title's extra rows and by what the label band must grow
// beyond band px for the longest label; height is the body's own.
std::string FramePicture(const SurveyPicture& picture, const std::string& titleText,
                         const std::vector<size_t>& labelled, int band, int height,
                         const std::string& body)
{
    std::string title;
    int offset = DrawTitle(titleText, &title);
    offset += (int)std::max(LabelRise(picture, labelled) - band, 0.0);
    height += offset;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           Number(PICTURE_WIDTH) + "\" height=\"" + Number(height) + "\" viewBox=\"0 0 " +
           std::to_string(PICTURE_WIDTH) + " " + std::to_string(height) +
           "\" font-family=\"sans-serif\" font-size=\"12\">\n"
           "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n" +
           title + ShiftDown(body, offset) + "</svg>\n";
}

std::string DrawSpectrum(const SurveyPicture& picture)
{
    const PictureCurve& curve = picture.curve;
    auto range = std::minmax_element(curve.energy.begin(), curve.energy.end());
    Axis axis = {*range.first, *range.second > *range.first ? *range.second : *range.first + 1};
    Columns columns = GatherColumns(curve, axis);
    Scale scale = ChooseScale(curve);
    std::vector<size_t> labelled = ChooseLabelled(picture.peaks);
    std::string body;
    DrawAreas(picture, axis, scale, &body);
    DrawCurve(curve, axis, columns, scale, &body);
    DrawAxis(axis, SPECTRUM_AXIS, &body);
    DrawSpectrumPeaks(picture, labelled, axis, columns, scale, &body);
    int height = DrawLegend(picture, &body);
    return FramePicture(picture, picture.title, labelled, SPECTRUM_LABEL_BASE - SPECTRUM_LABEL_TOP,
                        height, body);
}

} // namespace

std::string DrawSurvey(const SurveyPicture& picture)
{
    if (!picture.curve.energy.empty())
        return DrawSpectrum(picture);
    Axis axis = ChooseAxis(picture);
    std::vector<size_t> labelled = ChooseLabelled(picture.peaks);
    std::string body;
    DrawAxis(axis, PICTURE_AXIS, &body);
    DrawMissingLines(picture, axis, &body);
    DrawPeaks(picture, labelled, axis, &body);
    return FramePicture(
        picture, picture.title + " (grey: unexplained; triangles: expected lines with no peak)",
        labelled, PICTURE_LABEL_BASE - PICTURE_LABEL_TOP, PICTURE_HEIGHT, body);
}

namespace
{

// The measured curve, in the picture's own terms.
PictureCurve DescribeCurve(const SpectrumBlock& block, const PeakSearchCurves& curves)
{
    PictureCurve curve;
    curve.energy = block.binding;
    curve.intensity = block.intensity;
    curve.background = curves.background;
    curve.unit = block.intensityUnit;
    return curve;
}

} // namespace

SurveyPicture DescribeSurveyPicture(const SurveyAnalysis& analysis, const SpectrumBlock* block,
                                    const std::string& title, size_t limit)
{
    SurveyPicture picture;
    picture.title = title;
    const Identification& found = analysis.identification;
    size_t shown = std::min(found.elements.size(), limit);
    for (size_t rank = 0; rank < shown; rank++) {
        const IdentifiedElement& element = found.elements[rank];
        std::string symbol = SymbolOf(element.z);
        picture.elements.push_back(symbol);
        picture.possible.push_back(element.possible);
        for (const IdentifiedLine& line : element.lines) {
            double height = analysis.heights.empty() ? 0 : analysis.heights[line.peak];
            picture.peaks.push_back(
                {analysis.peaks[line.peak], symbol + " " + LabelLine(line), (int)rank, height});
        }
        for (const IdentifiedLine& line : element.absent)
            if (line.outcome == OUTCOME_MISSING)
                picture.missing.push_back({line.expected, symbol + " " + line.name, (int)rank});
    }
    for (const UnexplainedPeak& peak : found.unexplained)
        picture.peaks.push_back({analysis.peaks[peak.peak],
                                 peak.kind == UNEXPLAINED_VALENCE ? "valence band" : "?", -1,
                                 analysis.heights.empty() ? 0 : analysis.heights[peak.peak]});
    if (block != NULL)
        picture.curve = DescribeCurve(*block, analysis.curves);
    return picture;
}
