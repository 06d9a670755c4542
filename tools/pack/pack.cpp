// vantelix-pack: CSV in, Vantelix.bin out.
#include <errno.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "arguments.h"
#include "commands.h"
#include "pack.h"
#include "csv_records.h"

static const char PACK_USAGE[] =
    "usage: vantelix-pack [--encoding utf-8|cp1252] INPUT.csv OUTPUT.bin\n"
    "Packs a CSV table of binding energies into a Vantelix data file.\n"
    "The CSV starts with the header " CSV_HEADER ";\n"
    "fields follow RFC 4180 (quotes around fields with commas or quotes).\n"
    "A header with semicolons (" CSV_SEMICOLON_HEADER ") makes a\n"
    "semicolon file, whose energies may have a decimal comma (284,80).\n"
    "The text is UTF-8 (a byte-order mark is dropped); --encoding cp1252 reads\n"
    "Windows-1252, as Excel's plain \"CSV\" is written on a Western Windows.\n"
    "INPUT - reads standard input, OUTPUT - writes standard output.\n"
    "Nothing is written unless every row is good; an existing OUTPUT is replaced whole.\n"
    "--help prints this text, --version the program's version; an option's value\n"
    "may also follow it after '=' (--encoding=cp1252).\n"
    "Exit status: 0 packed, 1 bad data, 2 bad usage.\n";

// What standard input is called in messages.
static const char PACK_STANDARD_INPUT[] = "standard input";
// How much of the input is read at a time.
static const size_t PACK_READ_SIZE = 1 << 16;

static void ReportProblems(FILE* err, const char* inputName,
                           const std::vector<CsvProblem>& problems, size_t problemCount)
{
    std::string shown = EscapeForMessage(inputName);
    const char* input = shown.c_str();
    for (const CsvProblem& problem : problems) {
        if (problem.column != 0)
            fprintf(err, "%s:%u: column %u: %s\n", input, problem.line, problem.column,
                    problem.message.c_str());
        else
            fprintf(err, "%s:%u: %s\n", input, problem.line, problem.message.c_str());
    }
    if (problemCount > problems.size())
        fprintf(err, "%s: %zu more problems not shown\n", input, problemCount - problems.size());
    fprintf(err, "%s: nothing written\n", input);
}

struct PackArguments {
    const char* input;
    const char* output;
    CsvEncoding encoding;
};

// Reads argv into arguments. Returns "" when they are a pack command,
// otherwise what is wrong with them.
static std::string ParsePackArguments(int argc, char** argv, PackArguments* arguments)
{
    arguments->input = NULL;
    arguments->output = NULL;
    arguments->encoding = CSV_ENCODING_UTF8;
    for (int i = 1; i < argc; i++) {
        std::string option = argv[i];
        std::string name;
        bool inlineValue = SplitInlineValue(&option, &name);
        if (option == "--encoding") {
            if (!inlineValue && i + 1 == argc)
                return "--encoding needs utf-8 or cp1252";
            if (!inlineValue)
                name = argv[++i];
            if (name == "cp1252" || name == "windows-1252")
                arguments->encoding = CSV_ENCODING_CP1252;
            else if (name == "utf-8" || name == "utf8")
                arguments->encoding = CSV_ENCODING_UTF8;
            else
                return "--encoding must be utf-8 or cp1252, not " + EscapeForMessage(name);
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return "unknown option " + EscapeForMessage(argv[i]);
        } else if (arguments->input == NULL) {
            arguments->input = argv[i];
        } else if (arguments->output == NULL) {
            arguments->output = argv[i];
        } else {
            return "one INPUT and one OUTPUT only; " + EscapeForMessage(argv[i]) +
                   " is one too many";
        }
    }
    if (arguments->output == NULL)
        return arguments->input == NULL ? "INPUT.csv and OUTPUT.bin are missing"
                                        : "OUTPUT.bin is missing";
    return "";
}

// The input being packed: a file, or standard input.
struct PackInput {
    const char* name; // as messages show it
    FILE* stream;
    bool owned; // opened here, closed here
    RunInput run;
};

static bool OpenPackInput(const char* path, FILE* in, FILE* err, PackInput* input)
{
    uint64_t size = 0;
    const char* reason = NULL;
    input->owned = strcmp(path, "-") != 0;
    input->name = input->owned ? path : PACK_STANDARD_INPUT;
    input->run.role = "the input";
    if (!input->owned) {
        UseBinaryMode(in);
        input->stream = in;
        input->run.identity = IdentifyStream(in);
        return true;
    }
    input->stream = OpenInputFile(path, UINT32_MAX, &size, &input->run.identity, &reason);
    if (input->stream == NULL)
        fprintf(err, "vantelix-pack: %s: %s\n", EscapeForMessage(path).c_str(), reason);
    return input->stream != NULL;
}

