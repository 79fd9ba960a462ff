/*
 * Expands the picture notation and measures the result. ExpandPicture does the parsing, and the
 * length functions work on its output, except PictureDecimals, which expects text that is already
 * expanded. The placeholder set is shared state filled on the first lookup, so callers need no
 * set-up call.
 */
#include "fieldedit/picture_text.h"

#include <algorithm>

#include "support/dates.h"

namespace tarno::fieldedit {
namespace {

struct PlaceholderState {
  support::CharSet placeholders;
  bool placeholders_built = false;
};

PlaceholderState& State() {
  static PlaceholderState s;
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Decimal() {
  const std::string& d = support::DecimalChar();
  return d.empty() ? '.' : d[0];
}

}  // namespace

std::string ExpandPicture(std::string_view picture) {
  std::string out;
  size_t i = 0;
  while (i < picture.size() && picture[i] != '\0') {
    const char c = picture[i];
    if (!IsDigit(c)) {
      if (out.size() < kMaxPictureLength) out.push_back(c);
      ++i;
      continue;
    }
    // The run's value is capped once it passes 255, so a long run cannot overflow.
    int n = 0;
    while (i < picture.size() && IsDigit(picture[i])) {
      n = std::min(n * 10 + (picture[i] - '0'), 1000);
      ++i;
    }
    // One bad count rejects the whole picture and drops what was already expanded: "3#0X" gives
    // "BAD PIC".
    if (n < 1 || n > 255) return std::string(kBadPicture);
    if (i >= picture.size() || picture[i] == '\0') break;
    // With 254 characters already out, "3#" adds a single '#', since room is 1.
    const size_t room = kMaxPictureLength - std::min(out.size(), size_t{kMaxPictureLength});
    out.append(std::min(static_cast<size_t>(n), room), picture[i]);
    ++i;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

int ExpandedLength(std::string_view picture) {
  return static_cast<int>(ExpandPicture(picture).size());
}

int PictureDecimals(std::string_view expanded) {
  const size_t at = expanded.find(Decimal());
  if (at == std::string_view::npos) return 0;
  return static_cast<int>(expanded.size() - at - 1);
}

uint8_t PictureDataLength(std::string_view picture, char type) {
  const std::string e = ExpandPicture(picture);
  int n = 0;
  for (char c : e) n += IsPlaceholder(static_cast<uint8_t>(c)) ? 1 : 0;
  // With a point as DecimalChar, "3#.1#" has 4 placeholders and counts 5 for type 'N', whose
  // stored text includes the point; type 'C' gives 4.
  if (type == 'N' && e.find(Decimal()) != std::string::npos) ++n;
  return static_cast<uint8_t>(n);
}

const support::CharSet& PlaceholderSet() {
  if (!State().placeholders_built) BuildPlaceholderSet();
  return State().placeholders;
}

bool IsPlaceholder(uint8_t c) { return support::SetContains(PlaceholderSet(), c); }

void BuildPlaceholderSet() {
  support::SetFromText(State().placeholders, kPlaceholderChars);
  State().placeholders_built = true;
}

}  // namespace tarno::fieldedit
