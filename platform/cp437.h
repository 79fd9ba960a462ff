// Code page 437, the character set of the program's screens and files, and its
// translation to and from Unicode for the terminal.
#ifndef TARNO_PLATFORM_CP437_H_
#define TARNO_PLATFORM_CP437_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace tarno::platform {

// The character a CP437 byte shows on a PC screen: 0 is a blank, 1-31 and 127 are
// their video glyphs (☺ ☻ ♥ … ⌂), 255 is a no-break space.
char32_t Cp437ToUnicode(uint8_t c);

// The same character as UTF-8 bytes, ready to write to a terminal.
std::string_view Cp437ToUtf8(uint8_t c);

// The CP437 code of a Unicode character typed or read as text, or -1 when code page
// 437 has no such character. Codes below 128 map to themselves.
int UnicodeToCp437(char32_t u);

// Appends the UTF-8 encoding of one code point.
void AppendUtf8(std::string& out, char32_t u);

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_CP437_H_
