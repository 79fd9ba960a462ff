#include "menu/menu_file.h"

namespace tarno::menu {

// Placeholder until the menus are built.
void MenusModuleWork() {}

}  // namespace tarno::menu
