// Shared set-up for the engine tests: a fresh engine over an in-memory file system, a
// scripted operator, and a way to run code that must end in the fatal stop.
#ifndef TARNO_TESTS_ENGINE_ENGINE_TEST_ENV_H_
#define TARNO_TESTS_ENGINE_ENGINE_TEST_ENV_H_

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "engine/data_file_internal.h"
#include "engine/engine.h"
#include "platform/exit.h"
#include "platform/files/file_system.h"
#include "platform/front_end.h"
#include "platform/headless/headless_front_end.h"
#include "platform/headless/key_script.h"
#include "platform/testing/memory_file_system.h"
#include "platform/video.h"
#include "screen/keyboard.h"
#include "support/modules.h"

namespace tarno::engine {

// Brings the engine up afresh: cleared state, new buffers, exit test mode, standard keys,
// a fixed identity for new files.
// The start-up table resets every module that registered; the platform's resets and the
// keyboard's are called here.
inline void FreshEngine() {
  platform::ResetExitRoutinesForTest();
  platform::ResetFrontEndForTest();
  platform::ResetVideoForTest();
  platform::SetExitTestMode(true);
  support::ResetAllModulesForTest();
  screen::ResetKeyboardForTest();
  screen::KeyboardModuleWork();
  EngineInit();
  // Every file made gets the same identity, so that the bytes of a run are the same on
  // every run and every file system; tests of identities choose their own.
  SetIdentitySourceForTest([] { return uint64_t{0x7E571D0000000001}; });
}

// Keys for the headless front end (docs/headless.md), with the virtual clock's start.
inline void ScriptKeys(const std::string& text,
                       platform::LocalTime start = platform::LocalTime{2026, 12, 21, 13, 5, 7, 0}) {
  platform::HeadlessOptions o;
  std::string error;
  ASSERT_TRUE(platform::ParseKeyScript(text, &o.script, &error)) << error;
  o.start = start;
  platform::InstallFrontEnd(platform::MakeHeadlessFrontEnd(std::move(o)));
}

// The text of one screen row, trailing blanks dropped.
inline std::string ScreenRow(int row) {
  std::string s;
  for (int c = 1; c <= platform::kScreenCols; ++c) {
    s.push_back(static_cast<char>(*platform::CellAt(c, row)));
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Runs `body`; true when it ended in a program stop, with the stop's exit code.
inline std::optional<int> StopCode(const std::function<void()>& body) {
  try {
    body();
  } catch (const platform::ProgramExit& stop) {
    return stop.code;
  }
  return std::nullopt;
}

// A fixture with the engine over an in-memory file system, made current for the test.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshEngine();
    previous_ = platform::SetFileSystem(&fs_);
  }
  void TearDown() override {
    platform::SetFileSystem(previous_ == platform::PosixFileSystem() ? nullptr : previous_);
    platform::ResetFrontEndForTest();
    support::ResetAllModulesForTest();
  }

  std::string Bytes(const std::string& path) { return fs_.Contents(path).value_or("<missing>"); }

  platform::MemoryFileSystem fs_;
  platform::FileSystem* previous_ = nullptr;
};

}  // namespace tarno::engine

#endif  // TARNO_TESTS_ENGINE_ENGINE_TEST_ENV_H_
