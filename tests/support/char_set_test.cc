/*
 * Pins the byte set at two levels: the exact bits in its bytes array, and membership as
 * SetContains reports it for the codes 0 to 255. The first three tests work on local sets. The
 * last one reads the shared exit-key set and so resets it first.
 */
#include "support/char_set.h"

#include <gtest/gtest.h>

namespace tarno::support {
namespace {

TEST(CharSet, CodeCIsBitCMod8OfByteCDiv8) {
  CharSet set;
  for (uint8_t c : {0, 9, 17, 255}) SetInclude(set, c);
  CharSet want;
  // Code 9 is byte 1, bit 1 (0x02); 17 is byte 2, bit 1 (0x02); 255 is byte 31, bit 7 (0x80).
  want.bytes[0] = 0x01;
  want.bytes[1] = 0x02;
  want.bytes[2] = 0x02;
  want.bytes[31] = 0x80;
  EXPECT_EQ(set, want);
  SetExclude(set, 9);
  SetExclude(set, 10);  // not a member: no change
  want.bytes[1] = 0;
  EXPECT_EQ(set, want);
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(SetContains(set, c), c == 0 || c == 17 || c == 255) << c;
  }
}

TEST(CharSet, BuildersClearFirstAndListsEndAtZero) {
  CharSet set;
  SetInclude(set, 'Q');
  SetFromList(set, {'A', 'B', 0, 'C'});
  EXPECT_TRUE(SetContains(set, 'A') && SetContains(set, 'B'));
  // The 0 ends the list, so 'C' is not reached and 0 itself does not join; 'Q' is gone because
  // building clears the set.
  EXPECT_FALSE(SetContains(set, 'C') || SetContains(set, 'Q') || SetContains(set, 0));
  SetFromText(set, "x\xfa");
  EXPECT_TRUE(SetContains(set, 'x') && SetContains(set, 0xfa));
  EXPECT_FALSE(SetContains(set, 'A'));
}

TEST(CharSet, UnionAndIntersectionByteWise) {
  CharSet a, b, dest;
  SetFromText(a, "abc\x80");
  SetFromText(b, "bcd\xff");
  SetUnion(dest, a, b);
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(SetContains(dest, c), SetContains(a, c) || SetContains(b, c)) << c;
  }
  SetIntersect(a, a, b);  // dest may be an operand
  CharSet want;
  SetFromText(want, "bc");
  EXPECT_EQ(a, want);
}

TEST(CharSet, ExitKeysStartWithTheEditorsKeys) {
  ResetExitKeySetForTest();
  auto member = [](int k) {
    return k == 132 || (k >= 187 && k <= 190) || (k >= 192 && k <= 196) || k == 200 || k == 201 ||
           k == 208 || k == 209 || (k >= 212 && k <= 241) || (k >= 245 && k <= 247);
  };
  for (int k = 0; k < 256; ++k) EXPECT_EQ(SetContains(ExitKeySet(), k), member(k)) << k;
}

}  // namespace
}  // namespace tarno::support
