/*
 * Tests the start-up checks on the data path argument and on starting from the menu, against a
 * scripted headless front end. The fixture gives each test a fresh working directory and a known
 * data path. A test then sets arguments and script, runs the check and looks at its result and at
 * what it left behind.
 */
#include "app/entry_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/headless/headless_front_end.h"
#include "support/process_env.h"
#include "tests/app/test_env.h"

namespace tarno::app {
namespace {

namespace fs = std::filesystem;

class EntryChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcess();
    old_cwd_ = fs::current_path();
    // The random suffix keeps test processes that run side by side out of each other's
    // directories.
    dir_ = fs::temp_directory_path() / ("entry_checks_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_ / "work");
    fs::current_path(dir_ / "work");
    // A value that no argument below yields, so finding it afterwards shows that the path was left
    // alone.
    support::SetDataPath("/start");
  }
  void TearDown() override {
    // Moved out first, as some systems refuse to remove the current directory.
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
    ResetProcess();
  }
  fs::path old_cwd_, dir_;
};

TEST_F(EntryChecksTest, DataPathArgumentCases) {
  const std::string work = (dir_ / "work").string();
  struct Case {
    std::vector<std::string> args;
    std::string data_path;
  } cases[] = {
      {{}, "/start"},        // no argument: stays the current directory
      {{"-LCD"}, "/start"},  // an option
      {{"--headless"}, "/start"},
      {{"data"}, work + "/data"},  // relative: from the current directory
      {{"DATA"}, work + "/DATA"},  // names keep their letter case
      {{"a/../b/./c"}, work + "/b/c"},
      {{"/srv/loads/"}, "/srv/loads"},  // absolute, not an option
      {{"data", "-K", "FTGV00000000"}, work + "/data"},
      {{"FTGV00000000"}, work + "/FTGV00000000"},  // a token first is a path as well
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    // Set again for each case, or the path taken by an earlier one would still be there when an
    // argument is ignored.
    support::SetDataPath("/start");
    UseArguments(c.args);
    UseScript("");
    EXPECT_TRUE(CheckDataPathArgument());
    EXPECT_EQ(support::DataPath(), c.data_path);
  }
}

TEST_F(EntryChecksTest, APathThatExpandsToNothingIsRefusedWithToneAndMessage) {
  UseArguments({std::string(300, 'd')});
  UseScript("<wait 1> <screen s> <wait 5>", dir_.string());
  EXPECT_FALSE(CheckDataPathArgument());
  // The script saved this dump while the box was up; by now the check has returned and the box is
  // gone.
  std::ifstream dump(dir_ / "s.txt");
  const std::string shown((std::istreambuf_iterator<char>(dump)), std::istreambuf_iterator<char>());
  EXPECT_NE(shown.find("ERROR"), std::string::npos);
  EXPECT_NE(shown.find("*** You have supplied an invalid path - Program Aborted ***"),
            std::string::npos);
  EXPECT_EQ(support::DataPath(), "/start");
  const auto tones = platform::HeadlessToneLog();
  ASSERT_FALSE(tones.empty());
  EXPECT_EQ(tones[0].hz, 897);
  EXPECT_EQ(tones[0].ms, 500);
  // The box stayed up 4 seconds after the tone, then put the screen back.
  EXPECT_GE(platform::MonotonicMs(), 4500);
  EXPECT_FALSE(ScreenShows("invalid path"));
}

TEST_F(EntryChecksTest, MustStartFromMenu) {
  UseArguments({});
  UseScript("<wait 5>");
  // With the space not inherited, true is refused with one tone and false passes silently; once it
  // is inherited, true passes too.
  support::SetSharedSpaceInherited(false);
  EXPECT_TRUE(MustStartFromMenuCheck(false));
  EXPECT_TRUE(platform::HeadlessToneLog().empty());
  EXPECT_FALSE(MustStartFromMenuCheck(true));
  EXPECT_EQ(platform::HeadlessToneLog().size(), 1u);
  support::SetSharedSpaceInherited(true);
  EXPECT_TRUE(MustStartFromMenuCheck(true));
}

}  // namespace
}  // namespace tarno::app
