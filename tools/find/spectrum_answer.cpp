// vantelix-find --spectrum: reading the file, choosing its block, listing its
// blocks or peaks, and handing the peaks to the survey's identification.
#include "spectrum_answer.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "answers.h"
#include "commands.h"
#include "matching.h"
#include "output.h"
#include "peaks.h"
#include "quantify_answer.h"
#include "survey_answer.h"
#include "survey_range.h"

namespace
{

// --- The blocks ------------------------------------------------------------------

void FillPlace(const OutputRow& row, std::string* text)
{
    *text += std::to_string(row.place);
}

// An id missing from the file leaves this empty; its column is declared nullable text, as are the
// sample, technique and source columns.
void FillBlockId(const OutputRow& row, std::string* text)
{
    *text += row.block->blockId;
}

void FillSampleId(const OutputRow& row, std::string* text)
{
    *text += row.block->sampleId;
}

void FillTechnique(const OutputRow& row, std::string* text)
{
    *text += row.block->technique;
}

void FillSource(const OutputRow& row, std::string* text)
{
    *text += row.block->sourceLabel;
}

// A photon energy of 0 or less counts as not stated, so the cell stays empty rather than showing
// 0.00.
void FillPhotonEnergy(const OutputRow& row, std::string* text)
{
    if (row.block->photonEnergy > 0)
        *text += FormatNumber(row.block->photonEnergy, 2);
}

// First and last follow the stored order of the points, not their size: a block running from 1350
// down to 0 eV shows 1350.00 here and 0.00 in the next column.
void FillFirstEnergy(const OutputRow& row, std::string* text)
{
    // front() on an empty vector is undefined, and --list-blocks gets here before any check of the
    // block, so a block without points must leave the cell empty.
    if (!row.block->binding.empty())
        *text += FormatNumber(row.block->binding.front(), 2);
}

void FillLastEnergy(const OutputRow& row, std::string* text)
{
    if (!row.block->binding.empty())
        *text += FormatNumber(row.block->binding.back(), 2);
}

void FillPoints(const OutputRow& row, std::string* text)
{
    *text += std::to_string(row.block->binding.size());
}

// The Fill functions here read only row.place and row.block, which are what ListSpectrum sets for
// each block. It takes the column count from sizeof, so a new column needs only a new entry.
const OutputColumn BLOCK_COLUMNS[] = {
    {"block", "Block", COLUMN_NUMBER, 0, FillPlace},
    {"block_id", "Block id", COLUMN_NULLABLE_TEXT, 0, FillBlockId},
    {"sample_id", "Sample", COLUMN_NULLABLE_TEXT, 0, FillSampleId},
    {"technique", "Technique", COLUMN_NULLABLE_TEXT, 0, FillTechnique},
    {"source", "Source", COLUMN_NULLABLE_TEXT, 0, FillSource},
    {"photon_eV", "Photon (eV)", COLUMN_NUMBER, 0, FillPhotonEnergy},
    {"first_eV", "First (eV)", COLUMN_NUMBER, 0, FillFirstEnergy},
    {"last_eV", "Last (eV)", COLUMN_NUMBER, 0, FillLastEnergy},
    {"points", "Points", COLUMN_NUMBER, 0, FillPoints},
};

// --- The peaks -------------------------------------------------------------------

// The photon energy a peak's kinetic energy is reckoned from: the block's,
// else --source's; 0 when neither says.
double PhotonEnergy(const FindOptions& options, const SpectrumBlock& block)
{
    if (block.photonEnergy > 0)
        return block.photonEnergy;
    // The command line keeps energies in hundredths of an eV, while blocks hold eV: 148660 becomes
    // 1486.60.
    return options.sourceGiven ? options.photonEnergy / 100.0 : 0;
}

void FillPeakBinding(const OutputRow& row, std::string* text)
{
    *text += FormatNumber(row.peak->binding, 2);
}

// Kinetic = photon - binding - work function (--work-function, else 0).
void FillPeakKinetic(const OutputRow& row, std::string* text)
{
    // With a photon energy of 1486.60 eV, a peak at 284.80 eV and a work function of 450
    // hundredths, this gives 1486.60 - 284.80 - 4.50 = 1197.30 eV. No shift enters, which is why
    // CheckBlockRange passes 0 for it when peaks are listed.
    double photon = PhotonEnergy(*row.options, *row.block);
    if (photon > 0)
        *text += FormatNumber(photon - row.peak->binding - row.options->workFunction / 100.0, 2);
}

void FillFwhm(const OutputRow& row, std::string* text)
{
    *text += FormatNumber(row.peak->fwhm, 2);
}

void FillSignificance(const OutputRow& row, std::string* text)
{
    *text += FormatNumber(row.peak->significance, 1);
}

// The kinetic column needs row.options and row.block besides row.peak. Its photon energy is the
// same for every peak of a block, so its cells are either all filled or all empty.
const OutputColumn PEAK_LIST_COLUMNS[] = {
    {"measured_eV", "Peak (eV)", COLUMN_NUMBER, 0, FillPeakBinding},
    {"kinetic_eV", "KE (eV)", COLUMN_NUMBER, COLUMN_HIDE_EMPTY, FillPeakKinetic},
    {"height", "Height", COLUMN_NUMBER, 0, FillHeight},
    {"fwhm_eV", "FWHM (eV)", COLUMN_NUMBER, 0, FillFwhm},
    {"significance", "Sigma", COLUMN_NUMBER, 0, FillSignificance},
};

// --- Reading ---------------------------------------------------------------------

// "survey.vms, block 2 of 3 "Survey" (the widest: 1350.00 to 0.00 eV, 1351 points)".
std::string BlockTitle(const SpectrumInput& spectrum)
{
    const SpectrumBlock& block = spectrum.blocks[spectrum.chosen];
    // Blocks are numbered from 0 but counted from 1, so the last block of three reads "block 2 of
    // 3" and a lone one "block 0 of 1".
    std::string title = spectrum.name + ", block " + std::to_string(spectrum.chosen) + " of " +
                        std::to_string(spectrum.blocks.size());
    if (!block.blockId.empty())
        title += " \"" + block.blockId + "\"";
    // front() and back() need a block with points, so call this only for a block that
    // ReadSpectrumInput has accepted.
    return title + " (" + (spectrum.widest ? "the widest: " : "") +
           FormatNumber(block.binding.front(), 2) + " to " + FormatNumber(block.binding.back(), 2) +
           " eV, " + std::to_string(block.binding.size()) + " points)";
}

// Reads the file, or standard input for "-", and its blocks: one copy of
// the bytes at a time, freed as soon as the blocks are read.
bool ReadSpectrumBlocks(const FindOptions& options, FILE* in, SpectrumInput* spectrum, FILE* err)
{
    std::string shown = EscapeForMessage(spectrum->name);
    std::string streamed;
    char* data = NULL;
    size_t size = 0;
    const char* reason = NULL;
    // Only one of the two buffers is filled: standard input goes to the string, a named file to
    // the memory behind data.
    bool read = options.spectrumPath == "-"
                    ? ReadWholeStream(in, TOOL_MAX_SPECTRUM_BYTES, &streamed, &reason)
                    : ReadWholeFile(options.spectrumPath.c_str(), TOOL_MAX_SPECTRUM_BYTES, &data,
                                    &size, &reason);
    if (!read) {
        fprintf(err, "vantelix-find: %s: %s\n", shown.c_str(), reason);
        return false;
    }
    // Still null means the bytes, if there are any, are in the string. From here on both sources
    // are read through data and size.
    if (data == NULL) {
        data = &streamed[0];
        size = streamed.size();
    }
    // Photon energy and work function are handed over only with --ke; otherwise both are 0, even
    // if --source was given.
    SpectrumReadOptions given = {options.kinetic,
                                 options.kinetic ? options.photonEnergy / 100.0 : 0,
                                 options.kinetic ? options.workFunction / 100.0 : 0};
    SpectrumProblem problem = {0, ""};
    read = ReadSpectrum(data, size, given, &spectrum->blocks, &problem);
    // The pointer tells who owns the bytes: the string releases its own, and any other buffer must
    // be freed here. The string must therefore stay unchanged between taking its address and this
    // test.
    if (data != streamed.data())
        free(data);
    if (!read)
        fprintf(err, "vantelix-find: %s:%zu: %s\n", shown.c_str(), problem.line,
                EscapeForMessage(problem.reason).c_str());
    return read;
}

// The block searched: --block's, else the widest.
int ChooseBlock(const FindOptions& options, SpectrumInput* spectrum, FILE* err)
{
    size_t count = spectrum->blocks.size();
    spectrum->widest = !options.blockGiven;
    // --block is taken as given and checked just below, so a number equal to the count is already
    // refused.
    spectrum->chosen = options.blockGiven ? options.block : WidestSpectrumBlock(spectrum->blocks);
    if (spectrum->chosen < count)
        return EXIT_TOOL_OK;
    // The caller has already refused a file without blocks, so count - 1 cannot wrap round. With
    // three blocks the range reads "0 to 2".
    fprintf(err, "vantelix-find: --block %zu: %s has %zu %s (%s)\n", options.block,
            EscapeForMessage(spectrum->name).c_str(), count, count == 1 ? "block" : "blocks",
            count == 1 ? "block 0" : ("0 to " + std::to_string(count - 1)).c_str());
    return EXIT_TOOL_USAGE;
}

// Why the block cannot hold the lines its peaks would be taken for (see
// CheckSurveyRange), or "": a survey is reckoned with the photon energy and
// shift it will use (--shift auto moves C 1s by a few eV at most, so it is
// left out), a list of peaks with the photon energy its kinetic column shows.
std::string CheckBlockRange(const FindOptions& options, const SpectrumBlock& block)
{
    if (options.mode == MODE_LIST_PEAKS)
        return CheckSurveyRange(block, 0, PhotonEnergy(options, block));
    double given = options.sourceGiven ? options.photonEnergy / 100.0 : 0;
    // The cast comes before the division so that hundredths survive: a shift of 40 is 0.40 eV.
    double shift = options.shiftAuto ? 0 : (double)options.shift / 100;
    return CheckSurveyRange(block, shift, ChooseSurveyPhoton(given, block));
}

} // namespace

