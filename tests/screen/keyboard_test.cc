/*
 * Drives the keyboard module through a front end installed beneath it and checks each key's code,
 * its extended flag and whether it came from the mouse. Tests of exact timing use FakeFrontEnd,
 * whose clock moves only when the program polls or waits; others feed a written key script to the
 * headless front end. Both helpers install the front end first and then run KeyboardModuleWork,
 * which puts a present mouse at its rest position. Keyboard state, such as the last mouse key,
 * carries over from one GetKey to the next, so the order of events within a test matters, and the
 * state is reset around each test.
 */
#include "screen/keyboard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/arguments.h"
#include "platform/exit.h"
#include "platform/front_end.h"
#include "platform/headless/headless_front_end.h"
#include "platform/headless/key_script.h"
#include "platform/key_event.h"
#include "screen/case_tables.h"
#include "screen/mouse_keys.h"
#include "tests/screen/fake_front_end.h"

namespace tarno::screen {
namespace {

namespace key = platform::key;
using platform::KeyEvent;

// Driver pixels of a cell, such that the cell formula gives it back.
constexpr int X(int col) { return col * 8 - 5; }
// Gives the last pixel of a cell: Y(13) is 99 and X(40) is 315, while the centre cell spans y
// 92-99 and x 308-315.
constexpr int Y(int row) { return row * 8 - 5; }

// Front end, program arguments and keyboard state are global, so they are put back both before and
// after each test. Exit test mode turns the end of the program into a ProgramExit exception that a
// test can catch.
class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetFrontEndForTest();
    platform::SetExitTestMode(true);
    platform::SetProgramArguments({"tarno"});
    ResetKeyboardForTest();
  }
  void TearDown() override {
    platform::ResetFrontEndForTest();
    platform::SetProgramArguments({"tarno"});
    ResetKeyboardForTest();
  }

  // The reference is taken before ownership moves to the platform layer and holds only until
  // another front end is installed or the front end is reset. mouse_present must be set before
  // KeyboardModuleWork, which decides then whether to place the pointer.
  FakeFrontEnd& StartFake(bool mouse) {
    auto owned = std::make_unique<FakeFrontEnd>();
    FakeFrontEnd& fe = *owned;
    fe.mouse_present = mouse;
    platform::InstallFrontEnd(std::move(owned));
    KeyboardModuleWork();
    return fe;
  }

  // Program arguments must be set before the call, since option K is read here. A script that
  // doesn't parse ends only this helper, not the calling test, and leaves no front end installed
  // by it.
  void StartHeadless(const std::string& script, bool mouse) {
    platform::HeadlessOptions options;
    std::string error;
    ASSERT_TRUE(platform::ParseKeyScript(script, &options.script, &error)) << error;
    options.mouse = mouse;
    options.enhanced_keys = !platform::HasOption("K");
    platform::InstallFrontEnd(platform::MakeHeadlessFrontEnd(std::move(options)));
    KeyboardModuleWork();
  }

  // The fake applies the mouse changes that are due before it answers, so this sees the position
  // at the current clock time.
  static void ExpectPointerAtRest() {
    const platform::MouseState m = platform::ReadMouse();
    EXPECT_EQ(m.x, kMouseRestX);
    EXPECT_EQ(m.y, kMouseRestY);
  }
};

