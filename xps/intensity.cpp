// The expected strength of a line: cross-section, escape depth,
// transmission and angle (see intensity.h for the formulas and sources).
#include "intensity.h"

#include <math.h>

#include <algorithm>

namespace
{

// The mean atomic size of the S1 formula, nm: it scales every line alike.
const double INTENSITY_ATOMIC_SIZE = 0.25;
// A curve whose values differ by less than this share is a constant.
const double INTENSITY_CONSTANT_TRANSMISSION = 1e-6;

// The block's transmission at a binding energy, linearly interpolated over
// its points (which rise or fall evenly); 0 when it has none there.
double InterpolateTransmission(const std::vector<double>& binding,
                               const std::vector<double>& transmission, double energy)
{
    size_t count = std::min(binding.size(), transmission.size());
    if (count == 0)
        return 0;
    bool rising = count < 2 || binding[count - 1] >= binding[0];
    size_t below = 0;
    for (size_t i = 0; i + 1 < count; i++) {
        double a = binding[i], b = binding[i + 1];
        if ((rising && energy >= a && energy <= b) || (!rising && energy <= a && energy >= b)) {
            double t = b != a ? (energy - a) / (b - a) : 0;
            return transmission[i] + t * (transmission[i + 1] - transmission[i]);
        }
        below = i + 1;
    }
    // Outside the block: its nearer end.
    bool beforeFirst = rising ? energy < binding[0] : energy > binding[0];
    return beforeFirst ? transmission[0] : transmission[below];
}

// A curve that can weigh lines against each other: positive and finite
// everywhere, and not the same value throughout (a constant column carries
// no energy dependence; SPECS exports write 1 where they know none).
bool IsUsableTransmission(const std::vector<double>& transmission)
{
    double lowest = 0, highest = 0;
    for (size_t i = 0; i < transmission.size(); i++) {
        double value = transmission[i];
        if (!(value > 0) || !isfinite(value))
            return false;
        lowest = i == 0 ? value : std::min(lowest, value);
        highest = i == 0 ? value : std::max(highest, value);
    }
    return !transmission.empty() && highest > lowest * (1 + INTENSITY_CONSTANT_TRANSMISSION);
}

} // namespace

IntensityModel MakeIntensityModel(double photonEnergy, const SpectrumBlock* block)
{
    IntensityModel model = {photonEnergy, INTENSITY_DEFAULT_MATRIX_Z,
                            INTENSITY_DEFAULT_TRANSMISSION_POWER, NULL, NULL};
    if (block != NULL && block->transmission.size() == block->binding.size() &&
        IsUsableTransmission(block->transmission)) {
        model.binding = &block->binding;
        model.transmission = &block->transmission;
    }
    return model;
}

bool UsesTransmissionCurve(const IntensityModel& model)
{
    return model.binding != NULL && model.transmission != NULL;
}

double AngularFactor(double beta, double angleDegrees)
{
    double sine = sin(angleDegrees * 3.14159265358979323846 / 180);
    return 1 + beta / 2 * (1.5 * sine * sine - 1);
}

double InelasticMeanFreePath(double kineticEnergy, double matrixZ)
{
    if (!(kineticEnergy > 0) || !(matrixZ > 0))
        return 0;
    return (4 + 0.44 * sqrt(matrixZ) + 0.104 * pow(kineticEnergy, 0.872)) *
           pow(INTENSITY_ATOMIC_SIZE, 1.7) / pow(matrixZ, 0.3);
}

double AnalyserTransmission(const IntensityModel& model, double bindingEnergy)
{
    if (model.binding != NULL && model.transmission != NULL) {
        double value = InterpolateTransmission(*model.binding, *model.transmission, bindingEnergy);
        if (value > 0 && isfinite(value))
            return value;
    }
    double kinetic = model.photonEnergy - bindingEnergy;
    return kinetic > 0 ? pow(kinetic, model.transmissionPower) : 0;
}

LineStrength WeighLine(const IntensityModel& model, unsigned z, const PhotoLine* line)
{
    LineStrength weight = {0, 0, 0, 0, 1, 0};
    weight.kineticEnergy = model.photonEnergy - line->bindingEnergy;
    if (weight.kineticEnergy < INTENSITY_LOWEST_KINETIC)
        return weight;
    double photon =
        std::min(std::max(model.photonEnergy, LINE_TABLE_LOWEST_PHOTON), LINE_TABLE_HIGHEST_PHOTON);
    weight.crossSection = LineCrossSection(z, line, photon);
    weight.meanFreePath = InelasticMeanFreePath(weight.kineticEnergy, model.matrixZ);
    weight.transmission = AnalyserTransmission(model, line->bindingEnergy);
    weight.strength =
        weight.crossSection * weight.meanFreePath * weight.transmission * weight.angularFactor;
    return weight;
}

double ExpectedLineStrength(const IntensityModel& model, unsigned z, const PhotoLine* line)
{
    return WeighLine(model, z, line).strength;
}
