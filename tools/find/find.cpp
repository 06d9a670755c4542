// vantelix-find: the dialog's search from the command line, with a signed
// difference column, spin-orbit partners, several peaks against one
// compound, grouped statistics, whole surveys, kinetic energies and a
// charge-reference shift. This file runs it: arguments, the data file, the
// energies from standard input, and the answer of the mode chosen.
#include "find.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <new>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "answers.h"
#include "arguments.h"
#include "commands.h"
#include "database.h"
#include "find_options.h"
#include "matching.h"
#include "output.h"
#include "spectrum_answer.h"
#include "survey_answer.h"

namespace
{

// The part of a bad input line quoted in its message.
const size_t FIND_QUOTED_INPUT_BYTES = 60;

bool FileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Where the running program lies, whatever name started it (a PATH lookup,
// a symbolic link); argv[0] where the system cannot say.
std::string ProgramPath(const char* argv0)
{
#ifdef _WIN32
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(NULL, path, sizeof path);
    if (length > 0 && length < sizeof path)
        return std::string(path, length);
#elif defined(__linux__)
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length > 0 && (size_t)length < sizeof path)
        return std::string(path, (size_t)length);
#endif
    return argv0 != NULL ? argv0 : "";
}

std::string DefaultDataPath(const char* argv0)
{
    if (FileExists(DATABASE_FILE_NAME))
        return DATABASE_FILE_NAME;
    std::string program = ProgramPath(argv0);
    size_t slash = program.find_last_of("/\\");
    if (slash == std::string::npos)
        return DATABASE_FILE_NAME;
    return program.substr(0, slash + 1) + DATABASE_FILE_NAME;
}

// Opens the data file, or says on err why it cannot be used.
bool OpenDataFile(const std::string& path, Database* db, FILE* err)
{
    const char* systemReason = NULL;
    DatabaseCheck check = OpenDatabaseOrExplain(path.c_str(), db, &systemReason);
    if (db->records != NULL)
        return true;
    fprintf(err, "vantelix-find: %s: %s%s%s\n", EscapeForMessage(path).c_str(),
            DescribeDatabaseStatus(check.status), systemReason != NULL ? ": " : "",
            systemReason != NULL ? systemReason : "");
    return false;
}

// Standard input must be open before the data file is: a closed descriptor
// 0 would otherwise be taken by the data file, which would then be read as
// the energy list.
bool CheckInputOpen(FILE* in, FILE* err)
{
    struct stat info;
    if (fstat(fileno(in), &info) == 0)
        return true;
    fprintf(err, "vantelix-find: standard input: %s\n", strerror(errno));
    return false;
}

// And it must not be the data file itself (vantelix-find - < Vantelix.bin),
// told by identity (on Windows the file index: st_ino is 0 there).
bool CheckInputIsNotData(FILE* in, const std::string& path, FILE* err)
{
    FileIdentity input = IdentifyStream(in);
    if (!input.regular || !IsSameIdentity(input, IdentifyPath(path.c_str())))
        return true;
    fprintf(err, "vantelix-find: standard input: is the data file %s, not a list of energies\n",
            EscapeForMessage(path).c_str());
    return false;
}

// No output may be a file the run reads: neither standard output nor the
// picture may be the data file or the file on standard input.
int CheckOutputs(const FindOptions& options, const std::string& path, FILE* in, FILE* out,
                 FILE* err)
{
    std::vector<RunInput> inputs = {{IdentifyPath(path.c_str()), "the data file"}};
    if (options.fromInput)
        inputs.push_back({IdentifyStream(in), "the file on standard input"});
    if (options.spectrumPath == "-")
        inputs.push_back({IdentifyStream(in), "the spectrum on standard input"});
    else if (!options.spectrumPath.empty())
        inputs.push_back({IdentifyPath(options.spectrumPath.c_str()), "the spectrum file"});
    if (!CheckStandardOutput("vantelix-find", out, inputs, err))
        return EXIT_TOOL_USAGE;
    if (options.svgPath.empty())
        return EXIT_TOOL_OK;
    OutputFile picture;
    const char* reason = NULL;
    int status = PlanOutput(options.svgPath.c_str(), inputs, out, &picture, &reason);
    if (status == EXIT_TOOL_USAGE)
        fprintf(err, "vantelix-find: %s: the picture would replace %s\n",
                EscapeForMessage(options.svgPath).c_str(), inputs[picture.input].role);
    else if (status != EXIT_TOOL_OK)
        fprintf(err, "vantelix-find: %s: %s\n", EscapeForMessage(options.svgPath).c_str(), reason);
    return status;
}

void ReportInputLine(FILE* err, unsigned long number, const std::string& problem,
                     const std::string& quoted, bool cut)
{
    fprintf(err, "vantelix-find: input line %lu: %s%s%s\n", number, problem.c_str(),
            EscapeForMessage(quoted).c_str(), cut ? "..." : "");
}

// A height's text is short; a longer one is not a height.
const size_t FIND_HEIGHT_TEXT_BYTES = 64;

// One line of input scanned: the energy it holds, or why not. A survey's
// line may add the peak's height after a blank, a comma or a colon.
struct InputLine {
    EnergyScan scan;
    std::string quoted; // the start of the line, for messages
    bool cut;
    bool inHeight;      // past the energy, reading the height
    bool afterBlank;    // a blank followed the energy's digits
    std::string height; // its text, the blanks around it left out
    bool heightEnded;   // a blank followed the height's text
    bool heightBad;     // too long, or more text after the height
};

void StartInputLine(InputLine* line)
{
    StartEnergyScan(&line->scan, true);
    line->quoted.clear();
    line->cut = false;
    line->inHeight = false;
    line->afterBlank = false;
    line->height.clear();
    line->heightEnded = false;
    line->heightBad = false;
}

bool IsInputBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// One character of a line: to the energy, or in a survey to the height.
void ScanInputCharacter(InputLine* line, int c, bool heights)
{
    if (heights && !line->inHeight) {
        if (c == ',' || c == ':') {
            line->inHeight = true;
            return;
        }
        if (IsInputBlank(c) && line->scan.anyDigit)
            line->afterBlank = true;
        else if (line->afterBlank && !IsInputBlank(c))
            line->inHeight = true;
    }
    if (!line->inHeight) {
        ScanEnergyCharacter(&line->scan, (char)c);
        return;
    }
    if (IsInputBlank(c)) {
        line->heightEnded = !line->height.empty();
        return;
    }
    if (line->heightEnded || line->height.size() >= FIND_HEIGHT_TEXT_BYTES)
        line->heightBad = true;
    else
        line->height += (char)c;
}

// Ends a line: adds its energy to energies, or reports it. False for a bad line.
bool EndInputLine(InputLine* line, unsigned long number, const FindOptions& options,
                  std::vector<GivenEnergy>* energies, FILE* err)
{
    uint32_t value = 0;
    EnergyTextResult result = FinishEnergyScan(&line->scan, &value);
    const std::string& quoted = line->quoted;
    std::string problem;
    GivenEnergy energy = {value, 0, 0};
    if (result == ENERGY_TEXT_BLANK)
        return true;
    if (result == ENERGY_TEXT_BAD) {
        ReportInputLine(err, number, "not a number: ", quoted, line->cut);
        return false;
    }
    if (result == ENERGY_TEXT_TOO_LARGE) {
        ReportInputLine(err, number, "larger than 42949672.95: ", quoted, line->cut);
        return false;
    }
    if (line->inHeight && (line->heightBad || !ParseHeight(line->height.c_str(), &energy.height))) {
        ReportInputLine(err, number, "not a height from 1e-100 to 1e100: ", quoted, line->cut);
        return false;
    }
    if (!CorrectEnergy(options, value, &energy.corrected, &problem)) {
        ReportInputLine(err, number, problem, "", false);
        return false;
    }
    energies->push_back(energy);
    return true;
}

// Reads one energy per line of in, each line one value whatever its length;
// blank lines are skipped, a line that is not an energy is reported and
// answered with nothing. A read error is reported with its reason.
int ReadInputEnergies(FILE* in, FILE* err, const FindOptions& options,
                      std::vector<GivenEnergy>* energies)
{
    int status = EXIT_TOOL_OK;
    InputLine line;
    StartInputLine(&line);
    unsigned long number = 1;
    bool pending = false;
    for (int c; (c = getc(in)) != EOF;) {
        if (c == '\n') {
            if (!EndInputLine(&line, number, options, energies, err))
                status = EXIT_TOOL_BAD_DATA;
            StartInputLine(&line);
            number++;
            pending = false;
            continue;
        }
        pending = true;
        ScanInputCharacter(&line, c, options.mode == MODE_SURVEY);
        if (line.quoted.empty() && (c == ' ' || c == '\t' || c == '\r'))
            continue; // leading blanks are not quoted
        if (line.quoted.size() < FIND_QUOTED_INPUT_BYTES)
            line.quoted += (char)c;
        else
            line.cut = true;
    }
    if (pending && !EndInputLine(&line, number, options, energies, err))
        status = EXIT_TOOL_BAD_DATA;
    if (ferror(in)) {
        fprintf(err, "vantelix-find: standard input: %s\n",
                errno != 0 ? strerror(errno) : "a read failed");
        status = EXIT_TOOL_BAD_DATA;
    }
    return status;
}

// The energies of the command line, corrected; false with the reason on err.
// A kinetic energy above what the source gives is bad data, an energy the
// shift moves out of range bad usage.
int CorrectGivenEnergies(const FindOptions& options, std::vector<GivenEnergy>* energies, FILE* err)
{
    for (size_t i = 0; i < options.energies.size(); i++) {
        uint32_t given = options.energies[i];
        GivenEnergy energy = {given, 0, options.heightsGiven ? options.heights[i] : 0};
        std::string problem;
        if (!CorrectEnergy(options, given, &energy.corrected, &problem)) {
            fprintf(err, "vantelix-find: %s\n", problem.c_str());
            return options.kinetic ? EXIT_TOOL_BAD_DATA : EXIT_TOOL_USAGE;
        }
        energies->push_back(energy);
    }
    return EXIT_TOOL_OK;
}

// A survey's peaks once all are read: heights for all of them or none.
int SettleSurveyHeights(FindOptions* options, const std::vector<GivenEnergy>& peaks, FILE* err)
{
    int status = EXIT_TOOL_OK;
    size_t withHeights = 0;
    for (const GivenEnergy& peak : peaks)
        withHeights += peak.height > 0;
    if (options->fromInput && withHeights != 0 && withHeights != peaks.size()) {
        fprintf(err,
                "vantelix-find: standard input: %zu of %zu peaks have a height: give one "
                "for every peak or for none (heights left out)\n",
                withHeights, peaks.size());
        status = EXIT_TOOL_BAD_DATA;
    }
    options->heightsGiven = withHeights != 0 && withHeights == peaks.size();
    return status;
}

// Single energies, batches, groups and --peaks: from the data file.
int Answer(const FindOptions& options, const Database* db, std::vector<GivenEnergy>* energies,
           FILE* out)
{
    MatchRule rule = MakeMatchRule(db, options);
    Printer printer;
    StartAnswers(&printer, options, out);
    if (options.mode == MODE_PEAKS)
        AnswerPeaks(&printer, db, rule, *energies);
    else
        AnswerBatch(&printer, db, rule, *energies);
    EndOutput(&printer);
    return EXIT_TOOL_OK;
}

int FindEnergies(int argc, char** argv, FILE* in, FILE* out, FILE* err)
{
    if (AnswerHelpOrVersion(argc, argv, "vantelix-find", FindUsage().c_str(), out))
        return EXIT_TOOL_OK;
    FindOptions options;
    std::string problem = ParseFindArguments(argc, argv, &options);
    if (!problem.empty()) {
        fprintf(err, "vantelix-find: %s (see --help)\n", problem.c_str());
        return EXIT_TOOL_USAGE;
    }
    std::vector<GivenEnergy> energies;
    int status = CorrectGivenEnergies(options, &energies, err);
    if (status != EXIT_TOOL_OK)
        return status;
    if (options.fromInput && !CheckInputOpen(in, err))
        return EXIT_TOOL_BAD_DATA;
    Database db = {NULL, NULL, NULL, DATABASE_NO_FILE};
    std::string path = options.dataPath.empty() ? DefaultDataPath(argv[0]) : options.dataPath;
    status = CheckOutputs(options, path, in, out, err);
    if (status != EXIT_TOOL_OK)
        return status;
    // A spectrum is read before the data file is opened; its listings need no data file.
    SpectrumInput spectrum;
    if (!options.spectrumPath.empty()) {
        status = ReadSpectrumInput(options, in, &spectrum, err);
        if (status != EXIT_TOOL_OK || options.mode != MODE_SPECTRUM)
            return status != EXIT_TOOL_OK ? status : ListSpectrum(options, spectrum, out, err);
    }
    // Surveys are named from the line table the programs carry: only the
    // other modes answer from the data file.
    bool withData = options.mode != MODE_SURVEY && options.mode != MODE_SPECTRUM;
    if (withData && !OpenDataFile(path, &db, err))
        return EXIT_TOOL_BAD_DATA;
    // The answers come from the records the header counts; records hidden
    // after them are named, and the run ends with status 1.
    if (withData && !ReportUnreadBytes("vantelix-find", err, EscapeForMessage(path), &db))
        status = EXIT_TOOL_BAD_DATA;
    if (options.fromInput && !CheckInputIsNotData(in, path, err)) {
        CloseDatabase(&db);
        return EXIT_TOOL_BAD_DATA;
    }
    if (options.fromInput && ReadInputEnergies(in, err, options, &energies) != EXIT_TOOL_OK)
        status = EXIT_TOOL_BAD_DATA;
    if (options.mode == MODE_SURVEY && SettleSurveyHeights(&options, energies, err) != EXIT_TOOL_OK)
        status = EXIT_TOOL_BAD_DATA;
    // Good lines are answered even when others were not energies.
    int answered = options.mode == MODE_SPECTRUM ? AnswerSpectrum(options, spectrum, out, err)
                   : options.mode == MODE_SURVEY ? AnswerSurvey(options, energies, out, err)
                                                 : Answer(options, &db, &energies, out);
    CloseDatabase(&db);
    return status != EXIT_TOOL_OK ? status : answered;
}

} // namespace

int RunFind(int argc, char** argv, FILE* in, FILE* out, FILE* err)
{
    int status;
    // The tool's edge: running out of memory anywhere is one line, status 1.
    try {
        status = FindEnergies(argc, argv, in, out, err);
    } catch (const std::bad_alloc&) {
        status = ReportOutOfMemory("vantelix-find", err);
    }
    return FinishOutput("vantelix-find", out, err, status);
}
