// The choose box: list normalisation, where the box goes, the bar, first-letter choice,
// the Escape switch, scrolling with its marks, help on F1, and golden screens.
#include "screen/choose_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_front_end.h"
#include "platform/video.h"
#include "screen/context_help.h"
#include "screen/field_attributes.h"
#include "screen/keyboard.h"
#include "screen/text_window.h"
#include "screen/video_setup.h"
#include "support/memory.h"
#include "tests/fieldedit/golden_screens.h"
#include "tests/screen/screen_env.h"

namespace tarno::screen {
namespace {

TEST(ChoiceList, NormalisedToEqualWidths) {
  struct Case {
    std::string list, normalised;
    int width, count;
  };
  const Case cases[] = {
      {"Yes|No ", "Yes|No ", 3, 2},
      {"Y|N", "Y|N", 1, 2},
      {"|a|bbb|", "a  |bbb", 3, 2},  // leading and trailing bars dropped
      {"abc", "abc", 3, 1},
      {"a||bb", "a |  |bb", 2, 3},  // an empty choice is all blanks
      {"", "", 0, 1},
      {"|", "", 0, 1},
  };
  for (const Case& c : cases) {
    const std::string n = NormaliseChoiceList(c.list);
    EXPECT_EQ(n, c.normalised) << c.list;
    EXPECT_EQ(ChoiceWidth(n), c.width) << c.list;
    EXPECT_EQ(ChoiceCount(n), c.count) << c.list;
  }
  // Only the first 255 characters of a list are read.
  std::string long_list;
  for (int i = 0; i < 100; ++i) long_list += "ab|";
  const std::string n = NormaliseChoiceList(long_list);
  EXPECT_EQ(ChoiceCount(n), 85);
  EXPECT_EQ(n.size(), 85u * 3 - 1);
}

class ChooseBox : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ResetChooseBoxForTest();
    ResetFieldAttributesForTest();
    ResetContextHelpForTest();
    ChooseBoxModuleWork();
  }
  void TearDown() override {
    KeyHooks() = KeyboardHooks();
    ScreenTest::TearDown();
  }
  struct Outcome {
    int answer;
    std::string result;
  };
  Outcome Choose(const std::string& keys, const std::string& returns, const std::string& display,
                 bool esc_allowed = false, const std::string& screen_out = "") {
    app::UseScript(keys, screen_out);
    KeyboardModuleWork();
    SetChooseEscapeAllowed(esc_allowed);
    Outcome o{-1, "untouched"};
    o.answer = ChooseFromList(&o.result, returns, display);
    SetChooseEscapeAllowed(false);
    return o;
  }
  static int Ticks() {
    int n = 0;
    for (const auto& t : platform::HeadlessToneLog()) n += t.hz == 3500 && t.ms == 25;
    return n;
  }
};

// What the box looked like each time it asked for a key.
struct Seen {
  int col, row, width, height;
  uint8_t up_mark, down_mark;  // the bottom frame cells at x + 3 and x + 4
  std::string bar_text;
  uint8_t bar_attr;
  int bar_row;
};
std::vector<Seen> g_seen;
KeyCode RecordingGetKey() {
  const TextWindow* w = TopWindow();
  Seen s{w->col, w->row, w->width, w->height, 0, 0, "", 0, 0};
  s.up_mark = ScreenChar(w->col + 3, w->row + w->height);
  s.down_mark = ScreenChar(w->col + 4, w->row + w->height);
  for (int r = 1; r <= w->height; ++r) {
    if (ScreenAttr(w->col, w->row + r - 1) == AttrMap()[AV()]) {
      s.bar_row = r;
      s.bar_attr = ScreenAttr(w->col, w->row + r - 1);
      s.bar_text = ScreenText(w->col, w->row + r - 1, w->width);
    }
  }
  g_seen.push_back(s);
  return StandardGetKey();
}

TEST_F(ChooseBox, YesNoBoxIsEightWideAndNChoosesTheSecondReturnValue) {
  g_seen.clear();
  platform::GotoXY(10, 5);
  app::UseScript("\"n\"");
  KeyboardModuleWork();
  KeyHooks().get_key = RecordingGetKey;
  std::string result;
  EXPECT_EQ(ChooseFromList(&result, "Y|N", "Yes|No "), 2);
  EXPECT_EQ(result, "N");
  ASSERT_EQ(g_seen.size(), 1u);
  const Seen& s = g_seen[0];
  EXPECT_EQ(s.col, 12);  // just right of a one-character field at the cursor
  EXPECT_EQ(s.row, 5);
  EXPECT_EQ(s.width, 8);
  EXPECT_EQ(s.height, 2);
  EXPECT_EQ(s.bar_row, 1);
  EXPECT_EQ(s.bar_text, "Yes     ");
  EXPECT_EQ(TopWindow(), nullptr);
  EXPECT_FALSE(app::ScreenShows("Choose"));  // closed again
}

