#include "manual/manual_print.h"

namespace tarno::manual {

// Placeholder while the print run is built.
void PrintDialogue(int) {}

}  // namespace tarno::manual
