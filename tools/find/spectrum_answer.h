// vantelix-find --spectrum: a spectrum file read whole, its block chosen and
// searched for peaks, and the answer: its blocks, its peaks, or the elements
// that explain them.
#pragma once

#include <stdio.h>

#include <string>
#include <vector>

#include "database.h"
#include "find_options.h"
#include "spectrum.h"

struct SpectrumInput {
    std::string name; // as named, or "standard input"
    std::vector<SpectrumBlock> blocks;
    size_t chosen; // the block searched
    bool widest;   // chosen as the widest, not by --block
};

// Reads the file of --spectrum (or standard input) with the shared input
// rules and chooses the block, which must be one the peak search takes and,
// for a survey or a list of peaks, lie where photoelectron lines can
// (CheckSurveyRange). On a problem says it on err in one line and returns
// the status: 1 for a file that cannot be read or searched, 2 for a --block
// the file does not have.
int ReadSpectrumInput(const FindOptions& options, FILE* in, SpectrumInput* spectrum, FILE* err);

// --list-blocks and --list-peaks; a block whose every peak lies below 0 eV
// is refused on err.
int ListSpectrum(const FindOptions& options, const SpectrumInput& spectrum, FILE* out, FILE* err);

// The elements that explain the peaks, as --survey answers.
int AnswerSpectrum(const FindOptions& options, const SpectrumInput& spectrum, FILE* out, FILE* err);
