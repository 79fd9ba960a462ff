// The screen saver. It runs in the keyboard's idle hook, so it works wherever the program
// waits for a key: after ScreenSaveDelay() seconds without a key the screen is saved and
// cleared, a small box with the time wanders over it until a key is pressed, and then the
// screen and the cursor are put back exactly and that key is discarded.
#ifndef TARNO_UTIL_SCREEN_SAVER_H_
#define TARNO_UTIL_SCREEN_SAVER_H_

#include <string_view>

namespace tarno::util {

inline constexpr char kSaverTitle[] = "Screen Save Activated";
inline constexpr char kSaverPrompt[] = "Press Any Key to Continue";
inline constexpr char kDelayPrompt[] =
    "Delay Before Screen Save, 5..600 secs. [0 == Disable Screen Save]";

// The idle hook: restarts the timer after a key (or when asked to), and starts the saver
// once more than the delay has passed. A delay of 0 switches it off. Nothing happens when
// there is no memory for the copy of the screen.
void ScreenSaverCheck();

// The wandering box; returns when a key is waiting, without reading it. Restoring from
// the background is off while it moves.
void ScreenSaverShow();

// The Alt-V question; the delay changes unless it is left with Esc.
void AskScreenSaveDelay();
// Accepts 0 and 5 … 600.
bool AcceptScreenSaveDelay(std::string_view answer);

void ResetScreenSaverForTest();

}  // namespace tarno::util

#endif  // TARNO_UTIL_SCREEN_SAVER_H_
