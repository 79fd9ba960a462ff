// Context help: the standard no-help box, real help windows around the manual hook, the
// manual mark, the built-in help windows, and the no-help box's golden screen.
#include "screen/context_help.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "screen/keyboard.h"
#include "screen/text_window.h"
#include "tests/screen/screen_env.h"

namespace tarno::screen {
namespace {

// Walks the stack from the bottom through the above links, so hidden windows count too; 0 means
// every window has been closed.
int StackSize() {
  int n = 0;
  for (TextWindow* w = BottomWindow(); w != nullptr; w = w->above) ++n;
  return n;
}

// Keys handed out one by one; each read notes what the screen and the stack held.
struct KeyLog {
  // Consumed from the front. A test that lists fewer keys than are read still ends, because
  // ScriptedKey falls back to 27.
  std::deque<KeyCode> keys;
  std::vector<bool> top_shown;  // whether the top window was shown at each read
  // Gains an entry only on reads made while watched is set, so its indexes match those of
  // top_shown only if watched was set before the first read.
  std::vector<std::string> bottom_frame;
  std::vector<uint8_t> bottom_frame_attr;  // of the mark's first cell
  TextWindow* watched = nullptr;
};
// Points at the running fixture's log_. ScriptedKey uses it without a null check, so the hook may
// only be called between SetUp and TearDown.
KeyLog* g_log = nullptr;

// Stands in for the get_key hook. It records the screen before it takes a key, so each entry shows
// what was visible while the caller waited.
KeyCode ScriptedKey() {
  TextWindow* top = TopWindow();
  g_log->top_shown.push_back(top != nullptr && top->shown);
  if (g_log->watched != nullptr) {
    TextWindow* w = g_log->watched;
    // The frame's bottom line lies just below the last text row: row 10 with height 6 puts it on
    // row 16. The 18 cells read have to equal the length of kManualMark for the comparison to
    // match.
    g_log->bottom_frame.push_back(ScreenText(w->col + 1, w->row + w->height, 18));
    g_log->bottom_frame_attr.push_back(ScreenAttr(w->col + 1, w->row + w->height));
  }
  // Esc once the queue is empty, so a loop waiting for Esc finishes instead of hanging the test.
  if (g_log->keys.empty()) return 27;
  const KeyCode k = g_log->keys.front();
  g_log->keys.pop_front();
  return k;
}

int g_manual_calls = 0;
void FakeManual() {
  ++g_manual_calls;
  // Goes through the same hook, so the manual's read uses up a queued key and adds its own entry
  // to the log.
  GetKey();  // the Esc that leaves the manual
}

class ContextHelpTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ResetContextHelpForTest();
    g_log = &log_;
    g_manual_calls = 0;
    KeyHooks().get_key = ScriptedKey;
  }
  void TearDown() override {
    ResetContextHelpForTest();
    // log_ dies with the fixture, so the global must not outlive it.
    g_log = nullptr;
    ScreenTest::TearDown();
  }
  KeyLog log_;
};

TEST_F(ContextHelpTest, NoHelpBoxReturnsTheKeyAndLeavesNoWindow) {
  log_.keys = {27};
  EXPECT_EQ(ShowContextHelp(nullptr), 27);
  EXPECT_EQ(StackSize(), 0);
  ASSERT_EQ(log_.top_shown.size(), 1u);
  EXPECT_TRUE(log_.top_shown[0]);
  // 25 + 34 blanks make 59 cells, the length of kNoHelpText starting at column 11, so no letter of
  // the message is left.
  EXPECT_EQ(ScreenText(11, 12, kNoHelpText.size()), std::string(25, ' ') + std::string(34, ' '))
      << "the box is gone from the screen";
}

TEST_F(ContextHelpTest, F1OnTheNoHelpBoxCallsTheManualOnce) {
  SetManualHook(FakeManual);
  SetManualAvailable(true);
  log_.keys = {key::kF1, 27};
  // The result is the F1 that ended the box, not the 27 that FakeManual read afterwards.
  EXPECT_EQ(ShowContextHelp(nullptr), key::kF1);
  EXPECT_EQ(g_manual_calls, 1);
  EXPECT_EQ(StackSize(), 0);
  // Both keys are used and only two reads are logged, so the no-help box does not return to ask
  // again after the manual.
  EXPECT_TRUE(log_.keys.empty());
  // The manual's own key was read with the box hidden.
  ASSERT_EQ(log_.top_shown.size(), 2u);
  EXPECT_TRUE(log_.top_shown[0]);
  EXPECT_FALSE(log_.top_shown[1]);
}

