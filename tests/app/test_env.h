// Shared set-up for the start-up tests: a clean process state and a scripted operator.
#ifndef TARNO_TESTS_APP_TEST_ENV_H_
#define TARNO_TESTS_APP_TEST_ENV_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/arguments.h"
#include "platform/exit.h"
#include "platform/front_end.h"
#include "platform/headless/headless_front_end.h"
#include "platform/headless/key_script.h"
#include "platform/video.h"
#include "screen/keyboard.h"
#include "support/modules.h"
#include "support/process_env.h"

namespace tarno::app {

// Exit test mode makes ExitProgram throw ProgramExit instead of ending the test process.
inline void ResetProcess() {
  support::ResetAllModulesForTest();
  platform::SetExitTestMode(true);
}

inline void UseScript(const std::string& text, const std::string& screen_out = "") {
  platform::HeadlessOptions o;
  std::string error;
  // A failed assertion leaves only this function: no front end is installed and the calling test
  // goes on.
  ASSERT_TRUE(platform::ParseKeyScript(text, &o.script, &error)) << error;
  o.screen_out = screen_out;
  platform::InstallFrontEnd(platform::MakeHeadlessFrontEnd(std::move(o)));
}

inline void UseArguments(std::vector<std::string> args) {
  // The program's own path goes in front as argument 0, so callers pass only the real arguments.
  args.insert(args.begin(), "/opt/tarno/bin/tarno");
  platform::SetProgramArguments(std::move(args));
}

// The text of one screen row, trailing blanks dropped.
inline std::string ScreenRow(int row) {
  std::string s;
  for (int c = 0; c < platform::kScreenCols; ++c) {
    // Rows count from 1 and a cell takes two bytes, of which the first is the character. Row 2,
    // column 0 is therefore byte (80 + 0) * 2 = 160.
    s.push_back(static_cast<char>(platform::VideoMemory()[((row - 1) * 80 + c) * 2]));
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Searches row by row, so text that runs over a row's end, or that relies on a row's trailing
// blanks, is not found.
inline bool ScreenShows(const std::string& text) {
  for (int r = 1; r <= platform::ScreenRows(); ++r) {
    if (ScreenRow(r).find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace tarno::app

#endif  // TARNO_TESTS_APP_TEST_ENV_H_
