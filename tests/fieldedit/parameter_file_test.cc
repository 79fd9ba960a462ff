// The parameter setup file: blanks and letter case, the attribute and snow values, unknown
// keys and lines without "=", the error display, line and value limits; and the
// field-editing initialiser that reads it.
#include "fieldedit/parameter_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fieldedit/field_edit.h"
#include "platform/files/file_system.h"
#include "platform/testing/memory_file_system.h"
#include "screen/field_attributes.h"
#include "screen/keyboard.h"
#include "screen/video_setup.h"
#include "support/process_env.h"
#include "support/settings_block.h"
#include "tests/screen/screen_env.h"

namespace tarno::fieldedit {
namespace {

// What rows 1 to 3 showed each time the error display waited for a key.
struct ErrorScreen {
  std::string row1, row2, row3;
  // Attribute of the cell in column 1 of row 1, where the error heading begins.
  uint8_t attr = 0;
};
// RecordErrorScreen is a free function and cannot see the fixture, so it reaches the list through
// this pointer. It points at errors_ only between SetUp and TearDown.
std::vector<ErrorScreen>* g_errors = nullptr;

// Stands in for the key read that holds an error on the screen. It copies the rows while the error
// is still showing, then returns Enter (13) so that reading goes on. One entry is added per key
// read, which lets the tests count errors by the size of the list.
screen::KeyCode RecordErrorScreen() {
  g_errors->push_back(
      {app::ScreenRow(1), app::ScreenRow(2), app::ScreenRow(3), screen::ScreenAttr(1, 1)});
  return 13;
}

class ParameterFileTest : public screen::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    screen::ResetFieldAttributesForTest();
    screen::SetSnowCheck(false);
    previous_ = platform::SetFileSystem(&fs_);
    g_errors = &errors_;
    screen::KeyHooks().get_key = RecordErrorScreen;
  }
  // The file system must be switched back before the fixture dies, because fs_ is a member and the
  // installed pointer would otherwise outlive it.
  void TearDown() override {
    g_errors = nullptr;
    platform::SetFileSystem(previous_);
    screen::ResetFieldAttributesForTest();
    ScreenTest::TearDown();
  }
  // Replaces the contents of the parameter file and reads it. The attributes and the snow flag are
  // not reset here, so values from an earlier read carry over unless the caller resets them.
  void Read(const std::string& text) {
    fs_.SetContents(kParameterFileName, text);
    ReadParameterFile(kParameterFileName);
  }

  platform::MemoryFileSystem fs_;
  platform::FileSystem* previous_ = nullptr;
  std::vector<ErrorScreen> errors_;
};

