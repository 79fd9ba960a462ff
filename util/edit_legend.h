// The edit key legend: while the help of a form field is on the screen, a one-line legend of
// the editing keys titled " Edit Menu " stands at the bottom of the screen (at the top when
// the field being edited is near the bottom), and goes when the help window is closed.
#ifndef TARNO_UTIL_EDIT_LEGEND_H_
#define TARNO_UTIL_EDIT_LEGEND_H_

#include <cstdint>
#include <string_view>

#include "screen/text_window.h"

namespace tarno::util {

inline constexpr std::string_view kEditLegendText =
    "Esc-Exit F10-Save&Exit F5-Clear Line (Memos : Ctrl+PgUp/PgDn-Prev/Next Field)";
inline constexpr std::string_view kEditLegendTitle = " Edit Menu ";
inline constexpr uint8_t kEditLegendAttr = screen::kWhiteOnCyan;

// The screen row of the legend for a cursor on cursor_row: the last row but one unless the
// cursor stands on one of the last three rows, then row 2.
int EditLegendRow(int cursor_row);

// Shows the legend (skipped when its window cannot be opened), then the context help of
// `help` (null: the standard no-help box) until it is closed, then removes the legend. The
// legend's row follows the screen row of the field being edited (the cursor's row when 0).
void ShowEditHelp(screen::TextWindow* help, int field_row = 0);

}  // namespace tarno::util

#endif  // TARNO_UTIL_EDIT_LEGEND_H_
