// Names and arguments as the tools show them in messages.
#include "commands.h"
#include "csv_records.h"

namespace
{

// Characters that are valid UTF-8 but would act on the terminal or reorder
// the line around them: C1 controls (0x9B starts an escape sequence on some
// terminals), the line and paragraph separators, and the bidirectional marks,
// embeddings, overrides and isolates.
bool IsInvisibleControl(uint32_t code)
{
    return (code >= 0x80 && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
           (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

const char HEX_DIGITS[] = "0123456789ABCDEF";

// \xHH for a byte, \uHHHH for a character below U+10000.
void AppendEscape(std::string* shown, char kind, uint32_t value, int digits)
{
    *shown += '\\';
    *shown += kind;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        *shown += HEX_DIGITS[(value >> shift) & 0xF];
}

} // namespace

std::string EscapeForMessage(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        size_t length = DecodeUtf8(text.data() + at, text.size() - at, &code);
        if (length == 0) {
            AppendEscape(&shown, 'x', (unsigned char)text[at], 2);
            at++;
            continue;
        }
        if (code == '\n')
            shown += "\\n";
        else if (code == '\r')
            shown += "\\r";
        else if (code == '\t')
            shown += "\\t";
        else if (code < 0x20 || code == 0x7F)
            AppendEscape(&shown, 'x', code, 2);
        else if (IsInvisibleControl(code))
            AppendEscape(&shown, 'u', code, 4);
        else
            shown.append(text, at, length);
        at += length;
    }
    return shown;
}