TEST_F(ChooseBox, PlacedBesideTheCursorOrCentred) {
  struct Case {
    int col, row;
    std::string returns;
    int x, y;
  };
  const std::string wide(70, 'w');
  const Case cases[] = {
      {10, 5, "Y|N", 12, 5},      {72, 5, "Y|N", 63, 5},  // no room on the right: to the left
      {5, 5, wide + "|v", 36, 5},  // no room either side: centred, (80 - 8) / 2
      {10, 1, "Y|N", 12, 11},      // row 1: centred, (25 - 2) / 2
      {10, 22, "Y|N", 12, 22},     // the frame just fits
      {10, 23, "Y|N", 12, 11},     // it would not
  };
  for (const Case& c : cases) {
    g_seen.clear();
    platform::GotoXY(c.col, c.row);
    app::UseScript("<Enter>");
    KeyboardModuleWork();
    KeyHooks().get_key = RecordingGetKey;
    std::string result;
    ChooseFromList(&result, c.returns, "Yes|No ");
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].col, c.x) << c.col << "," << c.row;
    EXPECT_EQ(g_seen[0].row, c.y) << c.col << "," << c.row;
    KeyHooks() = KeyboardHooks();
  }
}

TEST_F(ChooseBox, KeysLettersAndTheEscapeSwitch) {
  struct Case {
    const char* keys;
    const char* returns;
    const char* display;
    bool esc_allowed;
    int answer;
    const char* result;
    KeyCode last_key;  // 99: left as it was
    int ticks;
  };
  const Case cases[] = {
      {"\"n\"", "Y|N", "Yes|No ", false, 2, "N", 99, 0},
      {"\"Y\"", "Y|N", "Yes|No ", true, 1, "Y", 13, 0},  // a letter counts as Enter
      {"<Enter>", "Y|N", "Yes|No ", false, 1, "Y", 99, 0},
      {"<Space> <F10>", "Y|N", "Yes|No ", true, 1, "Y", 196, 0},
      {"<Down> <Enter>", "Y|N", "Yes|No ", false, 2, "N", 99, 0},
      {"<Up> <Down*4> <Enter>", "Y|N", "Yes|No ", false, 2, "N", 99, 0},
      {"\"x\" <Enter>", "Y|N", "Yes|No ", false, 1, "Y", 99, 1},
      {"<Esc> <Enter>", "Y|N", "Yes|No ", false, 1, "Y", 99, 1},  // not allowed: a tick
      {"<Esc>", "Y|N", "Yes|No ", true, 0, "", 27, 0},
      {"\"y\" <Enter>", "Y|N", "yes|no", false, 1, "Y", 99, 1},  // 'Y' never matches "yes"
      {"\"b\"", "1|2", " Alpha| Beta", false, 2, "2", 99, 0},    // first non-blank character
      {"\"c\"", "1|2", "A|B|C", false, 0, "", 99, 0},            // no return value for the third
      {"\"Q\"", "AB|CD", "", false, 0, "untouched", 99, 0},      // 'Q' is no choice...
  };
  for (const Case& c : cases) {
    SetLastEndingKey(99);
    std::string keys = c.keys;
    const bool ends_unchosen = std::string(c.result) == "untouched";
    if (ends_unchosen) keys += " \"a\"";  // ...so 'a' ends it, choosing "AB"
    const Outcome o = Choose(keys, c.returns, c.display, c.esc_allowed);
    SCOPED_TRACE(c.keys);
    if (ends_unchosen) {
      EXPECT_EQ(o.answer, 1);
      EXPECT_EQ(o.result, "AB");
      EXPECT_EQ(Ticks(), 1);
      continue;
    }
    EXPECT_EQ(o.answer, c.answer);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(LastEndingKey(), c.last_key);
    EXPECT_EQ(Ticks(), c.ticks);
  }
}

