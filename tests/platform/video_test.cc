/*
 * Writes text through the console calls and reads the result back from video memory. The screen
 * state is global, so the fixture resets it before and after each test. Console positions count
 * from 1.
 */
#include "platform/video.h"

#include <gtest/gtest.h>

#include <string>

namespace tarno::platform {
namespace {

// A row is 160 bytes, with characters at even offsets and attributes at odd ones. Trailing blanks
// are dropped, so an untouched row reads as empty.
std::string Row(int row) {
  std::string s;
  for (int c = 0; c < kScreenCols; ++c)
    s.push_back(static_cast<char>(VideoMemory()[(row - 1) * 160 + c * 2]));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

uint8_t AttrAt(int col, int row) { return VideoMemory()[(row - 1) * 160 + (col - 1) * 2 + 1]; }

class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetVideoForTest(); }
  void TearDown() override { ResetVideoForTest(); }
};

TEST_F(VideoTest, ConsoleWritesAtTheCursorInTheCurrentAttribute) {
  SetTextColor(14);
  SetTextBackground(1);
  GotoXY(5, 3);
  ConsoleWrite("ab\r\ncd");
  EXPECT_EQ(Row(3), "    ab");
  EXPECT_EQ(Row(4), "cd");
  // The background goes in the high four bits: 1 * 16 + 14 = 0x1E.
  EXPECT_EQ(AttrAt(5, 3), 0x1E);
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 4);
}

TEST_F(VideoTest, WrapsOrStopsAtTheRightEdge) {
  GotoXY(79, 1);
  ConsoleWrite("xyz");
  EXPECT_EQ(Row(1).substr(78), "xy");
  EXPECT_EQ(Row(2), "z");
  SetLineWrap(false);
  GotoXY(79, 5);
  ConsoleWrite("xyz");
  // Without wrapping, the z is dropped and does not overwrite the y in the last column.
  EXPECT_EQ(Row(5).substr(78), "xy");
  EXPECT_EQ(Row(6), "");
}

TEST_F(VideoTest, ScrollsAtTheBottomAndClears) {
  GotoXY(1, 1);
  ConsoleWrite("top");
  GotoXY(1, ScreenRows());
  ConsoleWrite("last\n");
  EXPECT_EQ(Row(ScreenRows() - 1), "last");
  EXPECT_EQ(Row(1), "");
  SetTextAttribute(0x70);
  ClearScreen();
  EXPECT_EQ(AttrAt(80, ScreenRows()), 0x70);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
}

TEST_F(VideoTest, RowsAreClampedAndPositionsChecked) {
  ConfigureScreen(24, 3);
  EXPECT_EQ(ScreenRows(), 25);
  ConfigureScreen(99, 7);
  EXPECT_EQ(ScreenRows(), 50);
  EXPECT_EQ(VideoModeByte(), 7);
  GotoXY(81, 1);  // off the screen: ignored
  GotoXY(0, 1);
  EXPECT_EQ(WhereX(), 1);
  // Unlike GotoXY, this counts from 0 and clamps to the last row and column.
  SetCursorPosition(200, 200);
  EXPECT_EQ(GetHardwareCursor().row, 49);
  EXPECT_EQ(GetHardwareCursor().col, 79);
}

}  // namespace
}  // namespace tarno::platform
