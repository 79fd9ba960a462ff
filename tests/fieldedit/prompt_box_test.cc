// The prompt box: its size and place, the initial answer, the validation loop with its
// error text, help on F1, Esc bringing back the default, the cursor put back, and
// golden screens of the quit question and a numeric prompt.
#include "fieldedit/prompt_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fieldedit/line_editor.h"
#include "fieldedit/picture.h"
#include "platform/headless/headless_front_end.h"
#include "platform/video.h"
#include "screen/choose_box.h"
#include "screen/cursor.h"
#include "screen/field_attributes.h"
#include "screen/keyboard.h"
#include "screen/text_window.h"
#include "support/char_set.h"
#include "support/dates.h"
#include "support/memory.h"
#include "support/strings.h"
#include "tests/fieldedit/golden_screens.h"
#include "tests/screen/screen_env.h"

namespace tarno::fieldedit {
namespace {

using screen::ScreenText;

// Each time the editor asks for a key: the top window and the text of its row.
struct Seen {
  int col = 0, row = 0, width = 0;
  std::string text;
};
std::vector<Seen> g_seen;
screen::KeyCode RecordingGetKey() {
  const screen::TextWindow* w = screen::TopWindow();
  Seen s;
  if (w != nullptr) {
    s = Seen{w->col, w->row, w->width, ScreenText(w->col, w->row, w->width)};
  }
  g_seen.push_back(s);
  return screen::StandardGetKey();
}

class PromptBoxTest : public screen::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    support::ResetExitKeySetForTest();
    support::ResetDatesForTest();
    support::DatesModuleWork();
    support::StringsModuleWork();
    screen::ResetFieldAttributesForTest();
    ResetPicturesForTest();
    ResetLineEditorForTest();
    platform::GotoXY(1, 10);
  }
  void TearDown() override {
    screen::KeyHooks() = screen::KeyboardHooks();
    ScreenTest::TearDown();
  }
  // Runs the keys with the recording key reader; screens go to screen_out when given.
  void Keys(const std::string& keys, const std::string& screen_out = "") {
    g_seen.clear();
    app::UseScript(keys, screen_out);
    screen::KeyboardModuleWork();
    screen::KeyHooks().get_key = RecordingGetKey;
  }
  static std::string Quit() {
    return PromptBox('C', "Quit Database (Y/N)?", "Y", "U", "", AcceptYesNo, nullptr);
  }
  static int ErrorTones() {
    int n = 0;
    for (const auto& t : platform::HeadlessToneLog()) n += t.hz == 897;
    return n;
  }
};

TEST_F(PromptBoxTest, QuitQuestionAnswersAndEndingKeys) {
  struct Case {
    const char* keys;
    const char* answer;
    screen::KeyCode exit_key;
    size_t key_reads;
  };
  const Case cases[] = {
      {"\"n\" <Enter>", "N", 13, 2},
      {"<Enter>", "Y", 13, 1},
      {"\"x\" <Enter> \"n\" <Enter>", "N", 13, 4},  // refused without a message
      {"\"n\" <Esc>", "Y", 27, 2},                  // the default comes back
      {"\"n\" <F10>", "N", 196, 2},
      {"\"n\" <Down> <Up> <Enter>", "N", 13, 4},  // other exit keys edit again
      {"\"x\" <Esc>", "Y", 27, 2},
  };
  for (const Case& c : cases) {
    Keys(c.keys);
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(Quit(), c.answer);
    EXPECT_EQ(EditExitKey(), c.exit_key);
    EXPECT_EQ(screen::LastEndingKey(), c.exit_key);
    EXPECT_EQ(g_seen.size(), c.key_reads);
    EXPECT_EQ(ErrorTones(), 0);
    EXPECT_EQ(screen::TopWindow(), nullptr);  // closed
  }
  // What the question looks like: centred two rows below the cursor (row 10).
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ(g_seen[0].text, " Quit Database (Y/N)? : Y");
  EXPECT_EQ(g_seen[0].row, 12);
  EXPECT_EQ(g_seen[0].col, (80 - 25) / 2 + 1);
}

