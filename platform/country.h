// Country settings: date order and the decimal, thousands and time separators, as the
// DOS country information gave them. Read once from the C library's locale; the
// environment variable FTCOUNTRY overrides them (e.g. "1,.:" for order 1, decimal
// comma, thousands point, time colon). The program itself keeps the "C" numeric
// locale, so formatted numbers always carry a point until the program substitutes.
#ifndef TARNO_PLATFORM_COUNTRY_H_
#define TARNO_PLATFORM_COUNTRY_H_

#include <functional>

namespace tarno::platform {

struct CountryInfo {
  int date_order = 0;  // 0 month-day-year, 1 day-month-year, 2 year-month-day
  char decimal = '.';
  char thousands = ',';
  char time_sep = ':';
  char date_sep = '/';
};

// The settings in force, read on first use.
const CountryInfo& Country();

// The settings from a locale's date format ("%m/%d/%y"), decimal point, thousands
// separator and time format, with an FTCOUNTRY override applied when non-empty.
// Malformed overrides and formats fall back field by field to the defaults above.
CountryInfo CountryFrom(const char* date_format, const char* decimal, const char* thousands,
                        const char* time_format, const char* override_text);

// Drops the cached settings so the next Country() reads them again (tests).
void ResetCountryForTest();

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_COUNTRY_H_
