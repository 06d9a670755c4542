// vantelix-pack: CSV in, Vantelix.bin out.
#include <stdlib.h>
#include <string.h>

#include <vector>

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
    "Nothing is written unless every row is good; an existing OUTPUT is replaced whole.\n"
    "Exit status: 0 packed, 1 bad data, 2 bad usage.\n";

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

// Returns false when the arguments are not a pack command.
static bool ParsePackArguments(int argc, char** argv, PackArguments* arguments)
{
    arguments->input = NULL;
    arguments->output = NULL;
    arguments->encoding = CSV_ENCODING_UTF8;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--encoding") == 0 && i + 1 < argc) {
            const char* name = argv[++i];
            if (strcmp(name, "cp1252") == 0 || strcmp(name, "windows-1252") == 0)
                arguments->encoding = CSV_ENCODING_CP1252;
            else if (strcmp(name, "utf-8") == 0 || strcmp(name, "utf8") == 0)
                arguments->encoding = CSV_ENCODING_UTF8;
            else
                return false;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return false;
        } else if (arguments->input == NULL) {
            arguments->input = argv[i];
        } else if (arguments->output == NULL) {
            arguments->output = argv[i];
        } else {
            return false;
        }
    }
    return arguments->output != NULL;
}

// Writes the image to the planned output; false with the reason on err.
static bool WriteImage(FILE* out, FILE* err, const char* name, OutputFile* output,
                       const std::vector<unsigned char>& image)
{
    const char* reason = NULL;
    bool ok = OpenOutput(output, out, true, &reason);
    if (ok) {
        fwrite(image.data(), 1, image.size(), output->stream);
        ok = CommitOutput(output, &reason);
    }
    if (!ok)
        fprintf(err, "vantelix-pack: %s: cannot write the file: %s\n",
                EscapeForMessage(name).c_str(), reason);
    return ok;
}

static int PackFile(int argc, char** argv, FILE* out, FILE* err)
{
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        fputs(PACK_USAGE, out);
        return EXIT_TOOL_OK;
    }
    PackArguments arguments;
    if (!ParsePackArguments(argc, argv, &arguments)) {
        fputs(PACK_USAGE, err);
        return EXIT_TOOL_USAGE;
    }
    const char* input = arguments.input;
    const char* output = arguments.output;
    // Decided before the input is read, so that a bad output costs nothing.
    std::vector<RunInput> inputs = {{IdentifyPath(input), "the input"}};
    OutputFile target;
    const char* reason = NULL;
    int planned = PlanOutput(output, inputs, out, &target, &reason);
    if (planned == EXIT_TOOL_USAGE) {
        fprintf(err, "vantelix-pack: %s: the output is the input; nothing written\n",
                EscapeForMessage(output).c_str());
        return planned;
    }
    if (planned != EXIT_TOOL_OK) {
        fprintf(err, "vantelix-pack: %s: cannot write the file: %s\n",
                EscapeForMessage(output).c_str(), reason);
        return planned;
    }
    char* data = NULL;
    size_t size = 0;
    if (!ReadWholeFile(input, UINT32_MAX, &data, &size, &reason)) {
        fprintf(err, "vantelix-pack: %s: %s\n", EscapeForMessage(input).c_str(), reason);
        return EXIT_TOOL_BAD_DATA;
    }
    int status = EXIT_TOOL_OK;
    std::vector<unsigned char> image;
    std::vector<CsvProblem> problems;
    size_t problemCount = 0;
    if (!PackCsvText(data, size, arguments.encoding, &image, &problems, &problemCount)) {
        ReportProblems(err, input, problems, problemCount);
        status = EXIT_TOOL_BAD_DATA;
    } else if (!WriteImage(out, err, output, &target, image)) {
        status = EXIT_TOOL_BAD_DATA;
    }
    free(data);
    return status;
}

int RunPack(int argc, char** argv, FILE* out, FILE* err)
{
    return FinishOutput("vantelix-pack", out, err, PackFile(argc, argv, out, err));
}
