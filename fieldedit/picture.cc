/*
 * Turns a stored value into the text shown on screen and writes it to a window. ShowField picks
 * one of three routes: blanks for a hidden field, the stored characters when IsRawDisplay allows
 * it, or FormatUnderPicture. The latter two pass through EscapeFieldChars before the write. One
 * module-wide flag changes how empty text values come out, so switching it affects later displays
 * too.
 */
#include "fieldedit/picture.h"

#include <algorithm>

#include "screen/field_attributes.h"
#include "screen/sound.h"
#include "support/modules.h"
#include "support/numbers.h"

namespace tarno::fieldedit {
namespace {

struct PictureModule {
  bool blank_empty_values = true;
};

PictureModule& State() {
  static PictureModule s;
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void CutTo255(std::string* s) {
  if (s->size() > kMaxPictureLength) s->resize(kMaxPictureLength);
}

// The count characters from the 1-based start; count 0 keeps everything.
std::string CutRange(std::string text, int start, int count) {
  // A count of 0 returns before start is looked at, so a caller that needs start honoured must
  // pass a real count.
  if (count <= 0) return text;
  if (start < 1) start = 1;
  if (static_cast<size_t>(start) > text.size()) return {};
  return text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count));
}

}  // namespace

bool IsRawDisplay(char type, std::string_view picture) {
  if (type == 'N') return picture.find('Z') == std::string_view::npos;
  for (char c : picture) {
    if (c == '\0') break;
    if (!IsDigit(c) && !IsPlaceholder(static_cast<uint8_t>(c))) return false;
  }
  return true;
}

std::string FormatNumber(std::string_view text, int width, int decimals) {
  return support::RealToText(support::TextToReal(text), width, decimals);
}

std::string FormatUnderPicture(std::string_view value, char type, int start, int count,
                               std::string_view picture) {
  const std::string e = ExpandPicture(picture);
  std::string out;
  if (type == 'N') {
    const double number = support::TextToReal(value);
    const std::string canonical =
        support::RealToText(number, static_cast<int>(e.size()), PictureDecimals(e));
    // Stored numbers must already be in display form. Under "3#.1#" with a point as DecimalChar, "
    // 12.5" passes, but "12.5" lacks the leading blank of the 5-wide form and shows as ERR.
    if (canonical != value) {
      out = std::string(kFormatError);
      screen::BeepKind(0);
    } else if (picture.find('Z') != std::string_view::npos && number == 0.0) {
      out.assign(e.size(), ' ');
    } else {
      out = canonical;
    }
  } else if (State().blank_empty_values && value.find_first_not_of(' ') == std::string_view::npos) {
    out.assign(e.size(), ' ');
  } else {
    size_t next = 0;
    for (char p : e) {
      if (IsPlaceholder(static_cast<uint8_t>(p))) {
        // Literals ahead of the first unfilled placeholder are kept: "(3#) 4#" with the value 555
        // gives "(555) " and stops there.
        if (next >= value.size()) break;
        out.push_back(value[next++]);
      } else {
        out.push_back(p);
      }
    }
  }
  CutTo255(&out);
  return CutRange(std::move(out), start, count);
}

std::string EscapeFieldChars(std::string_view chars, uint8_t attr) {
  std::string out;
  for (char c : chars) {
    if (static_cast<uint8_t>(c) == 0xFF) {
      out += {'\xFF', '\x02', static_cast<char>(attr), '\xFF'};
    } else {
      out.push_back(c);
    }
  }
  return out;
}

int ShowField(int col, int row, std::string_view value, char type, std::string_view picture,
              int start, int count, uint8_t attr, screen::TextWindow* window) {
  // The two tests are exclusive, so 0xFF becomes 0 without then being replaced by the default
  // colour.
  if (attr == 0) {
    attr = DefaultFieldColour();
  } else if (attr == 0xFF) {
    attr = 0;
  }
  std::string text;
  if (picture.find('B') != std::string_view::npos) {
    const size_t n = std::min(value.size(), size_t{kMaxPictureLength});
    if (n > 0) text = {'\xFF', '\x01', static_cast<char>(n), ' '};
  } else {
    if (start == 0) start = 1;
    if (IsRawDisplay(type, picture)) {
      // The value's length stands in for count 0, because CutRange would otherwise ignore start:
      // "ABCDE" from 3 gives "CDE".
      text = CutRange(std::string(value.substr(0, kMaxPictureLength)), start,
                      count == 0 ? static_cast<int>(value.size()) : count);
    } else {
      text = FormatUnderPicture(value, type, start, count, picture);
    }
    // Escaping comes after the cut, so start and count measure displayed characters and no escape
    // is split.
    text = EscapeFieldChars(text, attr);
  }
  return screen::WindowWrite(text, attr, col, row, window);
}

bool BlankEmptyValues() { return State().blank_empty_values; }
void SetBlankEmptyValues(bool on) { State().blank_empty_values = on; }

uint8_t DefaultFieldColour() { return screen::AV(); }

void ResetPicturesForTest() {
  State() = PictureModule{};
  BuildPlaceholderSet();
}

namespace {
// The constant exists for its initialiser, which registers the reset during static initialisation.
[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kFieldEdit, ResetPicturesForTest);
}  // namespace

}  // namespace tarno::fieldedit
