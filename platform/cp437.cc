/*
 * Converts between CP437 bytes, Unicode code points and UTF-8, and decodes UTF-8 with a precise
 * reason for each rejection. One glyph table is the source for both directions: on first use it is
 * expanded into a UTF-8 string per byte and a reverse map for the upper half. DecodeUtf8 uses no
 * table; it reports a fault in its result, and DescribeUtf8Fault turns that into a phrase for an
 * error message.
 */
#include "platform/cp437.h"

#include <array>
#include <cstdio>
#include <unordered_map>

namespace tarno::platform {
namespace {

// Unicode of every CP437 byte as the PC's video hardware draws it.
// clang-format off
constexpr char16_t kGlyphs[256] = {
    u' ',    u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
    u' ', u'!', u'"', u'#', u'$', u'%', u'&', u'\'', u'(', u')', u'*', u'+', u',', u'-', u'.', u'/',
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':', u';', u'<', u'=', u'>', u'?',
    u'@', u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J', u'K', u'L', u'M', u'N', u'O',
    u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y', u'Z', u'[', u'\\', u']', u'^', u'_',
    u'`', u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j', u'k', u'l', u'm', u'n', u'o',
    u'p', u'q', u'r', u's', u't', u'u', u'v', u'w', u'x', u'y', u'z', u'{', u'|', u'}', u'~',
    u'\u2302',
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};
// clang-format on

struct Tables {
  // Indexed by the CP437 byte; Cp437ToUtf8 hands out views into these strings, so they must not
  // change once built.
  std::array<std::string, 256> utf8;
  std::unordered_map<char32_t, uint8_t> reverse;
  Tables() {
    for (int c = 0; c < 256; ++c) {
      AppendUtf8(utf8[c], kGlyphs[c]);
      // Only the upper half goes in, because UnicodeToCp437 returns codes below 128 unchanged. The
      // pictures drawn for bytes 1 to 31 and 127 are therefore one-way: byte 1 gives U+263A, but
      // U+263A gives -1.
      if (c >= 128) reverse.emplace(kGlyphs[c], static_cast<uint8_t>(c));
    }
    // Characters that are easy to type and look the same as a CP437 one.
    reverse.emplace(U'\u03B2', 225);  // Greek beta shares the slot of sharp s
    reverse.emplace(U'\u2211', 228);  // n-ary sum as capital sigma
    reverse.emplace(U'\u2126', 234);  // ohm sign as capital omega
    reverse.emplace(U'\u2205', 237);  // empty set as phi
    reverse.emplace(U'\u2208', 238);  // element of as epsilon
  }
};

// Built on the first call and kept for the rest of the program, which keeps the views from
// Cp437ToUtf8 valid.
const Tables& GetTables() {
  static const Tables tables;
  return tables;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t c) { return kGlyphs[c]; }

std::string_view Cp437ToUtf8(uint8_t c) { return GetTables().utf8[c]; }

// Returns -1 when the character has no CP437 form, so the result must be tested before it is
// narrowed to a byte.
int UnicodeToCp437(char32_t u) {
  if (u < 128) return static_cast<int>(u);
  const auto& reverse = GetTables().reverse;
  auto it = reverse.find(u);
  return it == reverse.end() ? -1 : it->second;
}

// Appends one to four bytes, with the lead byte's high bits giving the length and each later byte
// carrying six bits. U+2502, for example, becomes E2 94 82. The code is not checked for surrogates
// or for the U+10FFFF limit.
void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else if (u < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (u >> 12)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (u >> 18)));
    out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

// Needs at < text.size(). The length is set only for a sound multi-byte character; an ASCII
// character or a fault leaves it at the default from Utf8Char.
Utf8Char DecodeUtf8(std::string_view text, size_t at) {
  Utf8Char c;
  const auto b0 = static_cast<uint8_t>(text[at]);
  int extra = 0;
  char32_t min = 0;
  if (b0 < 0x80) {
    c.code = b0;
    return c;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1, c.code = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, c.code = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, c.code = b0 & 0x07, min = 0x10000;
  } else {
    // The raw byte is kept as the code so that DescribeUtf8Fault can print it.
    c.code = b0;
    c.fault = Utf8Fault::kStrayByte;
    return c;
  }
  for (int k = 1; k <= extra; ++k) {
    const size_t i = at + static_cast<size_t>(k);
    // The bounds test comes first, so a character cut off by the end of the text is never read
    // past it.
    if (i >= text.size() || (static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) {
      c.fault = Utf8Fault::kCutShort;
      return c;
    }
    c.code = (c.code << 6) | (static_cast<uint8_t>(text[i]) & 0x3F);
  }
  // Rejects a code that would fit in fewer bytes: C1 81 decodes to 0x41, below the two-byte
  // minimum of 0x80.
  if (c.code < min) {
    c.fault = Utf8Fault::kOverlong;
  } else if (c.code >= 0xD800 && c.code <= 0xDFFF) {
    c.fault = Utf8Fault::kSurrogate;
  } else if (c.code > 0x10FFFF) {
    c.fault = Utf8Fault::kBeyond;
  } else {
    c.length = static_cast<size_t>(extra) + 1;
  }
  return c;
}

std::string DescribeUtf8Fault(const Utf8Char& c) {
  char code[16];
  // Formatted before the switch because both the overlong and the surrogate messages use it.
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c.code));
  switch (c.fault) {
    case Utf8Fault::kNone:
      return "";
    case Utf8Fault::kStrayByte: {
      char byte[48];
      std::snprintf(byte, sizeof byte, "byte 0x%02X, which starts no character",
                    static_cast<unsigned>(c.code));
      return byte;
    }
    case Utf8Fault::kCutShort:
      return "a character cut short";
    case Utf8Fault::kOverlong:
      return std::string("an overlong form of ") + code;
    case Utf8Fault::kSurrogate:
      return std::string("the surrogate ") + code;
    case Utf8Fault::kBeyond:
      return "a code above U+10FFFF";
  }
  return "";
}

}  // namespace tarno::platform
