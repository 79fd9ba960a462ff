#include "platform/headless/headless_front_end.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/exit.h"
#include "platform/headless/key_script.h"
#include "platform/launch.h"
#include "platform/video.h"

namespace tarno::platform {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

int g_hangups = 0;

class HeadlessFrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetExitRoutinesForTest();
    ResetFrontEndForTest();
    ResetVideoForTest();
    SetExitTestMode(true);
    g_hangups = 0;
    dir_ = fs::path(::testing::TempDir()) /
           ("headless_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    ResetFrontEndForTest();
    ResetExitRoutinesForTest();
    ResetVideoForTest();
    fs::remove_all(dir_);
  }

  // Installs a headless front end running `script`; the options' script is replaced.
  FrontEnd& Start(const std::string& script, HeadlessOptions options = {}) {
    std::string error;
    EXPECT_TRUE(ParseKeyScript(script, &options.script, &error)) << error;
    InstallFrontEnd(MakeHeadlessFrontEnd(std::move(options)));
    return CurrentFrontEnd();
  }

  // Polls as the program's key loop does until a key is there; returns the polls made.
  static int PollUntilKey(FrontEnd& fe) {
    int polls = 0;
    while (!fe.KeyWaiting()) ++polls;
    return polls;
  }

  fs::path dir_;
};

// The steps of virtual time the polls pass until a key is there.
std::vector<int64_t> StepsUntilKey(FrontEnd& fe) {
  int64_t previous = fe.MonotonicMs();
  std::vector<int64_t> steps;
  while (!fe.KeyWaiting()) {
    steps.push_back(fe.MonotonicMs() - previous);
    previous = fe.MonotonicMs();
  }
  return steps;
}

TEST_F(HeadlessFrontEndTest, AWaitPassesVirtualTimeInSlicesThenSecondsAndNoRealTime) {
  FrontEnd& fe = Start("<wait 4.5> \"a\" <wait 0.1> \"b\"");
  const auto real_start = std::chrono::steady_clock::now();
  // A second of short slices, then one poll to each of the clock's whole seconds, the
  // last cut short at the end of the wait.
  std::vector<int64_t> expected(kShortIdlePolls, kIdleSliceMs);
  expected.insert(expected.end(), {1000 - kShortIdlePolls * kIdleSliceMs, 1000, 1000, 1000, 500});
  EXPECT_EQ(StepsUntilKey(fe), expected);
  EXPECT_EQ(fe.MonotonicMs(), 4500);
  const auto real_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - real_start)
                           .count();
  EXPECT_LT(real_ms, 2000) << "the wait slept in real time";
  EXPECT_EQ(fe.ReadKey().code, 'a');
  // A key starts a new idle spell. 100 ms: six full slices and a last one cut short at
  // the deadline.
  EXPECT_EQ(StepsUntilKey(fe), (std::vector<int64_t>{15, 15, 15, 15, 15, 15, 10}));
  EXPECT_EQ(fe.MonotonicMs(), 4600);
}

TEST_F(HeadlessFrontEndTest, APollBetweenWorkPassesNoTimeAndStartsANewSpell) {
  FrontEnd& fe = Start("<wait 3> \"a\"");
  for (int i = 0; i < kShortIdlePolls; ++i) EXPECT_FALSE(fe.KeyWaiting());
  const int64_t before = fe.MonotonicMs();
  fe.BusyPoll();
  EXPECT_FALSE(fe.KeyWaiting());
  EXPECT_EQ(fe.MonotonicMs(), before);
  // The spell begins again with short slices instead of waiting for the next second.
  EXPECT_FALSE(fe.KeyWaiting());
  EXPECT_EQ(fe.MonotonicMs(), before + kIdleSliceMs);
}

TEST_F(HeadlessFrontEndTest, AWaitCountsFromWhenItReachesTheHead) {
  FrontEnd& fe = Start("\"a\" <wait 1> \"b\" <wait 1> \"c\"");
  EXPECT_EQ(fe.ReadKey().code, 'a');
  fe.Delay(600);  // the program is busy for a while before it looks for a key again
  EXPECT_EQ(fe.ReadKey().code, 'b');
  EXPECT_EQ(fe.MonotonicMs(), 1000);
  fe.Delay(2500);  // longer than the wait: it is over by the next poll
  EXPECT_TRUE(fe.KeyWaiting());
  EXPECT_EQ(fe.ReadKey().code, 'c');
  EXPECT_EQ(fe.MonotonicMs(), 3500);
}