// The buttons are read again 50 ms after the press, and that second state picks the key. With left
// at 0 ms and right alone from 30 ms, the reading at 50 ms finds 2 and gives Esc; GetKey then
// holds on until the release at 90 ms.
TEST_F(KeyboardTest, ClickGivesTheKeyOfTheButtonsStillDownAfterTheDebounce) {
  struct Case {
    const char* what;
    std::vector<FakeFrontEnd::TimedMouse> states;
    KeyCode code;
    bool extended;
    int64_t released_ms;  // GetKey returns only once the buttons are up
  };
  // Presses at time 0 and releases at ms, with the pointer in the centre cell throughout so that
  // no movement key mixes in.
  auto held = [](uint8_t buttons, int64_t ms) {
    return std::vector<FakeFrontEnd::TimedMouse>{{0, {X(40), Y(13), buttons}},
                                                 {ms, {X(40), Y(13), 0}}};
  };
  const Case cases[] = {
      {"left", held(1, 30), key::kEnter, false, 30},
      {"right", held(2, 30), key::kEsc, false, 30},
      {"both", held(3, 30), key::kF1, true, 30},
      {"middle", held(4, 30), key::kF1, true, 30},
      {"left and middle", held(5, 30), key::kF1, true, 30},
      {"right and middle", held(6, 30), key::kF1, true, 30},
      {"all three", held(7, 30), key::kF1, true, 30},
      {"left held long", held(1, 400), key::kEnter, false, 400},
      {"right joins within 50 ms",
       {{0, {X(40), Y(13), 1}}, {20, {X(40), Y(13), 3}}, {200, {X(40), Y(13), 0}}},
       key::kF1,
       true,
       200},
      {"left gives way to right",
       {{0, {X(40), Y(13), 1}}, {30, {X(40), Y(13), 2}}, {90, {X(40), Y(13), 0}}},
       key::kEsc,
       false,
       90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetKeyboardForTest();
    // A new fake for each case starts its clock at 0, which the times in the table count from.
    FakeFrontEnd& fe = StartFake(true);
    fe.mouse_changes = c.states;
    EXPECT_EQ(GetKey(), c.code);
    EXPECT_EQ(LastKeyExtended(), c.extended);
    EXPECT_TRUE(WaitingForKey());
    EXPECT_GE(fe.now_ms, c.released_ms);
    ASSERT_FALSE(fe.delays.empty());
    EXPECT_EQ(fe.delays.front(), 50);
    ExpectPointerAtRest();
  }
}

// The steps form one chain: each expected key is also the last mouse key for the step after it, so
// reordering or removing a row changes what later rows should give.
TEST_F(KeyboardTest, DiagonalMoveKeepsTheDirectionOfTheLastMouseKey) {
  struct Step {
    int col, row;
    KeyCode expected;
  };
  // Each step moves the pointer from the centre to (col, row) with no button down.
  const Step steps[] = {
      {41, 14, key::kDown},   // no mouse key yet: vertical first
      {39, 13, key::kLeft},   //
      {41, 14, key::kRight},  // after Left: horizontal first
      {41, 1, key::kRight},   //
      {40, 14, key::kDown},   // no horizontal movement
      {39, 12, key::kUp},     // after Down: vertical first
      {80, 1, key::kUp},      //
      {80, 13, key::kRight},  //
      {1, 25, key::kLeft},    // after Right: horizontal first
  };
  FakeFrontEnd& fe = StartFake(true);
  int64_t at = 0;
  // Moves come at 100, 200, 300 ms and so on. The fake applies all due changes at once and keeps
  // the last, so the gap must leave time to read a move and recentre the pointer.
  for (const Step& s : steps) fe.AddMouse(at += 100, X(s.col), Y(s.row), 0);
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "col " << s.col << " row " << s.row);
    EXPECT_EQ(GetKey(), s.expected);
    EXPECT_TRUE(LastKeyExtended());
    ExpectPointerAtRest();
  }
}

// A typed F1 and a mouse F1 have the same code and extended flag, so only WaitingForKey can
// separate them. The events run on one clock, and each GetKey takes the next.
TEST_F(KeyboardTest, WaitingFlagTellsAMouseKeyFromATypedOne) {
  FakeFrontEnd& fe = StartFake(true);
  fe.AddKey(0, {'a', false, 0});
  fe.AddMouse(100, X(40), Y(13), 1);
  fe.AddMouse(130, X(40), Y(13), 0);
  // A jitter inside the centre cell is no event.
  fe.AddMouse(200, X(40) - 7, Y(13) - 7, 0);
  fe.AddKey(300, {key::kF1, true, 0});
  // A mouse event and a key at the same moment: the mouse first.
  fe.AddMouse(500, X(40), Y(12), 0);
  fe.AddKey(500, {'b', false, 0});

  struct Expect {
    KeyCode code;
    bool extended;
    bool from_mouse;
  };
  const Expect expected[] = {
      {'a', false, false},    {key::kEnter, false, true}, {key::kF1, true, false},
      {key::kUp, true, true}, {'b', false, false},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(static_cast<int>(e.code));
    EXPECT_EQ(GetKey(), e.code);
    EXPECT_EQ(LastKeyExtended(), e.extended);
    EXPECT_EQ(WaitingForKey(), e.from_mouse);
  }
  EXPECT_TRUE(KeyActivity());
}

