// The picture of a survey as an SVG file, drawn as XPS spectra are: the
// binding-energy axis falls to the right, each peak a vertical line labelled
// with its element and line, unexplained peaks in grey, and the expected
// positions of lines that have no peak marked on the axis. With a measured
// spectrum, the curve and its background are drawn instead of the lines,
// each peak marked on the curve and labelled above it, and a legend names
// the elements.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "spectrum.h"
#include "survey.h"

struct PicturePeak {
    double energy;     // binding energy as measured, eV
    std::string label; // "Fe 2p3/2", or "?" when unexplained
    int rank;          // 0-based element rank; -1 unexplained
    double height;     // a spectrum's peak: above the background, for the labels' order
};

struct PictureMark {
    double energy;     // where a line with no peak is expected, eV as measured
    std::string label; // "Fe 2p1/2"
    int rank;          // its element's
};

// A measured spectrum, per point in the file's order.
struct PictureCurve {
    std::vector<double> energy; // binding, eV
    std::vector<double> intensity;
    std::vector<double> background; // as the peak search found it
    std::string unit;               // of the intensity, as the file gives it; "" not said
};

// An area quantified: the curve over a window and the background under it,
// shaded in its element's colour.
struct PictureArea {
    int rank; // its element's
    std::vector<double> energy;
    std::vector<double> intensity;
    std::vector<double> background;
};

struct SurveyPicture {
    std::string title;
    std::vector<PicturePeak> peaks;
    std::vector<PictureMark> missing;
    PictureCurve curve;                // empty: a list of peaks, drawn as lines
    std::vector<std::string> elements; // by rank, for a spectrum's legend
    std::vector<bool> possible;        // by rank: named on a small margin, drawn fainter
    std::vector<PictureArea> areas;    // with a curve: the areas quantified
};

// The SVG text of the picture.
std::string DrawSurvey(const SurveyPicture& picture);

// The picture of an analysis: its first limit elements, each peak labelled
// with its element and line, the lines with no peak marked, and with a block
// the measured curve and the background under it.
SurveyPicture DescribeSurveyPicture(const SurveyAnalysis& analysis, const SpectrumBlock* block,
                                    const std::string& title, size_t limit);
