// vantelix-pack: CSV in, Vantelix.bin out.
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "commands.h"
#include "csv_records.h"

static const char PACK_USAGE[] =
    "usage: vantelix-pack INPUT.csv OUTPUT.bin\n"
    "Packs a CSV table of binding energies into a Vantelix data file.\n"
    "The CSV starts with the header " CSV_HEADER ";\n"
    "fields follow RFC 4180 (quotes around fields with commas or quotes).\n"
    "Nothing is written unless every row is good; an existing OUTPUT is replaced whole.\n"
    "Exit status: 0 packed, 1 bad data, 2 bad usage.\n";

static void ReportProblems(FILE* err, const char* input, const std::vector<CsvProblem>& problems,
                           size_t problemCount)
{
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

int RunPack(int argc, char** argv, FILE* out, FILE* err)
{
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        fputs(PACK_USAGE, out);
        return EXIT_TOOL_OK;
    }
    if (argc != 3) {
        fputs(PACK_USAGE, err);
        return EXIT_TOOL_USAGE;
    }
    const char* input = argv[1];
    const char* output = argv[2];
    char* data = NULL;
    size_t size = 0;
    if (!ReadWholeFile(input, &data, &size)) {
        fprintf(err, "%s: cannot read the file\n", input);
        return EXIT_TOOL_BAD_DATA;
    }
    int status = EXIT_TOOL_OK;
    std::vector<unsigned char> image;
    std::vector<CsvProblem> problems;
    size_t problemCount = 0;
    if (!PackCsvText(data, size, &image, &problems, &problemCount)) {
        ReportProblems(err, input, problems, problemCount);
        status = EXIT_TOOL_BAD_DATA;
    } else if (!ReplaceFileAtomically(output, image.data(), image.size())) {
        fprintf(err, "%s: cannot write the file\n", output);
        status = EXIT_TOOL_BAD_DATA;
    }
    free(data);
    return status;
}
