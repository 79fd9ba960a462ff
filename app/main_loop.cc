/*
 * Each key read in KeyLoop goes to ActOnKey, which moves the highlight, deals with Esc, quit and
 * help itself, or turns the key into a procedure number for RunProcedure to look up in
 * kProcedures. A chosen menu item reaches the same table through RunMenuItem. The routines in the
 * table receive just a number, so they find the menus in the one shared MainLoopState. RunMainLoop
 * fills that state before the first key and clears its menus pointer at the end, because the menu
 * set is a local of that function. AskQuit does not leave the loop itself: it sets the quit flag,
 * which KeyLoop tests before it waits for another key.
 */
#include "app/main_loop.h"

#include <cstdlib>
#include <string>

#include "ballistics/load_windows.h"
#include "ballistics/record_commands.h"
#include "ballistics/record_form.h"
#include "fieldedit/field_edit.h"
#include "fieldedit/line_editor.h"
#include "fieldedit/message_box.h"
#include "fieldedit/prompt_box.h"
#include "menu/menu_window.h"
#include "platform/key_event.h"
#include "screen/case_tables.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/text_window.h"
#include "screen/video_setup.h"
#include "screen/window_set.h"
#include "support/char_set.h"
#include "support/dates.h"
#include "support/modules.h"
#include "support/process_env.h"
#include "support/settings_block.h"
#include "support/strings.h"
#include "util/access.h"
#include "util/screen_saver.h"

