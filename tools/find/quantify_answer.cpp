// vantelix-find --quantify: the library's concentrations (xps/quantify.h)
// as rows of one list of columns, the notes that say where every factor
// comes from, the refusals, and the picture with each area shaded.
#include "quantify_answer.h"

#include <math.h>

#include <algorithm>

#include "collect.h"
#include "commands.h"
#include "output.h"
#include "picture.h"
#include "quantify.h"
#include "survey.h"
#include "survey_answer.h"

namespace
{

// About four significant digits, as heights are shown.
std::string Digits(double value)
{
    char text[64];
    snprintf(text, sizeof text,
             fabs(value) >= 1e5 || (value != 0 && fabs(value) < 1e-3) ? "%.4g"
             : fabs(value) >= 1000                                    ? "%.0f"
                                                                      : "%.4g",
             value);
    return text;
}

const LineArea& UsedArea(const QuantifiedElement& element)
{
    return element.fromRegion ? element.region : element.survey;
}

// The area that is normalised: per second of dwell, and a survey area mixed
// with narrow scans in the scans' measure, so that area / sensitivity,
// normalised, is the concentration.
double NormalisedArea(const QuantifiedElement& element, const Quantification& whole)
{
    const LineArea& area = UsedArea(element);
    return area.area * area.perSecond * (element.scaled ? whole.scale : 1);
}

double NormalisedAreaSigma(const QuantifiedElement& element, const Quantification& whole)
{
    const LineArea& area = UsedArea(element);
    return hypot(area.countingSigma, area.endSigma) * area.perSecond *
           (element.scaled ? whole.scale : 1);
}

// --- Columns -------------------------------------------------------------------------

void FillQuantElement(const OutputRow& row, std::string* text)
{
    *text += ElementSymbol(row.quantified->elementKey);
}

void FillQuantLine(const OutputRow& row, std::string* text)
{
    *text += row.quantified->line.name;
}

void FillQuantBlock(const OutputRow& row, std::string* text)
{
    *text += std::to_string(UsedArea(*row.quantified).block);
}

void FillQuantFrom(const OutputRow& row, std::string* text)
{
    *text += row.quantified->fromRegion ? "region"
             : row.quantified->scaled   ? "survey, scaled"
                                        : "survey";
}

void FillQuantMeasured(const OutputRow& row, std::string* text)
{
    *text += FormatNumber(UsedArea(*row.quantified).top, 2);
}

void FillQuantWindow(const OutputRow& row, std::string* text)
{
    const LineArea& area = UsedArea(*row.quantified);
    *text += FormatNumber(area.low, 1) + "-" + FormatNumber(area.high, 1);
}

void FillQuantLow(const OutputRow& row, std::string* text)
{
    *text += FormatNumber(UsedArea(*row.quantified).low, 2);
}

void FillQuantHigh(const OutputRow& row, std::string* text)
{
    *text += FormatNumber(UsedArea(*row.quantified).high, 2);
}

void FillQuantArea(const OutputRow& row, std::string* text)
{
    *text += Digits(NormalisedArea(*row.quantified, *row.quantification));
}

void FillQuantAreaSigma(const OutputRow& row, std::string* text)
{
    *text += Digits(NormalisedAreaSigma(*row.quantified, *row.quantification));
}

void FillQuantKinetic(const OutputRow& row, std::string* text)
{
    *text += FormatNumber(row.quantified->weight.kineticEnergy, 1);
}

void FillQuantCrossSection(const OutputRow& row, std::string* text)
{
    *text += Digits(row.quantified->weight.crossSection);
}

void FillQuantMeanFreePath(const OutputRow& row, std::string* text)
{
    *text += FormatNumber(row.quantified->weight.meanFreePath, 3);
}

void FillQuantTransmission(const OutputRow& row, std::string* text)
{
    *text += Digits(row.quantified->weight.transmission);
}

void FillQuantTransmissionSource(const OutputRow& row, std::string* text)
{
    IntensityModel model = MakeIntensityModel(row.quantification->photonEnergy, row.block);
    *text += UsesTransmissionCurve(model)
                 ? "the block's transmission"
                 : "KE^" + FormatNumber(INTENSITY_DEFAULT_TRANSMISSION_POWER, 1);
}

void FillQuantAngular(const OutputRow& row, std::string* text)
{
    *text += FormatNumber(row.quantified->weight.angularFactor, 2);
}

void FillQuantSensitivity(const OutputRow& row, std::string* text)
{
    *text += Digits(row.quantified->sensitivity);
}

void FillQuantPercent(const OutputRow& row, std::string* text)
{
    *text += FormatNumber(row.quantified->atomicPercent, 2);
}

void FillQuantUncertainty(const OutputRow& row, std::string* text)
{
    *text += FormatNumber(row.quantified->uncertainty, 2);
}

// What a reader of the row should know: another element's line inside the
// window, the satellites taken in, a line that does not stand out.
void FillQuantNote(const OutputRow& row, std::string* text)
{
    const QuantifiedElement& element = *row.quantified;
    const LineArea& area = UsedArea(element);
    std::vector<std::string> notes;
    if (area.overlap != 0)
        notes.push_back("a line of " + std::string(row.name) + " lies inside the window");
    if (area.satellites)
        notes.push_back("shake-up satellites included");
    if (element.amount <= 0)
        notes.push_back("no area above the background");
    for (size_t i = 0; i < notes.size(); i++)
        *text += (i == 0 ? "" : "; ") + notes[i];
}

// The csv header is exactly the first eight keyed columns; the others are
// the table's and json's (every factor of the sensitivity).
const OutputColumn QUANTIFY_COLUMNS[] = {
    {"element", "Element", COLUMN_TEXT, 0, FillQuantElement},
    {"line", "Line", COLUMN_TEXT, 0, FillQuantLine},
    {"block", "Block", COLUMN_NUMBER, 0, FillQuantBlock},
    {"from", "From", COLUMN_TEXT, COLUMN_NO_CSV, FillQuantFrom},
    {"measured_eV", "Peak (eV)", COLUMN_NUMBER, 0, FillQuantMeasured},
    {NULL, "Window (eV)", COLUMN_TEXT, 0, FillQuantWindow},
    {"window_low_eV", NULL, COLUMN_NUMBER, COLUMN_NO_CSV, FillQuantLow},
    {"window_high_eV", NULL, COLUMN_NUMBER, COLUMN_NO_CSV, FillQuantHigh},
    {"area", "Area", COLUMN_NUMBER, 0, FillQuantArea},
    {"area_sigma", "\xC2\xB1 area", COLUMN_NUMBER, COLUMN_NO_CSV, FillQuantAreaSigma},
    {"kinetic_eV", "KE (eV)", COLUMN_NUMBER, COLUMN_NO_CSV, FillQuantKinetic},
    {"cross_section_barn", "\xCF\x83 (b)", COLUMN_NUMBER, COLUMN_NO_CSV, FillQuantCrossSection},
    {"mean_free_path_nm", "\xCE\xBB (nm)", COLUMN_NUMBER, COLUMN_NO_CSV, FillQuantMeanFreePath},
    {"transmission", "T", COLUMN_NUMBER, COLUMN_NO_CSV, FillQuantTransmission},
    {"transmission_source", NULL, COLUMN_TEXT, COLUMN_NO_CSV, FillQuantTransmissionSource},
    {"angular_factor", "L", COLUMN_NUMBER, COLUMN_NO_CSV, FillQuantAngular},
    {"sensitivity", "Sensitivity", COLUMN_NUMBER, 0, FillQuantSensitivity},
    {"atomic_percent", "At. %", COLUMN_NUMBER, 0, FillQuantPercent},
    {"uncertainty_percent", "\xC2\xB1 (at. %)", COLUMN_NUMBER, 0, FillQuantUncertainty},
    {"note", "Note", COLUMN_TEXT, COLUMN_NO_CSV, FillQuantNote},
};

// --- Words ---------------------------------------------------------------------------

// The symbol of an element the identification named, by its atomic number.
std::string SymbolOf(unsigned z, const SurveyAnalysis& analysis)
{
    for (const IdentifiedElement& element : analysis.identification.elements)
        if (element.z == z)
            return ElementSymbol(element.elementKey);
    return "Z=" + std::to_string(z);
}

std::string LineText(const QuantifiedLine& line, const SurveyAnalysis& analysis)
{
    return SymbolOf(line.z, analysis) + " " + line.name;
}

// One line on err for a quantification that cannot be made; status 1.
int Refuse(const std::string& file, const Quantification& whole, const SurveyAnalysis& analysis,
           FILE* err)
{
    std::string where = EscapeForMessage(file) + ": block " + std::to_string(whole.problemBlock);
    std::string scan = ", the narrow scan of " + LineText(whole.problemLine, analysis);
    std::string survey = " (--regions none takes every area from the survey)";
    std::string message;
    switch (whole.problem) {
    case QUANTIFY_NO_ELEMENT:
        message =
            where + (whole.unmeasured.empty() ? ": no element named, nothing to quantify"
                                              : ": no element named has a line inside the survey");
        break;
    case QUANTIFY_NO_PHOTON:
        message = where + (whole.problemBlock == whole.survey ? "" : scan + ",") +
                  " has no photon energy: give it with --source" +
                  (whole.problemBlock == whole.survey ? "" : survey);
        break;
    case QUANTIFY_REGION_CUT:
        message = where + scan + ", cuts through the line: it needs " +
                  FormatNumber(whole.problemLow, 2) + " to " + FormatNumber(whole.problemHigh, 2) +
                  " eV" + survey;
        break;
    case QUANTIFY_REGION_UNREAD:
        message =
            where + scan + ", cannot be measured: " + EscapeForMessage(whole.problemText) + survey;
        break;
    case QUANTIFY_TOO_LARGE:
        message = where + ": the areas are too large to add up";
        break;
    case QUANTIFY_NO_AREA:
        message = where + ": no line stands above its background";
        break;
    case QUANTIFY_DONE:
        break;
    }
    fprintf(err, "vantelix-find: %s\n", message.c_str());
    return EXIT_TOOL_BAD_DATA;
}

std::string Headline(const std::string& title, const Quantification& whole)
{
    size_t count = whole.elements.size();
    return title + ": atomic concentrations of " + std::to_string(count) +
           (count == 1 ? " element" : " elements") + " (" +
           (whole.background == QUANTIFY_SHIRLEY ? "Shirley" : "linear") +
           " background, areas per second of dwell, photon " + FormatNumber(whole.photonEnergy, 2) +
           " eV)";
}

// Where each factor comes from, and each assumption, under the table.
void PrintNotes(const Quantification& whole, const SurveyAnalysis& analysis, FILE* out)
{
    fprintf(out,
            "Sensitivity = sigma x lambda x T x L, relative to C 1s in block %zu: sigma the "
            "per-atom cross-section (Kissel, by xraylib) summed over the components;\n",
            whole.survey);
    fprintf(out,
            "lambda by Seah's S1 (Surf. Interface Anal. 44 (2012) 497); T the block's "
            "transmission column where it varies, else KE^%.1f;\n",
            INTENSITY_DEFAULT_TRANSMISSION_POWER);
    if (whole.sourceAnalyserAngle > 0)
        fprintf(out,
                "L = 1, the magic-angle assumption: the block states %.1f degrees, where an s "
                "line (beta = 2) would have L = %.3f.\n",
                whole.sourceAnalyserAngle,
                AngularFactor(INTENSITY_S_ASYMMETRY, whole.sourceAnalyserAngle));
    else
        fprintf(out, "L = 1, the magic-angle assumption (the block states no angle).\n");
    if (whole.scale > 0)
        fprintf(out,
                "Survey areas scaled to the narrow scans by %.4g +- %.2g (their ratio over the "
                "elements measured in both).\n",
                whole.scale, whole.scaleSigma);
    fprintf(out, "+- one standard deviation: %s and the background's end levels.\n",
            whole.noiseAssumed ? "the noise the peak search estimates (intensities not counts)"
                               : "counting statistics of every point");
    if (!whole.unmeasured.empty()) {
        std::string names;
        for (unsigned z : whole.unmeasured)
            names += (names.empty() ? "" : ", ") + SymbolOf(z, analysis);
        fprintf(out, "Not quantified, no line inside the survey: %s.\n", names.c_str());
    }
    fputc('\n', out);
}

std::vector<OutputRow> QuantifyRows(const FindOptions& options, const Quantification& whole,
                                    const SurveyAnalysis& analysis,
                                    const std::vector<SpectrumBlock>& blocks)
{
    std::vector<OutputRow> rows;
    for (const QuantifiedElement& element : whole.elements) {
        OutputRow row = {};
        row.options = &options;
        row.quantified = &element;
        row.quantification = &whole;
        row.block = &blocks[UsedArea(element).block];
        if (UsedArea(element).overlap != 0)
            row.name = SymbolOf(UsedArea(element).overlap, analysis);
        rows.push_back(row);
    }
    return rows;
}

// The survey's picture with each element's area in the survey shaded.
int WriteQuantifiedPicture(const FindOptions& options, const SurveyAnalysis& analysis,
                           const Quantification& whole, const SpectrumBlock& block,
                           const std::string& title, FILE* out, FILE* err)
{
    SurveyPicture picture = DescribeSurveyPicture(
        analysis, &block, title + ": the areas quantified, shaded", options.limit);
    for (const QuantifiedElement& element : whole.elements)
        picture.areas.push_back({(int)element.named, element.survey.energy,
                                 element.survey.intensity, element.survey.background});
    std::string svg = DrawSurvey(picture);
    const char* reason = NULL;
    if (WriteOutputFile(options.svgPath.c_str(), svg.data(), svg.size(), {}, out, false, &reason) ==
        EXIT_TOOL_OK)
        return EXIT_TOOL_OK;
    fprintf(err, "vantelix-find: %s: %s\n", EscapeForMessage(options.svgPath).c_str(), reason);
    return EXIT_TOOL_BAD_DATA;
}

} // namespace

