// Fuzz target for the text-to-number and date-text readers: arbitrary bytes as a field's
// text, under each date order and with a point or a comma as the decimal character.
//
// Input layout: byte 0 chooses the country (its value mod 6: date order and decimal
// character); the rest is the text, whose first four bytes also serve as a raw day number.
//
// Besides the sanitizers' checks, the target traps when a reader breaks its contract: a
// number read back is never NaN, the formats keep exactly their width, an integer survives
// the trip through its text, and a long date is never shorter than its 30 columns.
#include <stdlib.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/country.h"
#include "support/dates.h"
#include "support/numbers.h"
#include "support/strings.h"

namespace {

namespace s = tarno::support;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void UseCountry(int choice) {
  static int current = -1;
  if (choice == current) return;
  static const char* const kCountries[] = {"0.,:", "1,.:", "2.,.", "0,..", "1.,:", "2,.:"};
  setenv("FTCOUNTRY", kCountries[choice], 1);
  tarno::platform::ResetCountryForTest();
  s::ResetDatesForTest();
  s::DatesModuleWork();
  current = choice;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  UseCountry(data[0] % 6);
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const int width = data[0];

  const double real = s::TextToReal(text);
  Check(!std::isnan(real));
  Check(s::RealToText(real, width, data[0] % 12).size() == static_cast<size_t>(width));

  const int32_t whole = s::TextToLong(text);
  Check(s::TextToLong(s::LongToText(whole, 11)) == whole);
  Check(s::TextToReal(s::RealToText(whole, 14, 0)) == whole);

  const int32_t day_number = s::DayNumber(text);
  s::DateOfDayNumber(day_number);
  Check(s::WeekdayName(day_number).size() == 9 && s::MonthName(day_number).size() == 9);
  Check(s::LongDate(text).size() >= 30);
  s::SlashedDate(text);
  s::ShownTime(text);

  if (size >= 5) {
    const int32_t raw = static_cast<int32_t>(
        static_cast<uint32_t>(data[1]) | static_cast<uint32_t>(data[2]) << 8 |
        static_cast<uint32_t>(data[3]) << 16 | static_cast<uint32_t>(data[4]) << 24);
    s::DateOfDayNumber(raw);
    Check(s::WeekdayName(raw).size() == 9 && s::MonthName(raw).size() == 9);
  }

  std::string counted = text;
  s::CountedToText(counted);
  Check(counted.size() < text.size() || text.empty());
  return 0;
}
