// Window benchmark: opening, showing and closing a 40 x 10 window over a full screen of
// windows, and rebuilding the under-image with 20 shown windows, against their targets.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/front_end.h"
#include "platform/headless/headless_front_end.h"
#include "platform/video.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/text_window.h"

namespace tarno::screen {
namespace {

// Microseconds per call of fn, the best of five rounds of n calls.
template <typename Fn>
double MicrosPerCall(int n, Fn fn) {
  // Starts above any real timing, so the first round always replaces it. Taking the minimum of the
  // rounds keeps out delays from other work on the machine, which can only make a round slower.
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) fn();
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    // The division needs n above zero.
    best = std::min(best, took.count() / n);
  }
  return best;
}

// The target itself is already too slow: 10 us against a target of 20 gives ratio 0.50 and ok,
// while exactly 20 gives 1.00 and SLOW.
void Report(const char* name, double us, double target) {
  std::printf("bench windows case=%s us=%.1f target_us=%.0f ratio=%.2f %s\n", name, us, target,
              us / target, us < target ? "ok" : "SLOW");
}

// 20 shown, framed, shadowed windows that together cover the whole screen.
void FullScreenOfWindows() {
  for (int i = 0; i < 20; ++i) {
    // A grid of 4 by 5 cells, each 20 columns by 5 rows, fills 80 x 25. For i = 7 the cell starts
    // at column 61, row 6, and the window is opened one further in each way, at 62 and 7.
    const int col = 1 + (i % 4) * 20, row = 1 + (i / 4) * 5;
    TextWindow* w = OpenWindow({.col = col + 1,
                                .row = row + 1,
                                .width = 17,
                                .height = 3,
                                .fill_attr = static_cast<uint8_t>(0x10 + i),
                                .border_attr = kYellowOnBlue,
                                .shadow_attr = kShadowColour,
                                .border = kSingleBorder,
                                .title_pos = kTitleTopCentre},
                               "Window " + std::to_string(i));
    WindowWrite("Some text in the window", 0x1F, 1, 2, w);
    // The pointer is not kept: the windows stay open as the background of both measurements until
    // CloseAllWindows.
    SetWindowShown(true, w);
  }
}

int Main() {
  platform::InstallFrontEnd(platform::MakeHeadlessFrontEnd({}));
  platform::ConfigureScreen(25, 3);
  CursorModuleWork();
  KeyboardModuleWork();
  WindowModuleWork();
  FullScreenOfWindows();

  // Each call closes the box it opened, so the window count does not grow over the 5 x 20000
  // calls.
  const double open_show_close = MicrosPerCall(20000, [] {
    TextWindow* w = OpenWindow({.col = 20,
                                .row = 8,
                                .width = 40,
                                .height = 10,
                                .fill_attr = kWhiteOnRed,
                                .border_attr = kYellowOnRed,
                                .shadow_attr = kShadowColour,
                                .border = kSingleBorder,
                                .title_pos = kTitleTopCentre},
                               "Box");
    SetWindowShown(true, w);
    CloseWindow(&w);
  });
  Report("open-show-close", open_show_close, 20);

  // Runs before CloseAllWindows, with the 20 background windows still shown.
  const double rebuild = MicrosPerCall(20000, [] { RebuildUnderImage(); });
  Report("rebuild-under-image", rebuild, 50);
  CloseAllWindows();
  // These limits repeat the targets passed to Report; change both together, or the exit code and
  // the printed verdict disagree.
  return open_show_close < 20 && rebuild < 50 ? 0 : 1;
}

}  // namespace
}  // namespace tarno::screen

int main() { return tarno::screen::Main(); }
