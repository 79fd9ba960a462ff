// The menu file and menu windows.
#ifndef TARNO_MENU_MENU_FILE_H_
#define TARNO_MENU_MENU_FILE_H_

namespace tarno::menu {

// Placeholder for the menu step: the menu defaults are set here once menus are built.
void MenusModuleWork();

}  // namespace tarno::menu

#endif  // TARNO_MENU_MENU_FILE_H_
