/*
 * Plays tones and waits on the headless front end, whose tone log and clock stand in for hearing
 * and timing anything. The tests make speaker calls, then check the logged start, pitch and
 * length, the clock, or both. Log and clock belong to the installed front end, so a test that runs
 * a table of cases calls Restart before each one; otherwise times and tones of the case before
 * would add up.
 */
#include "screen/sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "platform/front_end.h"
#include "platform/headless/headless_front_end.h"

namespace tarno::screen {
namespace {

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override { Restart(); }
  void TearDown() override {
    NoSound();
    platform::ResetFrontEndForTest();
  }
  // NoSound comes first so that a tone still on ends before the front end that holds it is
  // dropped.
  static void Restart() {
    NoSound();
    platform::ResetFrontEndForTest();
    platform::InstallFrontEnd(platform::MakeHeadlessFrontEnd({}));
  }
  static std::vector<platform::ToneRecord> Tones() { return platform::HeadlessToneLog(); }
};

TEST_F(SoundTest, BeepKindsSoundTheirToneOrNothing) {
  struct Case {
    int kind;
    std::optional<int> hz;
    int ms;
  };
  const Case cases[] = {
      {0, 897, 500}, {1, 897, 500}, {2, 200, 50}, {3, 3500, 25}, {4, 30, 25},
      {5, {}, 0},    {7, {}, 0},    {-1, {}, 0},  {255, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Restart();
    BeepKind(c.kind);
    const auto tones = Tones();
    if (!c.hz) {
      EXPECT_TRUE(tones.empty());
      // A kind without a tone must not spend time either.
      EXPECT_EQ(platform::MonotonicMs(), 0);
      continue;
    }
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0].at_ms, 0);
    EXPECT_EQ(tones[0].hz, *c.hz);
    EXPECT_EQ(tones[0].ms, c.ms);
    EXPECT_EQ(platform::MonotonicMs(), c.ms);  // the tone takes its time
  }
}

TEST_F(SoundTest, BeepSoundsTheWholeMillisecondsOfItsDuration) {
  struct Case {
    int hz;
    double seconds;
    int want_hz, want_ms;
  };
  // Fractions are cut, not rounded: 0.0019 s is 1.9 ms and sounds for 1. A length of 0 still logs
  // a tone.
  const Case cases[] = {
      {1000, 0.1, 1000, 100},  {6000, 0.01, 6000, 10},
      {440, 0.0019, 440, 1},   {440, 0.0009, 440, 0},
      {440, -2.0, 440, 0},     {440, std::numeric_limits<double>::quiet_NaN(), 440, 0},
      {440, 1e12, 440, 65535}, {18, 0.1, 18, 100},
      {0, 0.1, 18, 100},  // the timer's longest period
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hz << " Hz " << c.seconds << " s");
    Restart();
    Beep(c.hz, c.seconds);
    const auto tones = Tones();
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0].hz, c.want_hz);
    EXPECT_EQ(tones[0].ms, c.want_ms);
    EXPECT_EQ(platform::MonotonicMs(), c.want_ms);
  }
}

TEST_F(SoundTest, SpeakerSoundsFromSoundToNoSound) {
  Sound(440);
  Delay(120);
  Sound(880);  // a new frequency ends the first tone
  Delay(30);
  NoSound();
  // With nothing sounding this must not log a third tone.
  NoSound();
  Delay(10);
  const auto tones = Tones();
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0].at_ms, 0);
  EXPECT_EQ(tones[0].hz, 440);
  EXPECT_EQ(tones[0].ms, 120);
  EXPECT_EQ(tones[1].at_ms, 120);
  EXPECT_EQ(tones[1].hz, 880);
  EXPECT_EQ(tones[1].ms, 30);
}

TEST_F(SoundTest, DelayWaitsOnTheClockWithinSixteenBits) {
  struct Case {
    int ms;
    int64_t passed;
  };
  // 70000 stops at 65535; wrapping to sixteen bits would give 4464.
  const Case cases[] = {{4000, 4000}, {0, 0}, {-5, 0}, {65535, 65535}, {70000, 65535}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    Restart();
    Delay(c.ms);
    EXPECT_EQ(platform::MonotonicMs(), c.passed);
  }
}

}  // namespace
}  // namespace tarno::screen