// Nothing has been put in fs_, so the read finds no file. The values 112, 7 and 15 are the
// defaults that the table below expects for every key its text leaves out.
TEST_F(ParameterFileTest, MissingFileKeepsTheDefaultsQuietly) {
  ReadParameterFile(kParameterFileName);
  EXPECT_EQ(screen::AV(), 112);
  EXPECT_EQ(screen::IV(), 7);
  EXPECT_EQ(screen::EV(), 15);
  EXPECT_FALSE(screen::SnowCheck());
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ParameterFileTest, SettingsAndTheirErrors) {
  struct Case {
    const char* name;
    std::string text;
    int av, iv, ev;
    bool snow;
    std::vector<std::string> rows2;  // row 2 of each error shown, in order
  };
  // "EV=" and 76 blanks fill exactly 79 columns, so the digits fall in columns 80 and 81 and are
  // cut. What remains is an empty value: it is reported and EV becomes 0.
  const std::string long_line = "EV=" + std::string(76, ' ') + "99";  // "99" past column 79
  // Numbers keep their low 8 bits: 300 - 256 = 44, and -1 becomes 255. The 11 characters of
  // 00000000077 lose the last one, which leaves 7. A bad number is reported and still stored as 0,
  // while a bad SNOW value leaves the flag as the line before set it.
  const std::vector<Case> cases = {
      {"complete file", "AV=112\r\nIV=7\r\nEV=15\r\nSNOW=N\r\n", 112, 7, 15, false, {}},
      {"blanks and case", "  av = 79  \n\n   \n i V=3\n", 79, 3, 15, false, {}},
      {"low 8 bits, last line wins", "AV=300\nEV=1\nEV=+20\nIV=-1", 44, 255, 20, false, {}},
      {"value cut at 10 characters", "AV=00000000077", 7, 7, 15, false, {}},
      {"SNOW=yes", "snow=yes", 112, 7, 15, true, {}},
      {"lone CR ends a line, Ctrl-Z ends the file", "AV=5\rIV=6\x1A\nEV=0\n", 5, 6, 15, false, {}},
      {"AV=0", "AV=0\n", 0, 7, 15, false, {"Invalid Parameter : 0, In Line :"}},
      {"not a number", "IV=abc", 112, 0, 15, false, {"Invalid Parameter : ABC, In Line :"}},
      {"empty value", "EV=", 112, 7, 0, false, {"Invalid Parameter : , In Line :"}},
      {"line cut at 79 characters",
       long_line,
       112,
       7,
       0,
       false,
       {"Invalid Parameter : , In Line :"}},
      {"SNOW=X", "SNOW=Y\nSNOW=X", 112, 7, 15, true, {"Invalid Parameter : X, In Line :"}},
      {"unknown key", "COLOR=33\nAV=90", 90, 7, 15, false, {"Unknown Command In Line :"}},
      {"unknown key changes nothing", "XY=5", 112, 7, 15, false, {"Unknown Command In Line :"}},
      {"no equals sign",
       "AV112\nSNOW",
       112,
       7,
       15,
       false,
       {"Unknown Command In Line :", "Unknown Command In Line :"}},
      {"reading goes on after an error",
       "AV=0\nAV=x\nIV=9",
       0,
       9,
       15,
       false,
       {"Invalid Parameter : 0, In Line :", "Invalid Parameter : X, In Line :"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen::ResetFieldAttributesForTest();
    screen::SetSnowCheck(false);
    errors_.clear();
    Read(c.text);
    EXPECT_EQ(screen::AV(), c.av);
    EXPECT_EQ(screen::IV(), c.iv);
    EXPECT_EQ(screen::EV(), c.ev);
    EXPECT_EQ(screen::SnowCheck(), c.snow);
    // An assertion that stops the test, since the loop below indexes errors_ by the expected
    // count.
    ASSERT_EQ(errors_.size(), c.rows2.size());
    for (size_t i = 0; i < c.rows2.size(); ++i) EXPECT_EQ(errors_[i].row2, c.rows2[i]);
  }
}

TEST_F(ParameterFileTest, ErrorDisplayRows) {
  // Leftovers from earlier output on rows 1 to 8 are blanked first.
  for (int r = 1; r <= 9; ++r) screen::WindowWrite(std::string(80, 'x'), 7, 1, r, nullptr);
  // Row 3 shows the line as the reader holds it, with blanks removed and letters in upper case,
  // not as it was typed.
  Read("  av = 0  ");
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].row1, "****** ERROR in Parameter Setup File FTATTR.SET ******");
  EXPECT_EQ(errors_[0].row2, "Invalid Parameter : 0, In Line :");
  EXPECT_EQ(errors_[0].row3, "AV=0");
  EXPECT_EQ(errors_[0].attr, 15);
  for (int r = 4; r <= 8; ++r) EXPECT_EQ(app::ScreenRow(r), "");
  // Row 9 was filled as well, and shows that the blanking stops at row 8.
  EXPECT_EQ(app::ScreenRow(9), std::string(80, 'x'));
  EXPECT_EQ(app::ScreenRow(1), errors_[0].row1) << "nothing restores the rows";

  errors_.clear();
  Read("colour = blue");
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].row2, "Unknown Command In Line :");
  EXPECT_EQ(errors_[0].row3, "COLOUR=BLUE");
}

// Does nothing when called; the test only compares its address with the installed idle hook.
void SaverStandIn() {}

TEST_F(ParameterFileTest, InitialiserReadsTheFileAndStartsFromAV) {
  support::SetSettingsFileForTest("settings");
  support::ResetSettingsForTest();
  // The delay and the idle hook start from values that differ from those expected below, so the
  // 150 and the hook can only come from the initialiser.
  SetScreenSaveDelay(0);
  screen::SetIdleHook(nullptr);
  SetScreenSaverRoutine(SaverStandIn);
  fs_.SetContents(kParameterFileName, "AV=31\nEV=14\n");
  FieldEditModuleWork();
  EXPECT_EQ(screen::AV(), 31);
  EXPECT_EQ(screen::EV(), 14);
  // The current attribute equals the AV from the file, not the default 112, so the file has to be
  // read before the attribute is set.
  EXPECT_EQ(screen::CurrentFieldAttr(), 31);
  EXPECT_EQ(ScreenSaveDelay(), 150);
  EXPECT_TRUE(ScreenSaverRestart());
  EXPECT_EQ(screen::IdleHook(), &SaverStandIn);
  EXPECT_FALSE(support::DataPath().empty());
  EXPECT_TRUE(errors_.empty());
  support::SetSettingsFileForTest("");
  support::ResetSettingsForTest();
  screen::SetIdleHook(nullptr);
}

}  // namespace
}  // namespace tarno::fieldedit
