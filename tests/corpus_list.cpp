#include "corpus_list.h"

#include <fstream>

static DatabaseStatus StatusByName(const std::string& name)
{
    static const struct {
        const char* name;
        DatabaseStatus status;
    } STATUS_NAMES[] = {
        {"DATABASE_TOO_SMALL", DATABASE_TOO_SMALL},
        {"DATABASE_BAD_MAGIC", DATABASE_BAD_MAGIC},
        {"DATABASE_BAD_SIZE_FIELD", DATABASE_BAD_SIZE_FIELD},
        {"DATABASE_RECORD_TRUNCATED", DATABASE_RECORD_TRUNCATED},
        {"DATABASE_EMPTY_LENGTH", DATABASE_EMPTY_LENGTH},
        {"DATABASE_TEXT_UNTERMINATED", DATABASE_TEXT_UNTERMINATED},
        {"DATABASE_TEXT_HAS_NUL", DATABASE_TEXT_HAS_NUL},
        {"DATABASE_BAD_SYMBOL", DATABASE_BAD_SYMBOL},
        {"DATABASE_BAD_DETAIL_PREFIX", DATABASE_BAD_DETAIL_PREFIX},
    };
    for (const auto& entry : STATUS_NAMES)
        if (name == entry.name)
            return entry.status;
    return DATABASE_OK;
}

std::vector<CorpusEntry> LoadCorpus()
{
    std::vector<CorpusEntry> corpus;
    std::ifstream listing("corpus/expected.txt");
    std::string file, reason;
    while (listing >> file >> reason)
        corpus.push_back(CorpusEntry{"corpus/" + file, StatusByName(reason)});
    return corpus;
}
