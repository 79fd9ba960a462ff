// The application's working loop. It loads the menu file and the two window files, puts
// the background, the record form and the root menu on the screen, then reads keys until
// the operator quits: the highlight moves, sub-menus open, menu items and command keys run
// the numbered procedures, F1 shows an item's help. On the way out the menu layout count
// and the screen-saver delay are written back when they changed, and every menu and window
// is removed.
//
// The procedures a menu item or a command key can name are the rows of one table,
// kProcedures in main_loop.cc: a new window or command is a new row there.
#ifndef TARNO_APP_MAIN_LOOP_H_
#define TARNO_APP_MAIN_LOOP_H_

#include "menu/menu_file.h"

namespace tarno::app {

// The procedures the loop carries out itself; the record commands' numbers are those of
// ballistics/record_commands.h.
inline constexpr int kProcSaverDelay = 12;
inline constexpr int kProcSwitchLayout = 13;

// Runs until the operator quits, or returns at once when TARNO.MEN loads no menu (after
// "*** No Files Found *** [TARNO.MEN]"). When TARNO.FTW cannot be loaded there is no key
// loop ("NOT ENOUGH MEMORY [path]"), but the settings and the clean-up still run.
void RunMainLoop();

// Carries out a chosen item: 'M' opens the sub-menu its parameter names, 'P' runs the
// procedure, 'Q' asks the quit question; anything else, or a parameter that is not a
// positive number, does nothing.
void RunMenuItem(menu::MenuSet* set, const menu::MenuItem& item);

// Runs procedure `number` with the current menu's window hidden; numbers no row of the
// table names do nothing.
void RunProcedure(int number);

// Back to the start-up state (tests).
void ResetMainLoopForTest();

}  // namespace tarno::app

#endif  // TARNO_APP_MAIN_LOOP_H_
