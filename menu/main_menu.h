// The main menu loop.
#ifndef TARNO_MENU_MAIN_MENU_H_
#define TARNO_MENU_MAIN_MENU_H_

namespace tarno::menu {

// Placeholder for the main-menu step: loads TARNO.MEN, TARNO.FTW and TARNO.FTH, shows the
// background with the date and program line, the record form and the root menu, and lets
// the operator move the highlight, open and leave pull-downs (Enter on an M item, Esc) and
// read item help (F1). Procedure items and the command keys do nothing yet; Esc in the
// root menu, Alt-X or a Q item ends it without the quit question. The menu loop replaces it.
void RunMainMenu();

}  // namespace tarno::menu

#endif  // TARNO_MENU_MAIN_MENU_H_
