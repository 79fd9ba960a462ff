// Numbers to text for fixed-width fields and back. The decimal character is the
// country's (support/dates.h), never the process locale's.
#ifndef TARNO_SUPPORT_NUMBERS_H_
#define TARNO_SUPPORT_NUMBERS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace tarno::support {

// Widths above this are taken as this (the formats' scratch buffer held 256 bytes);
// negative widths as 0.
inline constexpr int kMaxNumberWidth = 255;

// The value in decimal, right-aligned with blanks in width columns; a value that needs
// more columns keeps only its first width characters.
std::string LongToText(int32_t value, int width);
// The value with exactly decimals decimals (6 when negative), right-aligned in width and
// cut to its first width characters when longer; the point is then the DecimalChar.
std::string RealToText(double value, int width, int decimals);
// The number a text holds: all blanks removed, the first DecimalChar read as the point,
// then after any other leading white space an optional sign, digits, fraction and
// exponent up to the first other character. Only decimal digits count (no hexadecimal,
// infinity or NaN); 0 when there are none; an overflow gives an infinity, an underflow 0.
double TextToReal(std::string_view text);
// Leading blanks and tabs skipped, an optional sign, decimal digits up to the first
// non-digit; 0 without digits. A value beyond 32 bits is held at INT32_MAX / INT32_MIN.
int32_t TextToLong(std::string_view text);
// "$" and the value in upper-case hexadecimal ("$-" and the absolute value's digits
// for a negative value), right-aligned in width and never cut.
std::string HexText(int16_t value, int width);

inline int32_t LongMax(int32_t a, int32_t b) { return a > b ? a : b; }
inline int32_t LongMin(int32_t a, int32_t b) { return a < b ? a : b; }

}  // namespace tarno::support

#endif  // TARNO_SUPPORT_NUMBERS_H_
