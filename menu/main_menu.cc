#include "menu/main_menu.h"

#include <string>

#include "platform/video.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "support/process_env.h"

namespace tarno::menu {
namespace {

void Line(int row, uint8_t attr, const std::string& text) {
  platform::SetTextAttribute(attr);
  platform::GotoXY(1, row);
  std::string padded = text.substr(0, platform::kScreenCols);
  padded.resize(platform::kScreenCols, ' ');
  platform::ConsoleWrite(padded);
}

}  // namespace

// Placeholder until the menu loop is built.
void RunMainMenu() {
  const bool wrap = platform::LineWrap();
  platform::SetLineWrap(false);
  Line(1, 0x1F, " TARNO  -  data path: " + support::DataPath());
  Line(3, 0x07, "  The start-up is complete; the menus come with a later build step. Esc quits.");
  Line(5, 0x07,
       "  Operator: " + support::OperatorName() +
           "   access level: " + std::to_string(support::OperatorAccessLevel()) +
           (support::SharedSpaceInherited() ? "   (shared space from the caller)" : ""));
  Line(6, 0x07, "  Program:  " + support::ProgramPath().full);
  Line(platform::ScreenRows(), 0x70, " Esc  Quit");
  platform::SetLineWrap(wrap);
  screen::SetCursorShape(screen::HiddenCursor());
  while (screen::GetKey() != 27) {
  }
  platform::SetTextAttribute(0x07);
}

}  // namespace tarno::menu