// Feeds the whole input to the packer, a piece at a time; false with the
// reason on err when it cannot be read. Standard input has no size to check
// first: it is refused once it passes what a file may hold.
static bool ReadIntoPacker(const PackInput& input, CsvPacker* packer, FILE* err)
{
    std::vector<char> piece(PACK_READ_SIZE);
    uint64_t total = 0;
    size_t got = 0;
    while ((got = fread(piece.data(), 1, piece.size(), input.stream)) > 0) {
        total += got;
        if (total > UINT32_MAX) {
            fprintf(err, "vantelix-pack: %s: larger than 4 GiB\n",
                    EscapeForMessage(input.name).c_str());
            return false;
        }
        if (!FeedCsvPacker(packer, piece.data(), got))
            return true; // the packer has seen enough; it says why
    }
    if (!ferror(input.stream))
        return true;
    fprintf(err, "vantelix-pack: %s: %s\n", EscapeForMessage(input.name).c_str(),
            errno != 0 ? strerror(errno) : "a read failed");
    return false;
}

// Writes the image to the open output and finishes it; false with the
// reason on err.
static bool WriteImage(const CsvImage& image, OutputFile* output, const char* name, FILE* err)
{
    const char* reason = NULL;
    for (const CsvImageBlock& block : image.blocks) {
        // A failed write stops here; the commit gives its reason.
        if (fwrite(block.bytes.get(), 1, block.used, output->stream) != block.used)
            break;
    }
    bool ok = CommitOutput(output, &reason);
    if (!ok)
        fprintf(err, "vantelix-pack: %s: cannot write the file: %s\n",
                EscapeForMessage(name).c_str(), reason);
    return ok;
}

// Decides and opens the output before the input is read, so that a bad
// output (one that is the input, whatever its name, or a pipe nobody reads)
// costs nothing. Until it is committed, nothing of it is seen.
static int OpenPackOutput(const char* name, const PackInput& input, FILE* out, FILE* err,
                          OutputFile* output)
{
    const char* reason = NULL;
    int status = PlanOutput(name, {input.run}, out, output, &reason);
    if (status == EXIT_TOOL_OK && !OpenOutput(output, out, true, &reason))
        status = EXIT_TOOL_BAD_DATA;
    if (status == EXIT_TOOL_USAGE)
        fprintf(err, "vantelix-pack: %s: the output is the input; nothing written\n",
                EscapeForMessage(name).c_str());
    else if (status != EXIT_TOOL_OK)
        fprintf(err, "vantelix-pack: %s: cannot write the file: %s\n",
                EscapeForMessage(name).c_str(), reason);
    return status;
}

static int PackFile(int argc, char** argv, FILE* in, FILE* out, FILE* err)
{
    if (AnswerHelpOrVersion(argc, argv, "vantelix-pack", PACK_USAGE, out))
        return EXIT_TOOL_OK;
    if (argc == 1) {
        fputs(PACK_USAGE, err);
        return EXIT_TOOL_USAGE;
    }
    PackArguments arguments;
    std::string problem = ParsePackArguments(argc, argv, &arguments);
    if (!problem.empty()) {
        fprintf(err, "vantelix-pack: %s (see --help)\n", problem.c_str());
        return EXIT_TOOL_USAGE;
    }
    PackInput input;
    if (!OpenPackInput(arguments.input, in, err, &input))
        return EXIT_TOOL_BAD_DATA;
    OutputFile output;
    int status = OpenPackOutput(arguments.output, input, out, err, &output);
    CsvPacker packer;
    // The data file is held in memory until it is written: a table too
    // large for the memory left is refused, not a crash.
    try {
        StartCsvPacker(&packer, arguments.encoding);
        if (status == EXIT_TOOL_OK && !ReadIntoPacker(input, &packer, err))
            status = EXIT_TOOL_BAD_DATA;
        if (status == EXIT_TOOL_OK && !FinishCsvPacker(&packer)) {
            ReportProblems(err, input.name, packer.problems, packer.problemCount);
            status = EXIT_TOOL_BAD_DATA;
        }
    } catch (const std::bad_alloc&) {
        fputs("vantelix-pack: not enough memory to pack this table; nothing written\n", err);
        status = EXIT_TOOL_BAD_DATA;
    }
    if (status == EXIT_TOOL_OK && !WriteImage(packer.image, &output, arguments.output, err))
        status = EXIT_TOOL_BAD_DATA;
    AbandonOutput(&output); // after a refusal: the temporary file goes, the target stays
    if (input.owned)
        fclose(input.stream);
    return status;
}

int RunPackWithInput(int argc, char** argv, FILE* in, FILE* out, FILE* err)
{
    return FinishOutput("vantelix-pack", out, err, PackFile(argc, argv, in, out, err));
}

int RunPack(int argc, char** argv, FILE* out, FILE* err)
{
    return RunPackWithInput(argc, argv, stdin, out, err);
}
