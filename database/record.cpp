#include "record.h"

#include <stdio.h>
#include <string.h>

unsigned ElementKeyFromText(const char* symbol)
{
    if (symbol == NULL || symbol[0] == '\0')
        return 0;
    return (unsigned)(unsigned char)symbol[0] | ((unsigned)(unsigned char)symbol[1] << 8);
}

char* CopyText(char* dst, const char* src, size_t n)
{
    memcpy(dst, src, n);
    dst[n] = '\0';
    return dst + n + 1;
}

const char* NextString(const char* strings)
{
    return strings + strlen(strings) + 1;
}

int FormatEnergy(uint32_t value, char* buffer)
{
    return sprintf(buffer, "%lu.%02lu", (unsigned long)(value / 100), (unsigned long)(value % 100));
}

int FormatDetailCode(uint32_t detailCode, char* buffer)
{
    unsigned prefix = DetailPrefix(detailCode);
    unsigned long number = detailCode & DETAIL_NUMBER_MASK;
    if (prefix == 0)
        return sprintf(buffer, "%lu", number);
    if (detailCode & DETAIL_DASH_FLAG)
        return sprintf(buffer, "%c-%lu", (char)prefix, number);
    return sprintf(buffer, "%c%lu", (char)prefix, number);
}

// Length of a stored text without its NUL; a validated file has length >= 1,
// and a zero byte is treated as an empty text rather than wrapping.
static size_t StoredTextLength(unsigned char lengthWithNul)
{
    return lengthWithNul > 0 ? (size_t)lengthWithNul - 1 : 0;
}

void FormatRecord(const EnergyRecord* record, char* buffer)
{
    if (record == NULL || buffer == NULL)
        return;
    char* out = buffer;
    // The element is the symbol bytes up to the first NUL, so a record of no
    // element gives an empty string and never a second, shifted one.
    char symbol[2] = {(char)record->symbol1, (char)record->symbol2};
    out = CopyText(out, symbol, record->symbol1 == 0 ? 0 : (record->symbol2 == 0 ? 1 : 2));
    out = CopyText(out, RecordLine(record), StoredTextLength(record->lineLength));
    out = CopyText(out, RecordFormula(record), StoredTextLength(record->formulaLength));
    out += FormatEnergy(RecordEnergy(record), out) + 1;
    out += FormatDetailCode(RecordDetailCode(record), out) + 1;
    *out = '\0';
}

uint32_t ParseEnergyText(const char* text, size_t maxChars)
{
    uint64_t value = 0;
    int seenPoint = 0;
    int fractionDigits = 0;
    for (size_t i = 0; text != NULL && i < maxChars && text[i] != '\0'; i++) {
        char c = text[i];
        if (c == '.' && !seenPoint) {
            seenPoint = 1;
        } else if (c >= '0' && c <= '9') {
            if (seenPoint && fractionDigits == 2)
                continue; // digits past the second fraction digit are cut
            fractionDigits += seenPoint;
            value = value * 10 + (uint64_t)(c - '0');
            // Saturate early so the 64-bit accumulator can never overflow.
            if (value > (uint64_t)ENERGY_TEXT_MAX_VALUE * 100)
                value = (uint64_t)ENERGY_TEXT_MAX_VALUE * 100 + 1;
        }
    }
    for (; fractionDigits < 2; fractionDigits++)
        value *= 10;
    return value > ENERGY_TEXT_MAX_VALUE ? ENERGY_TEXT_MAX_VALUE : (uint32_t)value;
}