namespace tarno::app {
namespace {

namespace key = platform::key;
using menu::MenuItem;
using menu::MenuRecord;
using menu::MenuSet;

// Outside a run of the loop menus is null, so the routines that start from this state test it
// before use.
struct MainLoopState {
  MenuSet* menus = nullptr;  // the loaded menu set while the loop runs
  int root = 0;              // number of the root menu, whose layout the count describes
  // Turns of the root menu modulo 4, so 0 to 3. The value is stored at the end of a run and
  // replayed at the next start.
  int layout_count = 0;
  bool quit = false;
};

MainLoopState& State() {
  static MainLoopState state;
  return state;
}

// The positive number a parameter text holds, or 0.
int PositiveNumber(const std::string& text) {
  // At most five digits are accepted, so atoi cannot overflow: the largest result is 99999. A
  // sign, a decimal point or an inner blank gives 0, which the callers take as "no number": "007"
  // gives 7, "-3" gives 0.
  const std::string trimmed = support::TrimLeft(support::TrimRight(text));
  if (trimmed.empty() || trimmed.size() > 5) return 0;
  for (char c : trimmed) {
    if (c < '0' || c > '9') return 0;
  }
  return std::atoi(trimmed.c_str());
}

// Judges the first character alone and takes capitals only; an empty answer is refused before
// answer[0] is read.
bool AcceptQuitAnswer(std::string_view answer) {
  return !answer.empty() && (answer[0] == 'Y' || answer[0] == 'N');
}

void AskQuit() {
  const std::string answer =
      fieldedit::PromptBox('C', "Quit Database (Y/N)?", "Y", "U", "", AcceptQuitAnswer, nullptr);
  // The exit key is tested as well as the text, so leaving the box with Esc never quits, even if
  // the answer returned begins with Y.
  if (fieldedit::EditExitKey() != key::kEsc && !answer.empty() && answer[0] == 'Y') {
    State().quit = true;
  }
  screen::SetCursorShape(screen::HiddenCursor());
}

// The date and the program line in the background window, at the window file's status
// positions when it has them, the menu file's otherwise; a column of 0 switches a text off.
void DrawStatusTexts(const MenuSet& menus, const screen::WindowSet& windows) {
  screen::TextWindow* bg = windows.background;
  if (bg == nullptr) return;
  const screen::StatusPosition date =
      windows.has_status_positions ? windows.date_pos : menus.date_pos;
  const screen::StatusPosition program =
      windows.has_status_positions ? windows.program_name_pos : menus.program_name_pos;
  // A non-zero extra selects the slashed form of the date, zero the long form.
  if (date.col != 0) {
    const std::string today = support::TodayText();
    const std::string text =
        date.extra != 0 ? support::SlashedDate(today) : support::LongDate(today);
    screen::WindowWrite(text, 0, date.col, date.row, bg);
  }
  if (program.col != 0) {
    // The data path, its separator unless it is the root itself, and the program's name.
    const std::string& path = support::DataPath();
    // "/data" gives "/data/TARNO", while "/" and an empty path both give "/TARNO".
    std::string line = path;
    if (path != "/" && (path.empty() || path.back() != '/')) line += '/';
    screen::WindowWrite(line + "TARNO", 0, program.col, program.row, bg);
  }
}

// Esc: back to the parent of a sub-menu; false in a menu without a recorded parent.
bool LeaveSubmenu(MenuSet* set) {
  // The parent number was recorded by RunMenuItem when the sub-menu opened. Nothing is changed
  // when there is no parent, so ActOnKey can give Esc its next meaning. Otherwise the highlight
  // returns to the item the parent had current, and the parent's window is opened only if it is
  // not open already.
  MenuRecord* menu = set->current_menu;
  MenuRecord* parent = set->Menu(menu->parent);
  if (parent == nullptr) return false;
  menu::CloseMenuWindow(set, menu);
  set->current_menu = parent;
  set->current_item = parent->current;
  set->pulldown_count = 0;
  if (parent->window == nullptr) menu::OpenMenuWindow(set, parent);
  return true;
}

// Plain and extended keys are told apart by this flag and not by the code alone. It describes the
// last key read, so it must be consulted before another key is taken.
bool Extended() { return screen::LastKeyExtended(); }

// The procedure a command key runs, or 0.
int ProcedureOfKey(screen::KeyCode k, bool bar) {
  if (!Extended()) {
    if (k == key::kCtrlC) return ballistics::kProcCopy;
    if (k == key::kCtrlEnter) return ballistics::kProcEdit;
    return 0;
  }
  switch (k) {
    case key::kAltS:
      return ballistics::kProcFind;
    case key::kAltV:
      return kProcSaverDelay;
    case key::kHome:
      return ballistics::kProcFirst;
    case key::kEnd:
      return ballistics::kProcLast;
    case key::kUp:
      // Up and Down step through the records only under a horizontal menu. In a vertical one
      // ActOnKey has already used them for the highlight.
      return bar ? ballistics::kProcPrevious : 0;
    case key::kDown:
      return bar ? ballistics::kProcNext : 0;
    case key::kPgUp:
      return ballistics::kProcPreviousFile;
    case key::kPgDn:
      return ballistics::kProcNextFile;
    case key::kIns:
      return ballistics::kProcAdd;
    case key::kDel:
      return ballistics::kProcDelete;
    case key::kCtrlLeft:
      return ballistics::kProcPrevious;
    case key::kCtrlRight:
      return ballistics::kProcNext;
    default:
      return ballistics::LoadWindowProcedure(k);
  }
}

// Turns the current menu to its next place and counts the turn.
void SwitchLayout(MenuSet* set) {
  // Only a turn that the menu reports as done is counted, so the count stays equal to the turns to
  // be replayed. After 3 comes 0.
  if (menu::SwitchMenuLayout(set)) State().layout_count = (State().layout_count + 1) % 4;
}

// Null when no set is loaded, no menu is current or the current menu's window is not open;
// RunProcedure tests for this before hiding or showing.
screen::TextWindow* CurrentMenuWindow() {
  MenuSet* set = State().menus;
  return set != nullptr && set->current_menu != nullptr ? set->current_menu->window : nullptr;
}

// The layout switch as a procedure: the count kept between runs is applied to the root at
// the next start, so the switch turns the root, from whichever menu it was chosen; the
// open sub-menus close and the root becomes current.
void SwitchRootLayout(int) {
  MenuSet* set = State().menus;
  if (set == nullptr || set->current_menu == nullptr) return;
  if (set->current_menu->number() != State().root) {
    menu::GoToMenu(set, State().root);
    set->pulldown_count = 0;
  }
  // The number is compared again after GoToMenu, so a menu other than the root is neither turned
  // nor counted.
  if (set->current_menu->number() == State().root) SwitchLayout(set);
}

// Drops the number, so that the call fits the run pointer of the table.
void AskSaverDelay(int) { util::AskScreenSaveDelay(); }

// Every procedure a menu item or a command key can name: a range of numbers and the
// routine that runs them (it is given the number). A new procedure is a new row.
struct Procedure {
  // Both ends belong to the range. RunProcedure stops at the first row that fits, so a new row
  // must not overlap an earlier one if it is to be reached.
  int first;
  int last;
  void (*run)(int number);
};
// In the last row a number is kProcSelectFile plus a value from 1 to kSelectableFiles.
constexpr Procedure kProcedures[] = {
    {ballistics::kProcNext, ballistics::kProcPreviousFile, ballistics::RunRecordCommand},
    {kProcSaverDelay, kProcSaverDelay, AskSaverDelay},
    {kProcSwitchLayout, kProcSwitchLayout, SwitchRootLayout},
    {ballistics::kProcVelocityPlot, ballistics::kProcMetricUnits, ballistics::RunLoadWindow},
    {ballistics::kProcSelectFile + 1, ballistics::kProcSelectFile + ballistics::kSelectableFiles,
     ballistics::RunRecordCommand},
};

// A missing item counts as not protected, so a menu without a current item does not block the
// keys.
bool ItemAboveLevel(const MenuItem* item) {
  return item != nullptr && !util::LevelAllows(item->level);
}

// The order of the tests decides what a key means: Enter, Esc, Alt-X, F1 and the highlight keys
// are taken first, then the command keys, and item letters last. A key that names a procedure
// therefore never selects an item.
void ActOnKey(MenuSet* set, screen::KeyCode k) {
  MenuRecord* menu = set->current_menu;
  const bool bar = menu->horizontal();
  const bool extended = Extended();
  if (!extended && k == key::kEnter) {
    if (set->current_item != nullptr && !ItemAboveLevel(set->current_item)) {
      RunMenuItem(set, *set->current_item);
    }
    return;
  }
  if (!extended && k == key::kEsc) {
    // Esc goes back one step at a time. It first closes a sub-menu; in a menu without a parent it
    // calls CycleFile('-') while CurrentFile() is above 1, and only at 1 does it ask the quit
    // question.
    if (LeaveSubmenu(set)) return;
    if (ballistics::CurrentFile() > 1) {
      ballistics::CycleFile('-');
    } else {
      AskQuit();
    }
    return;
  }
  if (extended && k == key::kAltX) {
    AskQuit();
    return;
  }
  if (extended && k == key::kF1) {
    menu::ShowItemHelp(set);
    return;
  }
  if (extended && (k == key::kUp || k == key::kDown) && !bar) {
    menu::MoveHighlightVertical(set, k == key::kDown);
    return;
  }
  if (extended && (k == key::kLeft || k == key::kRight)) {
    menu::MoveHighlightHorizontal(set, k == key::kRight);
    return;
  }
  if (const int procedure = ProcedureOfKey(k, bar); procedure != 0) {
    RunProcedure(procedure);
    // The menu works with the cursor hidden, so it is hidden again whatever shape the procedure
    // left.
    screen::SetCursorShape(screen::HiddenCursor());
    return;
  }
  if (menu::SelectByLetter(k, set)) {
    // The highlight is drawn before the item runs, so the screen shows what the letter chose.
    menu::DrawHighlight(set);
    RunMenuItem(set, *set->current_item);
  }
}

void KeyLoop(MenuSet* set) {
  MainLoopState& s = State();
  while (!s.quit) {
    // A highlight on an item above the operator's level is moved one step before it is drawn. That
    // step may still end on a protected item, which is why the same test follows the key below.
    if (ItemAboveLevel(set->current_item)) {
      if (set->current_menu->horizontal()) {
        menu::MoveHighlightHorizontal(set, true);
      } else {
        menu::MoveHighlightVertical(set, true);
      }
    }
    menu::DrawHighlight(set);
    ballistics::WaitForKeyWithStatus();
    const screen::KeyCode k = screen::ToUpperKey(screen::GetKey());
    // Read straight after GetKey, because a box opened later may read keys of its own and change
    // the flag.
    const bool extended = Extended();
    // While the highlight rests on a protected item, only Esc, Alt-L and Alt-X reach ActOnKey;
    // other keys bring up the message and the loop starts again.
    if (ItemAboveLevel(set->current_item) && !(!extended && k == key::kEsc) &&
        !(extended && (k == key::kAltL || k == key::kAltX))) {
      fieldedit::ErrorMessage(
          "All Items Are Protected - You MUST Log On, (Alt-L), OR Quit, (Alt-X)");
      continue;
    }
    ActOnKey(set, k);
  }
}

// The two settings kept between runs, written back only when either changed.
void WriteBackSettings() {
  support::SettingsBlock& stored = support::Settings();
  // The count is 0 to 3, so the narrowing loses nothing. A stored 6 is replayed as two turns; if
  // both succeed and no more follow, 2 is compared with 6 and written back.
  const uint8_t layout = static_cast<uint8_t>(State().layout_count);
  const uint16_t delay = fieldedit::ScreenSaveDelay();
  if (stored.layout_count == layout && stored.screen_save_delay == delay) return;
  stored.layout_count = layout;
  stored.screen_save_delay = delay;
  support::WriteSettingsBlock(stored, support::kSettingsBlockBytes);
}

}  // namespace

void RunMenuItem(MenuSet* set, const MenuItem& item) {
  const int number = PositiveNumber(item.parameter);
  switch (item.type) {
    case menu::kItemMenu: {
      if (number == 0) return;
      MenuRecord* target = set->Menu(number);
      if (target == nullptr) return;
      // A target that already has a window is among the open menus. Going to it avoids opening it
      // twice and keeps the parent number it was opened with.
      if (target->window != nullptr) {
        menu::GoToMenu(set, number);
        return;
      }
      // The parent must be recorded before current_menu changes; LeaveSubmenu follows this number
      // on Esc.
      target->parent = set->current_menu->number();
      set->current_menu = target;
      menu::OpenMenuWindow(set, target);
      set->current_item = target->current;
      set->pulldown_count = 0;
      return;
    }
    case menu::kItemProcedure:
      if (number == 0) return;
      RunProcedure(number);
      screen::SetCursorShape(screen::HiddenCursor());
      return;
    case menu::kItemQuit:
      AskQuit();
      return;
    default:
      return;
  }
}

void RunProcedure(int number) {
  screen::TextWindow* window = CurrentMenuWindow();
  if (window != nullptr) screen::SetWindowShown(false, window);
  // A number outside all rows just passes through the loop, and the menu window is hidden and
  // shown again.
  for (const Procedure& p : kProcedures) {
    if (number >= p.first && number <= p.last) {
      p.run(number);
      break;
    }
  }
  // The procedure may have replaced the menu's window (the layout switch opens it anew), so
  // the window shown again is the one the menu has now.
  window = CurrentMenuWindow();
  if (window != nullptr) {
    screen::SetWindowShown(true, window);
    screen::RefreshWindow(window);
  }
}

void RunMainLoop() {
  MainLoopState& s = State();
  support::SetInclude(support::ExitKeySet(), key::kAltX);

  MenuSet menus;
  // A set without a current menu is treated like a failed load. This path returns before s.menus
  // is set, so the state never points at the freed set.
  if (!menu::LoadMenuSet(&menus, 0, 0, true) || menus.current_menu == nullptr) {
    fieldedit::ErrorMessage("*** No Files Found *** [TARNO.MEN]");
    menu::FreeMenuSet(&menus);
    screen::CloseAllWindows();
    return;
  }
  s.menus = &menus;
  // Taken while the root is still the current menu; once a sub-menu opens, current_menu no longer
  // tells which one it is.
  s.root = menus.current_menu->number();
  s.quit = false;
  s.layout_count = 0;
  // The remainder keeps a larger stored value in range. SwitchLayout counts the replayed turns
  // too, so layout_count must start from 0 here.
  const int stored_layouts = support::Settings().layout_count % 4;
  for (int i = 0; i < stored_layouts; ++i) SwitchLayout(&menus);

  screen::WindowSet windows;
  windows.file_name = "TARNO.FTW";
  screen::WindowSet help;
  help.file_name = "TARNO.FTH";
  if (screen::LoadWindowSet(&windows) != screen::kWindowSetLoaded) {
    fieldedit::ErrorMessage("NOT ENOUGH MEMORY [" + windows.file_name + "]");
  } else {
    MenuRecord* root = menus.current_menu;
    // A root menu placed on row 25 follows the last row of a taller screen: with 50 rows it moves
    // to row 50. Other rows stay as loaded. This has to happen before OpenMenuWindow uses the
    // position.
    if (root->def.row == 25 && screen::ScreenRows() > 25) {
      root->def.row = screen::ScreenRows();
    }
    DrawStatusTexts(menus, windows);
    if (windows.background != nullptr) screen::SetWindowShown(true, windows.background);
    screen::LoadWindowSet(&help);
    ballistics::SetFormWindow(windows.windows[1]);
    ballistics::SetFormHelpSet(&help);
    // The clock and the lock keys follow the same choice of file as the date and the program line
    // in DrawStatusTexts.
    if (windows.has_status_positions) {
      ballistics::SetStatusPositions(windows.clock_pos, windows.lock_keys_pos);
    } else {
      ballistics::SetStatusPositions(menus.clock_pos, menus.lock_keys_pos);
    }
    screen::RedrawScreen();
    if (windows.windows[1] != nullptr) screen::SetWindowShown(true, windows.windows[1]);
    screen::SetCursorShape(screen::HiddenCursor());
    ballistics::GoFirst();
    s.quit = false;
    menu::OpenMenuWindow(&menus, menus.current_menu);
    KeyLoop(&menus);
  }

  WriteBackSettings();
  ballistics::WriteBackCurveUnits();
  // The form is detached before the sets are freed, since it was given pointers to windows and
  // help, which are locals of this function.
  ballistics::SetFormWindow(nullptr);
  ballistics::SetFormHelpSet(nullptr);
  ballistics::SetStatusPositions({}, {});
  menu::FreeMenuSet(&menus);
  s.menus = nullptr;
  screen::FreeWindowSet(&help);
  screen::FreeWindowSet(&windows);
  screen::CloseAllWindows();
}

// Frees nothing: the menu set that menus points to belongs to RunMainLoop.
void ResetMainLoopForTest() { State() = MainLoopState(); }

namespace {
// The constant exists for the registration its initialiser performs during static initialisation;
// its value is not read.
[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kMenus, ResetMainLoopForTest);
}  // namespace

}  // namespace tarno::app
