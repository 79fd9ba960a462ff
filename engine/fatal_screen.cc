// The fatal screen and the locked-index question: the only engine code that reads the
// keyboard.
#include <string>

#include "engine/errors.h"
#include "engine/errors_internal.h"
#include "platform/exit.h"
#include "platform/files/dos_errors.h"
#include "platform/video.h"
#include "screen/keyboard.h"
#include "support/console_helpers.h"

namespace tarno::engine {

// Any other key is ignored without a message. RetryOrFail turns false into the fatal path.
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

// The text of row 2: the error's, and for a full disk the file it could not write (its
// path when the row holds it, its name otherwise).
std::string FatalText(int code, const std::string& file) {
  std::string text(EngineErrorText(code));
  const bool disk_full = code == platform::kDosDiskFull || code == kErrDiskFullCommandKept;
  if (!disk_full || file.empty()) return text;
  const std::string named = text + ": " + file;
  if (named.size() < 80) return named;
  return text + ": " + file.substr(file.find_last_of('/') + 1);
}

void ShowFatalScreen(int code, const std::string& file) {
  support::ClearRow(1);
  platform::ConsoleWrite("Database I/O Fatal Error generated at  " + std::to_string(code));
  support::ClearRow(2);
  platform::ConsoleWrite(FatalText(code, file));
  support::ClearRow(3);
  platform::ConsoleWrite("Press Any Key to Continue");
  screen::GetKey();
  platform::ExitProgram(platform::kExitFatal);
}

}  // namespace tarno::engine