int ReadSpectrumInput(const FindOptions& options, FILE* in, SpectrumInput* spectrum, FILE* err)
{
    // Set before reading, because ReadSpectrumBlocks takes the name for its messages from here.
    spectrum->name = options.spectrumPath == "-" ? "standard input" : options.spectrumPath;
    std::string shown = EscapeForMessage(spectrum->name);
    if (!ReadSpectrumBlocks(options, in, spectrum, err))
        return EXIT_TOOL_BAD_DATA;
    if (spectrum->blocks.empty()) {
        fprintf(err, "vantelix-find: %s: no spectrum in the file\n", shown.c_str());
        return EXIT_TOOL_BAD_DATA;
    }
    // Listing ends here, so blocks the peak search would refuse can still be listed. chosen and
    // widest stay unset in this mode and must not be read.
    if (options.mode == MODE_LIST_BLOCKS)
        return EXIT_TOOL_OK;
    int status = ChooseBlock(options, spectrum, err);
    if (status != EXIT_TOOL_OK)
        return status;
    const SpectrumBlock& block = spectrum->blocks[spectrum->chosen];
    std::string unsearchable = CheckPeakSearch(block);
    // The first objection found is the one reported. Only this check is waived by --source, so
    // only its message gets the hint; the peak search and range checks hold either way.
    if (unsearchable.empty() && !options.sourceGiven) {
        unsearchable = CheckPhotoelectronBlock(block);
        if (!unsearchable.empty())
            unsearchable += "; give --source to take it for one all the same";
    }
    if (unsearchable.empty())
        unsearchable = CheckBlockRange(options, block);
    if (!unsearchable.empty()) {
        fprintf(err, "vantelix-find: %s: block %zu: %s\n", shown.c_str(), spectrum->chosen,
                unsearchable.c_str());
        return EXIT_TOOL_BAD_DATA;
    }
    return EXIT_TOOL_OK;
}