TEST_F(HeadlessFrontEndTest, DelayAndKeysMoveTheClockOnlyAsTheyShould) {
  FrontEnd& fe = Start("\"ab\"");
  fe.Delay(250);
  fe.Delay(-5);  // nonsense lengths pass no time
  EXPECT_EQ(fe.MonotonicMs(), 250);
  EXPECT_TRUE(fe.KeyWaiting());  // a key at the head costs no time
  EXPECT_EQ(fe.ReadKey().code, 'a');
  EXPECT_EQ(fe.ReadKey().code, 'b');
  EXPECT_EQ(fe.MonotonicMs(), 250);
}

TEST_F(HeadlessFrontEndTest, NowCarriesAcrossMidnightMonthAndYearEnds) {
  struct Case {
    LocalTime start;
    int64_t after_ms;
    LocalTime expected;
  };
  const Case kCases[] = {
      {{2026, 12, 21, 13, 5, 7, 0}, 0, {2026, 12, 21, 13, 5, 7, 0}},
      {{2026, 12, 21, 13, 5, 7, 0}, 4567, {2026, 12, 21, 13, 5, 11, 56}},
      {{2026, 12, 21, 23, 59, 58, 50}, 2000, {2026, 12, 22, 0, 0, 0, 50}},
      {{2026, 12, 31, 23, 59, 59, 0}, 1010, {2027, 1, 1, 0, 0, 0, 1}},
      {{2026, 4, 30, 23, 0, 0, 0}, 3'600'000, {2026, 5, 1, 0, 0, 0, 0}},
      {{2028, 2, 28, 23, 59, 59, 0}, 1000, {2028, 2, 29, 0, 0, 0, 0}},  // leap year
      {{2027, 2, 28, 23, 59, 59, 0}, 1000, {2027, 3, 1, 0, 0, 0, 0}},
      {{2100, 2, 28, 12, 0, 0, 0}, 86'400'000, {2100, 3, 1, 12, 0, 0, 0}},  // no leap day
      {{2026, 1, 1, 0, 0, 0, 0}, 40LL * 86'400'000, {2026, 2, 10, 0, 0, 0, 0}},
  };
  for (const Case& c : kCases) {
    HeadlessOptions options;
    options.start = c.start;
    FrontEnd& fe = Start("", options);
    for (int64_t left = c.after_ms; left > 0; left -= 86'400'000) {
      fe.Delay(static_cast<int>(std::min<int64_t>(left, 86'400'000)));  // a day at a time
    }
    const LocalTime t = fe.Now();
    const LocalTime& e = c.expected;
    EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second, t.hundredths}),
              (std::vector<int>{e.year, e.month, e.day, e.hour, e.minute, e.second, e.hundredths}))
        << "start " << c.start.year << "-" << c.start.month << "-" << c.start.day << " + "
        << c.after_ms << " ms";
  }
}

