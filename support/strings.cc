/*
 * Builds, searches and edits texts that end at their first NUL. Views are cut there by Text, and
 * signed positions and counts pass through NonNegative before they meet unsigned sizes.
 * DeleteText, InsertText and PrefixChar instead measure the string they edit by its whole size.
 * StringsModuleWork stands apart: it works on no text and only extends the set of exit keys.
 */
#include "support/strings.h"

#include <algorithm>
#include <cstddef>

#include "platform/key_event.h"
#include "support/char_set.h"

namespace tarno::support {
namespace {

// The text up to its first NUL.
std::string_view Text(std::string_view s) { return s.substr(0, std::min(s.find('\0'), s.size())); }

size_t NonNegative(int n) { return n < 0 ? 0 : static_cast<size_t>(n); }

}  // namespace

std::string SubText(std::string_view text, int start, int count) {
  text = Text(text);
  const size_t from = NonNegative(start);
  // Also keeps substr from throwing, which it does for a start beyond the end.
  if (from >= text.size()) return {};
  return std::string(text.substr(from, NonNegative(count)));
}

std::string JoinTexts(std::initializer_list<std::string_view> texts) {
  std::string joined;
  for (std::string_view t : texts) {
    t = Text(t);
    // joined never grows past the limit, so this cannot wrap; three texts of 100 characters
    // contribute 100, 100 and 55.
    const size_t room = kMaxJoinedText - joined.size();
    joined.append(t.substr(0, std::min(room, t.size())));
    if (joined.size() == kMaxJoinedText) break;
  }
  return joined;
}

void DeleteText(std::string& text, int pos, int count) {
  const size_t from = NonNegative(pos);
  if (count <= 0 || from >= text.size()) return;
  // erase itself cuts a count that runs past the end, so only the start needed checking.
  text.erase(from, NonNegative(count));
}

void InsertText(std::string_view piece, std::string& text, int pos) {
  const std::string copy(Text(piece));  // piece may lie inside text
  if (copy.empty()) return;
  text.insert(std::min(NonNegative(pos), text.size()), copy);
}

int FindText(std::string_view sought, std::string_view text) {
  const size_t at = Text(text).find(Text(sought));
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

int FindChar(char c, std::string_view text) {
  if (c == '\0') return -1;
  const size_t at = Text(text).find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

std::string CharToText(char c) { return c == '\0' ? std::string() : std::string(1, c); }

void AppendChar(std::string& text, char c) {
  if (c != '\0') text.push_back(c);
}

void CountedToText(std::string& buffer) {
  if (buffer.empty()) return;
  // Read as unsigned so that lengths above 127 stay positive; the bytes 3, A, B, C, D give ABC.
  const size_t n = std::min<size_t>(static_cast<unsigned char>(buffer[0]), buffer.size() - 1);
  // The new text is built in full before the assignment, since the view points into buffer.
  buffer = std::string(Text(std::string_view(buffer).substr(1, n)));
}

std::string CopyFromPos(std::string_view text, int pos, int n) { return SubText(text, pos, n); }

std::string RepeatChar(int count, char c) {
  if (c == '\0') return {};
  return std::string(NonNegative(count), c);
}

std::string RemoveBlanks(std::string_view text) {
  std::string out;
  for (char c : Text(text)) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

std::string TrimRight(std::string_view text) {
  text = Text(text);
  const size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string TrimLeft(std::string_view text) {
  text = Text(text);
  const size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string PadText(std::string_view text, int width, bool left) {
  text = Text(text);
  std::string out(text);
  // Returning here keeps the unsigned subtraction below from wrapping.
  if (text.size() >= NonNegative(width)) return out;
  const size_t blanks = NonNegative(width) - text.size();
  if (left) {
    out.append(blanks, ' ');
  } else {
    out.insert(0, blanks, ' ');
  }
  return out;
}

std::string CenterText(std::string_view text, int width) {
  text = Text(text);
  if (text.size() >= NonNegative(width)) return std::string(text);
  const size_t spare = NonNegative(width) - text.size();
  // AB in width 7 has 5 to spare: 2 blanks after it and 3 in front.
  const size_t after = spare / 2;
  std::string out(spare - after, ' ');
  out.append(text);
  out.append(after, ' ');
  return out;
}

bool IsBlankText(std::string_view text) {
  return Text(text).find_first_not_of(' ') == std::string_view::npos;
}

void PrefixChar(char c, std::string& text) {
  if (c == '\0') return;
  // A minus sign put on "  5" gives "  -5"; on a text of blanks only it goes at the end.
  const size_t first = text.find_first_not_of(' ');
  text.insert(first == std::string::npos ? text.size() : first, 1, c);
}

bool AcceptAnyValue(std::string_view) { return true; }

void NoFieldAction() {}

bool YesNoValue(std::string_view value) {
  return !value.empty() && (value[0] == 'Y' || value[0] == 'N');
}

void StringsModuleWork() {
  // Held by reference, so the keys are added to the set itself and not to a copy.
  CharSet& exits = ExitKeySet();
  SetInclude(exits, platform::key::kCtrlEnter);
  SetInclude(exits, platform::key::kTab);
  SetInclude(exits, platform::key::kShiftTab);
}

}  // namespace tarno::support
