/*
 * Works out the date order and separators once and keeps them. Country() fills an empty cache
 * through ReadFromLocale, which hands the environment's locale strings to CountryFrom; later calls
 * return the cached value until ResetCountryForTest empties it. CountryFrom works on plain strings
 * only and applies the override last, so it wins over the locale.
 */
#include "platform/country.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace tarno::platform {
namespace {

struct CountryState {
  std::optional<CountryInfo> cached;  // read from the locale on first use
};

CountryState& State() {
  static CountryState state;
  return state;
}

// Order of the day, month and year conversions in a strftime date format.
int DateOrderOf(const char* format, int fallback) {
  if (format == nullptr) return fallback;
  // Indexes of the first conversion letter of each kind; -1 means not seen yet.
  int pos_d = -1, pos_m = -1, pos_y = -1;
  for (int i = 0; format[i] != '\0'; ++i) {
    if (format[i] != '%' || format[i + 1] == '\0') continue;
    // Stepping onto the letter here makes "%%d" read as a literal percent and a plain 'd', not as
    // a day.
    const char c = format[++i];
    if ((c == 'd' || c == 'e') && pos_d < 0) pos_d = i;
    if ((c == 'm' || c == 'b' || c == 'B') && pos_m < 0) pos_m = i;
    if ((c == 'y' || c == 'Y') && pos_y < 0) pos_y = i;
    if (c == 'D') return 0;  // %m/%d/%y
    if (c == 'F') return 2;  // %Y-%m-%d
  }
  if (pos_d < 0 || pos_m < 0 || pos_y < 0) return fallback;
  // "%d.%m.%Y" gives day 1, month 4, year 7, so the answer is 1; "%Y-%m-%d" gives year 1, month 4,
  // day 7, so it is 2.
  if (pos_y < pos_m && pos_m < pos_d) return 2;
  if (pos_d < pos_m) return 1;
  return 0;
}

// The first separator between the hour and minute conversions of a time format.
char TimeSepOf(const char* format, char fallback) {
  if (format == nullptr) return fallback;
  const char* h = std::strstr(format, "%H");
  if (h == nullptr) h = std::strstr(format, "%I");
  if (h == nullptr) return std::strstr(format, "%T") || std::strstr(format, "%R") ? ':' : fallback;
  // The character after the two-character conversion: '.' in "%H.%M", but '%' in "%H%M", which
  // takes the fallback.
  const char sep = h[2];
  return (sep != '\0' && sep != '%' && static_cast<unsigned char>(sep) < 128) ? sep : fallback;
}

char SingleChar(const char* text, char fallback) {
  // Multi-byte separators (a UTF-8 no-break space, say) have no one-byte form.
  if (text == nullptr || text[0] == '\0' || text[1] != '\0') return fallback;
  return static_cast<unsigned char>(text[0]) < 128 ? text[0] : fallback;
}

bool Printable(char c) { return c >= 0x20 && c < 0x7F; }

CountryInfo ReadFromLocale() {
  const char* override_text = std::getenv("FTCOUNTRY");
  // A separate locale object leaves the process's own locale as it is.
  locale_t loc = newlocale(LC_TIME_MASK | LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) {
    return CountryFrom(nullptr, nullptr, nullptr, nullptr, override_text);
  }
  CountryInfo info =
      CountryFrom(nl_langinfo_l(D_FMT, loc), nl_langinfo_l(RADIXCHAR, loc),
                  nl_langinfo_l(THOUSEP, loc), nl_langinfo_l(T_FMT, loc), override_text);
  // The strings passed above belong to loc, so it is freed only after CountryFrom has reduced them
  // to single characters.
  freelocale(loc);
  return info;
}

}  // namespace

CountryInfo CountryFrom(const char* date_format, const char* decimal, const char* thousands,
                        const char* time_format, const char* override_text) {
  CountryInfo info;
  info.date_order = DateOrderOf(date_format, info.date_order);
  // Set before thousands, whose fallback depends on it: a decimal comma makes that fallback a
  // point.
  info.decimal = SingleChar(decimal, info.decimal);
  // The C locale has no thousands separator; DOS always had one.
  info.thousands = SingleChar(thousands, info.decimal == ',' ? '.' : ',');
  info.time_sep = TimeSepOf(time_format, info.time_sep);
  // One character per field, by position. "2" changes the date order alone; "x," keeps the order
  // found so far and sets a decimal comma.
  if (override_text != nullptr && override_text[0] != '\0') {
    const size_t n = std::strlen(override_text);
    if (override_text[0] >= '0' && override_text[0] <= '2')
      info.date_order = override_text[0] - '0';
    if (n > 1 && Printable(override_text[1])) info.decimal = override_text[1];
    if (n > 2 && Printable(override_text[2])) info.thousands = override_text[2];
    if (n > 3 && Printable(override_text[3])) info.time_sep = override_text[3];
  }
  return info;
}

const CountryInfo& Country() {
  auto& cached = State().cached;
  if (!cached) cached = ReadFromLocale();
  return *cached;
}

void ResetCountryForTest() { State().cached.reset(); }

}  // namespace tarno::platform
