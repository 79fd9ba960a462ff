/*
 * Puts a one-line key legend around the showing of context help: the legend opens first, the help
 * runs, then the legend is closed and the cursor put back.
 */
#include "util/edit_legend.h"

#include "platform/video.h"
#include "screen/context_help.h"
#include "screen/cursor.h"
#include "support/strings.h"

namespace tarno::util {

int EditLegendRow(int cursor_row) {
  const int rows = platform::ScreenRows();
  // With 25 rows, a cursor on row 21 gives row 24, and one on row 22 gives row 2.
  return cursor_row < rows - 3 ? rows - 1 : 2;
}

void ShowEditHelp(screen::TextWindow* help, int field_row) {
  screen::CursorState cursor;
  // Read before any window opens, since it also serves as the row when field_row is 0.
  screen::ReadCursor(&cursor);
  screen::TextWindow* legend =
      screen::OpenWindow({.col = 2,
                          .row = EditLegendRow(field_row > 0 ? field_row : cursor.row),
                          .width = 78,
                          .height = 1,
                          .fill_attr = kEditLegendAttr,
                          .border_attr = kEditLegendAttr,
                          .shadow_attr = screen::kShadowColour,
                          .border = screen::kSingleBorder,
                          .title_pos = screen::kTitleTopCentre},
                         kEditLegendTitle);
  if (legend != nullptr) {
    screen::WindowWrite(support::CenterText(kEditLegendText, 78), kEditLegendAttr, 1, 1, legend);
    screen::SetWindowShown(true, legend);
  }
  screen::ShowContextHelp(help);
  // Reached only when ShowContextHelp returns, so the legend stands as long as the help does.
  if (legend != nullptr) screen::CloseWindow(&legend);
  screen::SetCursorPosition(cursor);
}

}  // namespace tarno::util
