/*
 * Checks the clearing helpers by reading characters straight from video memory after they run. The
 * fixture resets the global video state and exit routines before a test and the front end after
 * it. The cursor position matters as much as the cleared cells.
 */
#include "support/console_helpers.h"

#include <gtest/gtest.h>

#include "platform/exit.h"
#include "platform/front_end.h"
#include "platform/headless/headless_front_end.h"
#include "platform/headless/key_script.h"
#include "platform/video.h"

namespace tarno::support {
namespace {

class ConsoleHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetVideoForTest();
    platform::ResetExitRoutinesForTest();
    platform::SetExitTestMode(true);
  }
  void TearDown() override { platform::ResetFrontEndForTest(); }
  void Script(const char* text) {
    platform::HeadlessOptions o;
    std::string error;
    ASSERT_TRUE(platform::ParseKeyScript(text, &o.script, &error)) << error;
    platform::InstallFrontEnd(platform::MakeHeadlessFrontEnd(std::move(o)));
  }
  static char At(int col, int row) {
    // A cell takes two bytes, character first, and positions count from 1: column 10, row 4 is (3
    // * 80 + 9) * 2 = 498.
    return static_cast<char>(platform::VideoMemory()[((row - 1) * 80 + col - 1) * 2]);
  }
};

TEST_F(ConsoleHelpersTest, ClearingKeepsTheCursorAndTheLeftPart) {
  platform::GotoXY(1, 4);
  platform::ConsoleWrite(std::string(80, 'x'));
  // Writing 80 characters moved the cursor, so it is set again before clearing.
  platform::GotoXY(10, 4);
  ClearToLineEnd();
  EXPECT_EQ(At(9, 4), 'x');
  EXPECT_EQ(At(10, 4), ' ');
  EXPECT_EQ(At(80, 4), ' ');
  EXPECT_EQ(At(1, 5), ' ') << "nothing spills into the next row";
  EXPECT_EQ(platform::WhereX(), 10);
  EXPECT_EQ(platform::WhereY(), 4);
  ClearRow(4);
  EXPECT_EQ(At(1, 4), ' ');
  EXPECT_EQ(platform::WhereX(), 1);
}

}  // namespace
}  // namespace tarno::support
