// vantelix-find: peak identification from the command line.
#pragma once

#include <stdio.h>

// vantelix-find ENERGY|- [--tol T] [--element X] [--line L]... [--data FILE]
//   [--shift S] [--sort COL] [--format table|csv|json] [--limit N]
// vantelix-find --peaks E1,E2[,...] --tol T [...]
// vantelix-find --group ENERGY [...]
// in reads the energies when ENERGY is "-".
int RunFind(int argc, char** argv, FILE* in, FILE* out, FILE* err);
