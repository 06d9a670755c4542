// Realistic synthetic binding-energy tables for benchmarks and tests.
#pragma once

#include <stdint.h>
#include <stdio.h>

// Writes a CSV table of count records, the same for the same seed on every
// machine: element and line frequencies like a compound table, formulas of
// 1 to about 120 bytes skewed short, energies 0-1500 eV clustered at common
// lines, detail codes with and without prefix and dash. Stops at the first
// failed write.
void GenerateTableCsv(FILE* out, uint64_t seed, uint32_t count);

// vantelix-gen; its arguments are described in the usage text --help prints.
int RunGenerate(int argc, char** argv, FILE* out, FILE* err);
