/*
 * Turns a raw mouse state into a cell and buttons, then into a key looked up in one table. It
 * keeps no state of its own: the caller passes in the last mouse key.
 */
#include "screen/mouse_keys.h"

#include <array>

namespace tarno::screen {
namespace {

namespace key = platform::key;

// Button states 1-7, then the four movements.
constexpr std::array<MouseKey, 11> kMouseKeys = {{
    {key::kEnter, false},  // 1 left
    {key::kEsc, false},    // 2 right
    {key::kF1, true},      // 3 both
    {key::kF1, true},      // 4 middle
    {key::kF1, true},      // 5
    {key::kF1, true},      // 6
    {key::kF1, true},      // 7
    {key::kUp, true},
    {key::kDown, true},
    {key::kLeft, true},
    {key::kRight, true},
}};
// Indexes into kMouseKeys, so they must follow the order of its last four entries.
constexpr int kUpSlot = 7, kDownSlot = 8, kLeftSlot = 9, kRightSlot = 10;

std::optional<MouseKey> Vertical(int row) {
  if (row > kMouseRestRow) return kMouseKeys[kDownSlot];
  if (row < kMouseRestRow) return kMouseKeys[kUpSlot];
  return std::nullopt;
}

std::optional<MouseKey> Horizontal(int col) {
  if (col > kMouseRestCol) return kMouseKeys[kRightSlot];
  if (col < kMouseRestCol) return kMouseKeys[kLeftSlot];
  return std::nullopt;
}

}  // namespace

// The resting pixel (315, 99) gives 319 / 8 + 1 = 40 and 103 / 8 + 1 = 13, the resting cell.
// Column 40 covers x from 308 to 315.
MouseReading ReadingOf(const platform::MouseState& state) {
  return MouseReading{(state.x + 4) / 8 + 1, (state.y + 4) / 8 + 1,
                      static_cast<uint8_t>(state.buttons & 7)};
}

MouseKey ButtonMouseKey(uint8_t buttons) {
  buttons &= 7;
  return buttons == 0 ? MouseKey{} : kMouseKeys[buttons - 1];
}

// For a pointer at (42, 14), the result is Right after a sideways key and Down otherwise.
std::optional<MouseKey> MovementMouseKey(int col, int row, KeyCode last_mouse_key) {
  const bool sideways = last_mouse_key == key::kLeft || last_mouse_key == key::kRight;
  if (sideways) {
    if (auto k = Horizontal(col)) return k;
    return Vertical(row);
  }
  if (auto k = Vertical(row)) return k;
  return Horizontal(col);
}

}  // namespace tarno::screen
