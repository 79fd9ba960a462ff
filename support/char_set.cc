#include "support/char_set.h"

namespace tarno::support {
namespace {

CharSet InitialExitKeys() {
  CharSet set;
  SetInclude(set, 132);                                   // Ctrl-PgUp
  for (int k = 187; k <= 190; ++k) SetInclude(set, k);    // F1-F4
  for (int k = 192; k <= 196; ++k) SetInclude(set, k);    // F6-F10
  for (int k : {200, 201, 208, 209}) SetInclude(set, k);  // Up, PgUp, Down, PgDn
  for (int k = 212; k <= 241; ++k) SetInclude(set, k);    // Shift-, Ctrl-, Alt-F1 to F10
  for (int k : {245, 246, 247}) SetInclude(set, k);       // Ctrl-End, Ctrl-PgDn, Ctrl-Home
  return set;
}

}  // namespace

void SetFromList(CharSet& set, std::initializer_list<uint8_t> codes) {
  set = CharSet{};
  for (uint8_t code : codes) {
    if (code == 0) break;
    SetInclude(set, code);
  }
}

void SetFromText(CharSet& set, std::string_view text) {
  set = CharSet{};
  for (char c : text) SetInclude(set, static_cast<uint8_t>(c));
}

void SetInclude(CharSet& set, uint8_t code) {
  set.bytes[code >> 3] = static_cast<uint8_t>(set.bytes[code >> 3] | (1u << (code & 7)));
}

void SetExclude(CharSet& set, uint8_t code) {
  set.bytes[code >> 3] = static_cast<uint8_t>(set.bytes[code >> 3] & ~(1u << (code & 7)));
}

bool SetContains(const CharSet& set, uint8_t code) {
  return (set.bytes[code >> 3] >> (code & 7)) & 1u;
}

void SetUnion(CharSet& dest, const CharSet& a, const CharSet& b) {
  for (size_t i = 0; i < dest.bytes.size(); ++i) {
    dest.bytes[i] = static_cast<uint8_t>(a.bytes[i] | b.bytes[i]);
  }
}

void SetIntersect(CharSet& dest, const CharSet& a, const CharSet& b) {
  for (size_t i = 0; i < dest.bytes.size(); ++i) {
    dest.bytes[i] = static_cast<uint8_t>(a.bytes[i] & b.bytes[i]);
  }
}

CharSet& ExitKeySet() {
  static CharSet set = InitialExitKeys();
  return set;
}

void ResetExitKeySetForTest() { ExitKeySet() = InitialExitKeys(); }

}  // namespace tarno::support
