// Case conversion of keys and texts, and the plain-ASCII filter for printers. The
// tables follow code page 437: the upper-case table folds the accented lower-case
// letters to their capitals, or to the plain capital where the code page has no
// accented one (0x83 'â' to 'A').
#ifndef TARNO_SCREEN_CASE_TABLES_H_
#define TARNO_SCREEN_CASE_TABLES_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/keyboard.h"

namespace tarno::screen {

using CaseTable = std::array<uint8_t, 256>;

// The 256-entry tables every conversion goes through.
const CaseTable& UpperCaseTable();
const CaseTable& LowerCaseTable();

// The key through the upper- (lower-) case table, or unchanged when the last key read
// was an extended key: an extended code is a scan code, not a character.
KeyCode ToUpperKey(KeyCode key);
KeyCode ToLowerKey(KeyCode key);

// The text through the upper- (lower-) case table, character by character. Clears
// LastKeyExtended first, since every byte of a text is a character.
std::string UpperCaseString(std::string_view source);
std::string LowerCaseString(std::string_view source);

// The box-drawing and block characters 179-223 have a plain-ASCII stand-in each.
inline constexpr uint8_t kPlainAsciiFirst = 179;
inline constexpr uint8_t kPlainAsciiLast = 223;
// The stand-in of c, or 0 when c has none.
uint8_t PlainAsciiReplacement(uint8_t c);

// What a printer gets for c: a control character (below 32) becomes a blank; a
// character 128-255 becomes its plain-ASCII stand-in, or a blank when it has none,
// unless keep_extended is set; anything else is c.
uint8_t PlainAsciiChar(uint8_t c, bool keep_extended);

}  // namespace tarno::screen

#endif  // TARNO_SCREEN_CASE_TABLES_H_
