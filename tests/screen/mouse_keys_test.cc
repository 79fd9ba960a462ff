/*
 * Checks the pure rules that turn a mouse state into a key, with plain tables and no front end or
 * clock. A raw state becomes a cell and a button mask, the mask gives Enter, Esc or F1, and a cell
 * away from the centre gives an arrow key that also depends on the last mouse key.
 */
#include "screen/mouse_keys.h"

#include <gtest/gtest.h>

#include <optional>

namespace tarno::screen {
namespace {

namespace key = platform::key;

TEST(MouseKeysTest, ButtonStatesGiveEnterEscOrF1) {
  struct Case {
    uint8_t buttons;
    MouseKey expected;
  };
  const Case cases[] = {
      {0, {0, false}},
      {1, {key::kEnter, false}},
      {2, {key::kEsc, false}},
      {3, {key::kF1, true}},
      {4, {key::kF1, true}},
      {5, {key::kF1, true}},
      {6, {key::kF1, true}},
      {7, {key::kF1, true}},
      {0x09, {key::kEnter, false}},  // only the low three bits count
      {0xF8, {0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.buttons));
    EXPECT_EQ(ButtonMouseKey(c.buttons), c.expected);
  }
}

// The cases fit (pixel + 4) / 8 + 1 in whole numbers: 315 gives 319 / 8 + 1 = 40, and 316 gives
// 320 / 8 + 1 = 41.
TEST(MouseKeysTest, PixelsRoundToTheNearestCellBoundary) {
  struct Case {
    int x, y;
    int col, row;
  };
  const Case cases[] = {
      {kMouseRestX, kMouseRestY, 40, 13},
      {308, 92, 40, 13},  // the centre cell spans x 308-315, y 92-99
      {315, 99, 40, 13},
      {307, 91, 39, 12},
      {316, 100, 41, 14},
      {0, 0, 1, 1},
      {639, 199, 81, 26},  // the rounding reaches one cell past the right edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    // Buttons 0x0C must come back as 4, since the bit above the low three is masked off.
    const MouseReading r = ReadingOf({c.x, c.y, 0x0C});
    EXPECT_EQ(r.col, c.col);
    EXPECT_EQ(r.row, c.row);
    EXPECT_EQ(r.buttons, 4);
  }
}

// Only a horizontal last key puts horizontal first; Enter counts like no key at all. The preferred
// axis is skipped when the pointer hasn't moved along it, so (40, 12) after Right still gives Up.
TEST(MouseKeysTest, MovementOrderDependsOnTheLastMouseKey) {
  struct Case {
    int col, row;
    KeyCode last;
    std::optional<KeyCode> expected;
  };
  const Case cases[] = {
      {40, 13, 0, std::nullopt},
      {40, 13, key::kRight, std::nullopt},
      {40, 14, 0, key::kDown},
      {40, 12, 0, key::kUp},
      {41, 13, 0, key::kRight},
      {39, 13, 0, key::kLeft},
      {41, 14, 0, key::kDown},       // vertical first
      {39, 12, key::kUp, key::kUp},  //
      {39, 14, key::kEnter, key::kDown},
      {41, 14, key::kLeft, key::kRight},  // horizontal first after a horizontal key
      {39, 12, key::kRight, key::kLeft},
      {40, 12, key::kRight, key::kUp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.col << "," << c.row << " after " << int{c.last});
    const std::optional<MouseKey> k = MovementMouseKey(c.col, c.row, c.last);
    // Stops on a mismatch before either optional is read; rows without movement then skip the
    // block below.
    ASSERT_EQ(k.has_value(), c.expected.has_value());
    if (k) {
      EXPECT_EQ(k->code, *c.expected);
      EXPECT_TRUE(k->extended);
    }
  }
}

}  // namespace
}  // namespace tarno::screen
