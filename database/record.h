// One record of the data file, its five display strings, and energy text.
// Portable: no window system here.
#pragma once

#include <stddef.h>
#include <stdint.h>

// A record as it lies in the mapped file: a 12-byte head followed by the
// NUL-terminated line text and the NUL-terminated formula text. Records are
// not aligned, so the 32-bit fields are kept as bytes and read with the
// accessors below.
struct EnergyRecord {
    unsigned char energy[4];     // u32 LE, hundredths of an electronvolt
    unsigned char detailCode[4]; // u32 LE: number, prefix character, dash flag
    unsigned char symbol1;       // first character of the element symbol
    unsigned char symbol2;       // second character, 0 for one-letter symbols
    unsigned char lineLength;    // line text size, NUL included
    unsigned char formulaLength; // formula text size, NUL included
};

enum {
    RECORD_HEAD_SIZE = 12,
    RECORD_FIELD_COUNT = 5, // element, line, formula, energy, detail code
    RECORD_TEXT_BUFFER_SIZE = 1024,
    RECORD_MAX_TEXT_LENGTH = 254, // longest line or formula text, NUL excluded
};

// Detail code layout: bits 0-23 the number, 24-30 a prefix character, 31 a dash.
#define DETAIL_NUMBER_MASK 0x00FFFFFFu
#define DETAIL_PREFIX_SHIFT 24
#define DETAIL_PREFIX_MASK 0x7Fu
#define DETAIL_DASH_FLAG 0x80000000u

// The largest energy value whose text ("9999999.99") fits the 10-character
// energy fields; typed numbers saturate here.
#define ENERGY_TEXT_MAX_VALUE 999999999u
#define ENERGY_FIELD_MAX_CHARS 10
// Those characters in UTF-8: up to three bytes for each UTF-16 unit.
#define ENERGY_FIELD_MAX_BYTES (3 * ENERGY_FIELD_MAX_CHARS)

// The accessors are inline: every query calls them for every record.
inline unsigned DetailPrefix(uint32_t detailCode)
{
    return (detailCode >> DETAIL_PREFIX_SHIFT) & DETAIL_PREFIX_MASK;
}

inline uint32_t ReadU32(const unsigned char* bytes)
{
    return (uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) | ((uint32_t)bytes[2] << 16) |
           ((uint32_t)bytes[3] << 24);
}

inline uint32_t RecordEnergy(const EnergyRecord* record)
{
    return ReadU32(record->energy);
}

inline uint32_t RecordDetailCode(const EnergyRecord* record)
{
    return ReadU32(record->detailCode);
}

// The two symbol bytes as a little-endian u16: Fe is 0x6546, C is 0x0043.
inline unsigned RecordElementKey(const EnergyRecord* record)
{
    return (unsigned)record->symbol1 | ((unsigned)record->symbol2 << 8);
}

inline const char* RecordLine(const EnergyRecord* record)
{
    return (const char*)record + RECORD_HEAD_SIZE;
}

inline const char* RecordFormula(const EnergyRecord* record)
{
    return RecordLine(record) + record->lineLength;
}

inline size_t RecordSize(const EnergyRecord* record)
{
    return RECORD_HEAD_SIZE + (size_t)record->lineLength + record->formulaLength;
}

// Element key of a typed symbol (at most two characters are read); "" gives 0.
unsigned ElementKeyFromText(const char* symbol);

// Copies exactly n bytes, writes a NUL after them, returns the byte after it.
char* CopyText(char* dst, const char* src, size_t n);

// The string after the current one of a string list.
const char* NextString(const char* strings);

// Writes the record's five strings (element, line, formula, energy, detail
// code) as a string list closed by one more NUL. Always five strings, even
// when some are empty: consumers take RECORD_FIELD_COUNT strings from it.
// buffer must hold RECORD_TEXT_BUFFER_SIZE bytes. Null arguments do nothing.
void FormatRecord(const EnergyRecord* record, char* buffer);

// "%lu.%02lu" of value / 100 and value % 100; buffer of at least 12 bytes.
int FormatEnergy(uint32_t value, char* buffer);

// Display form of a detail code: A12345, A-12345 or 12345; buffer >= 16 bytes.
int FormatDetailCode(uint32_t detailCode, char* buffer);

// The typed-energy rule: digits kept, the first '.' is the decimal point,
// everything else dropped, two fraction digits (cut, not rounded), and the
// value saturates at ENERGY_TEXT_MAX_VALUE. Reads at most maxChars characters.
uint32_t ParseEnergyText(const char* text, size_t maxChars);
