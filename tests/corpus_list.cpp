#include "corpus_list.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

std::vector<CorpusEntry> LoadCorpus(const char* listPath)
{
    std::vector<CorpusEntry> corpus;
    std::ifstream listing(listPath);
    if (!listing) {
        ADD_FAILURE() << listPath << ": cannot be read";
        return corpus;
    }
    std::string folder = listPath;
    size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? "" : folder.substr(0, slash + 1);

    std::string line;
    for (int number = 1; std::getline(listing, line); number++) {
        std::istringstream fields(line);
        std::string file, reason, extra;
        if (!(fields >> file)) {
            continue; // a blank line
        }
        DatabaseStatus expected = DATABASE_OK;
        if (!(fields >> reason) || (fields >> extra)) {
            ADD_FAILURE() << listPath << ":" << number << ": not a FILE REASON pair: " << line;
        } else if (!FindDatabaseStatus(reason.c_str(), &expected) || expected == DATABASE_OK) {
            ADD_FAILURE() << listPath << ":" << number
                          << ": not a reason to reject a file: " << reason;
        } else {
            corpus.push_back(CorpusEntry{folder + file, expected});
        }
    }
    return corpus;
}
