// The survey picture, written as plain SVG text.
#include "picture.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "commands.h"
#include "csv_records.h"
#include "find_options.h"

namespace {

enum {
    PICTURE_WIDTH = 960,
    PICTURE_HEIGHT = 400,
    PICTURE_LEFT = 40,
    PICTURE_RIGHT = 920,
    PICTURE_TOP = 40,
    PICTURE_AXIS = 330,
    PICTURE_PEAK_TOP = 150,
};

// One colour per element rank, then again; grey for what nothing explains.
const char* const PICTURE_COLOURS[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd",
                                       "#ff7f0e", "#8c564b", "#e377c2", "#17becf"};
const char PICTURE_GREY[] = "#9a9a9a";
const char PICTURE_REPLACEMENT[] = "\xEF\xBF\xBD";  // U+FFFD

const char* Colour(int rank)
{
    if (rank < 0)
        return PICTURE_GREY;
    return PICTURE_COLOURS[rank % (int)(sizeof PICTURE_COLOURS / sizeof PICTURE_COLOURS[0])];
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
    double low;   // eV at the right end
    double high;  // eV at the left end
};

double PlaceX(const Axis& axis, double energy)
{
    return PICTURE_LEFT + (axis.high - energy) / (axis.high - axis.low) * (PICTURE_RIGHT - PICTURE_LEFT);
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
    char text[32];
    snprintf(text, sizeof text, "%.1f", value);
    return text;
}

Axis ChooseAxis(const SurveyPicture& picture)
{
    double low = 1e12;
    double high = -1e12;
    for (const PicturePeak& peak : picture.peaks) {
        low = std::min(low, peak.energy / 100.0);
        high = std::max(high, peak.energy / 100.0);
    }
    if (picture.peaks.empty()) {
        low = 0;
        high = 1;
    }
    double pad = std::max((high - low) * 0.05, 5.0);
    return Axis{std::max(low - pad, 0.0), high + pad};
}

void DrawAxis(const Axis& axis, std::string* svg)
{
    *svg += "<line x1=\"" + Number(PICTURE_LEFT) + "\" y1=\"" + Number(PICTURE_AXIS) + "\" x2=\"" +
            Number(PICTURE_RIGHT) + "\" y2=\"" + Number(PICTURE_AXIS) +
            "\" stroke=\"black\"/>\n";
    double step = TickStep(axis.high - axis.low);
    for (double tick = ceil(axis.low / step) * step; tick <= axis.high; tick += step) {
        std::string x = Number(PlaceX(axis, tick));
        *svg += "<line x1=\"" + x + "\" y1=\"" + Number(PICTURE_AXIS) + "\" x2=\"" + x +
                "\" y2=\"" + Number(PICTURE_AXIS + 6) + "\" stroke=\"black\"/>\n";
        *svg += "<text x=\"" + x + "\" y=\"" + Number(PICTURE_AXIS + 20) +
                "\" text-anchor=\"middle\">" + Number(tick) + "</text>\n";
    }
    *svg += "<text x=\"" + Number((PICTURE_LEFT + PICTURE_RIGHT) / 2) + "\" y=\"" +
            Number(PICTURE_AXIS + 45) +
            "\" text-anchor=\"middle\">Binding energy (eV), falling to the right</text>\n";
}

void DrawPeaks(const SurveyPicture& picture, const Axis& axis, std::string* svg)
{
    for (const PicturePeak& peak : picture.peaks) {
        std::string x = Number(PlaceX(axis, peak.energy / 100.0));
        const char* colour = Colour(peak.rank);
        *svg += "<line x1=\"" + x + "\" y1=\"" + Number(PICTURE_AXIS) + "\" x2=\"" + x +
                "\" y2=\"" + Number(PICTURE_PEAK_TOP) + "\" stroke=\"" + colour +
                "\" stroke-width=\"2\"/>\n";
        *svg += "<text transform=\"translate(" + x + "," + Number(PICTURE_PEAK_TOP - 6) +
                ") rotate(-90)\" fill=\"" + colour + "\">" + EscapeXml(peak.label) + " " +
                FormatHundredths(peak.energy, false) + "</text>\n";
    }
}

// A partner's expected position: a dashed stub and an open triangle on the axis.
void DrawPartners(const SurveyPicture& picture, const Axis& axis, std::string* svg)
{
    for (const PictureMark& mark : picture.partners) {
        double energy = mark.energy / 100.0;
        if (energy < axis.low || energy > axis.high)
            continue;
        double x = PlaceX(axis, energy);
        const char* colour = Colour(mark.rank);
        *svg += "<line x1=\"" + Number(x) + "\" y1=\"" + Number(PICTURE_AXIS) + "\" x2=\"" +
                Number(x) + "\" y2=\"" + Number(PICTURE_AXIS - 60) + "\" stroke=\"" + colour +
                "\" stroke-dasharray=\"4 3\"/>\n";
        *svg += "<polygon points=\"" + Number(x - 5) + "," + Number(PICTURE_AXIS - 70) + " " +
                Number(x + 5) + "," + Number(PICTURE_AXIS - 70) + " " + Number(x) + "," +
                Number(PICTURE_AXIS - 60) + "\" fill=\"none\" stroke=\"" + colour + "\"><title>" +
                EscapeXml(mark.symbol) + " partner expected at " +
                FormatHundredths(mark.energy, false) + "</title></polygon>\n";
    }
}

}  // namespace

std::string DrawSurvey(const SurveyPicture& picture)
{
    Axis axis = ChooseAxis(picture);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      Number(PICTURE_WIDTH) + "\" height=\"" + Number(PICTURE_HEIGHT) +
                      "\" viewBox=\"0 0 " + std::to_string(PICTURE_WIDTH) + " " +
                      std::to_string(PICTURE_HEIGHT) +
                      "\" font-family=\"sans-serif\" font-size=\"12\">\n"
                      "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg += "<text x=\"" + Number(PICTURE_LEFT) + "\" y=\"" + Number(PICTURE_TOP - 16) +
           "\" font-size=\"14\">" + EscapeXml(picture.title) +
           " (grey: unexplained; triangles: expected spin-orbit partners)</text>\n";
    DrawAxis(axis, &svg);
    DrawPartners(picture, axis, &svg);
    DrawPeaks(picture, axis, &svg);
    return svg + "</svg>\n";
}

bool WriteSurveyPicture(const std::string& path, const SurveyPicture& picture, FILE* out,
                        std::string* problem)
{
    // Written like every output of the tools: whole or not at all, through
    // links, never over a folder or a device; "-" is standard output.
    std::string svg = DrawSurvey(picture);
    const char* reason = NULL;
    if (WriteOutputFile(path.c_str(), svg.data(), svg.size(), {}, out, false, &reason) ==
        EXIT_TOOL_OK)
        return true;
    *problem = reason;
    return false;
}
