// Code page 437, the character set of the program's screens and files, and its
// translation to and from Unicode for the terminal; and UTF-8, the form of the Unicode
// text the program reads (resource and manual sources, key scripts, screen dumps).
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

// Why a text is not UTF-8 where it is not. Text is read as strictly as the key decoder
// reads keys: an overlong form (C0 AF for '/'), a surrogate (U+D800 ... U+DFFF) and a
// code above U+10FFFF are refused like a byte that starts no character and a sequence
// cut short by the end of the text or by a byte that is no continuation.
enum class Utf8Fault : uint8_t { kNone, kStrayByte, kCutShort, kOverlong, kSurrogate, kBeyond };

struct Utf8Char {
  char32_t code = 0;  // the character; for a fault the value its bytes spell (the byte itself
                      // for a stray one)
  size_t length = 1;  // bytes it takes; 1 for a fault
  Utf8Fault fault = Utf8Fault::kNone;
};

// The character that starts at text[at]; at must lie inside the text.
Utf8Char DecodeUtf8(std::string_view text, size_t at);

// A fault in words, for an error message: "an overlong form of U+002F", "the surrogate
// U+D800", "a character cut short", "byte 0x80, which starts no character", "a code above
// U+10FFFF".
std::string DescribeUtf8Fault(const Utf8Char& c);

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_CP437_H_
