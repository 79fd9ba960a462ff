/*
 * Records the text screen's state at start-up and serves it through small getters that read one
 * static record. VideoModuleWork fills the record, picks one of two attribute tables built at
 * compile time and registers RestoreVideo, which reads the same record at exit. Before that call
 * the getters return the defaults: mode 3, 80 by 25, the colour table.
 */
#include "screen/video_setup.h"

#include <array>

#include "platform/arguments.h"
#include "platform/exit.h"
#include "platform/video.h"
#include "support/modules.h"

namespace tarno::screen {
namespace {

using Table = std::array<uint8_t, 256>;

constexpr Table MakeColourTable() {
  Table t{};
  for (int a = 0; a < 256; ++a) t[a] = static_cast<uint8_t>(a);
  return t;
}

// Monochrome displays know only normal, bright, reverse, underline and blink; every
// colour pair is folded onto the nearest of them.
constexpr uint8_t MonoOf(int a) {
  // For example 0x9E, blinking yellow on blue, has fg 14 and bg 1, so r is 0x0F and the blink bit
  // makes it 0x8F.
  const int blink = a & 0x80;
  const int bg = (a >> 4) & 7;
  const int fg = a & 0x0F;
  int r;
  if (bg == 7) {
    r = fg == 7 ? 0x77 : 0x70;
  } else if (bg == 0) {
    // Returns early so that blinking black on black becomes 0x88; the common path would leave
    // 0x80.
    if (fg == 0) return static_cast<uint8_t>(blink ? 0x88 : 0x00);
    r = fg < 8 ? 0x07 : 0x0F;
  } else if (fg == 0) {
    r = 0x70;
  } else if (fg == bg) {
    r = 0x08;
  } else {
    r = fg < 8 ? 0x07 : 0x0F;
  }
  return static_cast<uint8_t>(r | blink);
}

constexpr Table MakeMonoTable() {
  Table t{};
  for (int a = 0; a < 256; ++a) t[a] = MonoOf(a);
  return t;
}

constexpr Table kColour = MakeColourTable();
constexpr Table kMono = MakeMonoTable();

struct VideoSetup {
  uint8_t mode = 3;
  uint8_t cols = 80;
  uint8_t rows = 25;
  uint8_t startup_colours = 0x07;
  const uint8_t* attr_map = kColour.data();
  bool snow = false;
  bool lcd = false;
  void (*release)() = nullptr;
};

VideoSetup& State() {
  static VideoSetup state;
  return state;
}

void RestoreVideo() {
  const VideoSetup& s = State();
  platform::SetTextColor(s.startup_colours & 0x0F);
  // The shift keeps the top bit, so the background passed can be as high as 15.
  platform::SetTextBackground(static_cast<uint8_t>(s.startup_colours >> 4));
  if (platform::VideoModeByte() != s.mode) platform::SetVideoMode(s.mode);
  if (s.release != nullptr) s.release();
}

}  // namespace

uint8_t VideoMode() { return State().mode; }
uint8_t ScreenCols() { return State().cols; }
uint8_t ScreenRows() { return State().rows; }
uint8_t StartupColours() { return State().startup_colours; }
uint16_t VideoSegment() { return State().mode == 7 ? 0xB000 : 0xB800; }
const uint8_t* AttrMap() { return State().attr_map; }
const uint8_t* ColourAttrTable() { return kColour.data(); }
const uint8_t* MonoAttrTable() { return kMono.data(); }
bool SnowCheck() { return State().snow; }
void SetSnowCheck(bool on) { State().snow = on; }
bool LcdOption() { return State().lcd; }

void VideoModuleWork(void (*release)()) {
  VideoSetup& s = State();
  s.release = release;
  s.mode = platform::VideoModeByte();
  s.cols = static_cast<uint8_t>(platform::ScreenCols());
  s.rows = static_cast<uint8_t>(platform::ScreenRows());
  // Must be read before the two calls below change the current colours, or RestoreVideo would put
  // back bright white on black.
  s.startup_colours = platform::TextAttribute();
  platform::SetTextColor(15);
  platform::SetTextBackground(0);
  const bool mono_mode = s.mode == 0 || s.mode == 2 || s.mode == 7;
  s.attr_map = mono_mode ? kMono.data() : kColour.data();
  s.snow = platform::HasOption("CS");
  s.lcd = platform::HasOption("LCD");
  // Comes after the choice by mode, so the LCD option wins even in a colour mode.
  if (s.lcd) s.attr_map = kMono.data();
  platform::RegisterExitRoutine("video", RestoreVideo);
}

void ResetVideoSetupForTest() { State() = VideoSetup(); }

namespace {
[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kVideo, ResetVideoSetupForTest);
}  // namespace

}  // namespace tarno::screen
