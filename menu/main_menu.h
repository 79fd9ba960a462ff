// The main menu loop.
#ifndef TARNO_MENU_MAIN_MENU_H_
#define TARNO_MENU_MAIN_MENU_H_

namespace tarno::menu {

// Placeholder for the main-menu step, until the menu file is built: loads TARNO.FTW and
// TARNO.FTH, shows the record form (or, without TARNO.FTW, what the start-up settled) and
// runs the record procedures from the command keys (Ins, Del, Home, End, Up, Down, Ctrl-Left,
// Ctrl-Right, Ctrl-C, Ctrl-Enter, Alt-S, PgUp, PgDn); Esc and Alt-X ask the quit question.
// The menu loop replaces it.
void RunMainMenu();

}  // namespace tarno::menu

#endif  // TARNO_MENU_MAIN_MENU_H_
