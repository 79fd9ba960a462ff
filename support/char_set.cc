/*
 * Keeps sets of byte codes as bitmaps and holds the shared exit-key set. Work on a single code
 * uses one split: code >> 3 picks the byte, code & 7 the bit. The exit keys are built on the first
 * ExitKeySet call and handed out by reference, so members added by one caller are seen by the
 * others.
 */
#include "support/char_set.h"

#include "platform/key_event.h"
#include "support/modules.h"

namespace tarno::support {
namespace {

namespace key = platform::key;

// The line editor's own exit keys: F1 to F4 and F6 to F10 (F5 is the character chart),
// the vertical movement keys, every shifted function key and the Ctrl movement keys.
CharSet InitialExitKeys() {
  CharSet set;
  SetInclude(set, key::kCtrlPgUp);
  for (int k = key::kF1; k <= key::kF4; ++k) SetInclude(set, k);
  for (int k = key::kF6; k <= key::kF10; ++k) SetInclude(set, k);
  for (int k : {key::kUp, key::kPgUp, key::kDown, key::kPgDn}) SetInclude(set, k);
  // One unbroken run over the Shift, Ctrl and Alt function keys, which relies on their codes
  // following one another in that order.
  for (int k = key::kShiftF1; k <= key::kAltF1 + 9; ++k) SetInclude(set, k);
  for (int k : {key::kCtrlEnd, key::kCtrlPgDn, key::kCtrlHome}) SetInclude(set, k);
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
  // A NUL in the text is included like other characters; it does not end the text as 0 ends a
  // list.
  for (char c : text) SetInclude(set, static_cast<uint8_t>(c));
}

void SetInclude(CharSet& set, uint8_t code) {
  // 'A' is 65: byte 8, bit 1, so 0x02 is set in bytes[8].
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

namespace {
[[maybe_unused]] const bool kResetRegistered =
    RegisterTestReset(Module::kStrings, ResetExitKeySetForTest);
}  // namespace

}  // namespace tarno::support
