// Synthetic spectra: pseudo-Voigt lines, a background that rises with
// binding energy and steps up behind each line (its inelastic tail), Poisson
// counts from a seeded generator of our own (the standard library's
// distributions differ between implementations), and optionally noise
// correlated over neighbouring points, as the resolution of a real
// analyser makes it.
#include "synthetic_spectrum.h"

#include <math.h>
#include <stdio.h>

#include <random>

namespace
{

// mt19937 is the same everywhere; the uniform and Poisson draws are ours.
double Uniform(std::mt19937* random)
{
    return ((double)(*random)() + 0.5) / 4294967296.0;
}

double Normal(std::mt19937* random)
{
    double radius = sqrt(-2 * log(Uniform(random)));
    return radius * cos(2 * 3.14159265358979323846 * Uniform(random));
}

// Knuth's product of uniforms for small means, the normal approximation
// for large ones.
double Poisson(std::mt19937* random, double mean)
{
    if (mean <= 0)
        return 0;
    if (mean > 30)
        return fmax(0, floor(mean + sqrt(mean) * Normal(random) + 0.5));
    double limit = exp(-mean);
    double product = Uniform(random);
    double count = 0;
    while (product > limit) {
        product *= Uniform(random);
        count++;
    }
    return count;
}

double LineShape(const SyntheticLine& line, double share, double energy)
{
    double x = 2 * (energy - line.binding) / line.fwhm; // 1 at half maximum
    double gauss = exp(-log(2.0) * x * x);
    double lorentz = 1 / (1 + x * x);
    return (1 - share) * gauss + share * lorentz;
}

// 0 below the line, 1 well above it: the integral of a Gaussian line.
double LineStep(const SyntheticLine& line, double energy)
{
    double sigma = line.fwhm / (2 * sqrt(2 * log(2.0)));
    return 0.5 * (1 + erf((energy - line.binding) / (sigma * sqrt(2.0))));
}

} // namespace

SyntheticSpectrum SyntheticSurvey(const std::vector<SyntheticLine>& lines)
{
    SyntheticSpectrum spectrum = {};
    spectrum.first = 0;
    spectrum.last = 1350;
    spectrum.step = 1;
    spectrum.baseline = 400;
    spectrum.rise = 2;
    spectrum.stepShare = 0.15;
    spectrum.lorentzShare = 0.3;
    spectrum.correlation = 0;
    spectrum.unit = 1;
    spectrum.offset = 0;
    spectrum.counted = true;
    spectrum.seed = 1;
    spectrum.lines = lines;
    return spectrum;
}

std::vector<SyntheticLine> BrassLines()
{
    return {
        {932.7, 9000, 2.2},  {952.3, 4600, 2.4},  {122.5, 900, 3.0}, {75.1, 2400, 2.6},
        {1021.8, 8000, 2.2}, {1044.9, 4000, 2.4}, {139.8, 800, 3.0}, {88.6, 2200, 2.6},
        {284.2, 2500, 2.0},  {530.4, 3500, 2.2},
    };
}

SpectrumBlock MakeSyntheticBlock(const SyntheticSpectrum& spectrum)
{
    SpectrumBlock block = {};
    block.technique = "XPS";
    block.sourceLabel = "Al K alpha";
    block.photonEnergy = 1486.6;
    block.counted = spectrum.counted;
    block.firstLine = 1;
    double direction = spectrum.last >= spectrum.first ? 1 : -1;
    size_t count = (size_t)floor(fabs(spectrum.last - spectrum.first) / spectrum.step + 0.5) + 1;
    std::vector<double> expected(count);
    for (size_t i = 0; i < count; i++) {
        double energy = spectrum.first + direction * spectrum.step * (double)i;
        double mean = spectrum.baseline + spectrum.rise * energy;
        for (const SyntheticLine& line : spectrum.lines)
            mean += line.height * (LineShape(line, spectrum.lorentzShare, energy) +
                                   spectrum.stepShare * LineStep(line, energy));
        block.binding.push_back(energy);
        expected[i] = mean;
    }
    std::mt19937 random(spectrum.seed);
    std::vector<double> noise(count);
    for (size_t i = 0; i < count; i++)
        noise[i] = Poisson(&random, expected[i]) - expected[i];
    if (spectrum.correlation > 0) {
        // A Gaussian kernel whose squares sum to 1 keeps each point's variance.
        int reach = (int)ceil(3 * spectrum.correlation);
        std::vector<double> kernel;
        double squares = 0;
        for (int k = -reach; k <= reach; k++) {
            double weight = exp(-0.5 * k * k / (spectrum.correlation * spectrum.correlation));
            kernel.push_back(weight);
            squares += weight * weight;
        }
        std::vector<double> correlated(count, 0);
        for (size_t i = 0; i < count; i++)
            for (int k = -reach; k <= reach; k++) {
                long at = (long)i + k;
                at = at < 0 ? -at : at >= (long)count ? 2 * (long)count - 2 - at : at;
                correlated[i] += kernel[(size_t)(k + reach)] / sqrt(squares) * noise[(size_t)at];
            }
        noise = correlated;
    }
    for (size_t i = 0; i < count; i++)
        block.intensity.push_back((expected[i] + noise[i]) * spectrum.unit - spectrum.offset);
    return block;
}

std::string SpectrumText(const SpectrumBlock& block, bool kinetic, double photonEnergy)
{
    std::string text;
    char line[96];
    for (size_t i = 0; i < block.binding.size(); i++) {
        double energy = kinetic ? photonEnergy - block.binding[i] : block.binding[i];
        snprintf(line, sizeof line, "%.2f %.6g\n", energy, block.intensity[i]);
        text += line;
    }
    return text;
}
