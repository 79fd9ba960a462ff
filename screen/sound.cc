/*
 * Clamps durations and frequencies to what the timer can take and passes them to the front end.
 * Beep starts the tone, blocks for its length and then stops it.
 */
#include "screen/sound.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/front_end.h"

namespace tarno::screen {
namespace {

constexpr int kMaxDelayMs = 65535;
// Divisor 0 gives the timer's longest period: 1193180 / 65536, about 18.2 Hz.
constexpr int kLowestHz = 18;

struct Tone {
  int hz;
  double seconds;
};

constexpr Tone kBeepKinds[] = {
    {897, 0.5}, {897, 0.5}, {200, 0.05}, {3500, 0.025}, {30, 0.025},
};

}  // namespace

void Delay(int ms) {
  if (ms <= 0) return;
  platform::Delay(std::min(ms, kMaxDelayMs));
}

// Zero and negative frequencies are raised to 18 as well.
void Sound(int hz) { platform::SpeakerOn(std::max(hz, kLowestHz)); }

void NoSound() { platform::SpeakerOff(); }

void Beep(int hz, double seconds) {
  // Limited while still a double, because converting an oversized value to int would be undefined;
  // 0.5 s gives 500 ms.
  const double ms = std::trunc(seconds * 1000.0);
  // NaN and negative durations fail the first test: 0 ms.
  const int whole_ms = ms >= 0 ? static_cast<int>(std::min(ms, double{kMaxDelayMs})) : 0;
  Sound(hz);
  Delay(whole_ms);
  NoSound();
}

// The range test comes before the table is indexed.
void BeepKind(int kind) {
  if (kind < 0 || kind >= static_cast<int>(std::size(kBeepKinds))) return;
  Beep(kBeepKinds[kind].hz, kBeepKinds[kind].seconds);
}

}  // namespace tarno::screen
