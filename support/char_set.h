// Sets of character codes and key codes: 256 bits, code c being bit c mod 8 (bit 0 the
// least significant) of byte c div 8, so the set can be stored or compared as 32 bytes.
#ifndef TARNO_SUPPORT_CHAR_SET_H_
#define TARNO_SUPPORT_CHAR_SET_H_

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace tarno::support {

struct CharSet {
  std::array<uint8_t, 32> bytes{};
  friend bool operator==(const CharSet&, const CharSet&) = default;
};
static_assert(sizeof(CharSet) == 32);

// Clears the set, then includes each code of the list up to its first 0 (the list's end
// marker; codes after it are ignored).
void SetFromList(CharSet& set, std::initializer_list<uint8_t> codes);
// Clears the set, then includes each character of the text.
void SetFromText(CharSet& set, std::string_view text);
void SetInclude(CharSet& set, uint8_t code);
void SetExclude(CharSet& set, uint8_t code);
bool SetContains(const CharSet& set, uint8_t code);
// Byte-wise OR and AND of the 32 bytes; dest may be one of the operands.
void SetUnion(CharSet& dest, const CharSet& a, const CharSet& b);
void SetIntersect(CharSet& dest, const CharSet& a, const CharSet& b);

// The line editor's exit keys: the key codes that end a field when they come from an
// extended key. It starts with Ctrl-PgUp, F1-F4, F6-F10, Up, PgUp, Down, PgDn, the
// shifted, Ctrl and Alt function keys, Ctrl-End, Ctrl-PgDn and Ctrl-Home; the strings
// initialiser adds Ctrl-Enter, Tab and Shift-Tab, and the main menu loop adds Alt-X.
// F5 is never in it.
CharSet& ExitKeySet();
// Puts the exit keys back to their starting members (tests).
void ResetExitKeySetForTest();

}  // namespace tarno::support

#endif  // TARNO_SUPPORT_CHAR_SET_H_
