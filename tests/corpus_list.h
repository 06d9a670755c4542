// The corpus of broken data files and the reason each must be rejected for.
#pragma once

#include <string>
#include <vector>

#include "database.h"

struct CorpusEntry {
    std::string file;  // path relative to the test's working directory
    DatabaseStatus expected;
};

// Reads corpus/expected.txt.
std::vector<CorpusEntry> LoadCorpus();
