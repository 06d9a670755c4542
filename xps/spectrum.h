// Spectra as instruments and analysis programs write them: VAMAS (ISO 14976)
// files, SPECS Prodigy .xy exports and two-column text, read into blocks on
// a binding-energy axis. Portable: no window system here.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

// One block (a region, a scan) of a spectrum file.
struct SpectrumBlock {
    std::string blockId; // as the file names it; "" when it has none
    std::string sampleId;
    std::string technique;         // "XPS", "AES", ...; "" when the file does not say
    std::string sourceLabel;       // the analysis source as written ("Al", "Mg K alpha", ...)
    double photonEnergy;           // eV; 0 when the file does not say
    bool kineticAxis;              // the file's abscissa was kinetic energy (converted here)
    std::vector<double> binding;   // eV, one per point, in the file's order
    std::vector<double> intensity; // in the file's unit, one per point
    bool counted;                  // counts or counts per second: noise follows Poisson
    double secondsPerPoint;        // dwell time per point when known (cps x s = counts); 0 unknown
    size_t firstLine;              // the block's first line in the file, for messages
    bool perSecond;                // intensities are per second (c/s): x secondsPerPoint = counts
    std::string intensityUnit;     // the intensity's unit as the file writes it; "" not said
    std::string species;           // the element or species measured ("Fe", "C"); "" unknown
    std::string transition;        // the line or transition measured ("2p", "1s"); "" unknown
    // The analyser's transmission per point, when the file carries it (a
    // VAMAS corresponding variable); empty otherwise.
    std::vector<double> transmission;
    double sourceAnalyserAngle; // degrees between the source and the analyser's axis; 0 unknown
};

enum SpectrumFormat {
    SPECTRUM_VAMAS,
    SPECTRUM_XY,   // SPECS Prodigy export: '#' header lines, regions one after another
    SPECTRUM_TEXT, // two columns: energy and intensity
};

// What the command line says of a text file: VAMAS blocks say it themselves.
struct SpectrumReadOptions {
    bool kinetic;        // the first column is kinetic energy
    double photonEnergy; // with kinetic: the photon energy, eV
    double workFunction; // with kinetic: subtracted as well, eV
};

// Where and why reading stopped.
struct SpectrumProblem {
    size_t line; // 1-based line of the file where reading stopped
    std::string reason;
};

// Decides a file's format from its first lines.
SpectrumFormat DetectSpectrumFormat(const char* data, size_t size);

// Reads a whole file held in memory into its blocks. Every count read from
// the file is checked against the bytes left before anything is allocated
// for it. False with problem set when the file cannot be read as a spectrum
// (the caller shows "FILE:LINE: reason").
bool ReadSpectrum(const char* data, size_t size, const SpectrumReadOptions& options,
                  std::vector<SpectrumBlock>* blocks, SpectrumProblem* problem);

// Why a block is no photoelectron spectrum, from the technique its file
// names: electrons excited by electrons (AES, ELS, EELS, EDX), by ions (ISS,
// SIMS, FABMS, SNMS) or X-ray fluorescence (XRF); "" for XPS, UPS, any other
// name and none at all. Its peaks are no photoelectron lines, and the
// energy of its source (an electron gun's) no photon's.
std::string CheckPhotoelectronBlock(const SpectrumBlock& block);

// The block a survey is: the widest energy range (the first of equals).
size_t WidestSpectrumBlock(const std::vector<SpectrumBlock>& blocks);

// A peak found in a block.
struct SpectrumPeak {
    double binding;      // eV, the top of the peak
    double height;       // above the background, in the file's intensity unit
    double fwhm;         // eV, full width at half maximum
    double significance; // height in standard deviations of the noise
};

// What the peak search computed along the way, per point, for the picture.
struct PeakSearchCurves {
    std::vector<double> smoothed;
    std::vector<double> background;
    std::vector<double> noise; // one point's standard deviation, in the intensity's unit
};

// The peaks of a block, by binding energy; curves may be null.
std::vector<SpectrumPeak> FindSpectrumPeaks(const SpectrumBlock& block, PeakSearchCurves* curves);
