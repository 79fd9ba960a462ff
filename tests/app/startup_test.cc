/*
 * Drives program startup and whole runs inside the test process, with a key script as the input. A
 * test sets arguments and script first, then starts the modules or runs the program, and reads the
 * outcome from process-wide state: the exit routines, the shared space, the file set, the screen.
 * The end of the program can arrive as a thrown ProgramExit, which a test catches to look at what
 * is left.
 */
#include "app/startup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ballistics/file_set.h"
#include "platform/exit.h"
#include "platform/headless/headless_front_end.h"
#include "support/modules.h"
#include "support/process_env.h"
#include "tests/app/test_env.h"

namespace tarno::app {
namespace {

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProcess(); }
  void TearDown() override {
    ResetProcess();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  // A fresh data folder, so that the record files the run creates go there.
  std::string DataDir() {
    // The process id keeps test processes that run side by side apart; within one process the name
    // repeats, so old contents are removed first.
    dir_ =
        (std::filesystem::temp_directory_path() / ("tarno-startup-" + std::to_string(::getpid())))
            .string();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    return dir_;
  }
  std::string dir_;
};

TEST_F(StartupTest, ModulesComeUpInTableOrderAndRegisterTheirExitRoutines) {
  UseArguments({});
  UseScript("");
  BindStartupTable();
  StartModules();
  EXPECT_EQ(support::ModuleStartOrder(), "1,2,7,3,4,5,6,B,9,10,8,15,11,12,13,14");
  EXPECT_EQ(platform::RegisteredExitRoutines(), "handle table,cursor,shared space,video,manual");
  StartModules();  // every once-flag is set: nothing runs twice
  EXPECT_EQ(platform::RegisteredExitRoutines(), "handle table,cursor,shared space,video,manual");
  ASSERT_NE(support::SharedSpace(), nullptr);
  EXPECT_FALSE(support::SharedSpaceInherited());
  EXPECT_EQ(support::OperatorName(), "********");
}

TEST_F(StartupTest, NormalRunReachesTheMenuAndEndsThroughTheExitRoutines) {
  UseArguments({DataDir()});
  UseScript("<Esc> <Enter>");
  EXPECT_EQ(RunProgram(), platform::kExitNormal);
  EXPECT_FALSE(ballistics::FilesOpen()) << "the files are closed at the end";
  EXPECT_EQ(ScreenRow(1), "") << "the screen is cleared at the end";
  // RunProgram returned its code instead of throwing, so it is this call that ends in a
  // ProgramExit; the exit routines and the shared space are checked after it.
  try {
    platform::ExitProgram(0);
  } catch (const platform::ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(platform::RegisteredExitRoutines(), "");
  EXPECT_EQ(support::SharedSpace(), nullptr) << "the block created here was released";
}

TEST_F(StartupTest, ScriptUsedUpAtTheMenuEndsOrderlyWithFilesClosed) {
  UseArguments({DataDir()});
  UseScript("");
  try {
    RunProgram();
    // FAIL leaves the test at once, so the checks below the catch run only after a ProgramExit.
    FAIL() << "the run should end when the script is used up";
  } catch (const platform::ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_FALSE(ballistics::FilesOpen()) << "the hang-up hook closed the file set";
  EXPECT_EQ(platform::RegisteredExitRoutines(), "");
}

}  // namespace
}  // namespace tarno::app