TEST_F(ContextHelpTest, RealHelpComesBackAfterTheManual) {
  SetManualHook(FakeManual);
  TextWindow* lower = OpenWindow({.col = 1,
                                  .row = 1,
                                  .width = 30,
                                  .height = 5,
                                  .fill_attr = kGreyOnBlack,
                                  .border_attr = kGreyOnBlack,
                                  .border = kSingleBorder});
  // Opened between lower and upper, so help starts in the middle of the stack and has to be raised
  // to become the top window.
  TextWindow* help = OpenChooseHelp();
  TextWindow* upper = OpenWindow({.col = 50,
                                  .row = 1,
                                  .width = 10,
                                  .height = 5,
                                  .fill_attr = kGreyOnBlack,
                                  .border_attr = kGreyOnBlack,
                                  .border = kSingleBorder});
  SetWindowShown(true, lower);
  SetWindowShown(true, upper);
  log_.keys = {key::kF1, 27, 27};  // F1, Esc inside the manual, Esc
  // Unlike the no-help box, a real help window asks again after the manual: the first 27 goes to
  // FakeManual, the second ends the help and is returned.
  EXPECT_EQ(ShowContextHelp(help), 27);
  EXPECT_EQ(g_manual_calls, 1);
  // Help shown, hidden for the manual, shown again.
  EXPECT_EQ(log_.top_shown, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(TopWindow(), help) << "brought to the front";
  EXPECT_FALSE(help->shown);
  EXPECT_EQ(StackSize(), 3) << "the caller's window stays open";
  CloseWindow(&help);
}

// No manual hook is set here, yet F1 still closes the box and is returned like any other ending
// key.
TEST_F(ContextHelpTest, F1WithoutAManualJustEndsTheNoHelpBox) {
  log_.keys = {key::kF1};
  EXPECT_EQ(ShowContextHelp(nullptr), key::kF1);
  EXPECT_EQ(StackSize(), 0);
}

TEST_F(ContextHelpTest, ManualMarkOnlyWhileAManualIsAvailable) {
  const std::string mark(kManualMark);
  TextWindow* help = OpenPickCharacterHelp();
  log_.watched = help;
  log_.keys = {27, 27};
  ShowContextHelp(help);
  SetManualAvailable(true);
  // The same window is shown a second time, so the mark has to follow the setting at each showing,
  // not the setting when the window was opened.
  ShowContextHelp(help);
  ASSERT_EQ(log_.bottom_frame.size(), 2u);
  EXPECT_NE(log_.bottom_frame[0], mark);
  EXPECT_EQ(log_.bottom_frame[1], mark);
  EXPECT_EQ(log_.bottom_frame_attr[1], help->border_attr) << "attribute 0 keeps the frame's colour";

  // A frameless window, and one too narrow for the mark, get none.
  for (TextWindow* w : {OpenWindow({.col = 5,
                       .row = 5,
                       .width = 30,
                       .height = 2,
                       .fill_attr = kGreyOnBlack,
                       .border_attr = kGreyOnBlack,
                       .border = kNoBorder}),
                        OpenWindow({.col = 5,
                        .row = 5,
                        .width = 20,
                        .height = 2,
                        .fill_attr = kGreyOnBlack,
                        .border_attr = kGreyOnBlack,
                        .border = kSingleBorder})}) {
    // Both windows of the list are already open when the loop starts. The manual is still
    // available, so a missing mark can only come from the lack of a frame or of width.
    log_.watched = w;
    log_.keys = {27};
    log_.bottom_frame.clear();
    ShowContextHelp(w);
    ASSERT_EQ(log_.bottom_frame.size(), 1u);
    EXPECT_NE(log_.bottom_frame[0], mark);
    CloseWindow(&w);
  }
  CloseWindow(&help);
}

TEST_F(ContextHelpTest, BuiltInHelpWindows) {
  struct Case {
    TextWindow* (*open)();
    int col, row, width, height, title_pos;
    const char* title;
    int last_row;
    const char* last_line;
  };
  const Case cases[] = {
      {OpenPickCharacterHelp, 12, 17, 57, 4, 0, "\xB4 Pick Character \xC3", 4,
       " keyboard by pressing that key.  Press  <Esc> to  Abort. "},
      {OpenManualCommandsHelp, 4, 9, 73, 11, 0, "\xB4 Manual Commands \xC3", 11,
       " ESC ..................... Leave the Online Manual.                      "},
      {OpenChooseHelp, 20, 10, 40, 6, 1, "\xC4 Choose Help \xC4", 6,
       " first letter of the required choice.   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TextWindow* w = c.open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(TopWindow(), w);
    // The openers return a window that is on top but still hidden; showing it is left to
    // ShowContextHelp.
    EXPECT_FALSE(w->shown);
    EXPECT_EQ(w->number, 0);
    EXPECT_EQ(w->col, c.col);
    EXPECT_EQ(w->row, c.row);
    EXPECT_EQ(w->width, c.width);
    EXPECT_EQ(w->height, c.height);
    EXPECT_EQ(w->fill_attr, kHelpFillAttr);
    EXPECT_EQ(w->border_attr, kHelpBorderAttr);
    EXPECT_EQ(w->shadow_attr, kHelpShadowAttr);
    EXPECT_EQ(w->border, kSingleBorder);
    EXPECT_EQ(w->title_pos, c.title_pos);
    EXPECT_STREQ(w->title, c.title);
    std::string chars, attrs;
    // Reads the window's cells while it is hidden, so the text must be in place before the first
    // showing. In each case last_row equals height, which also proves that the text fills the
    // window to its end.
    WindowReadCells(1, c.last_row, c.width, &chars, &attrs, w);
    EXPECT_EQ(chars, c.last_line);
    EXPECT_EQ(attrs, std::string(c.width, static_cast<char>(kHelpFillAttr)));
    CloseWindow(&w);
  }
  TextWindow* manual = OpenManualCommandsHelp();
  std::string chars, attrs;
  WindowReadCells(1, 1, 5, &chars, &attrs, manual);
  EXPECT_EQ(chars, " \x18\x19 .");
  CloseWindow(&manual);
}

TEST_F(ContextHelpTest, NoBoxWhenTheWindowCannotBeOpened) {
  // Leaves 16 bytes to spare, too few for the box. The queued 13 would be returned if a key were
  // read, so the result 0 shows that the wait was skipped.
  support::SetHeapLimitForTest(support::HeapBytesInUse() + 16);
  log_.keys = {13};
  EXPECT_EQ(ShowContextHelp(nullptr), 0);
  EXPECT_TRUE(log_.top_shown.empty()) << "no key is read";
}

// Binary mode keeps the comparison exact byte for byte. A file that cannot be opened gives an
// empty string, which the caller's check for empty output catches.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The no-help box as the operator sees it, through the headless front end's screen dump.
TEST(ContextHelpGolden, NoHelpBox) {
  // The process id keeps test runs going on at the same time out of each other's dumps.
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("tarno_nohelp_" + std::to_string(getpid()));
  std::filesystem::create_directories(out);
  StartScreen();
  ResetContextHelpForTest();
  // No fixture here, so keys come from the script: it dumps the screen while the box waits, then
  // sends Esc, which gives the 27 expected below.
  app::UseScript("<screen nohelp> <Esc>", out.string());
  SetDesktopFill(0xB0, 0x07);
  RedrawScreen();
  EXPECT_EQ(ShowContextHelp(nullptr), 27);
  for (const char* ext : {".txt", ".attr"}) {
    const std::filesystem::path golden =
        std::filesystem::path(TARNO_GOLDEN_DIR) / ("nohelp" + std::string(ext));
    const std::string got = ReadFile(out / ("nohelp" + std::string(ext)));
    ASSERT_FALSE(got.empty());
    // EXPECT_TRUE on the comparison keeps whole screens out of the failure message, which names
    // the two files instead.
    EXPECT_TRUE(got == ReadFile(golden))
        << "compare " << (out / ("nohelp" + std::string(ext))) << " with " << golden;
  }
  ResetWindowsForTest();
  // After a failure the dumps stay on disk, so the paths in the message can still be opened.
  if (!::testing::Test::HasFailure()) std::filesystem::remove_all(out);
}

}  // namespace
}  // namespace tarno::screen
