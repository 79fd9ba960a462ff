// Menu windows: opening and drawing a menu of a loaded MenuSet, the highlight bar and its
// moves, the chain of open menus down to a menu, first-letter selection and item help.
// The open menu windows are always the chain from the root to the current menu.
#ifndef TARNO_MENU_MENU_WINDOW_H_
#define TARNO_MENU_MENU_WINDOW_H_

#include "menu/menu_file.h"
#include "screen/keyboard.h"

namespace tarno::menu {

// Marks drawn at the end of an M or J item: down arrow in a bar, right pointer in a pull-down.
inline constexpr char kBarSubmenuMark = 25;
inline constexpr char kPulldownSubmenuMark = 16;

// Opens the menu's window (shown, every item drawn); when it is open already, brings it to
// the front. A window that cannot be opened leaves the menu closed.
void OpenMenuWindow(MenuSet* set, MenuRecord* menu);
// Closes the menu's window if it has one.
void CloseMenuWindow(MenuSet* set, MenuRecord* menu);
// Moves the highlight bar of the current menu onto its current item.
void DrawHighlight(MenuSet* set);
// Pull-down menus only: the next (down) or previous accessible item becomes current. A
// move that would wrap round does nothing when the key came from the mouse.
void MoveHighlightVertical(MenuSet* set, bool down);
// Along a bar, like MoveHighlightVertical; while the pull-down counter is at least 1 the
// pull-down of the new item opens. In a pull-down whose parent is a bar: closes it and
// moves along the bar instead.
void MoveHighlightHorizontal(MenuSet* set, bool right);
// Opens the chain of menus from the root down to menu `number`, which becomes current.
void GoToMenu(MenuSet* set, int number);
// First-letter selection among the accessible items, starting after the current one: the
// first match becomes current. True only when exactly one item matched.
bool SelectByLetter(screen::KeyCode key, MenuSet* set);
// Context help for the current item (the no-help box when it has none). Returns the key
// that ended it, 0 when there is no current item.
screen::KeyCode ShowItemHelp(MenuSet* set);

// Turns the current menu between the pull-down and the bar layout, with its items placed
// again and its window resized; repeated, a menu goes through four places (bar at the
// top, pull-down at the top right, bar at the bottom, pull-down at the bottom left).
// False when there is no current menu.
bool SwitchMenuLayout(MenuSet* set);

}  // namespace tarno::menu

#endif  // TARNO_MENU_MENU_WINDOW_H_
