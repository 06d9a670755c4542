// Surveys: which elements explain a survey's peaks, each with the peaks that
// prove it and the evidence in words.
#pragma once

#include <stdio.h>

#include <string>
#include <vector>

#include "answers.h"
#include "database.h"
#include "find_options.h"
#include "matching.h"
#include "output.h"

Columns SurveyColumns(const FindOptions& options);

// Ranks the elements, prints them in the chosen format and, with --svg,
// draws the picture. Returns the status (1 when the picture cannot be written).
int AnswerSurvey(const Database* db, const MatchRule& rule, const std::vector<GivenEnergy>& peaks,
                 FILE* out, FILE* err);
