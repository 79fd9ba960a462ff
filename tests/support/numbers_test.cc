/*
 * Tests the conversions between numbers and text, mostly as tables of input and expected result.
 * The fixture sets a country with a decimal point and a fixed clock before each test that uses it,
 * and one test switches to a comma country. Output is checked for padding, rounding and cutting at
 * the width, and input for arbitrary bytes, where the conversion has to yield a value instead of
 * failing.
 */
#include "support/numbers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "support/dates.h"
#include "tests/support/country_env.h"

namespace tarno::support {
namespace {

using namespace std::string_literals;
using NumberText = CountryTest;

constexpr double kInf = std::numeric_limits<double>::infinity();

// The cut keeps the leading characters, sign included, so -12345 in 3 columns is "-12". A negative
// width acts like 0, and a width of 1000 is held to 255 characters.
TEST_F(NumberText, LongToTextRightAlignsAndCutsAtWidth) {
  struct Case {
    int32_t value;
    int width;
    std::string want;
  } cases[] = {
      {12345, 3, "123"},
      {-7, 4, "  -7"},
      {0, 1, "0"},
      {42, 0, ""},
      {-12345, 3, "-12"},
      {INT32_MIN, 11, "-2147483648"},
      {INT32_MAX, 12, "  2147483647"},
      {5, -3, ""},
      {5, 1000, std::string(254, ' ') + "5"},
  };
  for (const Case& c : cases) EXPECT_EQ(LongToText(c.value, c.width), c.want) << c.value;
}

// The text is made with its decimals first and cut afterwards, so 3.14159 with 2 places in 3
// columns is "3.1" and not a rounded number. A decimal count of -1 gives six places.
TEST_F(NumberText, RealToTextHasExactDecimalsAndIsCutAtWidth) {
  struct Case {
    double value;
    int width, decimals;
    std::string want;
  } cases[] =
      {
          {3.14159, 8, 2, "    3.14"}, {3.14159, 3, 2, "3.1"},
          {2.5, 3, 0, "  2"},  // the exact binary value decides, halves go to even
          {0.125, 5, 2, " 0.12"},      {2.675, 5, 2, " 2.67"},  // 2.675 is stored just below
          {-0.001, 6, 2, " -0.00"},    {-12.5, 6, 1, " -12.5"},
          {1e20, 5, 1, "10000"},       {5.0, 0, 1, ""},
          {1.0, 9, -1, " 1.000000"},   {1e308, 3, 2, "100"},
          {kInf, 5, 2, "  inf"},
      };
  for (const Case& c : cases) {
    EXPECT_EQ(RealToText(c.value, c.width, c.decimals), c.want)
        << c.value << " " << c.width << " " << c.decimals;
  }
}

// The short way for numbers of a few digits gives the text of the general conversion,
// halves and values next to them included.
TEST_F(NumberText, RealToTextOfShortNumbersIsTheGeneralConversion) {
  std::mt19937_64 random(20270101);
  std::uniform_real_distribution<double> wide(-2e6, 2e6);
  std::uniform_int_distribution<int> places(0, 7);
  // The reference result, using the standard library's exact conversion. Values up to 2e6 with 7
  // places need at most 16 characters, so they fit in the buffer and in the 24 columns.
  auto general = [](double value, int decimals) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    const std::string text(buf, r.ptr);
    return text.size() <= 24 ? std::string(24 - text.size(), ' ') + text : text.substr(0, 24);
  };
  for (int i = 0; i < 200000; ++i) {
    const int decimals = places(random);
    double value = wide(random);
    // A quarter of the values stay as drawn. The others are multiples of 1/8, values one step
    // closer to zero than a multiple of 1/2, and small numbers within 2 of zero. Rounding by a
    // short cut would go wrong first near such ties.
    if (i % 4 == 1) value = std::round(value * 8) / 8;                      // exact halves
    if (i % 4 == 2) value = std::nextafter(std::round(value * 2) / 2, 0.0);  // next to a half
    if (i % 4 == 3) value /= 1e6;
    ASSERT_EQ(RealToText(value, 24, decimals), general(value, decimals))
        << value << " with " << decimals << " places";
  }
}

// Blanks inside a number are skipped, and reading stops at the first byte that does not fit. An
// exponent without digits is ignored, and exponents too large to hold give infinity or 0. The
// literal with a NUL is split because \07 would be one octal escape.
TEST_F(NumberText, TextToRealTakesAnyBytes) {
  struct Case {
    std::string text;
    double want;
  } cases[] = {
      {"", 0},
      {"-", 0},
      {"+", 0},
      {".", 0},
      {"-.e5", 0},
      {"abc", 0},
      {"  12.5  ", 12.5},
      {"1 234.5", 1234.5},
      {"- 3", -3},
      {"\t7", 7},
      {"+.5", 0.5},
      {"5.", 5},
      {"1e3", 1000},
      {"1e", 1},
      {"1.5e+2x", 150},
      {"2E-1", 0.2},
      {"1.2.3", 1.2},
      {"1,5", 1},  // the comma is not this country's decimal character
      {"0x10", 0},
      {"nan", 0},
      {"inf", 0},
      {"5\0"
       "7"s,
       5},
      {"1e400", kInf},
      {"-1e400", -kInf},
      {"1e-400", 0},
      {"1e99999999999999999999999", kInf},
      {"0.000000000001e-99999999999999999999", 0},
      {std::string(400, '9'), kInf},
      {"0." + std::string(400, '0') + "1", 0},
      {std::string(1000, '0') + "42", 42},
      {"4.9e-324", 4.9e-324},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToReal(c.text), c.want) << '"' << c.text << '"';
  // Checked apart from the table because -0.0 compares equal to 0.
  EXPECT_TRUE(std::signbit(TextToReal("-0")));
}

// Unlike TextToReal, a blank inside the text ends the number: "12 34" is 12 and "- 5" is 0. Values
// out of range stop at the nearest limit, however many digits follow.
TEST_F(NumberText, TextToLongTakesAnyBytes) {
  struct Case {
    std::string text;
    int32_t want;
  } cases[] = {
      {"", 0},
      {"-", 0},
      {"+", 0},
      {"  -42x", -42},
      {" \t +7", 7},
      {"\n5", 0},  // only blanks and tabs are skipped
      {"12 34", 12},
      {"- 5", 0},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"99999999999999999999999999", INT32_MAX},
      {"-" + std::string(500, '9'), INT32_MIN},
      {"00000000000000000000000123", 123},
      {"7\0"
       "1"s,
       7},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToLong(c.text), c.want) << '"' << c.text << '"';
}