TEST_F(ChooseBox, ThirtyChoicesScrollOneAtATimeWithTheirMarks) {
  std::string list;
  for (int i = 1; i <= 30; ++i)
    list += (i > 1 ? "|" : "") + std::string("Ch ") + (i < 10 ? "0" : "") + std::to_string(i);
  g_seen.clear();
  platform::GotoXY(5, 10);
  app::UseScript("<Down*22> <Down> <Down*6> <Down> <Up*22> <Up*7> <Down*23> <Enter>");
  KeyboardModuleWork();
  KeyHooks().get_key = RecordingGetKey;
  std::string result;
  EXPECT_EQ(ChooseFromList(&result, list, ""), 24);
  EXPECT_EQ(result, "Ch 24");
  ASSERT_EQ(g_seen.size(), 22u + 1 + 6 + 1 + 22 + 7 + 23 + 1);
  // 23 rows centred: (25 - 23) / 2 = 1; the bottom frame line is row 24.
  EXPECT_EQ(g_seen[0].row, 1);
  EXPECT_EQ(g_seen[0].height, 23);
  EXPECT_EQ(g_seen[0].col, 5 + 5 + 1);
  struct Step {
    size_t index;
    int bar_row;
    const char* bar_text;
    uint8_t up, down;
  };
  const Step steps[] = {
      {0, 1, "Ch 01   ", 196, 25},    // at the top
      {22, 23, "Ch 23   ", 196, 25},  // bar on the last row, nothing scrolled yet
      {23, 23, "Ch 24   ", 24, 25},   // one more Down scrolled one choice
      {29, 23, "Ch 30   ", 24, 196},  // at the bottom
      {30, 23, "Ch 30   ", 24, 196},  // Down at the end does nothing
      {52, 1, "Ch 08   ", 24, 196},   // bar back on the first row, 8 to 30 in view
      {53, 1, "Ch 07   ", 24, 25},    // one more Up scrolled one choice
      {59, 1, "Ch 01   ", 196, 25},   // at the top again
  };
  for (const Step& s : steps) {
    ASSERT_LT(s.index, g_seen.size());
    const Seen& seen = g_seen[s.index];
    EXPECT_EQ(seen.bar_row, s.bar_row) << s.index;
    EXPECT_EQ(seen.bar_text, s.bar_text) << s.index;
    EXPECT_EQ(seen.up_mark, s.up) << s.index;
    EXPECT_EQ(seen.down_mark, s.down) << s.index;
  }
}

TEST_F(ChooseBox, F1CallsTheHelpHookAndTheBoxStays) {
  static int calls = 0;
  calls = 0;
  SetChooseHelpHook([] { ++calls; });
  const Outcome o = Choose("<F1> <F1> <Down> <Enter>", "Y|N", "Yes|No ");
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(o.answer, 2);
  EXPECT_EQ(Ticks(), 0);
}

TEST_F(ChooseBox, NoWindowMeansNoQuestionAndTheResultUntouched) {
  const size_t heap = support::HeapBytesInUse();
  support::SetHeapLimitForTest(heap);
  Outcome o = Choose("<Enter>", "Y|N", "Yes|No ");
  support::SetHeapLimitForTest(0);
  EXPECT_EQ(o.answer, 0);
  EXPECT_EQ(o.result, "untouched");
  // A choice wider than the screen cannot be boxed either.
  o = Choose("<Enter>", std::string(90, 'w') + "|v", "");
  EXPECT_EQ(o.answer, 0);
  EXPECT_EQ(o.result, "untouched");
}

TEST_F(ChooseBox, GoldenScreens) {
  const std::string out = testing_golden::ScratchDir("choose");
  SetDesktopFill(0xB0, 0x17);
  RedrawScreen();
  platform::GotoXY(30, 8);
  Outcome o = Choose(
      "<screen choose_yesno> <F1> <screen choose_help> <Esc> <Down> "
      "<screen choose_yesno_down> \"n\"",
      "Y|N", "Yes|No ", false, out);
  EXPECT_EQ(o.answer, 2);
  std::string list;
  for (int i = 1; i <= 30; ++i) list += "|Item " + std::to_string(i);
  platform::GotoXY(60, 12);
  o = Choose("<screen choose_30_top> <Down*25> <screen choose_30_scrolled> <Enter>", list, "",
             false, out);
  EXPECT_EQ(o.answer, 26);
  for (const char* name : {"choose_yesno", "choose_help", "choose_yesno_down", "choose_30_top",
                           "choose_30_scrolled"}) {
    testing_golden::ExpectGolden(out, name);
  }
}

}  // namespace
}  // namespace tarno::screen
