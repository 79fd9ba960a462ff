// Shared set-up for the screen tests: a clean process on the headless front end, with
// the cursor, keyboard, video and window modules up.
#ifndef TARNO_TESTS_SCREEN_SCREEN_ENV_H_
#define TARNO_TESTS_SCREEN_SCREEN_ENV_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/video.h"
#include "screen/cursor.h"
#include "screen/text_window.h"
#include "screen/video_setup.h"
#include "support/memory.h"
#include "tests/app/test_env.h"

namespace tarno::screen {

// Brings the modules up on a screen of the given rows and video mode, with the program
// arguments given and a key script.
inline void StartScreen(int rows = 25, uint8_t mode = 3, std::vector<std::string> args = {},
                        const std::string& keys = "") {
  app::ResetProcess();
  app::UseScript(keys);
  app::UseArguments(std::move(args));
  platform::ConfigureScreen(rows, mode);
  CursorModuleWork();
  KeyboardModuleWork();
  WindowModuleWork();
}

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { StartScreen(); }
  void TearDown() override {
    ResetWindowsForTest();
    support::SetHeapLimitForTest(0);
  }
};

inline const uint8_t* ScreenCell(int col, int row) {
  return platform::VideoMemory() + ((row - 1) * 80 + (col - 1)) * 2;
}
inline uint8_t ScreenChar(int col, int row) { return ScreenCell(col, row)[0]; }
inline uint8_t ScreenAttr(int col, int row) { return ScreenCell(col, row)[1]; }

// The characters of screen row `row` from `col`, `len` cells.
inline std::string ScreenText(int col, int row, int len) {
  std::string s;
  for (int i = 0; i < len; ++i) s.push_back(static_cast<char>(ScreenChar(col + i, row)));
  return s;
}

}  // namespace tarno::screen

#endif  // TARNO_TESTS_SCREEN_SCREEN_ENV_H_
