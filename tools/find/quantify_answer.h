// vantelix-find --spectrum FILE --quantify: the elements named, then how
// much of each (xps/quantify.h) as a table with every factor, as CSV or
// JSON, and drawn with --svg, each quantified area shaded.
#pragma once

#include <stdio.h>

#include <string>

#include "database.h"
#include "find_options.h"
#include "spectrum_answer.h"

// The table format first prints the identification as --spectrum does;
// csv and json give the concentrations alone. title heads the answers
// ("survey.vms, block 0 of 2 ..."). A refusal is one line on err, status 1.
int AnswerQuantify(const FindOptions& options, const Database* db, const SpectrumInput& spectrum,
                   const std::string& title, FILE* out, FILE* err);