int ListSpectrum(const FindOptions& options, const SpectrumInput& spectrum, FILE* out, FILE* err)
{
    Printer printer;
    std::vector<OutputRow> rows;
    OutputRow row = {};
    row.options = &options;
    std::string headline;
    // Declared outside the branches because the rows keep pointers to these peaks; the vector must
    // live, unchanged, until PrintAnswer is done.
    std::vector<SpectrumPeak> peaks;
    if (options.mode == MODE_LIST_PEAKS) {
        peaks = FindSpectrumPeaks(spectrum.blocks[spectrum.chosen], NULL);
        // Starts true for an empty list, so a block without peaks is answered with "0 peaks" and
        // not refused. Otherwise one peak in range is enough, and the whole list is then printed,
        // peaks below 0 eV included.
        bool anyInRange = peaks.empty();
        for (const SpectrumPeak& peak : peaks)
            anyInRange = anyInRange || IsPeakInSurveyRange(peak.binding, 0);
        // Refused before StartOutput, so nothing has been written to out when the status is 1.
        if (!anyInRange) {
            fprintf(err, "vantelix-find: %s: block %zu: every peak found lies below 0 eV\n",
                    EscapeForMessage(spectrum.name).c_str(), spectrum.chosen);
            return EXIT_TOOL_BAD_DATA;
        }
    }
    if (options.mode == MODE_LIST_BLOCKS) {
        StartOutput(&printer, options, out, BLOCK_COLUMNS,
                    sizeof BLOCK_COLUMNS / sizeof *BLOCK_COLUMNS);
        for (size_t i = 0; i < spectrum.blocks.size(); i++) {
            // One row is refilled and copied for each block; options stays set from above. The
            // place is the number that --block takes.
            row.block = &spectrum.blocks[i];
            row.place = i;
            rows.push_back(row);
        }
        size_t count = spectrum.blocks.size();
        headline = spectrum.name + ": " + std::to_string(count) +
                   (count == 1 ? " block" : " blocks") + "; the widest energy range is block " +
                   std::to_string(WidestSpectrumBlock(spectrum.blocks));
    } else {
        StartOutput(&printer, options, out, PEAK_LIST_COLUMNS,
                    sizeof PEAK_LIST_COLUMNS / sizeof *PEAK_LIST_COLUMNS);
        row.block = &spectrum.blocks[spectrum.chosen];
        row.place = spectrum.chosen;
        for (const SpectrumPeak& peak : peaks) {
            row.peak = &peak;
            rows.push_back(row);
        }
        size_t count = peaks.size();
        headline =
            BlockTitle(spectrum) + ": " + std::to_string(count) + (count == 1 ? " peak" : " peaks");
    }
    PrintAnswer(&printer, headline, rows);
    EndOutput(&printer);
    return EXIT_TOOL_OK;
}

int AnswerSpectrum(const FindOptions& options, const SpectrumInput& spectrum, FILE* out, FILE* err)
{
    if (options.quantify)
        return AnswerQuantify(options, spectrum, BlockTitle(spectrum), out, err);
    // The title heads the answer, while the bare file name is used for warnings and refusals on
    // err.
    return AnswerBlockSurvey(options, spectrum.name, BlockTitle(spectrum),
                             spectrum.blocks[spectrum.chosen], out, err);
}
