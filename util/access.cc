#include "util/access.h"

namespace tarno::util {

// Placeholder until the access levels are built.
void AccessModuleWork() {}

}  // namespace tarno::util