TEST_F(PromptBoxTest, SizedFromPromptAndPictureAndPlacedByTheCursor) {
  struct Case {
    int cursor_row;
    char type;
    std::string prompt, def, picture;
    int col, row, width;
    std::string shown;  // the box row as it first appears
  };
  const std::string p75(75, 'p'), p70(70, 'p');
  const Case cases[] = {
      {10, 'N', "Page", "", "4#", 35, 12, 12, " Page :    0"},
      {22, 'N', "Page", "7", "4#", 35, 24, 12, " Page :    7"},
      {23, 'N', "Page", "7", "4#", 35, 21, 12, " Page :    7"},        // near the bottom: above
      {10, 'C', "Name", "abc", "", 35, 12, 11, " Name : abc"},         // empty picture: 3X
      {10, 'C', "Name", "  abc", "", 34, 12, 13, " Name : abc  "},     // left-justified
      {10, 'C', p75, "Y", "U", 3, 12, 75, " " + p70 + " : Y"},         // prompt cut to 70
      {10, 'C', p70, "PRN", "12U", 2, 12, 78, " " + p70 + " : PRN "},  // 74 + 12 > 78
  };
  for (const Case& c : cases) {
    Keys("<Esc>");
    platform::GotoXY(1, c.cursor_row);
    SCOPED_TRACE(c.prompt.substr(0, 10) + " row " + std::to_string(c.cursor_row));
    PromptBox(c.type, c.prompt, c.def, c.picture, "", nullptr, nullptr);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].col, c.col);
    EXPECT_EQ(g_seen[0].row, c.row);
    EXPECT_EQ(g_seen[0].width, c.width);
    std::string shown = g_seen[0].text;
    while (!shown.empty() && shown.back() == ' ' && shown.size() > c.shown.size()) shown.pop_back();
    EXPECT_EQ(shown, c.shown);
  }
}

TEST_F(PromptBoxTest, LongAnswerScrollsInTheRoomLeft) {
  Keys("<End> <screen unused> \"Z\" <Enter>");
  const std::string p70(70, 'p');
  const std::string got = PromptBox('C', p70, "ABCDEFGH", "12U", "", nullptr, nullptr);
  EXPECT_EQ(got, "ABCDEFGHZ   ");
  // The field is 4 wide: after End the view has moved on.
  ASSERT_EQ(g_seen.size(), 3u);
  EXPECT_EQ(g_seen[0].text.substr(74, 4), "ABCD");
  EXPECT_NE(g_seen[1].text.substr(74, 4), "ABCD");
}

TEST_F(PromptBoxTest, NumericPromptShowsTheDefaultAndEscBringsItBack) {
  Keys("\"5\" <Esc>");
  EXPECT_EQ(PromptBox('N', "Delay", "600", "3#", "", nullptr, nullptr), "600");
  EXPECT_EQ(EditExitKey(), 27);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].text, " Delay : 600");
  EXPECT_EQ(g_seen[1].text, " Delay : 5  ");  // the first digit cleared the field
  Keys("\"4\" \"5\" <Enter>");
  EXPECT_EQ(PromptBox('N', "Delay", "600", "3#", "", nullptr, nullptr), "45 ");
  // A default longer than the field stays whole on Esc.
  Keys("<Esc>");
  EXPECT_EQ(PromptBox('C', "Device", "LPT1:XYZ", "4U", "", nullptr, nullptr), "LPT1:XYZ");
}

