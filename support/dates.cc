/*
 * Builds date and time texts, and converts dates to day numbers and back. One static record holds
 * the country's field order, separators and century; it is loaded on first use or by
 * DatesModuleWork, and date texts are built and taken apart by its positions. DayNumber and
 * DateOfDayNumber link text and arithmetic, and the weekday, month and long-date functions build
 * on day numbers.
 */
#include "support/dates.h"

#include <algorithm>
#include <cmath>

#include "platform/country.h"
#include "platform/front_end.h"
#include "support/modules.h"
#include "support/numbers.h"
#include "support/strings.h"

namespace tarno::support {
namespace {

struct DateState {
  bool loaded = false;
  int day_pos = 3, month_pos = 1, year_pos = 5;  // 1-based positions in a date text
  std::string century = "20";
  std::string decimal = ".", thousands = ",", time_sep = ":";
  CharSet numeric_entry;
};

DateState& State() {
  static DateState state;
  return state;
}

// Digits with leading zeros; a value out of range is held at the nearest one that fits.
std::string Digits(int value, int count) {
  const int top = count == 4 ? 9999 : 99;
  std::string s = LongToText(std::clamp(value, 0, top), count);
  std::replace(s.begin(), s.end(), ' ', '0');
  return s;
}

std::string DateTextOf(const platform::LocalTime& t, const DateState& s) {
  // For 5 March 2024, date order 1 gives "05032024", order 2 "20240305" and the default
  // "03052024".
  std::string date(8, '0');
  date.replace(s.day_pos - 1, 2, Digits(t.day, 2));
  date.replace(s.month_pos - 1, 2, Digits(t.month, 2));
  date.replace(s.year_pos - 1, 4, Digits(t.year, 4));
  return date;
}

void Load(DateState& s) {
  const platform::CountryInfo& country = platform::Country();
  switch (country.date_order) {
    case 1:
      s.day_pos = 1, s.month_pos = 3, s.year_pos = 5;
      break;
    case 2:
      s.day_pos = 7, s.month_pos = 5, s.year_pos = 1;
      break;
    default:
      s.day_pos = 3, s.month_pos = 1, s.year_pos = 5;
      break;
  }
  // Needs the positions set above; the first two digits of the current year become the century.
  s.century = DateTextOf(platform::Now(), s).substr(s.year_pos - 1, 2);
  s.decimal = CharToText(country.decimal);
  s.thousands = CharToText(country.thousands);
  s.time_sep = CharToText(country.time_sep);
  SetFromText(s.numeric_entry, "0123456789- " + s.decimal);
  s.loaded = true;
}

// The settings, read from the country information on first use.
const DateState& Loaded() {
  DateState& s = State();
  if (!s.loaded) Load(s);
  return s;
}

// Two digits of a text at a 1-based position, by the plain decimal conversion.
int32_t PartAt(std::string_view text, int pos, int count) {
  return TextToLong(SubText(text, pos - 1, count));
}

// Cuts towards zero, for negative values too: -738870.75 becomes -738870, which DateOfDayNumber
// depends on.
int32_t Trunc(double x) { return static_cast<int32_t>(std::trunc(x)); }

}  // namespace

const std::string& DecimalChar() { return Loaded().decimal; }
const std::string& ThousandsChar() { return Loaded().thousands; }
const std::string& TimeSepChar() { return Loaded().time_sep; }
const std::string& CenturyText() { return Loaded().century; }
const CharSet& NumericEntrySet() { return Loaded().numeric_entry; }

std::string TodayText() { return DateTextOf(platform::Now(), Loaded()); }

std::string SlashedDate(std::string_view date) {
  if (Loaded().year_pos == 1) {
    return JoinTexts({SubText(date, 0, 4), "/", SubText(date, 4, 2), "/", SubText(date, 6, 2)});
  }
  return JoinTexts({SubText(date, 0, 2), "/", SubText(date, 2, 2), "/", SubText(date, 4, 4)});
}

int32_t DayNumber(std::string_view date) {
  const DateState& s = Loaded();
  std::string text = SubText(date, 0, static_cast<int>(std::min<size_t>(date.size(), 255)));
  // Trailing blanks go first, so that a short date in a longer field is seen as short.
  if (text.size() > 6 && text[6] == ' ') {
    text.resize(6);
  } else if (text.size() > 7 && text[7] == ' ') {
    text.resize(7);
  }
  // A short date gets the century put before its year: with the year at position 5, "030524"
  // becomes "03052024".
  if (text.size() < 7) InsertText(s.century, text, s.year_pos - 1);
  int32_t day = PartAt(text, s.day_pos, 2);
  // A date with day 00 counts as the first of its month.
  if (day == 0) day = 1;
  const int32_t month = PartAt(text, s.month_pos, 2);
  const int32_t year = PartAt(text, s.year_pos, 4);
  // Every part has at most 4 characters, so the sums stay far inside 32 bits.
  int32_t n =
      Trunc(Trunc(30.57 * month) + Trunc(365.25 * year - 395.25) + static_cast<double>(day));
  // The month term gives February 30 days, so later months lose 1 in a leap year and 2 otherwise.
  // For 1 March 2024 the sum is 91 + 738870 + 1 = 738962, and n becomes 738961.
  if (month > 2) {
    --n;
    if (!IsLeapYear(year)) --n;
  }
  return n;
}

CalendarDate DateOfDayNumber(int32_t day_number) {
  const double n = day_number;
  // Undoes DayNumber. For 738961 the year comes out as 2024, d as 91 and, after the February
  // correction, 92; that gives month 3 and day 92 - 91 = 1.
  int32_t year = Trunc(n / 365.26) + 1;
  int32_t d = Trunc(n + Trunc(395.25 - 365.25 * year));
  const int e = IsLeapYear(year) ? 1 : 2;
  if (d > 91 - e) d += e;
  int32_t month = Trunc(d / 30.57);
  const int32_t day = Trunc(d - Trunc(30.57 * month));
  // Early in January the year estimate can be one too low: 738901 gives 2023, month 13, day 1,
  // which is 1 January 2024.
  if (month > 12) {
    month = 1;
    ++year;
  }
  return {day, month, year};
}

bool IsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int WeekdayOf(int32_t day_number) {
  // Gives 1 to 7 for day numbers from 1 up, such as 6 for 738961; lower numbers can fall outside,
  // hence the range check in WeekdayName. The 64-bit step keeps the subtraction from overflowing.
  return static_cast<int>((static_cast<int64_t>(day_number) - 1) % 7 + 1);
}

std::string WeekdayName(int32_t day_number) {
  const int w = WeekdayOf(day_number);
  return kWeekdayNames[(w >= 1 && w <= 7) ? w : 0];
}

std::string MonthName(int32_t day_number) {
  const int32_t m = DateOfDayNumber(day_number).month;
  return kMonthNames[(m >= 1 && m <= 12) ? m : 0];
}

std::string LongDate(std::string_view date) {
  const int32_t n = DayNumber(date);
  const CalendarDate when = DateOfDayNumber(n);
  std::string text = TrimRight(JoinTexts({TrimRight(WeekdayName(n)), ", ", MonthName(n)}));
  text = JoinTexts({text, " ", LongToText(when.day, 2), ", ", LongToText(when.year, 4), "."});
  return PadText(text, 30, true);
}

std::string TimeText() {
  const platform::LocalTime t = platform::Now();
  return Digits(t.hour, 2) + Digits(t.minute, 2) + Digits(t.second, 2) + Digits(t.hundredths, 2);
}

std::string ShownTime(std::string_view time) {
  const DateState& s = Loaded();
  std::string shown = JoinTexts(
      {SubText(time, 0, 2), s.time_sep, SubText(time, 2, 2), s.time_sep, SubText(time, 4, 2)});
  // More than six digits means hundredths are present: "09050730" shows as "09:05:07.30" with the
  // default separators.
  if (SubText(time, 0, 255).size() > 6) shown = JoinTexts({shown, s.decimal, SubText(time, 6, 2)});
  return shown;
}

std::string ClockText(int form) {
  const std::string time = TimeText();
  const int32_t hour = PartAt(time, 1, 2);
  std::string text = ShownTime(SubText(time, 0, 6));
  text.replace(0, 2, LongToText(hour, 2));
  // Keeps hours and minutes, which assumes a one-character separator; with " am" or " pm" added
  // the text is 8 characters again.
  if (form == 1) text.resize(5);
  if (form == 1 || form == 2) {
    if (hour < 12) {
      text += " am";
    } else {
      text += " pm";
      if (hour > 12) text.replace(0, 2, LongToText(hour - 12, 2));
    }
  }
  if (form != 2) text = SubText(text, 0, 8);
  return text;
}

// Starts again at 0 at midnight, so a difference taken across midnight is negative.
double SecondsOfDay() {
  const platform::LocalTime t = platform::Now();
  return t.hour * 3600.0 + t.minute * 60.0 + t.second + t.hundredths / 100.0;
}

void DatesModuleWork() { Load(State()); }

void ResetDatesForTest() { State() = DateState{}; }

namespace {
[[maybe_unused]] const bool kResetRegistered = RegisterTestReset(Module::kDates, ResetDatesForTest);
}  // namespace

}  // namespace tarno::support
