/*
 * Checks the text helpers at their edges: positions outside the text, negative counts, empty texts
 * and embedded NULs. Positions count from 0, and a text ends at its first NUL even when the
 * std::string holds more. The larger groups run a table of cases through the helpers and print the
 * failing input, so a new edge case is one more row. Helpers that change their argument get a
 * fresh copy for each row. The last test works on the shared exit key set instead and resets it
 * before and after.
 */
#include "support/strings.h"

#include <gtest/gtest.h>

#include <string>

#include "support/char_set.h"

namespace tarno::support {
namespace {

using namespace std::string_literals;

// Both functions must agree on every row. A negative start is moved to 0 without shortening the
// count: start -2 with count 2 gives "AB", not an empty text.
TEST(Strings, SubTextAndCopyFromPosStopAtTheEnd) {
  struct Case {
    const char* text;
    int start, count;
    const char* want;
  } cases[] = {
      {"ABCDEF", 4, 5, "EF"},  {"ABCDEF", 6, 1, ""},    {"ABCDEF", 9, 1, ""},  {"ABCDEF", 0, 0, ""},
      {"ABCDEF", 1, 3, "BCD"}, {"ABCDEF", -2, 2, "AB"}, {"ABCDEF", 2, -1, ""}, {"", 0, 3, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SubText(c.text, c.start, c.count), c.want) << c.text << " " << c.start;
    EXPECT_EQ(CopyFromPos(c.text, c.start, c.count), c.want) << c.text << " " << c.start;
  }
  // A text ends at its first NUL.
  EXPECT_EQ(SubText("AB\0CD"s, 1, 5), "B");
  // Index 3 holds 'C' in the std::string, but the text is only two characters long, so the start
  // is already past its end.
  EXPECT_EQ(SubText("AB\0CD"s, 3, 1), "");
}

// A count that runs past the end removes the rest, while a negative count or a position at the end
// changes nothing. An insert position past the end appends: 5 in "ABC" acts like 3.
TEST(Strings, DeleteAndInsertInPlace) {
  struct Case {
    const char* text;
    int pos, count;
    const char* want;
  } deletes[] = {
      {"ABCDEF", 2, 10, "AB"},    {"ABCDEF", 2, 2, "ABEF"}, {"ABCDEF", 2, 0, "ABCDEF"},
      {"ABCDEF", 6, 1, "ABCDEF"}, {"ABCDEF", 0, 6, ""},     {"ABCDEF", 1, -3, "ABCDEF"},
  };
  for (const Case& c : deletes) {
    std::string s = c.text;
    DeleteText(s, c.pos, c.count);
    EXPECT_EQ(s, c.want) << c.text << " " << c.pos << " " << c.count;
  }
  struct Insert {
    const char* piece;
    const char* text;
    int pos;
    const char* want;
  } inserts[] = {
      {"XY", "ABC", 5, "ABCXY"}, {"XY", "ABC", 3, "ABCXY"}, {"XY", "ABC", 0, "XYABC"},
      {"XY", "ABC", 1, "AXYBC"}, {"", "ABC", 1, "ABC"},     {"XY", "", 0, "XY"},
  };
  for (const Insert& c : inserts) {
    std::string s = c.text;
    InsertText(c.piece, s, c.pos);
    EXPECT_EQ(s, c.want) << c.piece << " into " << c.text << " at " << c.pos;
  }
  std::string self = "ABC";
  // The piece and the target are the same string, so the piece must survive the change: "A", then
  // the whole old "ABC", then "BC".
  InsertText(self, self, 1);
  EXPECT_EQ(self, "AABCBC");
}

TEST(Strings, JoinTextsHoldsAtMost255Characters) {
  EXPECT_EQ(JoinTexts({"AB", "", "C", "DEF"}), "ABCDEF");
  EXPECT_EQ(JoinTexts({}), "");
  const std::string a(200, 'a'), b(100, 'b');
  // The 200 a's leave room for 55 of the 100 b's, which makes 255; the final "c" no longer fits
  // and is dropped.
  EXPECT_EQ(JoinTexts({a, b, "c"}), a + std::string(55, 'b'));
  std::string dest = "XY";
  // The target is also two of the sources, so the result has to be complete before it replaces
  // dest.
  dest = JoinTexts({dest, "-", dest});
  EXPECT_EQ(dest, "XY-XY");
}

TEST(Strings, FindTextAndFindChar) {
  // The text sought comes first. "CD" occurs at 2 and at 4, and the first occurrence counts.
  EXPECT_EQ(FindText("CD", "ABCDCD"), 2);
  EXPECT_EQ(FindText("CE", "ABCDCD"), -1);
  EXPECT_EQ(FindText("ABCDCDX", "ABCDCD"), -1);
  EXPECT_EQ(FindText("", "ABC"), 0);
  EXPECT_EQ(FindChar('D', "ABCDCD"), 3);
  EXPECT_EQ(FindChar('Z', "ABCDCD"), -1);
  // The 'C' lies behind the NUL and is out of reach. The NUL that ends a text is not found as a
  // character either, as the next line shows.
  EXPECT_EQ(FindChar('C', "AB\0C"s), -1);
  EXPECT_EQ(FindChar('\0', "ABC"), -1);
}

TEST(Strings, PadAndCenterNeverCut) {
  // A width at or below the text length, negative ones included, returns the text unchanged. When
  // centring leaves an odd number of blanks, the extra one goes on the left: "AB" in 5 has three
  // to share, two before and one after.
  struct Case {
    const char* text;
    int width;
    const char* left;
    const char* right;
    const char* centred;
  } cases[] = {
      {"ABC", 6, "ABC   ", "   ABC", "  ABC "},
      {"ABC", 2, "ABC", "ABC", "ABC"},
      {"ABC", 3, "ABC", "ABC", "ABC"},
      {"AB", 5, "AB   ", "   AB", "  AB "},
      {"", 2, "  ", "  ", "  "},
      {"ABC", -1, "ABC", "ABC", "ABC"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PadText(c.text, c.width, true), c.left) << c.text << " " << c.width;
    EXPECT_EQ(PadText(c.text, c.width, false), c.right) << c.text << " " << c.width;
    EXPECT_EQ(CenterText(c.text, c.width), c.centred) << c.text << " " << c.width;
  }
}

// RemoveBlanks also takes out the blanks between characters, whereas the trims touch one end only.
// An empty text counts as blank.
TEST(Strings, BlanksAndTrimming) {
  struct Case {
    const char* text;
    const char* removed;
    const char* right;
    const char* left;
    bool blank;
  } cases[] = {
      {"", "", "", "", true},
      {"   ", "", "", "", true},
      {" A B ", "AB", " A B", "A B ", false},
      {"\tA ", "\tA", "\tA", "\tA ", false},  // only 0x20 is a blank
      {"AB", "AB", "AB", "AB", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RemoveBlanks(c.text), c.removed) << '"' << c.text << '"';
    EXPECT_EQ(TrimRight(c.text), c.right) << '"' << c.text << '"';
    EXPECT_EQ(TrimLeft(c.text), c.left) << '"' << c.text << '"';
    EXPECT_EQ(IsBlankText(c.text), c.blank) << '"' << c.text << '"';
  }
}

// With no non-blank character to stand before, the prefix goes at the end: three blanks become
// three blanks and "-".
TEST(Strings, PrefixCharGoesBeforeTheFirstNonBlank) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {{"  12", "  -12"}, {"12", "-12"}, {"", "-"}, {"   ", "   -"}, {" 1 2", " -1 2"}};
  for (const Case& c : cases) {
    std::string s = c.text;
    PrefixChar('-', s);
    EXPECT_EQ(s, c.want) << '"' << c.text << '"';
  }
}

// The first byte gives a length and the text follows it, converted in place. The result stops at
// whichever comes first: that length, the end of the buffer or a NUL. A length of 9 with two
// characters behind it gives just those two.
TEST(Strings, CountedToTextTrustsNoLengthByte) {
  struct Case {
    std::string buffer;
    std::string want;
  } cases[] = {
      {"\x03"
       "ABCDE",
       "ABC"},
      {"\x00"
       "ABC"s,
       ""},
      {"\x09"
       "AB",
       "AB"},
      {"", ""},
      {"\x03"
       "A\0B"s,
       "A"},
      {"\xff" + std::string(300, 'x'), std::string(255, 'x')},
  };
  for (Case& c : cases) {
    CountedToText(c.buffer);
    EXPECT_EQ(c.buffer, c.want);
  }
}

TEST(Strings, SingleCharacters) {
  EXPECT_EQ(CharToText('Q'), "Q");
  EXPECT_EQ(CharToText('\0'), "");
  std::string s = "AB";
  AppendChar(s, '\xdb');
  // Appending a NUL adds nothing, so the text keeps its length, while the high byte 0xDB before it
  // is kept as it is.
  AppendChar(s, '\0');
  EXPECT_EQ(s, "AB\xdb");
  EXPECT_EQ(RepeatChar(3, '*'), "***");
  EXPECT_EQ(RepeatChar(0, '*'), "");
  EXPECT_EQ(RepeatChar(-2, '*'), "");
}

// "Yes" passes and " Y" fails: the first character decides, it must be a capital Y or N, and
// blanks are not skipped.
TEST(Strings, StandardCallbacks) {
  struct Case {
    const char* value;
    bool yes_no;
  } cases[] = {{"Y", true},  {"N", true}, {"Yes", true}, {"y", false},
               {"n", false}, {"", false}, {" Y", false}, {"X", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(YesNoValue(c.value), c.yes_no) << '"' << c.value << '"';
    EXPECT_TRUE(AcceptAnyValue(c.value));
  }
  // There is no result to check; the call only has to return.
  NoFieldAction();
}

TEST(Strings, ModuleWorkAddsTheFieldKeysToTheExitKeys) {
  ResetExitKeySetForTest();
  // Shows that the reset really leaves these three keys out, so finding them later is the work of
  // StringsModuleWork.
  for (uint8_t k : {9, 10, 143}) EXPECT_FALSE(SetContains(ExitKeySet(), k)) << int{k};
  StringsModuleWork();
  for (uint8_t k : {9, 10, 143, 132, 187, 196, 247}) {
    EXPECT_TRUE(SetContains(ExitKeySet(), k)) << int{k};
  }
  EXPECT_FALSE(SetContains(ExitKeySet(), 191));  // F5
  EXPECT_FALSE(SetContains(ExitKeySet(), 13));   // Enter ends a field by itself
  // The set outlives this test, so the added keys would otherwise still be there for later tests
  // in the same process.
  ResetExitKeySetForTest();
}

}  // namespace
}  // namespace tarno::support
