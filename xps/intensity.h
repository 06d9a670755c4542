// How strong a line is expected in a spectrum, relative to the others of the
// same spectrum: the one model the identification and the quantification
// share.
//
//   strength = sigma(hv) x lambda(KE) x T(KE) x L(gamma)
//
// sigma: the line's per-atom photoionisation cross-section at the photon
// energy (line_table.h); lambda: the inelastic mean free path at the
// electron's kinetic energy, by the energy dependence of Seah's S1 formula
// (M. P. Seah, Surf. Interface Anal. 44 (2012) 497):
//   lambda = (4 + 0.44 Z^0.5 + 0.104 E^0.872) a^1.7 / Z^0.3   nm,
// with E in eV, Z the matrix's mean atomic number and a its mean atomic
// size (0.25 nm unless told; it cancels between lines of one spectrum);
// T: the analyser's transmission, the block's own curve where the file
// carries one that varies (a constant column, as some exports write, says
// nothing of the energy dependence), else KE^power; L: the angular factor
// of the dipole approximation, 1 + beta/2 (3/2 sin^2 gamma - 1)
// (J. Cooper and R. N. Zare, J. Chem. Phys. 48 (1968) 942; beta = 2 exactly
// for s levels), taken as 1: without an asymmetry parameter for every line,
// the source-analyser angle is assumed to be the magic angle, 54.7 degrees,
// where L = 1 for every line. AngularFactor gives what the angle a block
// states would change, so that a front end can say how much this matters.
#pragma once

#include <stddef.h>

#include "line_table.h"
#include "spectrum.h"

// Without a transmission curve in the file: T proportional to KE^-0.5, between
// the fixed-analyser-transmission KE^-1 and a lens-dominated KE^0.
#define INTENSITY_DEFAULT_TRANSMISSION_POWER (-0.5)
// The mean atomic number of a matrix nothing is known of.
#define INTENSITY_DEFAULT_MATRIX_Z 10.0
// A line needs electrons that leave: below this kinetic energy it has no strength.
#define INTENSITY_LOWEST_KINETIC 10.0
// The asymmetry parameter of an s level in the dipole approximation.
#define INTENSITY_S_ASYMMETRY 2.0
// The angle (degrees) between source and analyser where every line's
// angular factor is 1: 3/2 sin^2 = 1.
#define INTENSITY_MAGIC_ANGLE 54.7356

struct IntensityModel {
    double photonEnergy;      // eV
    double matrixZ;           // mean atomic number of the matrix
    double transmissionPower; // T ~ KE^power without a curve
    // The block's transmission per point, on its binding-energy axis, when
    // it carries one; empty otherwise.
    const std::vector<double>* binding;
    const std::vector<double>* transmission;
};

// A model for a block: its photon energy (or the one given, > 0), and its
// transmission curve when it has one that is positive, finite and not
// constant.
IntensityModel MakeIntensityModel(double photonEnergy, const SpectrumBlock* block);

// Whether the model weighs by the block's own transmission curve.
bool UsesTransmissionCurve(const IntensityModel& model);

// The dipole approximation's angular factor of a line of asymmetry
// parameter beta seen at an angle (degrees) from the source.
double AngularFactor(double beta, double angleDegrees);

// The inelastic mean free path in nm at a kinetic energy in eV (Seah's S1).
double InelasticMeanFreePath(double kineticEnergy, double matrixZ);

// The analyser's transmission at a binding energy: the block's curve,
// interpolated, where it has one; else KE^power (relative units).
double AnalyserTransmission(const IntensityModel& model, double bindingEnergy);

// The relative strength of a photoelectron line: sigma x lambda x T (x L = 1).
// 0 when the photons cannot ionise its level or its electrons would leave
// with less than INTENSITY_LOWEST_KINETIC.
double ExpectedLineStrength(const IntensityModel& model, unsigned z, const PhotoLine* line);

// The same factors apart, for a table that shows each: the cross-section in
// barns, lambda in nm, T in the model's units.
struct LineStrength {
    double kineticEnergy;
    double crossSection;
    double meanFreePath;
    double transmission;
    double angularFactor;
    double strength; // their product
};
LineStrength WeighLine(const IntensityModel& model, unsigned z, const PhotoLine* line);