TEST_F(HeadlessFrontEndTest, AnEmptyScriptEndsTheRunOrderlyWithItsFinalScreen) {
  HeadlessOptions options;
  options.screen_out = dir_.string();
  FrontEnd& fe = Start("\"x\"", options);
  SetHangupHook([] { ++g_hangups; });
  VideoMemory()[0] = 'Q';
  EXPECT_EQ(fe.ReadKey().code, 'x');
  try {
    fe.ReadKey();
    FAIL() << "ReadKey returned with the script used up";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(g_hangups, 1);
  EXPECT_EQ(ReadFile(dir_ / "final.txt").substr(0, 2), "Q ");

  ResetExitRoutinesForTest();
  FrontEnd& again = Start("<screen s> <lock caps on>");
  EXPECT_THROW(again.KeyWaiting(), ProgramExit);
}

TEST_F(HeadlessFrontEndTest, ATrailingWaitLetsATimedMessageRunOut) {
  // A program shows a 3 s message that a key can cut short, then goes back to its menu.
  FrontEnd& fe = Start("<wait 5>");
  while (fe.MonotonicMs() < 3000) ASSERT_FALSE(fe.KeyWaiting());
  EXPECT_EQ(fe.MonotonicMs(), 3000);
  EXPECT_THROW(PollUntilKey(fe), ProgramExit);  // at the menu, the run ends after the wait
  EXPECT_EQ(fe.MonotonicMs(), 5000);
}

TEST_F(HeadlessFrontEndTest, ScreenAndLockItemsAreHandledWhenTheProgramPolls) {
  HeadlessOptions options;
  options.screen_out = dir_.string();
  FrontEnd& fe =
      Start("<lock num on> \"A\" <screen one> <lock num off> <lock caps on> \"b\"", options);
  EXPECT_TRUE(fe.KeyWaiting());
  // The head key's modifiers (Shift for an upper-case letter) and the lock bits.
  EXPECT_EQ(fe.ShiftFlags(), kNumLock | kShiftLeft);
  EXPECT_FALSE(fs::exists(dir_ / "one.txt"));
  EXPECT_EQ(fe.ReadKey(), (KeyEvent{'A', false, kShiftLeft}));
  EXPECT_EQ(fe.ShiftFlags(), kNumLock | kShiftLeft);  // a screen at the head: the last key's
  VideoMemory()[0] = 'Z';
  EXPECT_TRUE(fe.KeyWaiting());
  EXPECT_EQ(ReadFile(dir_ / "one.txt").substr(0, 1), "Z");
  EXPECT_EQ(fe.ShiftFlags(), kCapsLock);
  fe.FlushKeys();  // script keys are not type-ahead: nothing is dropped
  EXPECT_EQ(fe.ReadKey().code, 'b');
  EXPECT_EQ(fe.MonotonicMs(), 0);
}

TEST_F(HeadlessFrontEndTest, ScreenDumpsHoldTheExactCellsAndNothingElse) {
  uint8_t* v = VideoMemory();
  v[0] = 0xC9;  // ╔
  v[1] = 0x1F;
  v[2] = 'A';
  v[3] = 0x70;
  v[4] = 0x00;  // shows as a blank
  v[5] = 0x8E;
  const int last = (kScreenCols * ScreenRows() - 1) * 2;  // bottom right cell
  v[last] = 0xFF;                                         // no-break space
  v[last + 1] = 0x07;

  ASSERT_TRUE(WriteScreenDump(dir_.string(), "box"));
  std::string text = std::string("\xE2\x95\x94") + "A " + std::string(77, ' ') + "\n";
  std::string attr = "1F708E" + [] {
    std::string s;
    for (int i = 0; i < 77; ++i) s += "07";
    return s;
  }() + "\n";
  const std::string blank_text = std::string(80, ' ') + "\n";
  std::string blank_attr;
  for (int i = 0; i < 80; ++i) blank_attr += "07";
  blank_attr += "\n";
  for (int r = 1; r < 24; ++r) {
    text += blank_text;
    attr += blank_attr;
  }
  text += std::string(79, ' ') + "\xC2\xA0\n";
  attr += blank_attr;
  EXPECT_EQ(ReadFile(dir_ / "box.txt"), text);
  EXPECT_EQ(ReadFile(dir_ / "box.attr"), attr);

  // Written by rename: no temporary file is left beside the dump.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"box.attr", "box.txt"}));

  EXPECT_FALSE(WriteScreenDump((dir_ / "missing").string(), "box"));
  EXPECT_FALSE(WriteScreenDump(dir_.string(), "../escape"));
  EXPECT_FALSE(WriteScreenDump("", "box"));
}

TEST_F(HeadlessFrontEndTest, DumpsFollowTheScreenRows) {
  ConfigureScreen(50, 3);
  ASSERT_TRUE(WriteScreenDump(dir_.string(), "tall"));
  const std::string text = ReadFile(dir_ / "tall.txt");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 50);
  EXPECT_EQ(ReadFile(dir_ / "tall.attr").size(), 50u * 161);
}

