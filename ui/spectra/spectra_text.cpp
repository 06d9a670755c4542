// Texts of the spectrum window: strings of the string table with their
// inserts, file names and energies as the window shows them.
#include "spectra_state.h"

#include "strings.h"
#include "text.h"

std::string FormatText(UINT id, const std::vector<std::string>& inserts)
{
    char* format = LoadStringAlloc(id);
    if (format == NULL)
        return "";
    std::vector<DWORD_PTR> arguments;
    for (const std::string& insert : inserts)
        arguments.push_back((DWORD_PTR)insert.c_str());
    // FormatMessage allocates the result with LocalAlloc.
    char* formatted = NULL;
    DWORD flags = FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                  (inserts.empty() ? FORMAT_MESSAGE_IGNORE_INSERTS : FORMAT_MESSAGE_ARGUMENT_ARRAY);
    DWORD length = FormatMessageA(flags, format, 0, 0, (LPSTR)&formatted, 0,
                                  inserts.empty() ? NULL : (va_list*)arguments.data());
    std::string text = length > 0 && formatted != NULL ? std::string(formatted, length) : format;
    FreeText(formatted);
    FreeText(format);
    return text;
}

std::string FileNameOf(const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FormatEnergyText(double eV)
{
    return FormatHundredths(RoundToHundredths(eV), false);
}
