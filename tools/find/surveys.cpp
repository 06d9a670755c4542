// Surveys: the elements that explain a survey's peaks (identify.h), printed
// with their evidence and drawn.
#include "surveys.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "commands.h"
#include "picture.h"

namespace
{

// Al K alpha: the photon energy of a peak list when --source is not given.
const double SURVEY_DEFAULT_PHOTON = 1486.6;

void FillSurveyElement(const OutputRow& row, std::string* text)
{
    *text += row.name;
}

void FillScore(const OutputRow& row, std::string* text)
{
    if (row.rank != 0)
        *text += std::to_string(row.total);
}

void FillConfidence(const OutputRow& row, std::string* text)
{
    if (row.rank == 0)
        return;
    char number[16];
    snprintf(number, sizeof number, "%.2f", row.confidence);
    *text += number;
}

void FillEvidence(const OutputRow& row, std::string* text)
{
    *text += row.evidence;
}

// An Auger line or a line the data file has no record of: the line table's.
void FillSurveyLine(const OutputRow& row, std::string* text)
{
    if (row.record != NULL)
        FillLine(row, text);
    else
        *text += row.line;
}

void FillSurveyEnergy(const OutputRow& row, std::string* text)
{
    if (row.record != NULL)
        FillEnergy(row, text);
    else if (!row.line.empty())
        *text += FormatHundredths((int64_t)row.corrected + row.delta, false);
}

void FillSurveyDelta(const OutputRow& row, std::string* text)
{
    if (row.record != NULL || !row.line.empty())
        *text += FormatHundredths(row.delta, true);
}

// The element's columns are outer: json gives each element once, with its
// peaks. Peaks found in a spectrum or given with heights add their height.
const OutputColumn SURVEY_COLUMNS[] = {
    {"rank", "Rank", COLUMN_NUMBER, COLUMN_OUTER, FillRank},
    {"element", "Element", COLUMN_NULLABLE_TEXT, COLUMN_OUTER, FillSurveyElement},
    {"score", "Score", COLUMN_NUMBER, COLUMN_OUTER, FillScore},
    {"confidence", "Conf.", COLUMN_NUMBER, COLUMN_OUTER, FillConfidence},
    {"kinetic_eV", "KE (eV)", COLUMN_NUMBER, COLUMN_WITH_KINETIC, FillKinetic},
    {"measured_eV", "Peak (eV)", COLUMN_NUMBER, 0, FillMeasured},
    {"height", "Height", COLUMN_NUMBER, COLUMN_WITH_HEIGHTS, FillHeight},
    {"shift_eV", NULL, COLUMN_NUMBER, 0, FillShift},
    {"line", "Line", COLUMN_TEXT, 0, FillSurveyLine},
    {"energy_eV", "Energy (eV)", COLUMN_NUMBER, 0, FillSurveyEnergy},
    {"delta_eV", "\xCE\x94 (eV)", COLUMN_NUMBER, 0, FillSurveyDelta},
    {"evidence", "Evidence", COLUMN_TEXT, 0, FillEvidence},
};

OutputRow SurveyRow(const FindOptions& options, const std::vector<GivenEnergy>& peaks,
                    const SurveySpectrum* spectrum, size_t peak)
{
    OutputRow row = {};
    row.options = &options;
    row.given = peaks[peak].given;
    row.corrected = peaks[peak].corrected;
    row.height = peaks[peak].height;
    row.evidence = "unexplained";
    row.peak = spectrum != NULL ? spectrum->peaks[peak] : NULL;
    return row;
}

// The elements shown (at most --limit), each with its peaks, then the peaks
// no element explains.
std::vector<OutputRow> SurveyRows(const FindOptions& options, const Survey& survey,
                                  const std::vector<GivenEnergy>& peaks,
                                  const SurveySpectrum* spectrum)
{
    std::vector<OutputRow> rows;
    size_t shown = std::min(survey.elements.size(), options.limit);
    for (size_t rank = 0; rank < shown; rank++) {
        const SurveyElement& element = survey.elements[rank];
        for (const SurveyPeak& peak : element.peaks) {
            OutputRow row = SurveyRow(options, peaks, spectrum, peak.peak);
            row.rank = rank + 1;
            row.name = ElementSymbol(element.elementKey);
            row.total = element.score;
            row.confidence = element.confidence;
            row.record = peak.record;
            row.line = peak.line;
            row.delta = peak.expected - (int64_t)peaks[peak.peak].corrected;
            row.evidence = peak.evidence;
            rows.push_back(row);
        }
    }
    for (size_t i = 0; i < survey.unexplained.size(); i++) {
        OutputRow row = SurveyRow(options, peaks, spectrum, survey.unexplained[i]);
        if (!survey.unexplainedEvidence[i].empty())
            row.evidence = survey.unexplainedEvidence[i];
        rows.push_back(row);
    }
    return rows;
}

// "photon 1486.60 eV, shift +0.40 eV (C 1s at 284.80 eV)": what placed the
// Auger lines and the corrections applied.
std::string SurveyCorrections(const FindOptions& options, double photonEnergy)
{
    std::string text = options.kinetic ? "kinetic energies, " : "";
    text += "photon " + FormatHundredths((int64_t)floor(photonEnergy * 100 + 0.5), false) + " eV";
    if (options.kinetic && options.workFunctionGiven)
        text += ", work function " + FormatHundredths(options.workFunction, false) + " eV";
    if (options.shiftAuto)
        text += options.shift != 0 || options.carbonFound
                    ? ", " + ShiftText(options) + ": C 1s put at 284.80 eV"
                    : ", no shift: no C 1s peak between 279 and 291 eV";
    else if (options.shift != 0)
        text += ", " + ShiftText(options);
    return text;
}

std::string SurveyList(const FindOptions& options, size_t peakCount, double photonEnergy)
{
    return std::to_string(peakCount) + (peakCount == 1 ? " peak" : " peaks") + " \xC2\xB1 " +
           FormatHundredths(options.tolerance, false) + " eV (" +
           SurveyCorrections(options, photonEnergy) + ")";
}

std::string SurveyTitle(const FindOptions& options, const Survey& survey, size_t peakCount,
                        const SurveySpectrum* spectrum, double photonEnergy)
{
    size_t elements = survey.elements.size();
    size_t shown = std::min(elements, options.limit);
    std::string title = (spectrum != NULL ? spectrum->name + ": " : std::string()) + "Survey of " +
                        SurveyList(options, peakCount, photonEnergy) + ": " +
                        std::to_string(elements) + (elements == 1 ? " element" : " elements");
    if (shown < elements)
        title += ", first " + std::to_string(shown) + " shown";
    return title + ", " + std::to_string(survey.unexplained.size()) + " unexplained";
}

// The peaks' heights above the background (a spectrum's peaks have theirs),
// or none unless every peak has one.
std::vector<double> PeakHeights(const std::vector<GivenEnergy>& peaks)
{
    std::vector<double> heights;
    for (const GivenEnergy& peak : peaks) {
        if (!(peak.height > 0))
            return std::vector<double>();
        heights.push_back(peak.height);
    }
    return heights;
}

// The measured curve, in the picture's own terms.
PictureCurve DescribeCurve(const SurveySpectrum& spectrum)
{
    PictureCurve curve;
    curve.energy = spectrum.block->binding;
    curve.intensity = spectrum.block->intensity;
    curve.background = spectrum.curves->background;
    return curve;
}

// The picture speaks the measured scale, as the rows do; its title names
// what was applied to the energies.
SurveyPicture DescribePicture(const FindOptions& options, const Survey& survey,
                              const std::vector<GivenEnergy>& peaks, const SurveySpectrum* spectrum,
                              double photonEnergy)
{
    SurveyPicture picture;
    picture.title = (spectrum != NULL ? spectrum->name + ": " : std::string()) + "Survey of " +
                    SurveyList(options, peaks.size(), photonEnergy);
    size_t shown = std::min(survey.elements.size(), options.limit);
    for (size_t rank = 0; rank < shown; rank++) {
        const SurveyElement& element = survey.elements[rank];
        std::string symbol = ElementSymbol(element.elementKey);
        picture.elements.push_back(symbol);
        for (const SurveyPeak& peak : element.peaks) {
            uint32_t measured = (uint32_t)((int64_t)peaks[peak.peak].corrected - options.shift);
            picture.peaks.push_back({measured,
                                     symbol + " " + peak.line + (peak.auger ? " (Auger)" : ""),
                                     (int)rank, peaks[peak.peak].height});
        }
        for (const SurveyMissingLine& missing : element.missing)
            picture.missing.push_back(
                {missing.expected - options.shift, symbol + " " + missing.line, (int)rank});
    }
    for (size_t peak : survey.unexplained)
        picture.peaks.push_back({(uint32_t)((int64_t)peaks[peak].corrected - options.shift), "?",
                                 -1, peaks[peak].height});
    picture.tolerance = options.tolerance;
    if (spectrum != NULL)
        picture.curve = DescribeCurve(*spectrum);
    return picture;
}

// The photon energy that places the Auger lines and picks the
// cross-sections: --source, else the spectrum's own, else Al K alpha.
double SurveyPhotonEnergy(const FindOptions& options, const SurveySpectrum* spectrum)
{
    if (options.sourceGiven)
        return options.photonEnergy / 100.0;
    if (spectrum != NULL && spectrum->block->photonEnergy > 0)
        return spectrum->block->photonEnergy;
    return SURVEY_DEFAULT_PHOTON;
}

// What the identification works on: a spectrum's range is its block's, a
// list's runs from its lowest to its highest peak, each widened by tol.
SurveyInput DescribeSurvey(const FindOptions& options, const std::vector<GivenEnergy>& peaks,
                           const SurveySpectrum* spectrum, double photonEnergy)
{
    SurveyInput input;
    input.peaks = CorrectedEnergies(peaks);
    input.photonEnergy = photonEnergy;
    input.heights = PeakHeights(peaks);
    input.low = INT64_MAX;
    input.high = INT64_MIN;
    for (uint32_t peak : input.peaks) {
        input.low = std::min<int64_t>(input.low, peak);
        input.high = std::max<int64_t>(input.high, peak);
    }
    if (spectrum != NULL && !spectrum->block->binding.empty()) {
        const std::vector<double>& binding = spectrum->block->binding;
        auto ends = std::minmax_element(binding.begin(), binding.end());
        input.low = std::min<int64_t>(input.low, (int64_t)floor(*ends.first * 100) + options.shift);
        input.high =
            std::max<int64_t>(input.high, (int64_t)ceil(*ends.second * 100) + options.shift);
    }
    input.low -= options.tolerance;
    input.high += options.tolerance;
    return input;
}

} // namespace

