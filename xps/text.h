// Text as Vantelix shows it: UTF-8 read character by character, names and
// texts from files made safe for a message, a terminal or a file of UTF-8,
// and energies in hundredths of an eV written as numbers. Every front end
// (the command-line tools, the windows) shows text through these, so that a
// name looks the same wherever it appears.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

// The length of the valid UTF-8 sequence at text (left bytes remain), or 0
// when there is none: a stray continuation byte, an overlong form, a
// surrogate, a value above U+10FFFF or a cut sequence. code receives the
// character.
size_t DecodeUtf8(const char* text, size_t left, uint32_t* code);

// True when the bytes are UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(const char* text, size_t length);

// A name, an argument or a text from a file as every message and every
// table shows it, so that a message stays one line and nothing in a name
// acts on the terminal or reorders the line.
// Valid UTF-8 text is kept as it is, backslashes included (Windows paths are
// full of them). Shown as escapes instead: line feed, carriage return and
// tab as \n, \r and \t; other C0 controls, DEL and each byte that is not part
// of valid UTF-8 as \xHH; C1 controls, U+2028/U+2029 and the bidirectional
// controls as \uHHHH.
std::string EscapeForMessage(const std::string& text);

// Text as valid UTF-8: bytes that are not UTF-8 become U+FFFD.
std::string TextAsUtf8(const std::string& text);
// Characters, not bytes, of valid UTF-8 text.
size_t CountCharacters(const std::string& text);

// A number with decimals after the point ("%.2f"), written whole: beyond
// 10^15 in size with an exponent instead ("1.00e+36"), never cut by a
// buffer; an infinity (an overflow) as the largest finite number of its
// sign and a NaN as 0, so no "inf" or "nan" is ever shown.
std::string FormatNumber(double value, int decimals);

// "123.45" from hundredths; a leading '+' or '-' with withSign.
std::string FormatHundredths(int64_t value, bool withSign);
// The hundredths nearest to an energy in eV.
int64_t RoundToHundredths(double eV);
