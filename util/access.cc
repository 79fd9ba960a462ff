/*
 * Answers each level question by reading the support layer's value anew, keeping no copy here.
 */
#include "util/access.h"

#include "support/process_env.h"

namespace tarno::util {

uint8_t OperatorLevel() { return support::OperatorAccessLevel(); }

bool LevelAllows(uint8_t level) { return OperatorLevel() >= level; }

void AccessModuleWork() {}

}  // namespace tarno::util