TEST_F(PromptBoxTest, RefusedAnswerShowsTheErrorTextAndAsksAgain) {
  static std::vector<std::string> asked;
  asked.clear();
  const PromptValidate in_range = [](std::string_view a) {
    asked.emplace_back(a);
    const int n = std::atoi(std::string(a).c_str());
    return n >= 1 && n <= 10;
  };
  Keys("\"99\" <Enter> \"x\" \"0\" <F10> <Enter> \"7\" <Enter>");
  const std::string got = PromptBox('N', "Please Enter The Beginning Page", "1", "4#",
                                    "Page Out Of Range.", in_range, nullptr);
  EXPECT_EQ(got, "7   ");
  EXPECT_EQ(asked, (std::vector<std::string>{"  99", "   0", "   7"}));
  EXPECT_EQ(ErrorTones(), 2);  // one for 99, one for 0
  // Each error box ate a key: 'x' after 99, the Enter after 0.
  EXPECT_EQ(screen::TopWindow(), nullptr);
}

TEST_F(PromptBoxTest, F1CallsHelpAndTheQuestionStays) {
  int helps = 0;
  Keys("<F1> \"n\" <F1> <Enter>");
  const std::string got =
      PromptBox('C', "Quit Database (Y/N)?", "Y", "U", "", AcceptYesNo, [&] { ++helps; });
  EXPECT_EQ(helps, 2);
  EXPECT_EQ(got, "N");
  // F1 is not validated: a refusing validation would keep the box up.
  Keys("<F1> <Esc>");
  int validations = 0;
  PromptBox(
      'C', "Q", "Y", "U", "never",
      [&](std::string_view) {
        ++validations;
        return false;
      },
      nullptr);
  EXPECT_EQ(validations, 0);
  EXPECT_EQ(ErrorTones(), 0);
}

TEST_F(PromptBoxTest, CursorPutBackAndNoBoxMeansTheInitialAnswer) {
  Keys("\"n\" <Enter>");
  platform::GotoXY(17, 9);
  screen::SetCursorShape(screen::CursorState{3, 7, 9, 17});
  Quit();
  const platform::HardwareCursor c = platform::GetHardwareCursor();
  EXPECT_EQ(c.col + 1, 17);
  EXPECT_EQ(c.row + 1, 9);
  EXPECT_EQ(c.start_line, 3);
  EXPECT_EQ(c.end_line, 7);

  Keys("\"n\" <Enter>");
  support::SetHeapLimitForTest(support::HeapBytesInUse());
  const std::string got = PromptBox('N', "Delay", "60", "3#", "", nullptr, nullptr);
  support::SetHeapLimitForTest(0);
  EXPECT_EQ(got, " 60");
  EXPECT_TRUE(g_seen.empty());  // nothing was asked
  EXPECT_EQ(screen::LastEndingKey(), 0);
}

TEST_F(PromptBoxTest, GoldenScreens) {
  const std::string out = testing_golden::ScratchDir("prompt");
  screen::SetDesktopFill(0xB1, 0x17);
  screen::RedrawScreen();
  platform::GotoXY(1, 10);
  Keys(
      "<screen quit_asked> \"x\" <screen quit_typed_x> <Enter> \"n\" <screen quit_typed_n> "
      "<Esc>",
      out);
  EXPECT_EQ(Quit(), "Y");
  ASSERT_TRUE(platform::WriteScreenDump(out, "quit_gone"));

  platform::GotoXY(1, 23);
  Keys(
      "<screen prompt_numeric> \"9\" \"9\" <Enter> <screen prompt_error> <Enter> "
      "<screen prompt_again> <Esc>",
      out);
  const std::string got = PromptBox(
      'N', "Delay Before Screen Save, 5..600 secs. [0 == Disable Screen Save]", "600", "3#",
      "Out Of Range", [](std::string_view a) { return std::atoi(std::string(a).c_str()) >= 100; },
      nullptr);
  EXPECT_EQ(got, "600");
  for (const char* name : {"quit_asked", "quit_typed_x", "quit_typed_n", "quit_gone",
                           "prompt_numeric", "prompt_error", "prompt_again"}) {
    testing_golden::ExpectGolden(out, name);
  }
}

}  // namespace
}  // namespace tarno::fieldedit
