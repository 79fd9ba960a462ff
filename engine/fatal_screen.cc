// The fatal screen and the locked-index question: the only engine code that reads the
// keyboard.
#include <string>

#include "engine/errors.h"
#include "engine/errors_internal.h"
#include "platform/exit.h"
#include "platform/video.h"
#include "screen/keyboard.h"
#include "support/console_helpers.h"

namespace tarno::engine {

bool AskLockedIndexRetry() {
  support::ClearRow(1);
  platform::ConsoleWrite("Unexpected Locked Index ?? 'R'etry or 'A'bort Program [R/A] : ");
  screen::KeyCode key = 0;
  do {
    key = screen::GetKey();
  } while (key != 'R' && key != 'r' && key != 'A' && key != 'a');
  support::ClearRow(1);
  return key == 'R' || key == 'r';
}

void ShowFatalScreen(int code) {
  support::ClearRow(1);
  platform::ConsoleWrite("Database I/O Fatal Error generated at  " + std::to_string(code));
  support::ClearRow(2);
  platform::ConsoleWrite(EngineErrorText(code));
  support::ClearRow(3);
  platform::ConsoleWrite("Press Any Key to Continue");
  screen::GetKey();
  platform::ExitProgram(platform::kExitFatal);
}

}  // namespace tarno::engine