// The fake reports the modifiers of the key at the head of its queue, so the flags must be sampled
// before the key is taken; later they would belong to the next key. The last case shows that
// neither flag sticks.
TEST_F(KeyboardTest, CtrlAndAltAreSampledForEachKeyboardKey) {
  FakeFrontEnd& fe = StartFake(false);
  struct Case {
    KeyEvent key;
    bool ctrl, alt;
  };
  const Case cases[] = {
      {{key::kCtrlLeft, true, platform::kShiftCtrl}, true, false},
      {{platform::AltKeyCode('x'), true, platform::kShiftAlt}, false, true},
      {{128, false, 0}, false, false},
  };
  for (const Case& c : cases) fe.AddKey(0, c.key);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key.code));
    EXPECT_EQ(GetKey(), c.key.code);
    EXPECT_EQ(LastKeyExtended(), c.key.extended);
    EXPECT_EQ(CtrlDown(), c.ctrl);
    EXPECT_EQ(AltDown(), c.alt);
    EXPECT_FALSE(WaitingForKey());
  }
}

// The indicator has fixed columns, 4 + 1 + 3 + 1 + 6 = 15 characters, with blanks where a lock is
// off, so the words never shift. Ctrl, Alt and Shift leave it unchanged.
TEST_F(KeyboardTest, LockIndicatorAndShiftStateFollowTheShiftFlags) {
  FakeFrontEnd& fe = StartFake(false);
  struct Case {
    uint8_t flags;
    const char* text;
  };
  const Case cases[] = {
      {0, "               "},
      {platform::kNumLock, "     NUM       "},
      {platform::kCapsLock, "CAPS           "},
      {platform::kScrollLock, "         SCROLL"},
      {platform::kCapsLock | platform::kScrollLock, "CAPS     SCROLL"},
      {platform::kCapsLock | platform::kNumLock | platform::kScrollLock | platform::kShiftCtrl,
       "CAPS NUM SCROLL"},
      {platform::kShiftCtrl | platform::kShiftAlt | platform::kShiftLeft, "               "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.flags));
    fe.shift_flags = c.flags;
    const std::string text = LockIndicator();
    EXPECT_EQ(text.size(), static_cast<size_t>(kLockIndicatorLength));
    EXPECT_EQ(text, c.text);
  }

  fe.shift_flags = platform::kShiftCtrl | platform::kNumLock;
  EXPECT_TRUE(ShiftState(0x04));
  EXPECT_FALSE(ShiftState(0x08));
  EXPECT_FALSE(ShiftState(0x10));
  EXPECT_TRUE(ShiftState(0x20));
  EXPECT_FALSE(ShiftState(0x40));
  // One matching bit is enough: 0x08 is not set, but 0x20 is.
  EXPECT_TRUE(ShiftState(0x08 | 0x20));
}

// Keys due at time 0 are dropped, while 'z' arrives at 1000 ms and survives. With a mouse, the
// pointer left at column 70 would count as a movement if the flush had not centred it; without one
// it must stay untouched.
TEST_F(KeyboardTest, FlushKeysDropsTypeAheadAndCentresTheMouse) {
  for (const bool mouse : {true, false}) {
    SCOPED_TRACE(mouse ? "with a mouse" : "without a mouse");
    ResetKeyboardForTest();
    FakeFrontEnd& fe = StartFake(mouse);
    const int placed_at_start = fe.mouse_placements;
    EXPECT_EQ(placed_at_start, mouse ? 1 : 0);
    fe.mouse = {X(70), Y(3), 0};
    fe.AddKey(0, {'x', false, 0});
    fe.AddKey(0, {'y', false, 0});
    fe.AddKey(1000, {'z', false, 0});  // typed after the flush

    FlushKeys();
    EXPECT_EQ(fe.flushes, 1);
    EXPECT_EQ(fe.mouse.x, mouse ? kMouseRestX : X(70));
    EXPECT_EQ(fe.mouse.y, mouse ? kMouseRestY : Y(3));
    EXPECT_EQ(GetKey(), 'z');
  }
}

int g_hook_depth = 0;
int g_hook_max_depth = 0;
int g_hook_calls = 0;
KeyCode g_inner_key = 0;

// Like the screen saver: on its first run it waits for the key that ends it.
void WaitingIdleHook() {
  ++g_hook_calls;
  // Raised before the wait, so a hook call from inside the inner GetKey would reach depth 2 and
  // show in the maximum.
  ++g_hook_depth;
  g_hook_max_depth = std::max(g_hook_max_depth, g_hook_depth);
  // Only the first call waits for a key; later calls return at once, so the outer GetKey can go on
  // polling.
  if (g_hook_calls == 1) g_inner_key = GetKey();
  --g_hook_depth;
}