TEST_F(HeadlessFrontEndTest, TonesAreLoggedAndTakeTheirTime) {
  HeadlessOptions options;
  options.tones_out = (dir_ / "tones").string();
  {
    std::ofstream old(options.tones_out);
    old << "left over from an earlier run\n";
  }
  FrontEnd& fe = Start("", options);
  fe.Delay(100);
  fe.Tone(kErrorToneHz, 500);
  fe.Tone(3500, 25);
  EXPECT_EQ(fe.MonotonicMs(), 625);
  // The file is written as the tones sound, before the run ends.
  EXPECT_EQ(ReadFile(options.tones_out), "100 897 500\n600 3500 25\n");
  const std::vector<ToneRecord> log = HeadlessToneLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].at_ms, 100);
  EXPECT_EQ(log[0].hz, 897);
  EXPECT_EQ(log[0].ms, 500);
  EXPECT_EQ(log[1].at_ms, 600);
  EXPECT_EQ(log[1].hz, 3500);
  fe.Shutdown();
  EXPECT_EQ(ReadFile(options.tones_out), "100 897 500\n600 3500 25\n");
}

TEST_F(HeadlessFrontEndTest, SpeakerTonesAreLoggedWithTheTimeTheySounded) {
  HeadlessOptions options;
  options.tones_out = (dir_ / "tones").string();
  FrontEnd& fe = Start("", options);
  fe.Delay(10);
  fe.SpeakerOn(440);
  EXPECT_EQ(ReadFile(options.tones_out), "");  // logged when it stops
  fe.Delay(100);
  fe.SpeakerOn(880);  // a new frequency ends the first tone
  fe.Delay(20);
  fe.SpeakerOff();
  fe.SpeakerOff();
  EXPECT_EQ(fe.MonotonicMs(), 130);  // the speaker calls themselves take no time
  EXPECT_EQ(ReadFile(options.tones_out), "10 440 100\n110 880 20\n");
  fe.SpeakerOn(1000);  // still sounding when the run ends
  fe.Delay(5);
  fe.Shutdown();
  EXPECT_EQ(ReadFile(options.tones_out), "10 440 100\n110 880 20\n130 1000 5\n");
}

TEST_F(HeadlessFrontEndTest, AClickReleasesAfterThirtyMsAndHoldsBackWhatFollows) {
  HeadlessOptions options;
  options.mouse = true;
  FrontEnd& fe = Start("<Mouse:both> \"a\"", options);
  ASSERT_TRUE(fe.MousePresent());
  const MouseState at_start = fe.ReadMouse();
  EXPECT_EQ(at_start.x, 40 * 8 - 5);
  EXPECT_EQ(at_start.y, 13 * 8 - 5);
  EXPECT_EQ(at_start.buttons, 0);

  EXPECT_FALSE(fe.KeyWaiting());
  EXPECT_EQ(fe.ReadMouse().buttons, 3);
  EXPECT_EQ(fe.MonotonicMs(), 15);
  EXPECT_FALSE(fe.KeyWaiting());  // still held back: the buttons let go at 30 ms
  EXPECT_EQ(fe.MonotonicMs(), 30);
  EXPECT_EQ(fe.ReadMouse().buttons, 0);
  EXPECT_TRUE(fe.KeyWaiting());
  EXPECT_EQ(fe.MonotonicMs(), 30);
}

TEST_F(HeadlessFrontEndTest, AMoveWaitsForTheProgramToTakeThePointerBack) {
  HeadlessOptions options;
  options.mouse = true;
  FrontEnd& fe = Start("<Mouse:down> <Mouse:move-left> \"a\" <Mouse:up> \"b\"", options);
  fe.SetMousePosition(320, 96);
  EXPECT_FALSE(fe.KeyWaiting());
  MouseState m = fe.ReadMouse();
  EXPECT_EQ(m.x, 320);
  EXPECT_EQ(m.y, 104);
  // The program's mouse model turns the move into a key and puts the pointer back.
  fe.SetMousePosition(320, 96);
  EXPECT_FALSE(fe.KeyWaiting());  // the next move
  m = fe.ReadMouse();
  EXPECT_EQ(m.x, 312);
  EXPECT_EQ(m.y, 96);
  fe.SetMousePosition(320, 96);
  EXPECT_TRUE(fe.KeyWaiting());
  EXPECT_EQ(fe.ReadKey().code, 'a');
  EXPECT_EQ(fe.MonotonicMs(), 30);

  // A program that never puts the pointer back holds the script for 1 s only.
  const int64_t before = fe.MonotonicMs();
  PollUntilKey(fe);
  EXPECT_EQ(fe.MonotonicMs() - before, 1000);
  EXPECT_EQ(fe.ReadMouse().y, 88);
}

