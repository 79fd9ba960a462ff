/*
 * Checks block allocation and its accounting, and what happens when memory runs out or a null
 * block is freed. The fatal paths show a box and wait for a key, so a scripted headless front end
 * saves the screen to a file and presses Enter. Exit test mode turns the end of the program into a
 * ProgramExit exception, which the tests catch before they read the saved screen. The script must
 * be installed before the failing call.
 */
#include "support/memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/exit.h"
#include "platform/front_end.h"
#include "platform/headless/headless_front_end.h"
#include "platform/headless/key_script.h"
#include "platform/video.h"

namespace tarno::support {
namespace {

namespace fs = std::filesystem;

class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetExitRoutinesForTest();
    platform::ResetVideoForTest();
    platform::SetExitTestMode(true);
    // The random part keeps test processes that run side by side from sharing a directory.
    dir_ = fs::temp_directory_path() / ("memory_test_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The heap limit is not part of the fixture and would carry over into the next test.
    SetHeapLimitForTest(0);
    platform::ResetFrontEndForTest();
    fs::remove_all(dir_);
  }
  // A scripted operator who looks at the screen, then presses Enter.
  void ScriptLookThenEnter() {
    // The screen command names the picture box, which Line later reads as box.txt from the same
    // directory.
    platform::HeadlessOptions o;
    std::string error;
    ASSERT_TRUE(platform::ParseKeyScript("<screen box> <Enter>", &o.script, &error)) << error;
    o.screen_out = dir_.string();
    platform::InstallFrontEnd(platform::MakeHeadlessFrontEnd(std::move(o)));
  }
  // Rows count from 1. If the picture was not saved, the result is an empty string and the text
  // checks fail.
  std::string Line(int row) {
    std::ifstream in(dir_ / "box.txt");
    std::string line;
    for (int i = 0; i < row && std::getline(in, line); ++i) {
    }
    return line;
  }
  fs::path dir_;
};

TEST_F(MemoryTest, BlocksAreZeroedAndAccounted) {
  auto* p = static_cast<uint8_t*>(AllocBlock(1000));
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(p[i], 0);
  EXPECT_EQ(HeapBytesInUse(), 1000u);
  FreeBlock(p);
  EXPECT_EQ(HeapBytesInUse(), 0u);
}

TEST_F(MemoryTest, LargestBlockHalvesDownToWhatIsLeft) {
  SetHeapLimitForTest(5000);
  EXPECT_EQ(LargestBlock(4000), 4000);
  // With 3000 of the 5000 bytes taken, 2000 are left. A request for 4000 does not fit, and its
  // half fits exactly.
  void* p = AllocBlock(3000);
  EXPECT_EQ(LargestBlock(4000), 2000);
  EXPECT_EQ(HeapBytesInUse(), 3000u) << "probes are given back";
  FreeBlock(p);
}

TEST_F(MemoryTest, ExhaustionShowsTheFatalBoxAndEndsWithTheFatalCode) {
  ScriptLookThenEnter();
  SetHeapLimitForTest(100);
  try {
    AllocBlock(101);
    FAIL() << "AllocBlock returned";
  } catch (const platform::ProgramExit& e) {
    EXPECT_EQ(e.code, platform::kExitFatal);
  }
  const std::string text = "NOT ENOUGH MEMORY Press Any Key to Continue";
  // The text has 43 characters, so col is (80 - 43) / 2 = 18 and the 17 columns before it must be
  // blank.
  const int col = (80 - static_cast<int>(text.size())) / 2;
  // Rows 10-12 are the frame and the text, in box-drawing characters.
  EXPECT_EQ(Line(11).substr(0, col - 1), std::string(col - 1, ' '));
  EXPECT_NE(Line(11).find("\u2502 " + text + " \u2502"), std::string::npos) << Line(11);
  EXPECT_NE(Line(10).find("\u250C\u2500"), std::string::npos) << Line(10);
  EXPECT_NE(Line(12).find("\u2500\u2518"), std::string::npos) << Line(12);
  // The screen is cleared after the key.
  EXPECT_EQ(platform::VideoMemory()[(10 * 80 + col) * 2], ' ');
}

TEST_F(MemoryTest, FreeingNullIsAnInvalidPointerOperation) {
  ScriptLookThenEnter();
  EXPECT_THROW(FreeBlock(nullptr), platform::ProgramExit);
  EXPECT_NE(Line(11).find("Invalid pointer operation Press Any Key to Continue"),
            std::string::npos);
}

}  // namespace
}  // namespace tarno::support
