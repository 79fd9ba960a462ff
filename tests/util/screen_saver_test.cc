// The screen saver in virtual time: it starts in the first poll after the delay, a key
// restarts the count, a delay of 0 or too little memory keeps it off, the screen and the
// cursor come back exactly, the key that ends it is discarded; and the Alt-V question.
#include "util/screen_saver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fieldedit/field_edit.h"
#include "fieldedit/line_editor.h"
#include "fieldedit/picture.h"
#include "platform/exit.h"
#include "screen/choose_box.h"
#include "screen/field_attributes.h"
#include "support/char_set.h"
#include "support/dates.h"
#include "support/memory.h"
#include "support/strings.h"
#include "tests/fieldedit/golden_screens.h"
#include "tests/screen/screen_env.h"

namespace tarno::util {
namespace {

// The tests share one pattern: Keys() loads a script of waits, screen dumps and keys, and GetKey()
// then plays it, with the saver check running as the idle hook while no key is ready. What
// GetKey() returns shows whether the saver ran, since the saver swallows the key that ends it.
class ScreenSaverTest : public screen::ScreenTest {
 protected:
  // The base SetUp must come first: it resets the modules, so a delay set before it would be lost.
  // The 150 set here is the value the timings below and the Esc case in DelayQuestion count on.
  void SetUp() override {
    ScreenTest::SetUp();  // every module reset, the saver's among them
    support::DatesModuleWork();
    support::StringsModuleWork();
    fieldedit::SetScreenSaveDelay(150);
    fieldedit::SetScreenSaverRestart(true);
    scratch_ =
        testing_golden::ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  // The hook is taken out before the base class tears the screen down, so no saver check can run
  // during or after that.
  void TearDown() override {
    screen::SetIdleHook(nullptr);
    ScreenTest::TearDown();
  }
  // May be called again within a test to load a fresh script. The hook goes in last, once script
  // and keyboard are ready; the script's screen dumps land in scratch_ as name.txt.
  void Keys(const std::string& keys) {
    app::UseScript(keys, scratch_);
    screen::KeyboardModuleWork();
    screen::SetIdleHook(ScreenSaverCheck);
  }
  // Something on the screen to save: a framed window with text, the cursor in it.
  void DrawScene() {
    screen::TextWindow* w = screen::OpenWindow({.col = 10,
                                                .row = 5,
                                                .width = 40,
                                                .height = 6,
                                                .fill_attr = screen::kWhiteOnGreen,
                                                .border_attr = screen::kYellowOnGreen,
                                                .shadow_attr = screen::kShadowColour,
                                                .border = screen::kSingleBorder,
                                                .title_pos = screen::kTitleTopCentre},
                                               "Scene");
    screen::WindowWrite("Some text to keep", 0, 2, 2, w);
    screen::SetWindowShown(true, w);
    // Read first and then changed, so that only the position moves and the cursor keeps its shape,
    // which the restore test compares through start_line.
    screen::CursorState at;
    screen::ReadCursor(&at);
    at.col = 17;
    at.row = 8;
    screen::SetCursorPosition(at);
  }
  // Returns a copy of all 4000 bytes, character and attribute for each of 80 x 25 cells, so a
  // picture taken earlier does not change with the live screen.
  std::vector<uint8_t> Video() {
    return std::vector<uint8_t>(platform::VideoMemory(), platform::VideoMemory() + 80 * 25 * 2);
  }
  std::string scratch_;
};

TEST_F(ScreenSaverTest, StartsAfterTheDelayAndRestoresExactly) {
  DrawScene();
  const std::vector<uint8_t> before = Video();
  screen::CursorState cursor_before;
  screen::ReadCursor(&cursor_before);
  // Traced against the delay of 150: at 150.5 the scene must still be showing, at 151.5 the saver
  // is up, and at 171.5 it is dumped again before the x ends it.
  Keys(
      "<wait 150.5> <screen not_yet> <wait 1> <screen saver_on> <wait 20> <screen saver_later>"
      " \"x\" <Enter>");
  EXPECT_EQ(screen::GetKey(), platform::key::kEnter);  // the x ended the saver and is gone
  EXPECT_EQ(Video(), before);
  screen::CursorState cursor_after;
  screen::ReadCursor(&cursor_after);
  EXPECT_EQ(cursor_after.col, cursor_before.col);
  EXPECT_EQ(cursor_after.row, cursor_before.row);
  EXPECT_EQ(cursor_after.start_line, cursor_before.start_line);
  EXPECT_TRUE(screen::RestoreFromUnderImage());
  // The dumps can be read only now, because the script that writes them ran inside GetKey().
  const std::string not_yet = testing_golden::ReadWhole(scratch_ + "/not_yet.txt");
  EXPECT_NE(not_yet.find("Some text to keep"), std::string::npos);
  EXPECT_EQ(not_yet.find("Screen Save Activated"), std::string::npos);
  testing_golden::ExpectGolden(scratch_, "saver_on");
  const std::string later = testing_golden::ReadWhole(scratch_ + "/saver_later.txt");
  EXPECT_NE(later.find("Press Any Key to Continue"), std::string::npos);
  EXPECT_NE(later.find(" 1:07:"), std::string::npos) << "the box shows the clock";
  EXPECT_EQ(later.find("Some text to keep"), std::string::npos);
  EXPECT_NE(later, testing_golden::ReadWhole(scratch_ + "/saver_on.txt")) << "the box wanders";
}

TEST_F(ScreenSaverTest, KeysRestartTheCountAndZeroSwitchesItOff) {
  // The waits add up to 340, but no single one reaches 150. Without the restart the saver would
  // start during the second wait, at 200 in all, and swallow the b.
  Keys("<wait 100> \"a\" <wait 100> \"b\" <wait 140> \"c\"");
  EXPECT_EQ(screen::GetKey(), 'a');
  EXPECT_EQ(screen::GetKey(), 'b');
  EXPECT_EQ(screen::GetKey(), 'c');

  fieldedit::SetScreenSaveDelay(0);
  Keys("<wait 1000> \"k\"");
  EXPECT_EQ(screen::GetKey(), 'k');

  // The opposite case: 7 is past the delay of 5, so the saver takes the k and the m is the first
  // key to come through.
  fieldedit::SetScreenSaveDelay(5);
  Keys("<wait 7> \"k\" \"m\"");
  EXPECT_EQ(screen::GetKey(), 'm');  // k ended the saver
}

TEST_F(ScreenSaverTest, NoMemoryForTheCopyMeansNoSaver) {
  fieldedit::SetScreenSaveDelay(5);
  // The limit is set relative to what is already in use, leaving 1000 bytes, too few for the 4000
  // of a full screen. The k arriving after six times the delay shows that no saver ran to swallow
  // it.
  support::SetHeapLimitForTest(support::HeapBytesInUse() + 1000);
  Keys("<wait 30> \"k\"");
  EXPECT_EQ(screen::GetKey(), 'k');
  support::SetHeapLimitForTest(0);
}

TEST_F(ScreenSaverTest, DelayQuestion) {
  // The two lists pin the edges of the rule: 0, or 5 to 600. So 4 and 601 fail just outside it,
  // empty text is refused rather than read as 0, and leading blanks are accepted.
  for (const char* refused : {"3", "601", "4", "abc", ""})
    EXPECT_FALSE(AcceptScreenSaveDelay(refused)) << refused;
  for (const char* accepted : {"0", "5", "600", "  150"})
    EXPECT_TRUE(AcceptScreenSaveDelay(accepted)) << accepted;
  platform::GotoXY(1, 10);
  Keys("<screen delay_prompt> <Esc>");
  AskScreenSaveDelay();
  EXPECT_EQ(fieldedit::ScreenSaveDelay(), 150);
  testing_golden::ExpectGolden(scratch_, "delay_prompt");
  Keys("<F5> \"601\" <Enter> <F5> \"3\" <Enter> <F5> \"45\" <Enter>");  // refusals keep it open
  // A single call consumes all three entries: 601 is above the top, 3 falls in the gap between 0
  // and 5, and 45 is stored.
  AskScreenSaveDelay();
  EXPECT_EQ(fieldedit::ScreenSaveDelay(), 45);
}

}  // namespace
}  // namespace tarno::util
