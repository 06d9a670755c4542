// Where a block must lie for a survey of it: the checks before its peaks are
// searched and identified.
#include "survey_range.h"

#include <algorithm>

#include "survey.h"
#include "text.h"

namespace
{

std::string Energy(double eV)
{
    return FormatNumber(eV, 2) + " eV";
}

// "after the shift of -1000.00 eV" when there is one.
std::string ShiftText(double shift)
{
    return shift != 0 ? " after the shift of " + FormatNumber(shift, 2) + " eV" : "";
}

} // namespace

double ChooseSurveyPhoton(double given, const SpectrumBlock& block)
{
    if (given > 0)
        return given;
    return block.photonEnergy > 0 ? block.photonEnergy : SURVEY_DEFAULT_PHOTON;
}

std::string CheckSurveyRange(const SpectrumBlock& block, double shift, double photonEnergy)
{
    if (block.binding.empty())
        return "";
    auto ends = std::minmax_element(block.binding.begin(), block.binding.end());
    double low = *ends.first + shift;
    double high = *ends.second + shift;
    std::string range = "the block's binding energies run from " + Energy(low) + " to " +
                        Energy(high) + ShiftText(shift);
    const std::string unfit = " (a kinetic axis, or a photon energy, work function or shift "
                              "that does not fit the file)";
    if (!(high > 0))
        return range + ": all at or below 0 eV, where no photoelectron line lies" + unfit;
    if (low < -SURVEY_RANGE_MARGIN_EV)
        return range + ": more than " + Energy(SURVEY_RANGE_MARGIN_EV) +
               " below 0 eV, where no photoelectron line lies" + unfit;
    if (photonEnergy > 0 && high > photonEnergy + SURVEY_RANGE_MARGIN_EV)
        return range + ": more than " + Energy(SURVEY_RANGE_MARGIN_EV) +
               " above the photon energy of " + Energy(photonEnergy) +
               ", which frees no electron bound so strongly" + unfit;
    if (high > SURVEY_RANGE_HIGHEST_EV)
        return range + ": beyond " + Energy(SURVEY_RANGE_HIGHEST_EV) +
               ", the largest energy a record holds";
    return "";
}

bool IsPeakInSurveyRange(double binding, double shift)
{
    int64_t measured = RoundToHundredths(binding);
    int64_t corrected = measured + RoundToHundredths(shift);
    return measured >= 0 && corrected >= 0 &&
           corrected <= RoundToHundredths(SURVEY_RANGE_HIGHEST_EV);
}