int AnswerSurvey(const Database* db, const MatchRule& rule, const std::vector<GivenEnergy>& peaks,
                 const SurveySpectrum* spectrum, FILE* out, FILE* err)
{
    const FindOptions& options = *rule.options;
    double photonEnergy = SurveyPhotonEnergy(options, spectrum);
    Survey survey = RankSurvey(db, rule, DescribeSurvey(options, peaks, spectrum, photonEnergy));
    // A picture sent to standard output (--svg -) takes the table's place there.
    bool pictureOnOutput =
        !options.svgPath.empty() && NamesStandardOutput(options.svgPath.c_str(), out);
    if (!pictureOnOutput) {
        Printer printer;
        StartOutput(&printer, options, out, SURVEY_COLUMNS,
                    sizeof SURVEY_COLUMNS / sizeof *SURVEY_COLUMNS);
        PrintAnswer(&printer, SurveyTitle(options, survey, peaks.size(), spectrum, photonEnergy),
                    SurveyRows(options, survey, peaks, spectrum));
        EndOutput(&printer);
    }
    if (options.svgPath.empty())
        return 0;
    std::string problem;
    if (WriteSurveyPicture(options.svgPath,
                           DescribePicture(options, survey, peaks, spectrum, photonEnergy), out,
                           &problem))
        return 0;
    fprintf(err, "vantelix-find: %s: %s\n", EscapeForMessage(options.svgPath).c_str(),
            problem.c_str());
    return 1;
}

void ChooseCarbonShift(FindOptions* options, const std::vector<GivenEnergy>& peaks)
{
    std::vector<uint32_t> energies = CorrectedEnergies(peaks);
    size_t carbon = 0;
    options->carbonFound = FindCarbonReference(energies, PeakHeights(peaks), &carbon);
    if (options->carbonFound)
        options->shift += SURVEY_CARBON_REFERENCE - (int64_t)energies[carbon];
}
