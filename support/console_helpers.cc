/*
 * Clears rows by writing spaces; ClearRow only sets the starting point for ClearToLineEnd.
 */
#include "support/console_helpers.h"

#include <string>

#include "platform/video.h"

namespace tarno::support {

void ClearToLineEnd() {
  const int col = platform::WhereX();
  const int row = platform::WhereY();
  const bool wrap = platform::LineWrap();
  // The last blank fills the right-most column, where wrapping would move on to the next row.
  platform::SetLineWrap(false);
  platform::ConsoleWrite(std::string(platform::kScreenCols - col + 1, ' '));
  platform::SetLineWrap(wrap);
  platform::GotoXY(col, row);
}

void ClearRow(int row) {
  platform::GotoXY(1, row);
  ClearToLineEnd();
}

}  // namespace tarno::support
