/*
 * Shows the menus of a loaded MenuSet as windows and moves the highlight through them. Three
 * levels of state must agree: the set's current menu and item, each menu's current item, and the
 * item its bar was last drawn on. The step functions change only the current items; DrawHighlight
 * then repaints, and it serves the current menu alone, so a parent's bar has to be drawn before
 * its child becomes current. GoToMenu rebuilds the open chain from the root, using recorded
 * parents or a search through the M items. The pull-down counter carries the wish for an open
 * pull-down along a bar.
 */
#include "menu/menu_window.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files/file_system.h"
#include "screen/case_tables.h"
#include "screen/context_help.h"
#include "screen/text_window.h"
#include "screen/video_setup.h"
#include "screen/window_set.h"

namespace tarno::menu {
namespace {

constexpr uint8_t kPullDown = 0;
// Doubles as the gap SwitchMenuLayout adds before each prompt of a bar, so another value would
// also move the items.
constexpr uint8_t kBar = 2;
constexpr uint8_t kPullDownTopBorder = 196;

// The menu number an M item's parameter names, or 0: blanks around the digits are allowed,
// anything else (or a number outside 1-255) names no menu.
int TargetNumber(const MenuItem& item) {
  const std::string& p = item.parameter;
  size_t i = 0;
  while (i < p.size() && p[i] == ' ') ++i;
  int value = 0;
  size_t digits = 0;
  while (i < p.size() && p[i] >= '0' && p[i] <= '9') {
    value = value * 10 + (p[i] - '0');
    // Tested after every digit, so a long run of digits returns before value can overflow. Leading
    // zeros do no harm: "007" gives 7.
    if (value > kMenuSlots) return 0;
    ++i;
    ++digits;
  }
  while (i < p.size() && p[i] == ' ') ++i;
  // Without a digit, or with something left over as in "1 2", the result is 0, which callers treat
  // as no menu.
  return digits > 0 && i == p.size() ? value : 0;
}

bool HasSubmenuMark(const MenuItem& item) {
  return item.type == kItemMenu || item.type == kItemMarker;
}

// The item's line: a blank, the prompt, then one blank (bar) or blanks to the window's last
// column (pull-down), with the submenu mark as its last character.
std::string ItemText(const MenuRecord& menu, const MenuItem& item) {
  std::string text = " " + item.prompt;
  if (menu.horizontal()) {
    text += ' ';
  } else {
    // The text starts one column left of the prompt, so it has width - (col - 1) + 1 cells. Width
    // 20 and column 2 give 20 cells, the whole row.
    const int cells = menu.def.width - item.col + 2;
    if (static_cast<int>(text.size()) < cells) text.resize(cells, ' ');
  }
  if (HasSubmenuMark(item))
    text.back() = menu.horizontal() ? kBarSubmenuMark : kPulldownSubmenuMark;
  return text;
}

// The active letter's character, or -1 when its position is not inside the prompt.
int ActiveLetter(const MenuItem& item) {
  if (item.letter_pos < 1 || item.letter_pos > item.prompt.size()) return -1;
  return static_cast<uint8_t>(item.prompt[item.letter_pos - 1]);
}

// Writes the whole line first and then the active letter over it; the other order would lose the
// letter's colour. With column 2 and letter position 3 the letter lands in column 4. An
// inaccessible item gets no letter colour.
void DrawItem(const MenuRecord& menu, const MenuItem& item) {
  const bool accessible = ItemAccessible(item);
  screen::WindowWrite(ItemText(menu, item), accessible ? menu.active_colour : menu.inactive_colour,
                      item.col - 1, item.row, menu.window);
  const int letter = ActiveLetter(item);
  if (accessible && letter >= 0) {
    screen::WindowWrite(std::string(1, static_cast<char>(letter)), menu.letter_colour,
                        item.col + item.letter_pos - 1, item.row, menu.window);
  }
}

void DrawHighlighted(const MenuRecord& menu, const MenuItem& item) {
  screen::WindowWrite(ItemText(menu, item), menu.highlight_colour, item.col - 1, item.row,
                      menu.window);
  const int letter = ActiveLetter(item);
  if (item.type != kItemInactive && letter >= 0) {
    // The letter keeps its own foreground on the bar's background: letter colour 0x74 and
    // highlight 0x1F give 0x14.
    const uint8_t attr = (menu.letter_colour & 0x0F) | (menu.highlight_colour & 0xF0);
    screen::WindowWrite(std::string(1, static_cast<char>(letter)), attr,
                        item.col + item.letter_pos - 1, item.row, menu.window);
  }
}

// Whether a step from the menu's current item would go round the end of its ring.
bool WouldWrap(const MenuRecord& menu, bool forward) {
  const MenuItem* cur = menu.current;
  return forward ? cur->next == menu.first : cur == menu.first;
}

// The mouse end-stop, then one step to the next accessible item (or back to the current
// one when there is none). Returns whether the step was taken.
bool StepHighlight(MenuSet* set, MenuRecord* menu, bool forward) {
  if (menu->current == nullptr) return false;
  if (screen::WaitingForKey() && WouldWrap(*menu, forward)) return false;
  MenuItem* p = menu->current;
  // The ring is closed, so the walk ends at the current item at the latest. In that case the step
  // still counts as taken and nothing changes.
  do {
    p = forward ? p->next : p->prev;
  } while (!ItemAccessible(*p) && p != menu->current);
  menu->current = p;
  set->current_item = p;
  return true;
}

// The menu whose M item leads to `menu`, the first in slot order; that item becomes its
// current item.
MenuRecord* FindParent(MenuSet* set, const MenuRecord& menu) {
  for (auto& slot : set->menus) {
    MenuRecord* m = slot.get();
    if (m == nullptr || m->first == nullptr) continue;
    MenuItem* p = m->first;
    do {
      if (p->type == kItemMenu && TargetNumber(*p) == menu.number()) {
        m->current = p;
        return m;
      }
      p = p->next;
    } while (p != m->first);
  }
  return nullptr;
}

// Makes the parent's current item an M item that leads to the child, if it has one.
void PointParentAt(MenuRecord* parent, const MenuRecord& child) {
  MenuItem* cur = parent->current;
  // Several items may lead to the same child. Keeping a current item that already does so
  // preserves the operator's choice instead of jumping to the first one in the ring.
  if (cur != nullptr && cur->type == kItemMenu && TargetNumber(*cur) == child.number()) return;
  if (parent->first == nullptr) return;
  MenuItem* p = parent->first;
  do {
    if (p->type == kItemMenu && TargetNumber(*p) == child.number()) {
      parent->current = p;
      return;
    }
    p = p->next;
  } while (p != parent->first);
}

}  // namespace

void OpenMenuWindow(MenuSet* /*set*/, MenuRecord* menu) {
  if (menu == nullptr) return;
  if (menu->window != nullptr) {
    screen::BringToFront(menu->window);
    return;
  }
  screen::TextWindow* w = screen::OpenWindow(menu->def, menu->title);
  if (w == nullptr) return;
  menu->window = w;
  // The new window is drawn with plain items, so no bar is on it yet. A leftover value here would
  // make DrawHighlight skip drawing the bar.
  menu->highlighted = nullptr;
  screen::SetWindowShown(true, w);
  screen::RefreshWindow(w);
  if (menu->first == nullptr) return;
  const MenuItem* p = menu->first;
  do {
    DrawItem(*menu, *p);
    p = p->next;
  } while (p != menu->first);
}

void CloseMenuWindow(MenuSet* /*set*/, MenuRecord* menu) {
  if (menu == nullptr || menu->window == nullptr) return;
  screen::CloseWindow(&menu->window);
  menu->highlighted = nullptr;
}

void DrawHighlight(MenuSet* set) {
  MenuRecord* menu = set->current_menu;
  if (menu == nullptr || menu->window == nullptr || menu->current == nullptr) return;
  if (menu->highlighted == menu->current) return;
  // The item the bar leaves is restored to its plain look first, so a move repaints two lines and
  // not the whole menu.
  if (menu->highlighted != nullptr) DrawItem(*menu, *menu->highlighted);
  DrawHighlighted(*menu, *menu->current);
  menu->highlighted = menu->current;
}

void MoveHighlightVertical(MenuSet* set, bool down) {
  MenuRecord* menu = set->current_menu;
  if (menu == nullptr || menu->horizontal()) return;
  // The screen is not touched here; the bar follows at the next DrawHighlight.
  StepHighlight(set, menu, down);
}

void MoveHighlightHorizontal(MenuSet* set, bool right) {
  MenuRecord* menu = set->current_menu;
  if (menu == nullptr) return;
  if (menu->horizontal()) {
    if (!StepHighlight(set, menu, right)) return;
    const MenuItem* item = menu->current;
    if (set->pulldown_count < 1 || item->type != kItemMenu) return;
    MenuRecord* target = set->Menu(TargetNumber(*item));
    if (target == nullptr || target->horizontal() || target == menu) return;
    if (target->window != nullptr) {
      GoToMenu(set, target->number());
      return;
    }
    // The bar menu is still current at this point. Once the pull-down takes its place,
    // DrawHighlight can no longer reach the bar.
    DrawHighlight(set);
    // Recorded so that a later sideways move inside the pull-down finds its way back to this bar.
    target->parent = menu->number();
    set->current_menu = target;
    OpenMenuWindow(set, target);
    set->current_item = target->current;
    --set->pulldown_count;
    return;
  }
  MenuRecord* parent = set->Menu(menu->parent);
  if (parent == nullptr || !parent->horizontal() || parent->current == nullptr) return;
  // Tested before closing anything: the step along the bar would refuse the same move, but by then
  // the pull-down would be gone.
  if (screen::WaitingForKey() && WouldWrap(*parent, right)) return;
  CloseMenuWindow(set, menu);
  set->current_menu = parent;
  set->current_item = parent->current;
  // Raised so that the step along the bar may open the next pull-down, which lowers it again: 0,
  // 1, 0. If the new item opens none, the count stays at 1 and the next suitable M item uses it.
  ++set->pulldown_count;
  // Goes one level deep, because the current menu is now a bar and takes the first branch.
  MoveHighlightHorizontal(set, right);
}

void GoToMenu(MenuSet* set, int number) {
  MenuRecord* target = set->Menu(number);
  if (target == nullptr) return;
  // The target comes first and the root last.
  std::vector<MenuRecord*> chain = {target};
  for (MenuRecord* m = target;;) {
    MenuRecord* parent = nullptr;
    // A recorded parent is used as it is, and an open menu without one counts as a root. Only a
    // closed menu with no parent is searched for.
    if (m->parent != 0 || m->window != nullptr) {
      parent = set->Menu(m->parent);
    } else {
      parent = FindParent(set, *m);
      if (parent != nullptr) m->parent = parent->number();
    }
    if (parent == nullptr) break;
    bool repeated = false;
    // Menus can lead to each other. If closed menus 1 and 2 do and neither has a parent recorded,
    // going to 2 gives the chain 2, 1 and stops when 2 turns up again.
    for (const MenuRecord* c : chain) repeated = repeated || c == parent;
    if (repeated) break;
    chain.push_back(parent);
    m = parent;
  }
  for (auto& slot : set->menus) {
    if (slot != nullptr) CloseMenuWindow(set, slot.get());
  }
  // Runs from the root down to index 0; testing before the decrement keeps the unsigned index from
  // wrapping.
  for (size_t i = chain.size(); i-- > 0;) {
    MenuRecord* m = chain[i];
    if (i + 1 < chain.size()) {
      MenuRecord* parent = chain[i + 1];
      PointParentAt(parent, *m);
      set->current_menu = parent;
      set->current_item = parent->current;
      // The parent's window was opened in the previous round, so its bar can be drawn before the
      // child opens.
      DrawHighlight(set);
    }
    set->current_menu = m;
    set->current_item = m->current;
    OpenMenuWindow(set, m);
  }
  DrawHighlight(set);
}

// The key must already be in upper case, since only the item's letter is folded. The current item
// is examined last, so it is found again when nothing else matches. With two matches the first
// after the current item is taken and the result is false, so repeated keys go round them.
bool SelectByLetter(screen::KeyCode key, MenuSet* set) {
  MenuRecord* menu = set->current_menu;
  if (menu == nullptr || menu->current == nullptr) return false;
  MenuItem* found = nullptr;
  int matches = 0;
  MenuItem* p = menu->current;
  do {
    p = p->next;
    const int letter = ActiveLetter(*p);
    if (ItemAccessible(*p) && letter >= 0 &&
        screen::ToUpperKey(static_cast<screen::KeyCode>(letter)) == key) {
      if (found == nullptr) found = p;
      ++matches;
    }
  } while (p != menu->current);
  if (found == nullptr) return false;
  menu->current = found;
  set->current_item = found;
  DrawHighlight(set);
  return matches == 1;
}

screen::KeyCode ShowItemHelp(MenuSet* set) {
  MenuItem* item = set->current_item;
  if (item == nullptr) return 0;
  if (!set->keep_open || item->help_offset == 0) return screen::ShowContextHelp(item->help);
  screen::TextWindow* w = nullptr;
  platform::FileSystem* fs = platform::CurrentFileSystem();
  int64_t at = 0;
  // Both the result and the position reached are checked, so a definition is read only from the
  // offset that was stored.
  if (set->file_open &&
      fs->Seek(set->handle, item->help_offset, platform::SeekOrigin::kStart, &at) == 0 &&
      at == item->help_offset) {
    screen::WindowFileReader in(set->handle, at);
    if (!screen::ReadWindowDefinition(&in, &w)) w = nullptr;
  }
  // A definition that cannot be read back gives the no-help box.
  const screen::KeyCode key = screen::ShowContextHelp(w);
  // This window was read for one showing. A help window held by the item is not closed here.
  screen::CloseWindow(&w);
  return key;
}

bool SwitchMenuLayout(MenuSet* set) {
  MenuRecord* menu = set->current_menu;
  if (menu == nullptr) return false;
  const bool reopen = menu->window != nullptr;
  if (reopen) CloseMenuWindow(set, menu);

  menu->orientation = menu->horizontal() ? kPullDown : kBar;
  const bool bar = menu->horizontal();
  int counter = 0;
  int running = 0;
  int widest = 1;
  MenuItem* item = menu->first;
  for (size_t guard = 0; item != nullptr && guard < menu->items.size(); ++guard) {
    ++counter;
    running += menu->orientation;
    if (bar) {
      // Prompts of 4 and 4 characters get columns 2 and 8, and running ends at 12: the second
      // prompt fills 8 to 11 and its closing blank is column 12.
      item->col = static_cast<uint8_t>(running);
      item->row = 1;
    } else {
      item->col = 2;
      item->row = static_cast<uint8_t>(counter);
    }
    const int length = static_cast<int>(item->prompt.size());
    running += length;
    if (length > widest) widest = length;
    item = item->next;
    if (item == menu->first) break;
  }

  screen::WindowDefinition& def = menu->def;
  const int cols = screen::ScreenCols();
  const int rows = screen::ScreenRows();
  if (bar) {
    def.width = static_cast<uint8_t>(std::max(1, std::min(running, 255)));
    def.height = 1;
    // The old column tells which place comes next, so it must be read before it is overwritten: a
    // pull-down at column 2 becomes the top bar, any other the bottom bar.
    def.row = def.col == 2 ? 1 : static_cast<int16_t>(rows);
    def.col = 1;
    def.border[0] = 0;  // no frame above a bar
  } else {
    def.width = static_cast<uint8_t>(std::min(widest + 2, 255));
    def.height = static_cast<uint8_t>(std::max(1, std::min(counter, 255)));
    if (def.row == 1) {
      def.row = 2;
      // Needs the width just computed: on 80 columns a longest prompt of 12 gives width 14 and
      // column 66.
      def.col = static_cast<int16_t>(cols - def.width);
    } else {
      def.row = static_cast<int16_t>(rows - def.height);
      def.col = 2;
    }
    def.border[0] = kPullDownTopBorder;
  }
  if (reopen) OpenMenuWindow(set, menu);
  return true;
}

}  // namespace tarno::menu
