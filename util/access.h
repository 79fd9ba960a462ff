// Operator access levels.
#ifndef TARNO_UTIL_ACCESS_H_
#define TARNO_UTIL_ACCESS_H_

#include <cstdint>

namespace tarno::util {

// Placeholder for the access-level step: the initialiser has nothing of its own that
// this program uses beyond the modules it needs.
void AccessModuleWork();

// The operator's level, 0 (nobody logged on) to 9, from the shared global space.
uint8_t OperatorLevel();
// The level test: an item or variable that needs `required` is available to the operator.
bool LevelAllows(uint8_t required);

}  // namespace tarno::util

#endif  // TARNO_UTIL_ACCESS_H_
