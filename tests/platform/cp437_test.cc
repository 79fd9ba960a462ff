/*
 * Checks code page 437 conversion in both directions, then UTF-8 encoding and strict decoding.
 * Expected values are mostly literals, so a mistake is not hidden by a matching one in the inverse
 * function; the loop over the high codes is what plays one conversion against the other. The tests
 * share no state and may run in any order.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace tarno::platform {
namespace {

TEST(Cp437, GlyphsOfNotableCodes) {
  struct Case {
    uint8_t code;
    const char* utf8;
  } cases[] = {
      {0x00, " "},      {0x01, "\u263A"}, {0x1F, "\u25BC"}, {'A', "A"},       {0x7F, "\u2302"},
      {0x80, "\u00C7"}, {0xB0, "\u2591"}, {0xC4, "\u2500"}, {0xC9, "\u2554"}, {0xDB, "\u2588"},
      {0xE1, "\u00DF"}, {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
  };
  // The cast makes a failure print the code as a number, where a uint8_t would print as a
  // character.
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUtf8(c.code), c.utf8) << int(c.code);
}

TEST(Cp437, UnicodeMapsBackToEveryHighCode) {
  // The counter is an int because a uint8_t wraps from 255 to 0 and would not end the loop. Two
  // high codes with the same Unicode value would fail too, as the way back can give only one of
  // them.
  for (int c = 128; c < 256; ++c) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(c))), c) << c;
  }
  EXPECT_EQ(UnicodeToCp437(U'a'), 'a');
  EXPECT_EQ(UnicodeToCp437(U'\u03B2'), 0xE1);  // beta typed for sharp s
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1);    // the euro sign has no code
  EXPECT_EQ(UnicodeToCp437(U'\U0001F600'), -1);
}

TEST(Cp437, Utf8EncodingLengths) {
  std::string s;
  AppendUtf8(s, U'\u007F');
  AppendUtf8(s, U'\u00E9');
  AppendUtf8(s, U'\u2554');
  AppendUtf8(s, U'\U0001F600');
  // One, two, three and four bytes in turn. U+00E9 is binary 00011 101001, which gives C3 and A9.
  EXPECT_EQ(s, "\x7F\xC3\xA9\xE2\x95\x94\xF0\x9F\x98\x80");
}

// The shortest and longest form of each length, the limits around the surrogates and
// U+10FFFF, and every way a text can fail to be UTF-8.
TEST(Cp437, Utf8DecodingAcceptsOnlyTheShortestFormOfACharacter) {
  struct Case {
    std::string bytes;
    // On a fault this holds what the description prints: the byte itself for a stray byte, the
    // decoded value for an overlong form or a surrogate.
    char32_t code;
    // Bytes used up. Every fault uses one, so a caller can go on at the next byte.
    size_t length;
    Utf8Fault fault;
    const char* described;
  };
  const Case cases[] = {
      {"A", U'A', 1, Utf8Fault::kNone, ""},
      {"\x7F", 0x7F, 1, Utf8Fault::kNone, ""},
      {"\xC2\x80", 0x80, 2, Utf8Fault::kNone, ""},
      {"\xE0\xA0\x80", 0x800, 3, Utf8Fault::kNone, ""},
      {"\xED\x9F\xBF", 0xD7FF, 3, Utf8Fault::kNone, ""},
      {"\xEE\x80\x80", 0xE000, 3, Utf8Fault::kNone, ""},
      {"\xF0\x90\x80\x80", 0x10000, 4, Utf8Fault::kNone, ""},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, Utf8Fault::kNone, ""},
      {"\xC0\xAF", 0x2F, 1, Utf8Fault::kOverlong, "an overlong form of U+002F"},
      {"\xE0\x9F\xBF", 0x7FF, 1, Utf8Fault::kOverlong, "an overlong form of U+07FF"},
      {"\xF0\x8F\xBF\xBF", 0xFFFF, 1, Utf8Fault::kOverlong, "an overlong form of U+FFFF"},
      {"\xED\xA0\x80", 0xD800, 1, Utf8Fault::kSurrogate, "the surrogate U+D800"},
      {"\xED\xBF\xBF", 0xDFFF, 1, Utf8Fault::kSurrogate, "the surrogate U+DFFF"},
      {"\xF4\x90\x80\x80", 0x110000, 1, Utf8Fault::kBeyond, "a code above U+10FFFF"},
      {"\x80", 0x80, 1, Utf8Fault::kStrayByte, "byte 0x80, which starts no character"},
      {"\xF8\x88\x80\x80\x80", 0xF8, 1, Utf8Fault::kStrayByte,
       "byte 0xF8, which starts no character"},
      {"\xE2\x82", 0, 1, Utf8Fault::kCutShort, "a character cut short"},
      {"\xE2(x", 0, 1, Utf8Fault::kCutShort, "a character cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.described);
    const Utf8Char u = DecodeUtf8(c.bytes, 0);
    EXPECT_EQ(u.fault, c.fault);
    EXPECT_EQ(u.length, c.length);
    // A character cut short yields no complete code, so there is nothing to compare.
    if (c.fault != Utf8Fault::kCutShort) {
      EXPECT_EQ(u.code, c.code);
    }
    EXPECT_EQ(DescribeUtf8Fault(u), c.described);
  }
  // Decoding starts where it is asked to.
  EXPECT_EQ(DecodeUtf8("ab\xC3\xA9", 2).code, U'\u00E9');
}

}  // namespace
}  // namespace tarno::platform
