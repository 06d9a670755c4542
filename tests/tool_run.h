// Runs a command-line tool's entry function in-process and captures its output.
#pragma once

#include <stdio.h>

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
