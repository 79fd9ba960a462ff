// Operator access levels: the logged-on operator's level 0-9 lives in the shared global
// space, where the program that started this one put it (0 when this program created the
// space). Menu items and record-list variables name the level they need; the operator and
// the level stay as found at start-up for the whole run.
#ifndef TARNO_UTIL_ACCESS_H_
#define TARNO_UTIL_ACCESS_H_

#include <cstdint>

namespace tarno::util {

// The highest level there is; a menu item's second level above it makes the item unusable.
inline constexpr uint8_t kLevelCeiling = 9;

// The level byte of the shared global space (0 while there is none).
uint8_t OperatorLevel();

// Whether something that needs `level` is available to the operator.
bool LevelAllows(uint8_t level);

// The initialiser's own work: nothing beyond the modules it needs.
void AccessModuleWork();

}  // namespace tarno::util

#endif  // TARNO_UTIL_ACCESS_H_
