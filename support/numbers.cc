#include "support/numbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "support/dates.h"
#include "support/strings.h"

namespace tarno::support {
namespace {

// Clamped before the cast, because a negative int turned into size_t would become an enormous
// width.
size_t FieldWidth(int width) { return static_cast<size_t>(std::clamp(width, 0, kMaxNumberWidth)); }

// Right-aligned in width columns, then cut to width.
std::string Fit(std::string_view digits, size_t width) {
  std::string out;
  if (digits.size() < width) out.assign(width - digits.size(), ' ');
  out.append(digits);
  out.resize(width);
  return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whitespace the standard conversion skips before the number.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The decimal exponent of a number whose conversion fell out of range: positive means
// it overflowed, otherwise it underflowed.
int64_t Magnitude(std::string_view number, int64_t exponent) {
  size_t i = 0;
  while (i < number.size() && number[i] == '0') ++i;
  int64_t int_digits = 0;
  while (i < number.size() && IsDigit(number[i])) ++i, ++int_digits;
  // Both returns take the number as 0.d times a power of ten: 12.5 with exponent 400 gives 2 + 400
  // = 402, and 0.001 with exponent -400 gives -402.
  if (int_digits > 0) return int_digits + exponent;
  int64_t zeros = 0;
  if (i < number.size() && number[i] == '.') {
    ++i;
    while (i < number.size() && number[i] == '0') ++i, ++zeros;
  }
  return exponent - zeros;
}

// `value` in fixed notation with `decimals` places, as std::to_chars writes it, for the
// common case of a number of a few digits: false (nothing written) when it is not sure to
// give the same text, so the caller converts it the general way. The scaled value is
// rounded by the machine; away from a tie by more than its own rounding error it rounds
// as the exact decimal value does.
bool SmallFixed(double value, int decimals, char* out, char** end) {
  static constexpr double kPowers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
  static constexpr int64_t kIntPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  if (decimals > 6 || !std::isfinite(value)) return false;
  const double scaled = std::fabs(value) * kPowers[decimals];
  if (!(scaled < 1e9)) return false;
  const double fraction = scaled - std::floor(scaled);
  if (std::fabs(fraction - 0.5) < 1e-6) return false;
  const int64_t n = static_cast<int64_t>(std::floor(scaled)) + (fraction > 0.5 ? 1 : 0);
  char* p = out;
  if (std::signbit(value)) *p++ = '-';
  p = std::to_chars(p, p + 12, n / kIntPowers[decimals]).ptr;
  if (decimals > 0) {
    *p++ = '.';
    int64_t rest = n % kIntPowers[decimals];
    for (int i = decimals - 1; i >= 0; --i) {
      p[i] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
    p += decimals;
  }
  *end = p;
  return true;
}

}  // namespace

std::string LongToText(int32_t value, int width) {
  std::array<char, 16> buf;
  const auto end = std::to_chars(buf.data(), buf.data() + buf.size(), value).ptr;
  return Fit(std::string_view(buf.data(), end - buf.data()), FieldWidth(width));
}

std::string RealToText(double value, int width, int decimals) {
  if (decimals < 0) decimals = 6;
  // Decimals past the widest field can never show.
  decimals = std::min(decimals, kMaxNumberWidth);
  // Sign, 309 integer digits of the largest double, the point and the decimals.
  std::array<char, 1 + 309 + 1 + kMaxNumberWidth + 8> buf;
  char* end = nullptr;
  if (!SmallFixed(value, decimals, buf.data(), &end)) {
    end = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed,
                        decimals)
              .ptr;
  }
  std::string out = Fit(std::string_view(buf.data(), end - buf.data()), FieldWidth(width));
  const std::string& decimal = DecimalChar();
  if (decimal != ".") {
    const size_t point = out.find('.');
    if (point != std::string::npos && !decimal.empty()) out[point] = decimal[0];
  }
  return out;
}

double TextToReal(std::string_view text) {
  std::string s = RemoveBlanks(text);
  const std::string& decimal = DecimalChar();
  if (!decimal.empty()) {
    const size_t at = s.find(decimal[0]);
    if (at != std::string::npos) s[at] = '.';
  }
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  bool negative = false;
  // from_chars rejects a plus sign, so the sign is taken off here and applied to the result at the
  // end.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const size_t start = i;
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  // Texts such as "-", "." or "inf" stop here, so from_chars sees only input that has a digit.
  if (digits == 0) return 0.0;
  const size_t mantissa_end = i;
  int64_t exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    bool exp_negative = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp_negative = s[j++] == '-';
    // An exponent counts only with a digit: in "2e+" i stays just past the 2 and the value is 2.
    if (j < s.size() && IsDigit(s[j])) {
      while (j < s.size() && IsDigit(s[j])) {
        // The cap keeps a long run of digits from overflowing. This copy serves Magnitude only, as
        // from_chars reads the exponent from the text itself.
        exponent = std::min<int64_t>(exponent * 10 + (s[j] - '0'), 1'000'000'000);
        ++j;
      }
      if (exp_negative) exponent = -exponent;
      i = j;
    }
  }
  double value = 0.0;
  const auto result = std::from_chars(s.data() + start, s.data() + i, value);
  if (result.ec == std::errc::result_out_of_range) {
    const std::string_view mantissa(s.data() + start, mantissa_end - start);
    // from_chars leaves value untouched and does not say which end was passed: 1e400 gives 1 + 400
    // = 401 and infinity, 1e-400 gives -399 and 0.
    value = Magnitude(mantissa, exponent) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (result.ec != std::errc()) {
    value = 0.0;
  }
  return negative ? -value : value;
}

int32_t TextToLong(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The magnitude is held at 2^31, that of INT32_MIN, so it never overflows.
  constexpr int64_t kLimit = -static_cast<int64_t>(std::numeric_limits<int32_t>::min());
  int64_t magnitude = 0;
  while (i < text.size() && IsDigit(text[i])) {
    magnitude = std::min<int64_t>(magnitude * 10 + (text[i] - '0'), kLimit);
    ++i;
  }
  if (negative) return static_cast<int32_t>(-magnitude);
  return static_cast<int32_t>(std::min<int64_t>(magnitude, std::numeric_limits<int32_t>::max()));
}

std::string HexText(int16_t value, int width) {
  // Widened to int first, so that -32768 has a magnitude and comes out as $-8000.
  const int magnitude = value < 0 ? -static_cast<int>(value) : value;
  std::array<char, 8> buf;
  const auto end = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, 16).ptr;
  std::string text = value < 0 ? "$-" : "$";
  for (const char* p = buf.data(); p != end; ++p) {
    text.push_back(*p >= 'a' ? static_cast<char>(*p - 'a' + 'A') : *p);
  }
  return PadText(text, static_cast<int>(FieldWidth(width)), false);
}

}  // namespace tarno::support
