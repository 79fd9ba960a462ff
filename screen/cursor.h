// The hardware cursor: its shape (start and end scan lines; bit 5 of the start line
// hides it) and its position, and the four shapes the program switches between.
#ifndef TARNO_SCREEN_CURSOR_H_
#define TARNO_SCREEN_CURSOR_H_

#include <cstdint>

namespace tarno::screen {

// Shape and 1-based position.
struct CursorState {
  uint8_t start_line = 6;
  uint8_t end_line = 7;
  uint8_t row = 1;
  uint8_t col = 1;
};

// The cursor as the program found it, the normal cursor (a copy of it), the block
// cursor (start line 0) and the hidden cursor (0x30 added to the start line).
const CursorState& StartupCursor();
const CursorState& NormalCursor();
const CursorState& BlockCursor();
const CursorState& HiddenCursor();

void SetCursorShape(const CursorState& state);
void SetCursorPosition(const CursorState& state);
void ReadCursor(CursorState* state);
// Alternates between the block and the normal cursor (the first call gives the block),
// copies the chosen shape into *state and sets it.
void ToggleInsertCursor(CursorState* state);

// The cursor initialiser's own work: reads the cursor, derives the four shapes and
// registers the exit routine that puts the start-up shape back.
void CursorModuleWork();
void ResetCursorForTest();

}  // namespace tarno::screen

#endif  // TARNO_SCREEN_CURSOR_H_
