#include "menu/main_menu.h"

#include <string>

#include "ballistics/record_commands.h"
#include "ballistics/record_form.h"
#include "fieldedit/line_editor.h"
#include "fieldedit/message_box.h"
#include "fieldedit/prompt_box.h"
#include "platform/key_event.h"
#include "platform/video.h"
#include "screen/case_tables.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/text_window.h"
#include "screen/window_set.h"
#include "support/char_set.h"
#include "support/process_env.h"

namespace tarno::menu {
namespace {

namespace key = platform::key;

struct MainMenuState {
  screen::WindowSet forms;
  screen::WindowSet help;
};

MainMenuState& State() {
  static MainMenuState state;
  return state;
}

void Line(int row, uint8_t attr, const std::string& text) {
  platform::SetTextAttribute(attr);
  platform::GotoXY(1, row);
  std::string padded = text.substr(0, platform::kScreenCols);
  padded.resize(platform::kScreenCols, ' ');
  platform::ConsoleWrite(padded);
}

// Without the window file: what the start-up settled, and the record keys still work.
void ShowStartupSummary() {
  const bool wrap = platform::LineWrap();
  platform::SetLineWrap(false);
  Line(1, 0x1F, " TARNO  -  data path: " + support::DataPath());
  Line(3, 0x07, "  No TARNO.FTW was found: the record form cannot be shown. Esc quits.");
  Line(5, 0x07,
       "  Operator: " + support::OperatorName() +
           "   access level: " + std::to_string(support::OperatorAccessLevel()) +
           (support::SharedSpaceInherited() ? "   (shared space from the caller)" : ""));
  Line(6, 0x07, "  Program:  " + support::ProgramPath().full);
  Line(platform::ScreenRows(), 0x70, " Esc  Quit");
  platform::SetLineWrap(wrap);
  platform::SetTextAttribute(0x07);
}

bool LoadForms() {
  MainMenuState& s = State();
  s.forms.file_name = "TARNO.FTW";
  if (screen::LoadWindowSet(&s.forms) != screen::kWindowSetLoaded) return false;
  s.help.file_name = "TARNO.FTH";
  screen::LoadWindowSet(&s.help);
  if (s.forms.background != nullptr) screen::SetWindowShown(true, s.forms.background);
  ballistics::SetFormWindow(s.forms.windows[1]);
  ballistics::SetFormHelpSet(&s.help);
  if (s.forms.has_status_positions) {
    ballistics::SetStatusPositions(s.forms.clock_pos, s.forms.lock_keys_pos);
  }
  if (s.forms.windows[1] != nullptr) screen::SetWindowShown(true, s.forms.windows[1]);
  return true;
}

void FreeForms() {
  MainMenuState& s = State();
  ballistics::SetFormWindow(nullptr);
  ballistics::SetFormHelpSet(nullptr);
  ballistics::SetStatusPositions({}, {});
  screen::FreeWindowSet(&s.forms);
  screen::FreeWindowSet(&s.help);
}

bool AskQuit() {
  const std::string answer = fieldedit::PromptBox('C', "Quit Database (Y/N)?", "Y", "U", "",
                                                  fieldedit::AcceptYesNo, nullptr);
  return fieldedit::EditExitKey() != key::kEsc && !answer.empty() && answer[0] == 'Y';
}

// The command keys of the main menu and the procedures they run (a bar menu: Up and Down
// browse the records).
int ProcedureOfKey(screen::KeyCode c, bool extended) {
  if (c == key::kCtrlC) return ballistics::kProcCopy;
  if (c == key::kCtrlEnter) return ballistics::kProcEdit;
  if (!extended) return 0;
  switch (c) {
    case key::kAltS:
      return ballistics::kProcFind;
    case key::kAltV:
      return ballistics::kProcSaverDelay;
    case key::kHome:
      return ballistics::kProcFirst;
    case key::kEnd:
      return ballistics::kProcLast;
    case key::kUp:
    case key::kCtrlLeft:
      return ballistics::kProcPrevious;
    case key::kDown:
    case key::kCtrlRight:
      return ballistics::kProcNext;
    case key::kPgUp:
      return ballistics::kProcPreviousFile;
    case key::kPgDn:
      return ballistics::kProcNextFile;
    case key::kIns:
      return ballistics::kProcAdd;
    case key::kDel:
      return ballistics::kProcDelete;
    default:
      return 0;
  }
}

}  // namespace

// Placeholder until the menu loop is built: no menu file, only the record form and the
// command keys that run the record procedures, and the quit question.
void RunMainMenu() {
  support::SetInclude(support::ExitKeySet(), key::kAltX);
  const bool forms = LoadForms();
  if (!forms) ShowStartupSummary();
  screen::SetCursorShape(screen::HiddenCursor());
  ballistics::GoFirst();
  bool quit = false;
  while (!quit) {
    ballistics::WaitForKeyWithStatus();
    const screen::KeyCode c = screen::ToUpperKey(screen::GetKey());
    const bool extended = screen::LastKeyExtended();
    if (c == key::kEsc || (extended && c == key::kAltX)) {
      quit = AskQuit();
      screen::SetCursorShape(screen::HiddenCursor());
      continue;
    }
    const int procedure = ProcedureOfKey(c, extended);
    if (procedure != 0) ballistics::RunProcedure(procedure);
    screen::SetCursorShape(screen::HiddenCursor());
  }
  FreeForms();
  platform::SetTextAttribute(0x07);
}

}  // namespace tarno::menu
