#include "support/strings.h"

namespace tarno::support {

// Placeholder until the string helpers and their character tables are built.
void StringsModuleWork() {}

}  // namespace tarno::support
