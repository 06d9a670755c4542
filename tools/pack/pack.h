// vantelix-pack as a function, so tests run it in-process.
#pragma once

#include <stdio.h>

// Its arguments are described once, in the usage text its --help prints.
// INPUT - reads in.
int RunPackWithInput(int argc, char** argv, FILE* in, FILE* out, FILE* err);
// The same with the process's standard input as in.
int RunPack(int argc, char** argv, FILE* out, FILE* err);
