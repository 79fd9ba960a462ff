// The main menu loop.
#ifndef TARNO_MENU_MAIN_MENU_H_
#define TARNO_MENU_MAIN_MENU_H_

namespace tarno::menu {

// Placeholder for the main-menu step: shows what the start-up settled (data path,
// operator, search path) and waits for Esc. The menu loop replaces it.
void RunMainMenu();

}  // namespace tarno::menu

#endif  // TARNO_MENU_MAIN_MENU_H_
