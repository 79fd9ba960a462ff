#include "menu/main_menu.h"

#include <string>

#include "fieldedit/message_box.h"
#include "menu/menu_file.h"
#include "menu/menu_window.h"
#include "platform/key_event.h"
#include "screen/case_tables.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/text_window.h"
#include "screen/window_set.h"
#include "support/dates.h"
#include "support/process_env.h"

namespace tarno::menu {
namespace {

namespace key = platform::key;

// The date and the program line in the background window, at the window file's status
// positions when it has them (the menu file's otherwise).
void DrawStatusTexts(const MenuSet& menus, const screen::WindowSet& windows) {
  screen::TextWindow* bg = windows.background;
  if (bg == nullptr) return;
  const screen::StatusPosition date =
      windows.has_status_positions ? windows.date_pos : menus.date_pos;
  const screen::StatusPosition program =
      windows.has_status_positions ? windows.program_name_pos : menus.program_name_pos;
  if (date.col != 0) {
    const std::string today = support::TodayText();
    const std::string text =
        date.extra != 0 ? support::SlashedDate(today) : support::LongDate(today);
    screen::WindowWrite(text, 0, date.col, date.row, bg);
  }
  if (program.col != 0) {
    const std::string& path = support::DataPath();
    std::string line = path;
    if (!path.empty() && path.back() != '/') line += '/';
    screen::WindowWrite(line + "TARNO", 0, program.col, program.row, bg);
  }
}

// Enter on an M item (placeholder for the item dispatch): opens its pull-down.
void OpenSubmenu(MenuSet* set) {
  const MenuItem* item = set->current_item;
  if (item == nullptr || item->type != kItemMenu || !ItemAccessible(*item)) return;
  const int number = std::atoi(item->parameter.c_str());
  MenuRecord* target = set->Menu(number);
  if (target == nullptr || target == set->current_menu) return;
  if (target->window != nullptr) {
    GoToMenu(set, number);
    return;
  }
  target->parent = set->current_menu->number();
  set->current_menu = target;
  OpenMenuWindow(set, target);
  set->current_item = target->current;
  set->pulldown_count = 0;
}

// Esc: back to the parent menu; false in the root menu.
bool LeaveSubmenu(MenuSet* set) {
  MenuRecord* menu = set->current_menu;
  MenuRecord* parent = set->Menu(menu->parent);
  if (parent == nullptr) return false;
  CloseMenuWindow(set, menu);
  set->current_menu = parent;
  set->current_item = parent->current;
  set->pulldown_count = 0;
  OpenMenuWindow(set, parent);
  return true;
}

void KeyLoop(MenuSet* set) {
  for (;;) {
    MenuRecord* menu = set->current_menu;
    if (set->current_item != nullptr && !ItemAccessible(*set->current_item)) {
      if (menu->horizontal()) {
        MoveHighlightHorizontal(set, true);
      } else {
        MoveHighlightVertical(set, true);
      }
      menu = set->current_menu;
    }
    DrawHighlight(set);
    const screen::KeyCode k = screen::ToUpperKey(screen::GetKey());
    const bool extended = screen::LastKeyExtended();
    if (k == key::kEsc) {
      if (!LeaveSubmenu(set)) return;
    } else if (extended && k == key::kAltX) {
      return;
    } else if (extended && k == key::kF1) {
      ShowItemHelp(set);
    } else if (extended && (k == key::kLeft || k == key::kRight)) {
      MoveHighlightHorizontal(set, k == key::kRight);
    } else if (extended && (k == key::kUp || k == key::kDown) && !menu->horizontal()) {
      MoveHighlightVertical(set, k == key::kDown);
    } else if (k == key::kEnter) {
      if (set->current_item != nullptr && set->current_item->type == kItemQuit) return;
      OpenSubmenu(set);
    } else if (!extended && SelectByLetter(k, set)) {
      DrawHighlight(set);
      if (set->current_item->type == kItemQuit) return;
      OpenSubmenu(set);
    }
  }
}

}  // namespace

// Placeholder until the menu loop is built.
void RunMainMenu() {
  MenuSet menus;
  if (!LoadMenuSet(&menus, 0, 0, true)) {
    fieldedit::ErrorMessage("*** No Files Found *** [TARNO.MEN]");
    FreeMenuSet(&menus);
    return;
  }
  screen::WindowSet windows;
  windows.file_name = "TARNO.FTW";
  screen::WindowSet help;
  help.file_name = "TARNO.FTH";
  if (screen::LoadWindowSet(&windows) != screen::kWindowSetLoaded) {
    fieldedit::ErrorMessage("NOT ENOUGH MEMORY [" + windows.file_name + "]");
  } else {
    DrawStatusTexts(menus, windows);
    if (windows.background != nullptr) screen::SetWindowShown(true, windows.background);
    screen::LoadWindowSet(&help);
    screen::RedrawScreen();
    if (windows.windows[1] != nullptr) screen::SetWindowShown(true, windows.windows[1]);
    screen::SetCursorShape(screen::HiddenCursor());
    OpenMenuWindow(&menus, menus.current_menu);
    KeyLoop(&menus);
  }
  FreeMenuSet(&menus);
  screen::FreeWindowSet(&help);
  screen::FreeWindowSet(&windows);
  screen::CloseAllWindows();
}

}  // namespace tarno::menu
