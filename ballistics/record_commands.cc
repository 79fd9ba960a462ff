#include "ballistics/record_commands.h"

namespace tarno::ballistics {

// Placeholder until the record commands are built.
void InitApplicationState() {}

}  // namespace tarno::ballistics
