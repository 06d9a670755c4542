// vantelix-find --survey and --spectrum: the library's analysis of a survey
// (xps/survey.h) printed as a table, CSV or JSON, and drawn with --svg.
#pragma once

#include <stdio.h>

#include <string>
#include <vector>

#include "answers.h"
#include "find_options.h"
#include "spectrum.h"
#include "survey.h"

// The survey settings the command line gives: the one place the survey and
// the concentrations take them from, so both analyse a block alike.
SurveySettings MakeSurveySettings(const FindOptions& options);

// The peaks of --survey, as given (kinetic with --ke) and as binding
// energies before the shift, with their heights when every peak has one.
int AnswerSurvey(const FindOptions& options, const std::vector<GivenEnergy>& peaks, FILE* out,
                 FILE* err);

// A block of a spectrum file: file names it in messages, title heads the
// answer ("survey.vms, block 0 of 2 ...").
int AnswerBlockSurvey(const FindOptions& options, const std::string& file, const std::string& title,
                      const SpectrumBlock& block, FILE* out, FILE* err);
