// Lines and numbers of the text formats spectra come in, shared by the
// VAMAS, .xy and two-column readers. Everything works on a buffer in memory.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "spectrum.h"

// A walk over the lines of a text. A line ends at LF and the CRs just before
// it are dropped, so LF, CR LF and CR CR LF (CR LF written through a
// text-mode stream) end lines alike, even mixed in one file. A text without
// any LF ends its lines with CR. A UTF-8 byte-order mark is skipped.
struct TextLines {
    const char* at;
    const char* end;
    char lineEnd;
    size_t number; // of the line last read, 1-based; 0 before the first
};

// A line without its line end; not NUL-terminated (it may hold NULs).
struct TextLine {
    const char* begin;
    const char* end;
};

TextLines StartTextLines(const char* data, size_t size);

// The next line; false at the end of the text.
bool ReadTextLine(TextLines* lines, TextLine* line);

// The line a problem at the end of the text is on: the last line (1 for an
// empty text).
size_t CountLastLine(const TextLines& lines);

// The bytes not yet read: every line still to come takes at least one, so a
// count of lines larger than this cannot be backed by the file.
size_t CountBytesLeft(const TextLines& lines);

// Without the blanks (space, tab, CR, NUL) at both ends.
TextLine TrimTextLine(TextLine line);

bool IsBlankLine(TextLine line);
bool HoldsNul(TextLine line);

// Text comparisons that ignore ASCII case.
bool EqualsIgnoringCase(TextLine line, const char* text);
bool StartsWithIgnoringCase(TextLine line, const char* prefix);
bool ContainsIgnoringCase(const std::string& text, const char* part);

std::string CopyTextLine(TextLine line);

// The line as a message shows it: quoted, at most 40 bytes of whole
// characters, through EscapeForMessage; "an empty line" when there is
// nothing.
std::string QuoteTextLine(TextLine line);

// A decimal number, the whole text: an optional sign, digits with an optional
// decimal mark, an optional exponent ("1486.6", "-0.1", "1E+37", "70E-9",
// ".5"). With commaDecimal a ',' may stand for the decimal point. No
// infinities, NaNs, hexadecimal or thousands separators; false for anything
// else and for values beyond the range of a double.
bool ParseSpectrumReal(TextLine text, bool commaDecimal, double* value);

// An optional sign and digits, the whole text, at most 10^15 in size.
bool ParseSpectrumInteger(TextLine text, int64_t* value);

// VAMAS writes 1E37 (or 1e+037) where a value is not known. No energy,
// intensity or time comes near it, so the other readers refuse such values:
// sums and differences of the rest stay finite.
#define SPECTRUM_UNKNOWN_VALUE 1e37
bool IsUnknownValue(double value);

// Sets the problem and returns false, so a reader can `return Fail(...)`.
// The reason is kept as EscapeForMessage shows it: the texts of the file it
// quotes (names, labels, lines) can do nothing to a terminal or a window.
bool FailSpectrum(SpectrumProblem* problem, size_t line, const std::string& reason);

// The three readers behind ReadSpectrum. Each fills blocks from the start
// and checks every count against the bytes left before it allocates.
bool ReadVamasSpectrum(const char* data, size_t size, const SpectrumReadOptions& options,
                       std::vector<SpectrumBlock>* blocks, SpectrumProblem* problem);
bool ReadSpecsXySpectrum(const char* data, size_t size, const SpectrumReadOptions& options,
                         std::vector<SpectrumBlock>* blocks, SpectrumProblem* problem);
bool ReadTwoColumnSpectrum(const char* data, size_t size, const SpectrumReadOptions& options,
                           std::vector<SpectrumBlock>* blocks, SpectrumProblem* problem);

// Binding energy from a kinetic energy: photon energy - kinetic - the work
// function the user gave (instruments have applied their own already).
double ConvertKineticEnergy(double kinetic, double photonEnergy, double workFunction);
