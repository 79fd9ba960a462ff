/*
 * Checks how pictures such as "3#.1#" are expanded, measured and applied to stored values, both as
 * returned text and as cells on the screen. The tests are mostly tables of cases run in a loop,
 * with a trace line naming the value and picture that failed. The fixture puts the country, date,
 * picture and field attribute state back to its defaults before each test, since a picture's
 * meaning depends on the decimal character and on settings that outlast a call. Refused numbers
 * are observed twice, as the text "ERR" and as a tone in the headless log.
 */
#include "fieldedit/picture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/country.h"
#include "platform/headless/headless_front_end.h"
#include "screen/field_attributes.h"
#include "tests/screen/screen_env.h"
#include "tests/support/country_env.h"

namespace tarno::fieldedit {
namespace {

class PictureTest : public screen::ScreenTest {
 protected:
  // The variable is removed before the resets, so a value set in the developer's own environment
  // cannot change the expected texts.
  void SetUp() override {
    unsetenv("FTCOUNTRY");
    platform::ResetCountryForTest();
    support::ResetDatesForTest();
    screen::ScreenTest::SetUp();
    ResetPicturesForTest();
    screen::ResetFieldAttributesForTest();
  }
  // Undoes UseDecimalComma; the environment belongs to the whole process, so a comma left behind
  // would reach later tests.
  void TearDown() override {
    unsetenv("FTCOUNTRY");
    platform::ResetCountryForTest();
    support::ResetDatesForTest();
    screen::ScreenTest::TearDown();
  }
  // A decimal comma, on a fresh screen.
  void UseDecimalComma() {
    // Setting the variable is not enough by itself: the country and date state are reset after it
    // so that both start again under the new value.
    setenv("FTCOUNTRY", "1,.:", 1);
    platform::ResetCountryForTest();
    support::ResetDatesForTest();
    screen::StartScreen();
  }
  // Recognises the error tone by its pitch, 897 Hz, so tones of another pitch in the log are not
  // counted.
  static size_t ErrorTones() {
    size_t n = 0;
    for (const auto& t : platform::HeadlessToneLog()) n += t.hz == 897 ? 1 : 0;
    return n;
  }
};

TEST_F(PictureTest, ExpandsRepeatCounts) {
  struct Case {
    std::string picture, expanded;
  };
  // Counts from 1 to 255 are accepted, and a bad one replaces the whole picture with "BAD PIC". In
  // the last row each count is valid, but the 510 characters together are cut to 255.
  const Case cases[] = {
      {"3#.1#", "###.#"},
      {"20X", std::string(20, 'X')},
      {"0X", "BAD PIC"},
      {"256X", "BAD PIC"},
      {"99999999999X", "BAD PIC"},  // a long run must not wrap round to a valid count
      {"5", ""},                    // a count with nothing after it
      {"2X  ", "XX"},               // trailing blanks dropped
      {"(3#) 2A-1Z", "(###) AA-Z"},
      {"2X 3X", "XX XXX"},
      {"255X255X", std::string(255, 'X')},  // cut to 255
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExpandPicture(c.picture), c.expanded) << c.picture;
    // The length is that of the expanded text even for a refused picture: "0X" gives 7, the size
    // of "BAD PIC".
    EXPECT_EQ(ExpandedLength(c.picture), static_cast<int>(c.expanded.size())) << c.picture;
  }
}

TEST_F(PictureTest, GeometryLengthsAndRawDisplay) {
  struct Case {
    const char* picture;
    char type;
    int decimals, data_length;
    bool raw;
  };
  // Literals don't count towards the data length, but the decimal character does for type N:
  // "3#.1#" holds 5 characters as N and 4 as C. Type matters for raw display too: a dash picture
  // is raw as N and not as C.
  const Case cases[] = {
      {"3#.1#", 'N', 1, 5, true},  {"3#.1#", 'C', 1, 4, false}, {"20X", 'C', 0, 20, true},
      {"5#", 'N', 0, 5, true},     {"1#.3#", 'N', 3, 5, true},  {"3Z.1#", 'N', 1, 5, false},
      {"3X-2X", 'C', 0, 5, false}, {"8X", 'Q', 0, 8, true},     {"2X-2X", 'N', 0, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " " + c.type);
    EXPECT_EQ(PictureDecimals(ExpandPicture(c.picture)), c.decimals);
    EXPECT_EQ(PictureDataLength(c.picture, c.type), c.data_length);
    EXPECT_EQ(IsRawDisplay(c.type, c.picture), c.raw);
  }
}

TEST_F(PictureTest, FormatsUnderPicture) {
  struct Case {
    const char* value;
    char type;
    int start, count;
    const char* picture;
    bool blank_empty;
    std::string shown;
    size_t error_tones;
  };
  // A start of 0 with a count of 0 asks for the whole text. Otherwise start is 1-based and applies
  // to the formatted text, not the value: "AB12" becomes "AB-12", and 3 characters from position 2
  // are "B-1". Numbers must fill the picture's width exactly, so "5.0" is refused under the
  // five-wide "3#.1#" while "  5.0" passes.
  const Case cases[] = {
      {"  5.0", 'N', 0, 0, "3#.1#", true, "  5.0", 0},
      {"5.0", 'N', 0, 0, "3#.1#", true, "ERR", 1},     // not right-aligned
      {"1234.5", 'N', 0, 0, "3#.1#", true, "ERR", 1},  // too wide
      {"  0.0", 'N', 0, 0, "3Z.1#", true, "     ", 0},
      {"  0.0", 'N', 0, 0, "3#.1#", true, "  0.0", 0},
      {"  7.5", 'N', 0, 0, "3Z.1#", true, "  7.5", 0},
      {"  -42", 'N', 0, 0, "5#", true, "  -42", 0},
      {"AB12", 'C', 0, 0, "2X-2X", true, "AB-12", 0},
      {"ABC", 'C', 0, 0, "2X-2X", true, "AB-C", 0},  // ends at the first empty placeholder
      {"     ", 'C', 0, 0, "3X-2X", true, "      ", 0},
      {"     ", 'C', 0, 0, "3X-2X", false, "   -  ", 0},
      {"", 'C', 0, 0, "(3X)", false, "(", 0},
      {"AB12", 'C', 2, 3, "2X-2X", true, "B-1", 0},
      {"AB12", 'C', 9, 3, "2X-2X", true, "", 0},  // start beyond the end
      {"AB12", 'Q', 0, 0, "2X-2X", true, "AB-12", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " under " + c.picture);
    // The expected tone counts are per case, so each case needs a log without the tones of the one
    // before.
    screen::StartScreen();
    // This setting is not an argument of FormatUnderPicture and would carry over from the previous
    // case, so every case sets it.
    SetBlankEmptyValues(c.blank_empty);
    EXPECT_EQ(FormatUnderPicture(c.value, c.type, c.start, c.count, c.picture), c.shown);
    EXPECT_EQ(ErrorTones(), c.error_tones);
  }
}

TEST_F(PictureTest, DecimalCommaReadsAndShows) {
  UseDecimalComma();
  EXPECT_EQ(PictureDecimals(ExpandPicture("2#,1#")), 1);
  EXPECT_EQ(PictureDataLength("2#,1#", 'N'), 4);
  EXPECT_EQ(FormatUnderPicture("12,5", 'N', 0, 0, "2#,1#"), "12,5");
  // Blanks inside the number are dropped as well as leading ones, leaving "12,5" at width 4 with 1
  // decimal.
  EXPECT_EQ(FormatNumber(" 1 2,5", 4, 1), "12,5");
  // With a comma as the decimal character a point is only a literal.
  EXPECT_EQ(PictureDecimals(ExpandPicture("3#.1#")), 0);
  // The value has the right width, 4, so it is the point that gets it refused here.
  EXPECT_EQ(FormatUnderPicture("12.5", 'N', 0, 0, "2#,1#"), "ERR");
}

TEST_F(PictureTest, ShowFieldWritesTheDisplayText) {
  struct Case {
    const char* value;
    char type;
    const char* picture;
    int start, count;
    uint8_t attr;
    std::string screen;  // 10 cells from the field's column
    uint8_t screen_attr;
  };
  // Raw fields bypass the width check: "5.0" and "1234.5" give "ERR" in FormatUnderPicture but
  // appear here unchanged, the second one running a cell past its five-wide picture. The "6B" row
  // writes six blanks, hiding the value while still covering the dots.
  const Case cases[] = {
      {"  5.0", 'N', "3#.1#", 0, 0, 0x1E, "  5.0.....", 0x1E},
      {"5.0", 'N', "3#.1#", 0, 0, 0x1E, "5.0.......", 0x1E},     // raw: as stored
      {"1234.5", 'N', "3#.1#", 0, 0, 0x1E, "1234.5....", 0x1E},  // raw: as stored
      {"  0.0", 'N', "3Z.1#", 0, 0, 0x1E, "     .....", 0x1E},
      {"ABC", 'C', "2X-2X", 0, 0, 0x1E, "AB-C......", 0x1E},
      {"secret", 'C', "6B", 0, 0, 0x1E, "      ....", 0x1E},
      {"ABCDEFGH", 'C', "8X", 3, 4, 0x1E, "CDEF......", 0x1E},
      {"ABCDEFGH", 'C', "8X", 0, 0, 0, "ABCDEFGH..", 0x70},  // 0: DefaultFieldColour
      {"AB", 'C', "2X", 0, 0, 0xFF, "AB........", 0x07},     // 0xFF: characters only
      {"A\xFF\x01"
       "B",
       'C', "4X", 0, 0, 0x1E,
       "A\xFF\x01"
       "B......",
       0x1E},  // 255 is no escape
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " under " + c.picture);
    screen::StartScreen();
    // The dots show exactly which cells ShowField wrote, and their attribute 0x07 is what the 0xFF
    // case must leave in place.
    screen::WindowWrite(std::string(10, '.'), 0x07, 5, 3, nullptr);
    ShowField(5, 3, c.value, c.type, c.picture, c.start, c.count, c.attr, nullptr);
    EXPECT_EQ(screen::ScreenText(5, 3, 10), c.screen);
    EXPECT_EQ(screen::ScreenAttr(5, 3), c.screen_attr);
  }
}

TEST_F(PictureTest, ShowFieldInAWindowIsWindowRelative) {
  screen::TextWindow* w = screen::OpenWindow({.number = 1,
                                              .col = 20,
                                              .row = 10,
                                              .width = 30,
                                              .height = 5,
                                              .fill_attr = screen::kWhiteOnBlue,
                                              .border_attr = screen::kWhiteOnBlue,
                                              .border = screen::kNoBorder});
  ASSERT_NE(w, nullptr);
  screen::SetWindowShown(true, w);
  // Positions count from 1 inside the window, so column 2, row 3 of a borderless window at 20, 10
  // lands on screen column 20 + 2 - 1 = 21 and row 10 + 3 - 1 = 12.
  EXPECT_EQ(ShowField(2, 3, "AB12", 'C', "2X-2X", 0, 0, 0x4E, w), screen::kWindowOk);
  EXPECT_EQ(screen::ScreenText(21, 12, 5), "AB-12");
  EXPECT_EQ(screen::ScreenAttr(21, 12), 0x4E);
  screen::CloseWindow(&w);
}

}  // namespace
}  // namespace tarno::fieldedit
