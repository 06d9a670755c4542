// vantelix-find: peak identification from the command line.
#pragma once

#include <stdio.h>

// vantelix-find: its arguments are described once, in the usage text that
// `vantelix-find --help` prints. in is read for the energies when the energy
// argument is "-".
int RunFind(int argc, char** argv, FILE* in, FILE* out, FILE* err);
