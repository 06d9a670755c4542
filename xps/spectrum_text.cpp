#include "spectrum_text.h"

#include <string.h>

#include <charconv>
#include <cmath>

#include "text.h"

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\0';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

// Skips a run of digits; false when there is none.
bool SkipDigits(const char** at, const char* end)
{
    const char* start = *at;
    while (*at < end && IsDigit(**at))
        (*at)++;
    return *at > start;
}

// True when the text has the shape of a decimal number; the decimal mark's
// place (or null) goes to mark.
bool HasNumberShape(const char* at, const char* end, bool commaDecimal, const char** mark)
{
    *mark = NULL;
    if (at < end && (*at == '+' || *at == '-'))
        at++;
    bool digits = SkipDigits(&at, end);
    if (at < end && (*at == '.' || (commaDecimal && *at == ','))) {
        *mark = at++;
        digits = SkipDigits(&at, end) || digits;
    }
    if (!digits)
        return false;
    if (at < end && (*at == 'e' || *at == 'E')) {
        at++;
        if (at < end && (*at == '+' || *at == '-'))
            at++;
        if (!SkipDigits(&at, end))
            return false;
    }
    return at == end;
}

} // namespace

TextLines StartTextLines(const char* data, size_t size)
{
    TextLines lines = {data, data + size, '\n', 0};
    if (size >= 3 && memcmp(data, "\xEF\xBB\xBF", 3) == 0)
        lines.at += 3;
    size_t left = (size_t)(lines.end - lines.at);
    if (left > 0 && memchr(lines.at, '\n', left) == NULL && memchr(lines.at, '\r', left) != NULL)
        lines.lineEnd = '\r';
    return lines;
}

bool ReadTextLine(TextLines* lines, TextLine* line)
{
    if (lines->at >= lines->end)
        return false;
    const char* stop =
        (const char*)memchr(lines->at, lines->lineEnd, (size_t)(lines->end - lines->at));
    if (stop == NULL)
        stop = lines->end;
    line->begin = lines->at;
    line->end = stop;
    while (line->end > line->begin && line->end[-1] == '\r')
        line->end--;
    lines->at = stop < lines->end ? stop + 1 : stop;
    lines->number++;
    return true;
}

size_t CountLastLine(const TextLines& lines)
{
    return lines.number > 0 ? lines.number : 1;
}

size_t CountBytesLeft(const TextLines& lines)
{
    return (size_t)(lines.end - lines.at);
}

TextLine TrimTextLine(TextLine line)
{
    while (line.begin < line.end && IsBlank(line.begin[0]))
        line.begin++;
    while (line.end > line.begin && IsBlank(line.end[-1]))
        line.end--;
    return line;
}

bool IsBlankLine(TextLine line)
{
    line = TrimTextLine(line);
    return line.begin == line.end;
}

bool HoldsNul(TextLine line)
{
    return line.begin < line.end && memchr(line.begin, '\0', (size_t)(line.end - line.begin));
}

bool EqualsIgnoringCase(TextLine line, const char* text)
{
    size_t length = strlen(text);
    return (size_t)(line.end - line.begin) == length && StartsWithIgnoringCase(line, text);
}

bool StartsWithIgnoringCase(TextLine line, const char* prefix)
{
    size_t length = strlen(prefix);
    if ((size_t)(line.end - line.begin) < length)
        return false;
    for (size_t i = 0; i < length; i++)
        if (LowerAscii(line.begin[i]) != LowerAscii(prefix[i]))
            return false;
    return true;
}

bool ContainsIgnoringCase(const std::string& text, const char* part)
{
    size_t length = strlen(part);
    for (size_t start = 0; start + length <= text.size(); start++) {
        TextLine rest = {text.data() + start, text.data() + text.size()};
        if (StartsWithIgnoringCase(rest, part))
            return true;
    }
    return false;
}

std::string CopyTextLine(TextLine line)
{
    return std::string(line.begin, line.end);
}

std::string QuoteTextLine(TextLine line)
{
    line = TrimTextLine(line);
    if (line.begin == line.end)
        return "an empty line";
    // Whole characters only: a cut sequence would show as bytes.
    const size_t shown = 40;
    const char* stop = line.begin;
    while (stop < line.end) {
        uint32_t code;
        size_t length = DecodeUtf8(stop, (size_t)(line.end - stop), &code);
        length = length == 0 ? 1 : length;
        if (stop + length > line.begin + shown)
            break;
        stop += length;
    }
    return "'" + EscapeForMessage(std::string(line.begin, stop)) + (stop < line.end ? "...'" : "'");
}

bool ParseSpectrumReal(TextLine text, bool commaDecimal, double* value)
{
    text = TrimTextLine(text);
    const char* mark;
    if (!HasNumberShape(text.begin, text.end, commaDecimal, &mark))
        return false;
    // from_chars reads the C locale's form only: no '+', a '.' for the mark.
    char copy[64];
    const char* begin = text.begin + (text.begin[0] == '+');
    if (mark != NULL && *mark == ',') {
        size_t length = (size_t)(text.end - begin);
        if (length >= sizeof copy)
            return false;
        memcpy(copy, begin, length);
        copy[mark - begin] = '.';
        begin = copy;
        text.end = copy + length;
    }
    double result;
    std::from_chars_result read = std::from_chars(begin, text.end, result);
    if (read.ec != std::errc() || read.ptr != text.end || !std::isfinite(result))
        return false;
    *value = result;
    return true;
}

bool ParseSpectrumInteger(TextLine text, int64_t* value)
{
    text = TrimTextLine(text);
    const char* at = text.begin;
    bool negative = at < text.end && *at == '-';
    if (at < text.end && (*at == '+' || *at == '-'))
        at++;
    if (at == text.end)
        return false;
    const int64_t limit = 1000000000000000LL;
    int64_t result = 0;
    for (; at < text.end; at++) {
        if (!IsDigit(*at) || result > limit / 10)
            return false;
        result = result * 10 + (*at - '0');
    }
    if (result > limit)
        return false;
    *value = negative ? -result : result;
    return true;
}

bool IsUnknownValue(double value)
{
    // 1E37 as written, give or take the last digit of a float's printing.
    return std::fabs(value) >= 0.999 * SPECTRUM_UNKNOWN_VALUE;
}

bool FailSpectrum(SpectrumProblem* problem, size_t line, const std::string& reason)
{
    problem->line = line;
    problem->reason = EscapeForMessage(reason);
    return false;
}

double ConvertKineticEnergy(double kinetic, double photonEnergy, double workFunction)
{
    return photonEnergy - kinetic - workFunction;
}