TEST_F(HeadlessFrontEndTest, WithoutTheDriverMouseItemsAreIgnored) {
  FrontEnd& fe = Start("<Mouse:left> <Mouse:down> \"a\"");
  EXPECT_FALSE(fe.MousePresent());
  EXPECT_TRUE(fe.KeyWaiting());
  EXPECT_EQ(fe.MonotonicMs(), 0);
  const MouseState m = fe.ReadMouse();
  EXPECT_EQ(m.buttons, 0);
  EXPECT_EQ(m.y, 13 * 8 - 5);
}

// The exit code a run ends with when ExitProgram is called with `code`.
int ExitCodeOf(int code) {
  try {
    ExitProgram(code);
  } catch (const ProgramExit& e) {
    return e.code;
  }
  return -1;
}

TEST_F(HeadlessFrontEndTest, TheScreenFolderIsMadeAndProvedWritableBeforeTheRun) {
  std::string error;
  const fs::path nested = dir_ / "a" / "b";
  EXPECT_TRUE(PrepareScreenFolder(nested.string(), &error)) << error;
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_TRUE(fs::is_empty(nested)) << "the probe file must not stay behind";

  std::ofstream(dir_ / "plain") << "x";
  const struct {
    std::string dir;
    std::string error_part;
  } refused[] = {
      {(dir_ / "plain").string(), "plain is not a folder"},
      {(dir_ / "plain" / "x").string(), "cannot create the folder"},  // a file on the way
      {"/proc", "cannot write in the folder /proc: "},  // a folder no one can write in
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.dir);
    error.clear();
    EXPECT_FALSE(PrepareScreenFolder(c.dir, &error));
    EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
  }
}

TEST_F(HeadlessFrontEndTest, LostOutputTurnsASuccessfulEndIntoExitCodeTwo) {
  // A tone log that cannot be opened is refused before the run.
  HeadlessOptions folder_log;
  folder_log.tones_out = dir_.string();
  std::string error;
  EXPECT_EQ(MakeHeadlessFrontEnd(folder_log, &error), nullptr);
  EXPECT_EQ(error.rfind("cannot write the tone log " + dir_.string() + ": ", 0), 0u) << error;

  // A tone log whose writes fail, or a screen that cannot be written: the run goes on,
  // but cannot end with success; a failure of the program's own keeps its code.
  const struct {
    const char* what;
    const char* tones_out;
    bool screens_gone;
    int program_code;
    int exit_code;
  } cases[] = {
      {"all written", "tones", false, 0, 0},
      {"tone writes fail", "/dev/full", false, 0, 2},
      {"the final screen cannot be written", "", true, 0, 2},
      {"the program's own failure", "/dev/full", false, 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetExitRoutinesForTest();
    HeadlessOptions options;
    options.tones_out = *c.tones_out == '\0' || c.tones_out[0] == '/'
                            ? std::string(c.tones_out)
                            : (dir_ / c.tones_out).string();
    options.screen_out = (dir_ / "screens").string();
    fs::create_directories(options.screen_out);
    if (c.screens_gone) fs::remove_all(options.screen_out);
    FrontEnd& fe = Start("", options);
    fe.Tone(kErrorToneHz, 10);
    EXPECT_EQ(ExitCodeOf(c.program_code), c.exit_code);
  }
}

TEST(LaunchOptions, UnknownLongOptionsAreRefusedOnlyInHeadlessRuns) {
  const struct {
    std::vector<const char*> args;
    const char* error;  // null: accepted
  } cases[] = {
      {{"tarno", "--headless", "--frobnicate"}, "unknown option --frobnicate"},
      {{"tarno", "--headless", "--screen=out"}, "unknown option --screen"},
      {{"tarno", "--frobnicate", "--headless"}, "unknown option --frobnicate"},
      {{"tarno", "--frobnicate"}, nullptr},  // the program's to judge
      {{"tarno", "--headless", "-FROB", "-K", "data"}, nullptr},
      {{"tarno", "--headless", "--"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    LaunchOptions options;
    std::string error;
    const bool ok =
        ParseLaunchOptions(static_cast<int>(c.args.size()), c.args.data(), &options, &error);
    if (c.error == nullptr) {
      EXPECT_TRUE(ok) << error;
      EXPECT_EQ(options.program_args.size(), c.args.size() - (options.headless ? 1 : 0));
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(error, c.error);
    }
  }
}

}  // namespace
}  // namespace tarno::platform
