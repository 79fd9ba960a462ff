// A fixture for the number and date tests: country settings from FTCOUNTRY and a
// headless front end whose virtual clock stands at a chosen time.
#ifndef TARNO_TESTS_SUPPORT_COUNTRY_ENV_H_
#define TARNO_TESTS_SUPPORT_COUNTRY_ENV_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/country.h"
#include "platform/front_end.h"
#include "platform/headless/headless_front_end.h"
#include "support/dates.h"

namespace tarno::support {

// Sets the country ("1,.:" is order 1, decimal comma, thousands point, time colon) and
// the clock, then lets the date module read both afresh.
inline void UseCountryAndClock(const char* country,
                               platform::LocalTime now = {2026, 12, 21, 13, 5, 7, 0}) {
  setenv("FTCOUNTRY", country, 1);
  platform::ResetCountryForTest();
  platform::ResetFrontEndForTest();
  platform::HeadlessOptions options;
  options.start = now;
  platform::InstallFrontEnd(platform::MakeHeadlessFrontEnd(std::move(options)));
  ResetDatesForTest();
  DatesModuleWork();
}

class CountryTest : public ::testing::Test {
 protected:
  void SetUp() override { UseCountryAndClock("0.,:"); }
  void TearDown() override {
    unsetenv("FTCOUNTRY");
    platform::ResetCountryForTest();
    platform::ResetFrontEndForTest();
    ResetDatesForTest();
  }
};

}  // namespace tarno::support

#endif  // TARNO_TESTS_SUPPORT_COUNTRY_ENV_H_
