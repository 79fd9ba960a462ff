/*
 * Drives the pop-up character chart with scripted keys and checks which code it returns, whether
 * that code counts as an extended key, and what is on the screen. Start must run first in a
 * dialogue test: it sets up the screen, loads the key script and puts the chart back on its
 * starting cell. The chart remembers its cell between calls, so one script may serve several calls
 * in a row.
 */
#include "fieldedit/character_chart.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/keyboard.h"
#include "tests/fieldedit/golden_screens.h"
#include "tests/screen/screen_env.h"

namespace tarno::fieldedit {
namespace {

class CharacterChartTest : public ::testing::Test {
 protected:
  void Start(const std::string& keys, const std::string& screen_out = "") {
    screen::StartScreen(25, 3, {}, "");
    // Loaded after the screen is started, so that starting it cannot disturb the script.
    app::UseScript(keys, screen_out);
    ResetCharacterChartForTest();
  }
  void TearDown() override { screen::ResetWindowsForTest(); }
};

TEST_F(CharacterChartTest, GridHoldsTheBoxSetsAndTheUpperHalf) {
  EXPECT_EQ(ChartCell(8, 1), 0xC4);
  EXPECT_EQ(ChartCell(56, 5), 0xDB);
  EXPECT_EQ(ChartCell(2, 9), 1);
  // In the lower rows the codes stand on even columns, 32 to a row. Row 9 holds column / 2, so
  // column 64 gives 32. Rows 10 to 13 go on from 128, so column 62 of row 13 is 224 + 30 = 254.
  EXPECT_EQ(ChartCell(64, 9), 32);
  EXPECT_EQ(ChartCell(2, 10), 128);
  EXPECT_EQ(ChartCell(62, 13), 254);
  // The last place would be 255 by that count, but it holds 127, the one code missing from the
  // other rows.
  EXPECT_EQ(ChartCell(64, 13), 127);
  EXPECT_EQ(ChartCell(7, 1), ' ');
  EXPECT_EQ(ChartCell(1, 9), ' ');
  EXPECT_EQ(ChartCell(0, 1), ' ');
  EXPECT_EQ(ChartCell(65, 1), ' ');
  EXPECT_EQ(ChartCell(8, 14), ' ');
  // The codes no key types (1-31, 127-254) are each in the lower rows once.
  int count[256] = {};
  // Blank cells are counted under 32, which the check below skips.
  for (int r = 9; r <= kChartRows; ++r) {
    for (int c = 1; c <= kChartCols; ++c) ++count[ChartCell(c, r)];
  }
  for (int code = 1; code <= 254; ++code) {
    if (code >= ' ' && code < 127) continue;
    EXPECT_EQ(count[code], 1) << code;
  }
}

TEST_F(CharacterChartTest, NavigationAndPicking) {
  struct Case {
    const char* keys;
    bool picked;
    int key;
    bool extended;
  };
  // Cells are traced from column 8 of row 1. Four Downs reach row 9 and eight reach row 13, so the
  // ninth in the bottom-row case changes nothing and the code is 224 + 3 = 0xE3.
  const Case cases[] = {
      {"<Enter>", true, 0xC4, false},  // the starting cell
      {"<Right> <Enter>", true, 0xB3, false},
      {"<Left> <Up> <Enter>", true, 0xC4, false},  // nothing there: the cell stays
      {"<Down> <Enter>", true, 0xC2, false},       // skips the blank row 2
      {"<Down*5> <Enter>", true, 131, false},      // column 8 of row 10 is 128 + 3
      {"<Down*6> <Left> <Enter>", true, 162, false},
      {"<Right*4> <Down> <Enter>", true, 0xDC, false},  // 0xFE, then down its column
      {"<Right*4> <Down*2> <Enter>", true, 0xDB, false},
      {"<Right*9> <Enter>", true, 0xFE, false},  // the row ends at column 56
      {"<Down*9> <Enter>", true, 0xE3, false},   // the bottom row
      {"\"q\"", true, 'q', false},
      {"<F2>", true, 188, true},
      {"<Right> <Esc>", false, 0, false},
      {"<PgDn> <Home> <Enter>", true, 0xC4, false},  // other keys do nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Puts the chart back on 0xC4, since a pick in one case would otherwise move the start of the
    // next.
    Start(c.keys);
    screen::KeyCode key = 0;
    EXPECT_EQ(CharacterChart(&key), c.picked);
    if (c.picked) {
      EXPECT_EQ(key, c.key);
      EXPECT_EQ(screen::LastKeyExtended(), c.extended);
    }
    // The chart closes its window whether a key was picked or not.
    EXPECT_EQ(screen::TopWindow(), nullptr);
  }
}

TEST_F(CharacterChartTest, RemembersThePickedCellButNotACancelledOne) {
  // One script feeds three calls: a pick of 0xB3, a move that is cancelled, and an Enter at once.
  // The third call returns 0xB3 only if the cancelled move was dropped.
  Start("<Right> <Enter> <Right> <Esc> <Enter>");
  screen::KeyCode key = 0;
  ASSERT_TRUE(CharacterChart(&key));
  EXPECT_FALSE(CharacterChart(&key));
  ASSERT_TRUE(CharacterChart(&key));
  EXPECT_EQ(key, 0xB3);
}

TEST_F(CharacterChartTest, GoldenScreens) {
  const std::string out = testing_golden::ScratchDir("chart");
  // The first dump comes before any key moves the cell, the second after five moves. Esc then ends
  // the chart without a pick.
  Start("<screen chart_open> <Down*2> <Right*3> <screen chart_moved> <Esc>", out);
  screen::KeyCode key = 0;
  EXPECT_FALSE(CharacterChart(&key));
  for (const char* name : {"chart_open", "chart_moved"}) testing_golden::ExpectGolden(out, name);
}

TEST_F(CharacterChartTest, F1ShowsThePickCharacterHelp) {
  const std::string out = testing_golden::ScratchDir("chart_help");
  // The first Esc closes only the help. The chart goes on reading keys, and Enter picks the cell
  // it started on.
  Start("<F1> <screen help> <Esc> <screen back> <Enter>", out);
  screen::KeyCode key = 0;
  EXPECT_TRUE(CharacterChart(&key));
  EXPECT_EQ(key, 0xC4);
  const std::string help = testing_golden::ReadWhole(out + "/help.txt");
  EXPECT_NE(help.find("Pick Character"), std::string::npos);
  const std::string back = testing_golden::ReadWhole(out + "/back.txt");
  EXPECT_EQ(back.find("Pick Character"), std::string::npos);
  EXPECT_NE(back.find("196"), std::string::npos);  // the current cell's code again
}

}  // namespace
}  // namespace tarno::fieldedit
