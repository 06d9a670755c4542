// Runs a command-line tool's entry function in-process and captures its output.
#pragma once

#include <stdio.h>

#include <map>
#include <string>
#include <vector>

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

typedef int (*ToolFunction)(int argc, char** argv, FILE* out, FILE* err);
typedef int (*ToolWithInput)(int argc, char** argv, FILE* in, FILE* out, FILE* err);

ToolRun RunTool(ToolFunction tool, std::vector<std::string> args);
ToolRun RunToolWithInput(ToolWithInput tool, std::vector<std::string> args,
                         const std::string& input);
// Runs a tool on streams of the test's own as its standard input and
// output (files it names, so that a test can name them as outputs too);
// only what it writes to standard error is captured. run.out stays empty.
ToolRun RunToolOnStreams(ToolWithInput tool, std::vector<std::string> args, FILE* in, FILE* out);

// A csv answer's rows, each field by its column's name; quoted fields (an
// evidence with commas) are read whole.
typedef std::map<std::string, std::string> CsvRow;
std::vector<CsvRow> ReadCsv(const std::string& csv);
