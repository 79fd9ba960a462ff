#include "screen/case_tables.h"

#include <utility>

namespace tarno::screen {
namespace {

using Pair = std::pair<uint8_t, uint8_t>;

// Code page 437 letters beyond a-z and their upper-case forms.
constexpr Pair kUpperExtra[] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41},
    {0x86, 0x8F}, {0x87, 0x80}, {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45},
    {0x8B, 0x49}, {0x8C, 0x49}, {0x8D, 0x49}, {0x91, 0x92}, {0x93, 0x4F},
    {0x94, 0x99}, {0x95, 0x4F}, {0x96, 0x55}, {0x97, 0x55}, {0x98, 0x59},
    {0xA0, 0x41}, {0xA1, 0x49}, {0xA2, 0x4F}, {0xA3, 0x55}, {0xA4, 0xA5},
};

// Code page 437 capitals beyond A-Z and their lower-case forms.
constexpr Pair kLowerExtra[] = {
    {0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86}, {0x90, 0x82},
    {0x92, 0x91}, {0x99, 0x94}, {0x9A, 0x81}, {0xA5, 0xA4},
};

// Stand-ins for 179-223, in order.
constexpr char kPlainAscii[] = "|++++++\"+++++++++-++++++++=+++++++++++++|-||-";
// The - 1 leaves out the closing NUL: 223 - 179 + 1 = 45 characters.
static_assert(sizeof(kPlainAscii) - 1 == kPlainAsciiLast - kPlainAsciiFirst + 1,
              "one stand-in for each of the characters 179-223");

template <size_t N>
CaseTable BuildTable(char from, char to, const Pair (&extra)[N]) {
  // Starts as the identity, so a character with no case form maps to itself. Folding does not
  // always reverse: 0x83 goes up to 'A', which comes back down as 'a'.
  CaseTable t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<uint8_t>(c);
  for (int i = 0; i < 26; ++i) t[static_cast<uint8_t>(from + i)] = static_cast<uint8_t>(to + i);
  for (const Pair& p : extra) t[p.first] = p.second;
  return t;
}

std::string ThroughTable(std::string_view source, KeyCode (*convert)(KeyCode)) {
  // With the flag still set, convert would return each byte unchanged. It stays cleared after the
  // call.
  ClearLastKeyExtended();
  std::string out(source.size(), '\0');
  for (size_t i = 0; i < source.size(); ++i) {
    // The cast keeps bytes above 127 from turning into negative keys where char is signed.
    out[i] = static_cast<char>(convert(static_cast<uint8_t>(source[i])));
  }
  return out;
}

}  // namespace

const CaseTable& UpperCaseTable() {
  static const CaseTable table = BuildTable('a', 'A', kUpperExtra);
  return table;
}

const CaseTable& LowerCaseTable() {
  static const CaseTable table = BuildTable('A', 'a', kLowerExtra);
  return table;
}

KeyCode ToUpperKey(KeyCode key) { return LastKeyExtended() ? key : UpperCaseTable()[key]; }
KeyCode ToLowerKey(KeyCode key) { return LastKeyExtended() ? key : LowerCaseTable()[key]; }

std::string UpperCaseString(std::string_view source) { return ThroughTable(source, ToUpperKey); }
std::string LowerCaseString(std::string_view source) { return ThroughTable(source, ToLowerKey); }

uint8_t PlainAsciiReplacement(uint8_t c) {
  if (c < kPlainAsciiFirst || c > kPlainAsciiLast) return 0;
  return static_cast<uint8_t>(kPlainAscii[c - kPlainAsciiFirst]);
}

uint8_t PlainAsciiChar(uint8_t c, bool keep_extended) {
  // Tested before keep_extended, so that flag does not let control characters through.
  if (c < 32) return ' ';
  if (c < 128 || keep_extended) return c;
  const uint8_t plain = PlainAsciiReplacement(c);
  return plain != 0 ? plain : ' ';
}

}  // namespace tarno::screen
