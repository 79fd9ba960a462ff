#include "screen/keyboard.h"

#include "platform/front_end.h"
#include "platform/key_event.h"

namespace tarno::screen {
namespace {

struct KeyboardState {
  KeyboardHooks hooks;
  IdleRoutine idle_hook = nullptr;
  bool idle_busy = false;
  bool key_activity = false;
  bool last_extended = false;
  bool waiting = false;
  bool ctrl_down = false;
  bool alt_down = false;
};

KeyboardState& S() {
  static KeyboardState state;
  return state;
}

struct Tone {
  int hz;
  double seconds;
};

}  // namespace

KeyboardHooks& KeyHooks() { return S().hooks; }

bool KeyAvailable() {
  auto fn = S().hooks.key_available;
  return fn != nullptr ? fn() : StandardKeyAvailable();
}

KeyCode GetKey() {
  auto fn = S().hooks.get_key;
  return fn != nullptr ? fn() : StandardGetKey();
}

bool StandardKeyAvailable() {
  KeyboardState& s = S();
  if (!s.idle_busy && s.idle_hook != nullptr) {
    s.idle_busy = true;
    s.idle_hook();
    s.idle_busy = false;
  }
  // The mouse joins here once the mouse driver model is built (keyboard and sound step).
  const bool waiting = platform::KeyWaiting();
  if (waiting) s.key_activity = true;
  return waiting;
}

KeyCode StandardGetKey() {
  KeyboardState& s = S();
  while (!KeyAvailable()) {
  }
  s.last_extended = false;
  s.waiting = true;
  const uint8_t flags = platform::ShiftFlags();
  s.ctrl_down = (flags & platform::kShiftCtrl) != 0;
  s.alt_down = (flags & platform::kShiftAlt) != 0;
  s.waiting = false;
  const platform::KeyEvent key = platform::ReadKey();
  s.last_extended = key.extended;
  return key.code;
}

void SetIdleHook(IdleRoutine hook) { S().idle_hook = hook; }
IdleRoutine IdleHook() { return S().idle_hook; }
bool LastKeyExtended() { return S().last_extended; }
bool CtrlDown() { return S().ctrl_down; }
bool AltDown() { return S().alt_down; }
bool KeyActivity() { return S().key_activity; }
void ClearKeyActivity() { S().key_activity = false; }

void Delay(int ms) { platform::Delay(ms); }

void Beep(int hz, double seconds) {
  const double ms = seconds * 1000.0;
  platform::Tone(hz, ms > 0 && ms < 600000 ? static_cast<int>(ms) : 0);
}

void BeepKind(int kind) {
  static constexpr Tone kTones[] = {
      {897, 0.5}, {897, 0.5}, {200, 0.05}, {3500, 0.025}, {30, 0.025},
  };
  if (kind < 0 || kind > 4) return;
  Beep(kTones[kind].hz, kTones[kind].seconds);
}

void KeyboardModuleWork() {
  KeyboardState& s = S();
  s.hooks.key_available = StandardKeyAvailable;
  s.hooks.get_key = StandardGetKey;
  s.idle_hook = nullptr;
  s.idle_busy = false;
  s.last_extended = false;
  s.waiting = false;
  s.ctrl_down = false;
  s.alt_down = false;
}

void ResetKeyboardForTest() { S() = KeyboardState(); }

}  // namespace tarno::screen
