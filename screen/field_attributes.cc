/*
 * Holds four attribute bytes in one static state behind plain getters and setters; nothing is
 * checked or redrawn when a value changes.
 */
#include "screen/field_attributes.h"

#include "support/modules.h"

namespace tarno::screen {
namespace {

struct FieldAttributeState {
  uint8_t av = kDefaultAV;
  uint8_t iv = kDefaultIV;
  uint8_t ev = kDefaultEV;
  // Starts equal to av but is independent of it: SetAV leaves this value alone, so a new AV takes
  // effect here through SetCurrentFieldAttr.
  uint8_t current = kDefaultAV;
};

FieldAttributeState& State() {
  static FieldAttributeState state;
  return state;
}

}  // namespace

uint8_t AV() { return State().av; }
uint8_t IV() { return State().iv; }
uint8_t EV() { return State().ev; }
void SetAV(uint8_t attr) { State().av = attr; }
void SetIV(uint8_t attr) { State().iv = attr; }
void SetEV(uint8_t attr) { State().ev = attr; }
uint8_t CurrentFieldAttr() { return State().current; }
void SetCurrentFieldAttr(uint8_t attr) { State().current = attr; }
void ResetFieldAttributesForTest() { State() = FieldAttributeState{}; }

namespace {
[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kFieldEdit, ResetFieldAttributesForTest);
}  // namespace

}  // namespace tarno::screen
