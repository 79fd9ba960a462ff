// The character chart (Alt-F1 in a field): a window of the box-drawing, block and other
// special characters from which the operator picks one with the arrow keys and Enter.
#ifndef TARNO_FIELDEDIT_CHARACTER_CHART_H_
#define TARNO_FIELDEDIT_CHARACTER_CHART_H_

#include <cstdint>

#include "screen/keyboard.h"

namespace tarno::fieldedit {

inline constexpr int kChartCols = 64;
inline constexpr int kChartRows = 13;

// The character in cell (col 1-64, row 1-13) of the chart; blank for empty cells and
// positions outside it.
uint8_t ChartCell(int col, int row);

// Shows the chart until Enter, Esc, F2 or a key from 32 to 126. Answers false on Esc;
// otherwise true with *key the picked cell's character (Enter), the key typed, or F2
// (188, with the last key still marked extended). The picked cell is remembered for the
// next call. F1 shows the "Pick Character" help.
bool CharacterChart(screen::KeyCode* key);

// The remembered cell back to its start (column 8, row 1) (tests).
void ResetCharacterChartForTest();

}  // namespace tarno::fieldedit

#endif  // TARNO_FIELDEDIT_CHARACTER_CHART_H_
