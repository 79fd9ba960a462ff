// How the mouse becomes keys: a click gives Enter, Esc or F1, a movement of the
// pointer away from the centre of the screen gives an arrow key. The keyboard's GetKey
// reads the mouse, decides with these rules and puts the pointer back at the centre.
#ifndef TARNO_SCREEN_MOUSE_KEYS_H_
#define TARNO_SCREEN_MOUSE_KEYS_H_

#include <cstdint>
#include <optional>

#include "platform/key_event.h"
#include "screen/keyboard.h"

namespace tarno::screen {

// The centre the pointer rests at between events, as a cell and in driver pixels.
inline constexpr int kMouseRestCol = 40;
inline constexpr int kMouseRestRow = 13;
inline constexpr int kMouseRestX = kMouseRestCol * 8 - 5;
inline constexpr int kMouseRestY = kMouseRestRow * 8 - 5;

struct MouseKey {
  KeyCode code = 0;
  bool extended = false;

  friend bool operator==(const MouseKey&, const MouseKey&) = default;
};

// The pointer's cell (column, row from 1) and its buttons (the low three bits).
struct MouseReading {
  int col = kMouseRestCol;
  int row = kMouseRestRow;
  uint8_t buttons = 0;
};
MouseReading ReadingOf(const platform::MouseState& state);

// The key of a button state 1-7: left Enter (13), right Esc (27), anything with the
// middle button or both buttons F1 (187, extended). State 0 has none (code 0).
MouseKey ButtonMouseKey(uint8_t buttons);

// The arrow key for a pointer at cell (col, row) with no button down, or none at the
// centre. After a horizontal mouse key (last_mouse_key Left or Right) horizontal
// movement is tested first, so a diagonal move keeps going sideways; otherwise
// vertical movement is.
std::optional<MouseKey> MovementMouseKey(int col, int row, KeyCode last_mouse_key);

}  // namespace tarno::screen

#endif  // TARNO_SCREEN_MOUSE_KEYS_H_
