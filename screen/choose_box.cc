#include "screen/choose_box.h"

namespace tarno::screen {

// Placeholder until the choose box is built.
void ChooseBoxModuleWork() {}

}  // namespace tarno::screen
