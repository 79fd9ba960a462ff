#include "util/access.h"

#include "support/process_env.h"

namespace tarno::util {

// Placeholder until the access levels are built.
void AccessModuleWork() {}

uint8_t OperatorLevel() { return support::OperatorAccessLevel(); }

bool LevelAllows(uint8_t required) { return OperatorLevel() >= required; }

}  // namespace tarno::util
