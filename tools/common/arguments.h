// What every tool's command line shares.
#pragma once

#include <stdio.h>

#include <string>

// Answers --help (the usage text) and --version (the program's name and the
// one version of the build) on out, wherever they stand among the
// arguments. True when one was asked for: the run is then done, status 0.
bool AnswerHelpOrVersion(int argc, char** argv, const char* program, const char* usage, FILE* out);

// Splits "--name=value" into its name and value, as most command-line
// programs accept; false (and arg untouched) for any other argument.
bool SplitInlineValue(std::string* arg, std::string* value);