// The sign stands between the dollar sign and the digits. The lowest value is the edge case, as
// its magnitude 32768 does not fit in 16 signed bits.
TEST_F(NumberText, HexTextIsRightAlignedAndNeverCut) {
  struct Case {
    int16_t value;
    int width;
    const char* want;
  } cases[] = {
      {-255, 6, "  $-FF"}, {255, 2, "$FF"},       {0, 0, "$0"},
      {4096, 6, " $1000"}, {-32768, 0, "$-8000"}, {32767, 5, "$7FFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(HexText(c.value, c.width), c.want) << c.value;
}

TEST(Numbers, LongMaxAndLongMinCompareSigned) {
  EXPECT_EQ(LongMax(-1, 1), 1);
  EXPECT_EQ(LongMin(-1, 1), -1);
  EXPECT_EQ(LongMax(INT32_MIN, INT32_MAX), INT32_MAX);
  EXPECT_EQ(LongMin(INT32_MIN, INT32_MAX), INT32_MIN);
}

TEST_F(NumberText, CommaCountryChangesOnlyTheProgramsOwnNumbers) {
  // Replaces the settings made by SetUp. The clock takes its default start, 21 December 2026, and
  // the day comes first in this country's order.
  UseCountryAndClock("1,.:");
  EXPECT_EQ(DecimalChar(), ",");
  EXPECT_EQ(ThousandsChar(), ".");
  EXPECT_EQ(RealToText(3.14159, 8, 2), "    3,14");
  EXPECT_EQ(RealToText(1e20, 5, 1), "10000");  // the cut comes before the point is replaced
  EXPECT_EQ(TextToReal("1 234,5"), 1234.5);
  EXPECT_EQ(TextToReal("1,234,5"), 1.234);  // only the first comma is the point
  // A point is still accepted as the decimal character when reading, although the entry set no
  // longer offers it.
  EXPECT_EQ(TextToReal("3.5"), 3.5);
  EXPECT_EQ(SlashedDate(TodayText()), "21/12/2026");
  EXPECT_TRUE(SetContains(NumericEntrySet(), ','));
  EXPECT_FALSE(SetContains(NumericEntrySet(), '.'));
  char printed[32];
  // The C library's own formatting and parsing must keep the point, which shows that the country
  // setting does not go through the process locale.
  std::snprintf(printed, sizeof printed, "%.2f", 3.14159);
  EXPECT_STREQ(printed, "3.14");
  EXPECT_EQ(std::stod("2.5"), 2.5);
}

}  // namespace
}  // namespace tarno::support
