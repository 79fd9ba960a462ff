// The main menu loop: the application's working loop. It loads the menu file and the two
// window files, puts the background, the record form and the root menu on the screen,
// then reads keys until the operator quits: the highlight moves, sub-menus open, menu
// items and command keys run the record procedures, F1 shows an item's help. On the way
// out the menu layout count and the screen-saver delay are written back when they
// changed, and every menu and window is removed.
#ifndef TARNO_MENU_MAIN_MENU_H_
#define TARNO_MENU_MAIN_MENU_H_

#include "menu/menu_file.h"

namespace tarno::menu {

// Runs until the operator quits, or returns at once when TARNO.MEN loads no menu (after
// "*** No Files Found *** [TARNO.MEN]"). When TARNO.FTW cannot be loaded there is no key
// loop ("NOT ENOUGH MEMORY [path]"), but the settings and the clean-up still run.
void RunMainMenu();

// Carries out a chosen item: 'M' opens the sub-menu its parameter names, 'P' runs the
// procedure, 'Q' asks the quit question; anything else, or a parameter that is not a
// positive number, does nothing.
void RunMenuItem(MenuSet* set, const MenuItem& item);

// Turns the current menu between the pull-down and the bar layout, with its items placed
// again and its window resized; repeated, a menu goes through four places (bar at the
// top, pull-down at the top right, bar at the bottom, pull-down at the bottom left). The
// layout count goes up by one, modulo 4.
void SwitchMenuLayout(MenuSet* set);

// The layout count as it stands (0 ... 3).
int MenuLayoutCount();

// Back to the start-up state (tests).
void ResetMainMenuForTest();

}  // namespace tarno::menu

#endif  // TARNO_MENU_MAIN_MENU_H_
