/*
 * Checks the date and time texts against the country's field order and separators, and day numbers
 * against the C library's calendar. The fixture sets up country 0 with a virtual clock, and a test
 * that needs other settings calls UseCountryAndClock, which also makes the date module read them
 * again. Texts go through DayNumber to a serial number, from which DateOfDayNumber, WeekdayOf and
 * the name functions work. Several expected values record what the formulas give for damaged or
 * out-of-range input, so a change to the arithmetic shows up here.
 */
#include "support/dates.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "platform/front_end.h"
#include "support/numbers.h"
#include "support/strings.h"
#include "tests/support/country_env.h"

namespace tarno::support {
namespace {

using namespace std::string_literals;
using Dates = CountryTest;

// A month-day-year date text.
std::string Mdy(int day, int month, int year) {
  char text[40];  // room for any three ints, so the text is never cut
  // Month first is right only under country order 0, which the fixture sets; after a switch to
  // order 1 or 2 DayNumber would read these fields differently.
  std::snprintf(text, sizeof text, "%02d%02d%04d", month, day, year);
  return text;
}

TEST_F(Dates, TodayAndSlashesFollowTheDateOrder) {
  struct Case {
    const char* country;
    const char* today;
    const char* slashed;
  } cases[] = {
      {"0", "12212026", "12/21/2026"},
      {"1", "21122026", "21/12/2026"},
      {"2", "20261221", "2026/12/21"},
  };
  for (const Case& c : cases) {
    UseCountryAndClock(c.country, {2026, 12, 21, 13, 5, 7, 0});
    EXPECT_EQ(TodayText(), c.today) << c.country;
    EXPECT_EQ(SlashedDate(TodayText()), c.slashed) << c.country;
    // DayNumber reads the text in the same country order that TodayText writes, so 12212026,
    // 21122026 and 20261221 give one number.
    EXPECT_EQ(DayNumber(TodayText()), 739986) << c.country;
    EXPECT_EQ(CenturyText(), "20");
  }
  UseCountryAndClock("1", {2026, 3, 4, 0, 0, 0, 0});
  EXPECT_EQ(TodayText(), "04032026");
  EXPECT_EQ(SlashedDate("0403"), "04/03/");  // short texts give what they hold
  EXPECT_EQ(SlashedDate(""), "//");
}

TEST_F(Dates, DayNumberOfShortCutAndDamagedTexts) {
  struct Case {
    std::string text;
    int32_t want;
  } cases[] = {
      {"12212026", 739986},
      {"122126", 739986},    // the century of today
      {"122126  ", 739986},  // cut at the blank in the 7th place
      {"12212026   ", 739986},
      {"12002026", 739966},  // day 00 counts as the first
      {"12012026", 739966},
      {"01011", 73051},      // the century goes before the one year digit: year 201
      {"", 216},             // month 20, day 1, year 0: the formula as it stands
      {"ab", -375},          // the century lands on the day: month 0, day 20, year 0
      {"1x2y2026", 739633},  // month 1, day 2
      {"99999999", 3654862},
      {"--------", -394},  // no digits anywhere: day 1, month 0, year 0
      {"12\0"
       "212026"s,
       -10},  // the text ends at its NUL: month 12, day 20, year 0
  };
  for (const Case& c : cases) EXPECT_EQ(DayNumber(c.text), c.want) << '"' << c.text << '"';

  // The century comes from the clock, so in 1999 the text 122126 is read as 12211926.
  UseCountryAndClock("0", {1999, 6, 1, 12, 0, 0, 0});
  EXPECT_EQ(CenturyText(), "19");
  EXPECT_EQ(DayNumber("122126"), DayNumber("12211926"));
  // The default clock puts the century back to 20, and with the year first 261221 becomes
  // 20261221.
  UseCountryAndClock("2");
  EXPECT_EQ(DayNumber("261221"), 739986);  // the century goes in front of the year
}

TEST_F(Dates, EveryDayOfTheCenturiesAgreesWithTheCLibrary) {
  std::tm first{};
  // The start is 19 January because the 18 days before it do not survive the round trip;
  // FirstDaysOf1901ComeBackOneDayLate covers them.
  first.tm_year = 1901 - 1900;
  first.tm_mon = 0;
  first.tm_mday = 19;
  int32_t expected_number = 0;
  int days = 0;
  // timegm and gmtime_r work in UTC, so adding 86400 seconds is exactly one calendar day; local
  // time would break this where daylight saving changes.
  for (time_t t = timegm(&first);; t += 86400) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    const int day = tm.tm_mday, month = tm.tm_mon + 1, year = tm.tm_year + 1900;
    if (year == 2100) break;
    const int32_t n = DayNumber(Mdy(day, month, year));
    // The first day has no predecessor; from then on a day number must be one more than the last,
    // which catches gaps and repeats at month and leap-year ends.
    if (days > 0) {
      ASSERT_EQ(n, expected_number) << Mdy(day, month, year);
    }
    expected_number = n + 1;
    ASSERT_EQ(DateOfDayNumber(n), (CalendarDate{day, month, year})) << Mdy(day, month, year);
    // tm_wday counts Sunday as 0, while WeekdayOf counts it as 1.
    ASSERT_EQ(WeekdayOf(n), tm.tm_wday + 1) << Mdy(day, month, year);
    ++days;
  }
  EXPECT_EQ(days, 72666);  // 19 January 1901 to 31 December 2099
}

TEST_F(Dates, FirstDaysOf1901ComeBackOneDayLate) {
  for (int day = 1; day <= 18; ++day) {
    // For example, 1 January 1901 goes to a day number and comes back as 2 January.
    EXPECT_EQ(DateOfDayNumber(DayNumber(Mdy(day, 1, 1901))), (CalendarDate{day + 1, 1, 1901}))
        << day;
  }
}

TEST_F(Dates, ExtremeDayNumbersStayDefined) {
  for (int32_t n : {INT32_MIN, INT32_MIN + 1, -1, 0, INT32_MAX - 1, INT32_MAX}) {
    DateOfDayNumber(n);  // the formulas as they stand, whatever month they give
    // Day numbers below 1 can give a weekday of 0 or less, down to -5, so code that indexes a
    // table by weekday must check the range first.
    EXPECT_GE(WeekdayOf(n), -5) << n;
    EXPECT_LE(WeekdayOf(n), 7) << n;
    // Names are padded to 9 characters, the length of Wednesday and September, and the text for an
    // invalid day keeps that width.
    EXPECT_EQ(WeekdayName(n).size(), 9u) << n;
    EXPECT_EQ(MonthName(n).size(), 9u) << n;
  }
  EXPECT_EQ(MonthName(INT32_MIN), "Invalid  ");
}

TEST_F(Dates, LeapYears) {
  // Year 0 counts as a leap year, as 1600 and 2000 do, because it divides by 400.
  for (int32_t y : {1600, 2000, 2024, 1996, 4, 0}) EXPECT_TRUE(IsLeapYear(y)) << y;
  for (int32_t y : {1900, 2100, 2026, 1999, 1, -1}) EXPECT_FALSE(IsLeapYear(y)) << y;
}

TEST_F(Dates, NamesAndLongDates) {
  struct Case {
    std::string date;
    std::string weekday, month, long_date;
  } cases[] = {
      {Mdy(30, 9, 2026), "Wednesday", "September", "Wednesday, September 30, 2026."},
      {Mdy(21, 12, 2026), "Monday   ", "December ", "Monday, December 21, 2026.    "},
      {Mdy(5, 1, 2026), "Monday   ", "January  ", "Monday, January  5, 2026.     "},
      {Mdy(29, 2, 2024), "Thursday ", "February ", "Thursday, February 29, 2024.  "},
      {Mdy(1, 5, 1999), "Saturday ", "May      ", "Saturday, May  1, 1999.       "},
  };
  for (const Case& c : cases) {
    const int32_t n = DayNumber(c.date);
    EXPECT_EQ(WeekdayName(n), c.weekday) << c.date;
    EXPECT_EQ(MonthName(n), c.month) << c.date;
    EXPECT_EQ(LongDate(c.date), c.long_date) << c.date;
    // The width of 30 is that of the longest text, "Wednesday, September 30, 2026."; shorter dates
    // drop the padding inside the names and get it at the end instead.
    EXPECT_EQ(LongDate(c.date).size(), 30u) << c.date;
  }
  // Day numbers whose weekday or month falls outside the tables.
  EXPECT_EQ(WeekdayOf(0), 0);
  EXPECT_EQ(WeekdayName(0), "Invalid  ");
  EXPECT_EQ(WeekdayName(-5), "Invalid  ");
  EXPECT_EQ(MonthName(0), "Invalid  ");
  EXPECT_EQ(LongDate("").size(), 30u);
}

TEST_F(Dates, ClockTextInItsThreeForms) {
  struct Case {
    int hour, minute, second;
    const char* form0;
    const char* form1;
    const char* form2;
  } cases[] = {
      {0, 0, 0, " 0:00:00", " 0:00 am", " 0:00:00 am"},
      {9, 5, 7, " 9:05:07", " 9:05 am", " 9:05:07 am"},
      {12, 0, 0, "12:00:00", "12:00 pm", "12:00:00 pm"},
      {13, 5, 7, "13:05:07", " 1:05 pm", " 1:05:07 pm"},
      {23, 59, 59, "23:59:59", "11:59 pm", "11:59:59 pm"},
  };
  for (const Case& c : cases) {
    UseCountryAndClock("0.,:", {2026, 12, 21, c.hour, c.minute, c.second, 42});
    // Form 0 is the 24-hour clock, form 1 the 12-hour clock without seconds and form 2 the same
    // with seconds. Midnight stays hour 0 with am, noon is 12 pm, and 13 becomes 1 pm. The hour is
    // padded with a blank to two places, and the 42 hundredths do not appear.
    EXPECT_EQ(ClockText(0), c.form0) << c.hour;
    EXPECT_EQ(ClockText(1), c.form1) << c.hour;
    EXPECT_EQ(ClockText(2), c.form2) << c.hour;
    // A form number outside the three falls back to form 0.
    EXPECT_EQ(ClockText(7), c.form0) << c.hour;
  }
  UseCountryAndClock("0,..", {2026, 12, 21, 13, 5, 7, 0});
  EXPECT_EQ(ClockText(2), " 1.05.07 pm");
}

TEST_F(Dates, TimeTextAndShownTime) {
  UseCountryAndClock("0.,:", {2026, 12, 21, 9, 5, 7, 50});
  // Two digits per field without separators: 09 hours, 05 minutes, 07 seconds, 50 hundredths.
  EXPECT_EQ(TimeText(), "09050750");
  struct Case {
    const char* country;
    std::string time;
    const char* want;
  } cases[] = {
      {"0.,:", "130507", "13:05:07"},
      {"0.,:", "13050712", "13:05:07.12"},
      {"1,..", "13050712", "13.05.07,12"},
      {"0.,:", "1305071", "13:05:07.1"},
      {"0.,:", "13", "13::"},
      {"0.,:", "", "::"},
      {"0.,:",
       "1305\0"
       "0712"s,
       "13:05:"},
  };
  for (const Case& c : cases) {
    UseCountryAndClock(c.country);
    // The text is cut by position into hour, minute and second. Both time separators appear even
    // when fields are absent, so 13 gives "13::". What follows the sixth character comes after the
    // country's decimal character, and a NUL ends the text early.
    EXPECT_EQ(ShownTime(c.time), c.want) << '"' << c.time << '"';
  }
}

TEST_F(Dates, SecondsOfDayFollowTheVirtualClock) {
  UseCountryAndClock("0.,:", {2026, 12, 21, 1, 0, 0, 50});
  EXPECT_DOUBLE_EQ(SecondsOfDay(), 3600.5);
  // The delay moves the virtual clock by 2.5 seconds: 3600.5 + 2.5 = 3603, which is 01:00:03.00.
  platform::Delay(2500);
  EXPECT_DOUBLE_EQ(SecondsOfDay(), 3603.0);
  EXPECT_EQ(TimeText(), "01000300");
}

TEST_F(Dates, NumericEntrySetAndSeparators) {
  UseCountryAndClock("0.,;");
  EXPECT_EQ(TimeSepChar(), ";");
  for (int c = 0; c < 256; ++c) {
    // The point belongs to the set because it is this country's decimal character; the thousands
    // comma does not.
    const bool want = (c >= '0' && c <= '9') || c == '-' || c == ' ' || c == '.';
    EXPECT_EQ(SetContains(NumericEntrySet(), c), want) << c;
  }
}

}  // namespace
}  // namespace tarno::support
