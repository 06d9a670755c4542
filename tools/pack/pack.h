// vantelix-pack as a function, so tests run it in-process.
#pragma once

#include <stdio.h>

// Its arguments are described once, in the usage text its --help prints.
int RunPack(int argc, char** argv, FILE* out, FILE* err);
