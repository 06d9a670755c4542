// What every tool's command line shares.
#include "arguments.h"

#include <string.h>

#include "vantelix_version.h"

bool AnswerHelpOrVersion(int argc, char** argv, const char* program, const char* usage, FILE* out)
{
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0) {
            fputs(usage, out);
            return true;
        }
        if (strcmp(argv[i], "--version") == 0) {
            fprintf(out, "%s (Vantelix) %s\n", program, VANTELIX_VERSION_SHORT);
            return true;
        }
    }
    return false;
}

bool SplitInlineValue(std::string* arg, std::string* value)
{
    size_t equals = arg->find('=');
    if (arg->compare(0, 2, "--") != 0 || equals == std::string::npos)
        return false;
    *value = arg->substr(equals + 1);
    arg->erase(equals);
    return true;
}
