// Where a block's energies must lie for its peaks to be photoelectron lines:
// a block read on the wrong axis, with a photon energy, work function or
// shift that moves it below 0 eV or beyond the photon energy, has no lines to
// name. Such a block is refused with its reason, before its peaks are
// searched, instead of being answered with no peaks or peaks at energies no
// line has.
#pragma once

#include <string>

#include "spectrum.h"

// How far below 0 eV a block may reach, and beyond the photon energy: real
// surveys end a few eV below the Fermi level (-5 to -20 eV in the files the
// tests read), ultraviolet scans of the cut-off a few eV; a block that lies
// further out was converted with the wrong energies.
#define SURVEY_RANGE_MARGIN_EV 50.0
// The largest energy a record holds.
#define SURVEY_RANGE_HIGHEST_EV 42949672.95

// The photon energy a survey of the block is reckoned with: the one given
// (above 0), else the block's, else Al K alpha (SURVEY_DEFAULT_PHOTON).
double ChooseSurveyPhoton(double given, const SpectrumBlock& block);

// Why the block, its binding energies moved by shift (eV), cannot hold
// photoelectron lines, or "" when it can: it lies at or below 0 eV, reaches
// more than SURVEY_RANGE_MARGIN_EV below 0 eV or above photonEnergy (0: not
// known, not checked), or beyond the largest energy a record holds.
std::string CheckSurveyRange(const SpectrumBlock& block, double shift, double photonEnergy);

// Whether a peak's binding energy, moved by shift, lies where a record can
// match it (0 to 42949672.95 eV, as measured and after the shift).
bool IsPeakInSurveyRange(double binding, double shift);
