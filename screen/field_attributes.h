// The three field attributes and the current field attribute. AV colours the input fields
// of the current file, IV shown-only fields and fields of other files, EV the field being
// edited. They start at their built-in values, are set once from the parameter setup file
// during start-up and do not change afterwards. They live here, below the field editor,
// because the choose box and the dialogues colour their fields with them too.
#ifndef TARNO_SCREEN_FIELD_ATTRIBUTES_H_
#define TARNO_SCREEN_FIELD_ATTRIBUTES_H_

#include <cstdint>

namespace tarno::screen {

inline constexpr uint8_t kDefaultAV = 112;  // black on light grey
inline constexpr uint8_t kDefaultIV = 7;    // light grey on black
inline constexpr uint8_t kDefaultEV = 15;   // bright white on black

uint8_t AV();
uint8_t IV();
uint8_t EV();
void SetAV(uint8_t attr);
void SetIV(uint8_t attr);
void SetEV(uint8_t attr);

// The attribute fields are drawn in now; starts at AV's built-in value.
uint8_t CurrentFieldAttr();
void SetCurrentFieldAttr(uint8_t attr);

// Back to the built-in values (tests).
void ResetFieldAttributesForTest();

}  // namespace tarno::screen

#endif  // TARNO_SCREEN_FIELD_ATTRIBUTES_H_
