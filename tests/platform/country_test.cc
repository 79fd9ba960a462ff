/*
 * Checks how locale strings and an optional override text turn into a date order, a decimal sign,
 * a thousands separator and a time separator. The table case hands CountryFrom its inputs
 * directly, so it needs no process state. The other case goes through an environment variable and
 * Country().
 */
#include "platform/country.h"

#include <gtest/gtest.h>

namespace tarno::platform {
namespace {

struct Case {
  const char* date_format;
  const char* decimal;
  const char* thousands;
  const char* time_format;
  const char* override_text;
  int order;
  char dec, thou, tsep;
};

TEST(Country, FromLocaleValuesAndOverride) {
  // An empty or multi-byte thousands separator yields the counterpart of the decimal sign: a
  // decimal "," gives '.', a decimal "." gives ','.
  const Case cases[] = {
      {"%m/%d/%y", ".", ",", "%r", nullptr, 0, '.', ',', ':'},  // en_US
      {"%d/%m/%y", ",", ".", "%T", nullptr, 1, ',', '.', ':'},  // de-style
      {"%d.%m.%Y", ",", "", "%H.%M.%S", nullptr, 1, ',', '.', '.'},
      {"%Y-%m-%d", ".", " ", "%H:%M:%S", nullptr, 2, '.', ' ', ':'},
      {"%D", ".", "", "%H:%M", nullptr, 0, '.', ',', ':'},       // the C locale
      {"%F", ",", "\xC2\xA0", "%T", nullptr, 2, ',', '.', ':'},  // multi-byte separator falls back
      {"%m/%d/%y", ".", ",", "%T", "1,.:", 1, ',', '.', ':'},
      {"%m/%d/%y", ".", ",", "%T", "2", 2, '.', ',', ':'},      // short override: rest kept
      {"%m/%d/%y", ".", ",", "%T", "9\x01", 0, '.', ',', ':'},  // bad override fields ignored
      {nullptr, nullptr, nullptr, nullptr, nullptr, 0, '.', ',', ':'},
      {"garbage", "", "", "%", nullptr, 0, '.', ',', ':'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date_format ? c.date_format : "(null)");
    CountryInfo info =
        CountryFrom(c.date_format, c.decimal, c.thousands, c.time_format, c.override_text);
    EXPECT_EQ(info.date_order, c.order);
    EXPECT_EQ(info.decimal, c.dec);
    EXPECT_EQ(info.thousands, c.thou);
    EXPECT_EQ(info.time_sep, c.tsep);
  }
}

TEST(Country, EnvironmentOverrideWins) {
  // The override is read by position: order digit, decimal, thousands, time separator.
  setenv("FTCOUNTRY", "2;'-", 1);
  ResetCountryForTest();
  EXPECT_EQ(Country().date_order, 2);
  EXPECT_EQ(Country().decimal, ';');
  EXPECT_EQ(Country().thousands, '\'');
  EXPECT_EQ(Country().time_sep, '-');
  unsetenv("FTCOUNTRY");
  // The reset comes after unsetenv, so that later tests do not see the override.
  ResetCountryForTest();
}

}  // namespace
}  // namespace tarno::platform