// The outer GetKey starts the hook, whose own GetKey takes 'a' at 100 ms; the outer one then gets
// 'b' at 200 ms. Polls of the inner wait are counted without a hook call, which is why the calls
// stay below key_polls.
TEST_F(KeyboardTest, IdleHookRunsOnEveryPollButNeverInsideItself) {
  g_hook_depth = g_hook_max_depth = g_hook_calls = 0;
  g_inner_key = 0;
  FakeFrontEnd& fe = StartFake(false);
  fe.AddKey(100, {'a', false, 0});
  fe.AddKey(200, {'b', false, 0});
  SetIdleHook(WaitingIdleHook);

  EXPECT_EQ(GetKey(), 'b');
  EXPECT_EQ(g_inner_key, 'a');
  EXPECT_EQ(g_hook_max_depth, 1);
  // The inner wait polled without the hook; the outer one called it on each poll.
  EXPECT_GT(g_hook_calls, 2);
  EXPECT_LT(g_hook_calls, fe.key_polls);
  EXPECT_TRUE(KeyActivity());
}

// Rows follow the script one for one: eight mouse actions, then six typed keys. Alt-w gives 0x91
// and Ctrl-Left 243. Of all the codes only 135 is changed by ToUpperKey, to 128.
TEST_F(KeyboardTest, HeadlessScriptReachesTheProgramThroughTheHookTable) {
  StartHeadless(
      "<Mouse:left> <Mouse:right> <Mouse:both> <Mouse:middle>"
      "<Mouse:up> <Mouse:down> <Mouse:move-left> <Mouse:move-right>"
      "<F1> \"Çç\" <A-w> <C-Left> <Up>",
      true);
  ASSERT_TRUE(MouseActive());
  struct Expect {
    KeyCode code;
    bool extended;
    bool from_mouse;
    KeyCode upper;  // ToUpperKey of it
  };
  const Expect expected[] = {
      {13, false, true, 13},    {27, false, true, 27},    {187, true, true, 187},
      {187, true, true, 187},   {200, true, true, 200},   {208, true, true, 208},
      {203, true, true, 203},   {205, true, true, 205},   {187, true, false, 187},
      {128, false, false, 128}, {135, false, false, 128}, {0x91, true, false, 0x91},
      {243, true, false, 243},  {200, true, false, 200},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(static_cast<int>(e.code));
    EXPECT_EQ(GetKey(), e.code);
    EXPECT_EQ(LastKeyExtended(), e.extended);
    EXPECT_EQ(WaitingForKey(), e.from_mouse);
    EXPECT_EQ(ToUpperKey(e.code), e.upper);
    ExpectPointerAtRest();
  }
  // The last key, Up, has no modifier, so the Alt and Ctrl of the two keys before it must be gone.
  EXPECT_FALSE(CtrlDown());
  EXPECT_FALSE(AltDown());
  // The script is used up: the run ends the orderly way.
  EXPECT_THROW(GetKey(), platform::ProgramExit);
}

// Without enhanced keys the first three script entries vanish and F10 (kF1 + 9) arrives first;
// otherwise F11 does. The option matches in either case and with one or two dashes, but not as the
// start of a longer word.
TEST_F(KeyboardTest, OptionKDropsF11AndF12) {
  struct Case {
    std::vector<std::string> args;
    bool enhanced;
    KeyCode first;
  };
  const Case cases[] = {
      {{"tarno"}, true, key::kF11},
      {{"tarno", "data", "-k"}, false, key::kF1 + 9},
      {{"tarno", "--K"}, false, key::kF1 + 9},
      {{"tarno", "-KEY"}, true, key::kF11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    ResetKeyboardForTest();
    platform::SetProgramArguments(c.args);
    StartHeadless("<F11> <S-F12> <C-F11> <F10>", false);
    EXPECT_EQ(EnhancedKeyboard(), c.enhanced);
    EXPECT_EQ(GetKey(), c.first);
  }
}

// The first wait ends early with 'k' after 350 ms. The second runs its full 0.5 s and gives 0,
// because 'z' is still 10 s away. Upper bounds leave 250 and 300 ms of slack for polling.
TEST_F(KeyboardTest, WaitKeySecondsGivesTheKeyOrZeroAfterTheTime) {
  StartHeadless("<wait 0.35> \"k\" <wait 10> \"z\"", false);
  const int64_t start = platform::MonotonicMs();
  EXPECT_EQ(WaitKeySeconds(2.0), 'k');
  const int64_t got_key = platform::MonotonicMs();
  EXPECT_GE(got_key - start, 350);
  EXPECT_LT(got_key - start, 600);
  EXPECT_EQ(WaitKeySeconds(0.5), 0);
  EXPECT_GE(platform::MonotonicMs() - got_key, 500);
  EXPECT_LT(platform::MonotonicMs() - got_key, 800);
}

}  // namespace
}  // namespace tarno::screen
