// Dates and times in the country's order, read from the one platform clock (so a
// headless run sees its virtual time), and the country's separators.
//
// A date text is 8 digits without separators; the day (2 digits), month (2) and year
// (4) sit at 1-based positions fixed by the country's date order:
//
//   ORDER  FORM              DAY  MONTH  YEAR
//   0      month, day, year   3     1      5
//   1      day, month, year   1     3      5
//   2      year, month, day   7     5      1
//
// The module's state (positions, separators, century, numeric entry set) is taken from
// the country settings and the clock by the initialiser, or on first use before it.
#ifndef TARNO_SUPPORT_DATES_H_
#define TARNO_SUPPORT_DATES_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/char_set.h"

namespace tarno::support {

// Name tables: 9 characters padded with blanks; index 0 stands for any value out of
// range.
inline constexpr std::array<const char*, 13> kMonthNames = {
    "Invalid  ", "January  ", "February ", "March    ", "April    ", "May      ", "June     ",
    "July     ", "August   ", "September", "October  ", "November ", "December "};
inline constexpr std::array<const char*, 8> kWeekdayNames = {"Invalid  ", "Sunday   ", "Monday   ",
                                                             "Tuesday  ", "Wednesday", "Thursday ",
                                                             "Friday   ", "Saturday "};

struct CalendarDate {
  int32_t day = 0, month = 0, year = 0;
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// The country's one-character decimal, thousands and time separators.
const std::string& DecimalChar();
const std::string& ThousandsChar();
const std::string& TimeSepChar();
// The first two digits of the year the module came up in.
const std::string& CenturyText();
// What a numeric field accepts: the digits, '-', blank and the DecimalChar.
const CharSet& NumericEntrySet();

// Today's date text, each part with leading zeros.
std::string TodayText();
// The date text with "/" between its parts: 12/21/2026, 21/12/2026 or 2026/12/21.
std::string SlashedDate(std::string_view date);
// The serial day number of a date text: 1 January of year 1 is day 1. A text cut short by
// a blank at its 7th or 8th character, or shorter than 7 characters, has a two-digit year
// that takes CenturyText. Day 00 counts as the first; text that is short or not digits
// reads as 0 where digits are missing, so every text gives a defined number.
int32_t DayNumber(std::string_view date);
// The date of a serial day number; exact from 19 January 1901 to 31 December 2099.
CalendarDate DateOfDayNumber(int32_t day_number);
bool IsLeapYear(int32_t year);
// 1 = Sunday ... 7 = Saturday; day numbers below 1 give values outside that range.
int WeekdayOf(int32_t day_number);
// The padded names of a day number's weekday and month (the "Invalid" entry when out of
// range).
std::string WeekdayName(int32_t day_number);
std::string MonthName(int32_t day_number);
// "Monday, December 21, 2026." padded with blanks to 30 characters.
std::string LongDate(std::string_view date);
// The current time as 8 digits hhmmsscc.
std::string TimeText();
// hh:mm:ss of a time text with the TimeSepChar, and when the text is longer than 6
// characters also the DecimalChar and the hundredths.
std::string ShownTime(std::string_view time);
// The running clock: form 0 "13:05:07", form 1 " 1:05 pm", form 2 " 1:05:07 pm", the hour
// right-aligned without a leading zero. Any other form is shown as form 0.
std::string ClockText(int form);
// Seconds since midnight, with the hundredths.
double SecondsOfDay();

// The dates initialiser's own work: takes the date order and separators from the
// country settings and the century from today's date, and builds the numeric entry set.
void DatesModuleWork();
// Forgets the state, so the next use reads the country settings and the clock again.
void ResetDatesForTest();

}  // namespace tarno::support

#endif  // TARNO_SUPPORT_DATES_H_
