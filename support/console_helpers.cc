#include "support/console_helpers.h"

#include <string>

#include "platform/video.h"
#include "screen/keyboard.h"

namespace tarno::support {

void ClearToLineEnd() {
  const int col = platform::WhereX();
  const int row = platform::WhereY();
  const bool wrap = platform::LineWrap();
  platform::SetLineWrap(false);
  platform::ConsoleWrite(std::string(platform::kScreenCols - col + 1, ' '));
  platform::SetLineWrap(wrap);
  platform::GotoXY(col, row);
}

void ClearRow(int row) {
  platform::GotoXY(1, row);
  ClearToLineEnd();
}

uint8_t WaitKeySeconds(double seconds) {
  const double tenths = seconds * 10.0;
  // Any number of seconds a caller can pass stays a finite count of steps.
  const int steps = tenths >= 1.0 ? (tenths < 864000.0 ? static_cast<int>(tenths) : 864000) : 1;
  for (int i = 0; i < steps; ++i) {
    if (screen::KeyAvailable()) return screen::GetKey();
    screen::Delay(100);
  }
  return screen::KeyAvailable() ? screen::GetKey() : 0;
}

}  // namespace tarno::support
