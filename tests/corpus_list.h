// The corpus of broken data files and the reason each must be rejected for.
#pragma once

#include <string>
#include <vector>

#include "database.h"

struct CorpusEntry {
    std::string file; // path relative to the test's working directory
    DatabaseStatus expected;
};

#define CORPUS_LIST_PATH "corpus/expected.txt"

// Reads a corpus list: one "FILE REASON" per line, REASON a name from
// DATABASE_STATUS_LIST other than DATABASE_OK, FILE relative to the list's
// folder. A line that is not such a pair, or an unknown reason, fails the
// calling test and is left out.
std::vector<CorpusEntry> LoadCorpus(const char* listPath = CORPUS_LIST_PATH);
