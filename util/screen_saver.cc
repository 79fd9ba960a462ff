/*
 * Blanks the screen after a time without keys and lets a small clock box wander over it until a
 * key comes. ScreenSaverCheck has to be called again and again: each call either restarts the
 * timer or compares it with the delay. When the time is up it saves the screen, runs
 * ScreenSaverShow and puts everything back. The delay itself is kept by the field editor;
 * AskScreenSaveDelay lets the operator change it.
 */
#include "util/screen_saver.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "fieldedit/field_edit.h"
#include "fieldedit/prompt_box.h"
#include "platform/key_event.h"
#include "platform/video.h"
#include "screen/choose_box.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/text_window.h"
#include "support/dates.h"
#include "support/memory.h"
#include "support/modules.h"
#include "support/strings.h"

namespace tarno::util {
namespace {

struct ScreenSaverState {
  double timer_start = 0;  // seconds of the day when the timer last started
  uint32_t random = 1;     // the box's wandering
};

ScreenSaverState& State() {
  static ScreenSaverState state;
  return state;
}

constexpr uint8_t kBoxFill = screen::kWhiteOnBlue;
constexpr uint8_t kBoxBorder = screen::kYellowOnBlue;

int Random() {
  uint32_t& r = State().random;
  // Unsigned arithmetic wraps, which the generator relies on. The result is taken from the upper
  // bits, as the low bits of such a generator repeat quickly, and lies in 0 to 32767.
  r = r * 1103515245u + 12345u;
  return static_cast<int>((r >> 16) & 0x7FFF);
}

// Gives -1 for anything but one to five digits once the blanks are gone. At most 99999 reaches
// stoi, so it cannot overflow.
int WholeNumber(std::string_view text) {
  const std::string t = support::RemoveBlanks(text);
  if (t.empty() || t.size() > 5) return -1;
  for (const char c : t) {
    if (c < '0' || c > '9') return -1;
  }
  return std::stoi(t);
}

// Moves the box one cell at a time towards the target; stops early for a key.
void MoveTowards(screen::TextWindow* box, int col, int row) {
  while (box->col != col && !screen::KeyAvailableBetweenWork()) {
    // 3 steps right and 2 left; in the row loop 1 steps down and 0 up. The loop ends because each
    // step changes the box's own position.
    screen::MoveWindowStep(box->col < col ? 3 : 2, box);
    screen::Delay(5);
  }
  while (box->row != row && !screen::KeyAvailableBetweenWork()) {
    screen::MoveWindowStep(box->row < row ? 1 : 0, box);
    screen::Delay(20);
  }
}

}  // namespace

void ScreenSaverShow() {
  const int width = std::max<int>({11, static_cast<int>(std::strlen(kSaverTitle)),
                                   static_cast<int>(std::strlen(kSaverPrompt))});
  screen::TextWindow* box = screen::OpenWindow({.col = 2,
                                                .row = 2,
                                                .width = width + 2,
                                                .height = 3,
                                                .fill_attr = kBoxFill,
                                                .border_attr = kBoxBorder,
                                                .border = screen::kSingleBorder,
                                                .title_pos = screen::kTitleTopCentre});
  if (box == nullptr) return;
  // The setting belongs to the whole screen module, so the value found is kept and put back before
  // the box closes.
  const bool restore = screen::RestoreFromUnderImage();
  screen::SetRestoreFromUnderImage(false);
  screen::WindowWrite(support::CenterText(kSaverTitle, box->width), 0, 1, 2, box);
  screen::WindowWrite(support::CenterText(kSaverPrompt, box->width), 0, 1, 3, box);
  screen::SetWindowShown(true, box);
  // Seeds with 0 to 36 from the time of day, so the path differs between runs.
  State().random = static_cast<uint32_t>(std::fmod(support::SecondsOfDay(), 37.0));
  // For a box 40 wide on 80 columns this is 37, giving target columns 2 to 38. The max below keeps
  // the divisor from reaching zero when there is little room.
  const int cols = platform::kScreenCols - box->width - 3;
  const int rows = platform::ScreenRows() - box->height - 3;
  // The box moves on its own time (the delays): every look for a key is between steps.
  while (!screen::KeyAvailableBetweenWork()) {
    MoveTowards(box, Random() % std::max(1, cols) + 2, Random() % std::max(1, rows) + 2);
    // The box rests for up to 50 redraws of the clock before the next target.
    for (int i = 0; i < 50 && !screen::KeyAvailableBetweenWork(); ++i) {
      screen::WindowWrite(support::CenterText(support::ClockText(2), box->width), 0, 1, 1, box);
      screen::Delay(100);
    }
  }
  screen::SetRestoreFromUnderImage(restore);
  screen::CloseWindow(&box);
}

void ScreenSaverCheck() {
  const int delay = fieldedit::ScreenSaveDelay();
  // A delay of 0 switches the saver off.
  if (delay < 1) return;
  ScreenSaverState& s = State();
  const double now = support::SecondsOfDay();
  // Both signs of activity are cleared together, or the same key would restart the timer at the
  // next call too.
  if (fieldedit::ScreenSaverRestart() || screen::KeyActivity()) {
    fieldedit::SetScreenSaverRestart(false);
    screen::ClearKeyActivity();
    s.timer_start = now;
    return;
  }
  // Across midnight the difference of the times of day is taken as it stands.
  const double elapsed = std::fabs(std::trunc(now - s.timer_start));
  // With a delay of 60, 60.9 seconds are cut to 60 and do not start the saver; 61 do.
  if (elapsed <= delay) return;
  // Two bytes a cell: 25 rows of 80 columns take 4000 bytes.
  const uint16_t size = static_cast<uint16_t>(platform::ScreenRows() * platform::kScreenCols * 2);
  // Without room for the copy the screen could not be put back, so the saver does not start. The
  // timer is left alone and the next call tries again.
  if (support::LargestBlock(size) < size) return;

  screen::CursorState cursor;
  screen::ReadCursor(&cursor);
  void* copy = support::AllocBlock(size);
  std::memcpy(copy, platform::VideoMemory(), size);
  platform::ClearScreen();
  ScreenSaverShow();
  fieldedit::SetScreenSaverRestart(true);
  // Takes the key that ended the saver, so that it does not act on the form beneath.
  screen::GetKey();
  platform::ClearScreen();
  std::memcpy(platform::VideoMemory(), copy, size);
  support::FreeBlock(copy);
  screen::SetCursorShape(cursor);
  screen::SetCursorPosition(cursor);
}

bool AcceptScreenSaveDelay(std::string_view answer) {
  const int n = WholeNumber(answer);
  // WholeNumber's -1 fails both tests. 0 means off; 1 to 4 are refused.
  return n == 0 || (n >= 5 && n <= 600);
}

void AskScreenSaveDelay() {
  const std::string current =
      support::PadText(std::to_string(fieldedit::ScreenSaveDelay()), 3, false);
  const std::string answer =
      fieldedit::PromptBox('N', kDelayPrompt, current, "3#", "", AcceptScreenSaveDelay, nullptr);
  if (screen::LastEndingKey() == platform::key::kEsc) return;
  const int n = WholeNumber(answer);
  // Checked again before the cast, which would turn -1 into 65535.
  if (AcceptScreenSaveDelay(answer)) fieldedit::SetScreenSaveDelay(static_cast<uint16_t>(n));
}

void ResetScreenSaverForTest() { State() = ScreenSaverState{}; }

[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kFieldEdit, ResetScreenSaverForTest);

}  // namespace tarno::util
