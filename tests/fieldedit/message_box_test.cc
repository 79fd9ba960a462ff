// Message boxes and the error line: where the box goes, how long it stays, what becomes
// of the key that ends it, the console fallback and the error tone.
#include "fieldedit/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/exit.h"
#include "platform/front_end.h"
#include "platform/headless/headless_front_end.h"
#include "platform/video.h"
#include "screen/keyboard.h"
#include "support/memory.h"
#include "tests/fieldedit/golden_screens.h"
#include "tests/screen/screen_env.h"

namespace tarno::fieldedit {
namespace {

using app::ScreenShows;
using screen::ScreenAttr;
using screen::ScreenChar;
using screen::ScreenText;

// While a box waits, the key hooks below stand in for the keyboard: the first poll takes
// a copy of the screen, then a key is waiting.
std::vector<uint8_t> g_seen;
bool CaptureThenKey() {
  if (g_seen.empty()) {
    const uint8_t* v = platform::VideoMemory();
    g_seen.assign(v, v + platform::kVideoBytes);
  }
  return true;
}
screen::KeyCode EnterKey() { return 13; }

uint8_t SeenChar(int col, int row) { return g_seen[((row - 1) * 80 + col - 1) * 2]; }
uint8_t SeenAttr(int col, int row) { return g_seen[((row - 1) * 80 + col - 1) * 2 + 1]; }
std::string SeenText(int col, int row, int len) {
  std::string s;
  for (int i = 0; i < len; ++i) s.push_back(static_cast<char>(SeenChar(col + i, row)));
  return s;
}

void UseCapturingKeys() {
  g_seen.clear();
  screen::KeyHooks().key_available = CaptureThenKey;
  screen::KeyHooks().get_key = EnterKey;
}

int64_t Now() { return platform::MonotonicMs(); }

TEST(MessageBoxText, CentredIn78ColumnsOddBlankLeftAndCut) {
  struct Case {
    std::string message;
    size_t left;
  };
  for (const Case& c : {Case{"", 39}, Case{"abcd", 37}, Case{"abc", 38},
                        Case{std::string(78, 'm'), 0}, Case{std::string(90, 'm'), 0}}) {
    const std::string line = CentreMessage(c.message);
    ASSERT_EQ(line.size(), 78u) << c.message;
    EXPECT_EQ(line.find_first_not_of(' '), c.message.empty() ? std::string::npos : c.left)
        << c.message;
    if (c.message.empty()) continue;
    EXPECT_EQ(line.find_last_not_of(' '), std::min<size_t>(77, c.left + c.message.size() - 1));
  }
}

TEST(MessageBoxPlacement, TwoRowsBelowTheCursorOrRowThreeNearTheBottom) {
  struct Case {
    int rows, cursor_row, box_row;
  };
  for (const Case c : {Case{25, 10, 12}, Case{25, 20, 22}, Case{25, 21, 3}, Case{25, 24, 3},
                       Case{25, 1, 3}, Case{50, 45, 47}, Case{50, 46, 3}}) {
    screen::StartScreen(c.rows);
    UseCapturingKeys();
    platform::GotoXY(5, c.cursor_row);
    MessageBox("ERROR", "twenty characters!!!", 0);
    ASSERT_FALSE(g_seen.empty());
    const int r = c.box_row;
    SCOPED_TRACE(testing::Message() << c.rows << " rows, cursor row " << c.cursor_row);
    // Frame from column 1 to 80, the title centred in the top line.
    EXPECT_EQ(SeenChar(1, r - 1), 218);
    EXPECT_EQ(SeenChar(80, r - 1), 191);
    EXPECT_EQ(SeenChar(1, r), 179);
    EXPECT_EQ(SeenChar(80, r), 179);
    EXPECT_EQ(SeenChar(1, r + 1), 192);
    EXPECT_EQ(SeenText(37, r - 1, 7), " ERROR ");
    EXPECT_EQ(SeenText(2, r, 78),
              std::string(29, ' ') + "twenty characters!!!" + std::string(29, ' '));
    EXPECT_EQ(SeenAttr(2, r), 0x4F);
    EXPECT_EQ(SeenAttr(1, r - 1), 0x4F);
    EXPECT_EQ(SeenAttr(5, r + 2) & 0x0F, 0x08 & 0x0F);  // shadow under the box
    // Closed again: the screen beneath is back.
    EXPECT_EQ(ScreenText(1, r, 80), std::string(80, ' '));
  }
}

TEST(MessageBoxPlacement, UntitledBoxHasAPlainTopLine) {
  screen::StartScreen();
  UseCapturingKeys();
  platform::GotoXY(1, 10);
  MessageBox("", "x", 0);
  EXPECT_EQ(SeenText(2, 11, 78), std::string(78, static_cast<char>(196)));
}

class MessageBoxWait : public screen::ScreenTest {};

TEST_F(MessageBoxWait, TimedBoxStaysItsSecondsWithNoKey) {
  app::UseScript("<wait 10>");
  const int64_t t0 = Now();
  MessageBox("ERROR", "time", 4.0);
  EXPECT_GE(Now() - t0, 4000);
  EXPECT_LT(Now() - t0, 4100);
  EXPECT_FALSE(ScreenShows("time"));
}

TEST_F(MessageBoxWait, TimedBoxClosesAtAKeyAndConsumesIt) {
  app::UseScript("<wait 1> \"a\" \"b\"");
  const int64_t t0 = Now();
  MessageBox("ERROR", "time", 4.0);
  EXPECT_LT(Now() - t0, 1200);
  EXPECT_GE(Now() - t0, 1000);
  EXPECT_FALSE(ScreenShows("time"));
  EXPECT_EQ(screen::GetKey(), 'b');  // the 'a' went with the box
}

TEST_F(MessageBoxWait, UntimedBoxLeavesItsKeyForTheCaller) {
  app::UseScript("<wait 30> \"q\"");
  const int64_t t0 = Now();
  MessageBox("", "until a key", 0);
  EXPECT_GE(Now() - t0, 30000);
  EXPECT_FALSE(ScreenShows("until a key"));
  EXPECT_EQ(screen::GetKey(), 'q');
}

TEST_F(MessageBoxWait, NoRoomForTheBoxWritesTheMessageOnRow25AndReturnsAtOnce) {
  app::UseScript("\"k\"");
  platform::GotoXY(7, 4);
  support::SetHeapLimitForTest(support::HeapBytesInUse());
  const int64_t t0 = Now();
  MessageBox("ERROR", "no room", 4.0);
  support::SetHeapLimitForTest(0);
  EXPECT_EQ(Now() - t0, 0);
  EXPECT_EQ(ScreenText(2, 25, 78), CentreMessage("no room"));
  EXPECT_EQ(ScreenChar(1, 25), ' ');
  EXPECT_EQ(ScreenChar(80, 25), ' ');  // no wrap, no scroll
  EXPECT_EQ(platform::WhereX(), 7);
  EXPECT_EQ(platform::WhereY(), 4);
  EXPECT_EQ(screen::GetKey(), 'k');  // nothing was read
}

TEST_F(MessageBoxWait, ErrorMessageSoundsTheErrorToneAndEatsOneKey) {
  app::UseScript("<wait 2> \"a\" \"b\"");
  ErrorMessage("Sorry, No Cross References on this Page");
  const std::vector<platform::ToneRecord> tones = platform::HeadlessToneLog();
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_EQ(tones[0].at_ms, 0);
  EXPECT_EQ(tones[0].hz, 897);
  EXPECT_EQ(tones[0].ms, 500);
  EXPECT_FALSE(ScreenShows("Sorry"));
  EXPECT_EQ(screen::GetKey(), 'b');
}

// The golden screens: a timed box over a busy background, while it stands and after it
// ran out; the error line while it waits.
TEST_F(MessageBoxWait, GoldenScreens) {
  const std::string out = testing_golden::ScratchDir("message");
  app::UseScript("<wait 2> <screen message_timed> <wait 3> <screen message_error> \"x\"", out);
  screen::SetDesktopFill(0xB1, 0x17);
  screen::RedrawScreen();
  platform::GotoXY(1, 8);
  MessageBox("ERROR", "*** You have supplied an invalid path - Program Aborted ***", 4.0);
  ASSERT_TRUE(platform::WriteScreenDump(out, "message_timed_gone"));
  platform::GotoXY(1, 23);
  ErrorMessage("Key Already Exists. Please Re-Edit");
  for (const char* name : {"message_timed", "message_timed_gone", "message_error"}) {
    testing_golden::ExpectGolden(out, name);
  }
}

}  // namespace
}  // namespace tarno::fieldedit
