// UTF-8, escapes and numbers as every front end shows them.
#include "text.h"

#include <float.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <cmath>

namespace
{

const char REPLACEMENT_CHARACTER[] = "\xEF\xBF\xBD";
const char HEX_DIGITS[] = "0123456789ABCDEF";

// Characters that are valid UTF-8 but would act on the terminal or reorder
// the line around them: C1 controls (0x9B starts an escape sequence on some
// terminals), the line and paragraph separators, and the bidirectional marks,
// embeddings, overrides and isolates.
bool IsInvisibleControl(uint32_t code)
{
    return (code >= 0x80 && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
           (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// \xHH for a byte, \uHHHH for a character below U+10000.
void AppendEscape(std::string* shown, char kind, uint32_t value, int digits)
{
    *shown += '\\';
    *shown += kind;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        *shown += HEX_DIGITS[(value >> shift) & 0xF];
}

} // namespace

size_t DecodeUtf8(const char* text, size_t left, uint32_t* code)
{
    unsigned char lead = (unsigned char)text[0];
    if (lead < 0x80) {
        *code = lead;
        return 1;
    }
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || length > left)
        return 0;
    uint32_t value = lead & (0x7F >> length);
    for (size_t i = 1; i < length; i++) {
        unsigned char next = (unsigned char)text[i];
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    static const uint32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < SMALLEST[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code = value;
    return length;
}

bool IsValidUtf8(const char* text, size_t length)
{
    uint32_t code = 0;
    while (length > 0) {
        size_t sequence = DecodeUtf8(text, length, &code);
        if (sequence == 0)
            return false;
        text += sequence;
        length -= sequence;
    }
    return true;
}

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

std::string TextAsUtf8(const std::string& text)
{
    std::string clean;
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        size_t length = DecodeUtf8(text.data() + at, text.size() - at, &code);
        if (length == 0) {
            clean += REPLACEMENT_CHARACTER;
            at++;
        } else {
            clean.append(text, at, length);
            at += length;
        }
    }
    return clean;
}

size_t CountCharacters(const std::string& text)
{
    size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

std::string FormatNumber(double value, int decimals)
{
    if (std::isnan(value))
        value = 0;
    value = std::min(std::max(value, -DBL_MAX), DBL_MAX);
    decimals = std::min(std::max(decimals, 0), 17);
    // At most 15 digits before the point or the exponent, and 17 after it.
    char text[64];
    if (fabs(value) < 1e15)
        snprintf(text, sizeof text, "%.*f", decimals, value);
    else
        snprintf(text, sizeof text, "%.*e", decimals, value);
    // A value that rounds to zero reads 0, never -0.00.
    if (text[0] == '-' && strspn(text + 1, "0.") == strlen(text + 1))
        return text + 1;
    return text;
}

std::string FormatHundredths(int64_t value, bool withSign)
{
    char text[32];
    uint64_t magnitude = value < 0 ? (uint64_t)0 - (uint64_t)value : (uint64_t)value;
    snprintf(text, sizeof text, "%s%llu.%02llu", value < 0 ? "-" : (withSign ? "+" : ""),
             (unsigned long long)(magnitude / 100), (unsigned long long)(magnitude % 100));
    return text;
}

int64_t RoundToHundredths(double eV)
{
    // Far beyond any energy, and within what an int64_t holds.
    const double limit = 9e15;
    double hundredths = floor(eV * 100 + 0.5);
    if (!(hundredths > -limit))
        return (int64_t)-limit;
    return hundredths < limit ? (int64_t)hundredths : (int64_t)limit;
}
