/*
 * Checks the conversions between code page 437, Unicode and UTF-8. One table pins single glyphs, a
 * loop sends the high half of the page to Unicode and back, and the last case pins the encoder's
 * output.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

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
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUtf8(c.code), c.utf8) << int(c.code);
}

TEST(Cp437, UnicodeMapsBackToEveryHighCode) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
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
  // The four characters take 1, 2, 3 and 4 bytes.
  EXPECT_EQ(s, "\x7F\xC3\xA9\xE2\x95\x94\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace tarno::platform