int AnswerQuantify(const FindOptions& options, const SpectrumInput& spectrum,
                   const std::string& title, FILE* out, FILE* err)
{
    const SpectrumBlock& block = spectrum.blocks[spectrum.chosen];
    bool pictureOnOutput =
        !options.svgPath.empty() && NamesStandardOutput(options.svgPath.c_str(), out);
    int status = EXIT_TOOL_OK;
    if (options.format == FORMAT_TABLE && !pictureOnOutput) {
        FindOptions survey = options;
        survey.svgPath.clear();
        status = AnswerBlockSurvey(survey, spectrum.name, title, block, out, err);
    }
    SurveyAnalysis analysis;
    AnalyseBlock(MakeSurveySettings(options), block, &analysis);
    QuantifySettings settings = {options.backgroundLinear ? QUANTIFY_LINEAR : QUANTIFY_SHIRLEY,
                                 !options.regionsNone,
                                 options.sourceGiven ? options.photonEnergy / 100.0 : 0};
    Quantification whole;
    if (!QuantifySurvey(spectrum.blocks, spectrum.chosen, analysis, settings, &whole))
        return Refuse(spectrum.name, whole, analysis, err);
    if (!pictureOnOutput) {
        Printer printer;
        StartOutput(&printer, options, out, QUANTIFY_COLUMNS,
                    sizeof QUANTIFY_COLUMNS / sizeof *QUANTIFY_COLUMNS);
        PrintAnswer(&printer, Headline(title, whole),
                    QuantifyRows(options, whole, analysis, spectrum.blocks));
        EndOutput(&printer);
        if (options.format == FORMAT_TABLE)
            PrintNotes(whole, analysis, out);
    }
    if (whole.noiseAssumed) {
        fprintf(err,
                "vantelix-find: %s: block %zu: the intensities are not counts (nor counts per "
                "second with a dwell time): the +- is the noise of the block, not counting "
                "statistics\n",
                EscapeForMessage(spectrum.name).c_str(), whole.noiseBlock);
        status = EXIT_TOOL_BAD_DATA;
    }
    if (!options.svgPath.empty()) {
        int drawn = WriteQuantifiedPicture(options, analysis, whole, block, title, out, err);
        status = status != EXIT_TOOL_OK ? status : drawn;
    }
    return status;
}
