#include "screen/keyboard.h"

#include <optional>

#include "platform/arguments.h"
#include "platform/front_end.h"
#include "platform/key_event.h"
#include "screen/mouse_keys.h"
#include "support/memory.h"
#include "support/modules.h"

namespace tarno::screen {
namespace {

// A click is read again after this long; buttons still down then (perhaps a second
// one joined) decide the key.
constexpr int kDebounceMs = 50;
// How often the buttons are looked at while waiting for them to be let go.
constexpr int kReleasePollMs = 10;

struct KeyboardState {
  KeyboardHooks hooks;
  IdleRoutine idle_hook = nullptr;
  bool idle_busy = false;
  bool key_activity = false;
  bool last_extended = false;
  bool waiting = false;
  bool ctrl_down = false;
  bool alt_down = false;
  bool enhanced = true;
  bool mouse_active = false;
  KeyCode last_mouse_key = 0;
};

KeyboardState& State() {
  static KeyboardState state;
  return state;
}

// Sets a flag for the life of a scope and puts its old value back, also when the
// program ends from inside (a hang-up while the idle hook runs).
class FlagScope {
 public:
  FlagScope(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
  ~FlagScope() { flag_ = saved_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  const bool saved_;
};

MouseReading ReadMouse() { return ReadingOf(platform::ReadMouse()); }

// One look at the mouse: the key of a click (after the debounce and once the buttons
// are let go), the key of a movement, or none with the pointer at rest.
std::optional<MouseKey> DecideMouseEvent(KeyCode last_mouse_key) {
  const MouseReading first = ReadMouse();
  if (first.buttons == 0) return MovementMouseKey(first.col, first.row, last_mouse_key);
  uint8_t state = first.buttons;
  Delay(kDebounceMs);
  const MouseReading again = ReadMouse();
  if (again.buttons != 0) state = again.buttons;
  while (ReadMouse().buttons != 0) Delay(kReleasePollMs);
  return ButtonMouseKey(state);
}

}  // namespace

KeyboardHooks& KeyHooks() { return State().hooks; }

bool KeyAvailable() {
  auto fn = State().hooks.key_available;
  return fn != nullptr ? fn() : StandardKeyAvailable();
}

KeyCode GetKey() {
  auto fn = State().hooks.get_key;
  return fn != nullptr ? fn() : StandardGetKey();
}

bool KeyAvailableBetweenWork() {
  platform::BusyPoll();
  return KeyAvailable();
}

bool StandardKeyAvailable() {
  KeyboardState& s = State();
  if (!s.idle_busy && s.idle_hook != nullptr) {
    FlagScope busy(s.idle_busy, true);
    s.idle_hook();
  }
  bool waiting = false;
  if (s.mouse_active) {
    const MouseReading m = ReadMouse();
    waiting = m.buttons != 0 || m.col != kMouseRestCol || m.row != kMouseRestRow;
  }
  if (!waiting) waiting = platform::KeyWaiting();
  if (waiting) s.key_activity = true;
  return waiting;
}

KeyCode StandardGetKey() {
  KeyboardState& s = State();
  while (!KeyAvailable()) {
  }
  s.last_extended = false;
  s.waiting = true;

  if (s.mouse_active) {
    // Until the mouse decides an event or a keyboard key is waiting. Once the mouse has
    // decided, the keyboard is not polled again: a poll lets time pass, and a movement
    // made meanwhile would be lost when the pointer is put back at the centre.
    std::optional<MouseKey> event;
    for (;;) {
      event = DecideMouseEvent(s.last_mouse_key);
      if (event) break;
      FlagScope keyboard_only(s.mouse_active, false);
      if (KeyAvailable()) break;
    }
    if (event) {
      platform::SetMousePosition(kMouseRestX, kMouseRestY);
      s.last_extended = event->extended;
      s.last_mouse_key = event->code;
      return event->code;
    }
  }

  const uint8_t flags = platform::ShiftFlags();
  s.ctrl_down = (flags & platform::kShiftCtrl) != 0;
  s.alt_down = (flags & platform::kShiftAlt) != 0;
  s.waiting = false;
  const platform::KeyEvent key = platform::ReadKey();
  s.last_extended = key.extended;
  return key.code;
}

void SetIdleHook(IdleRoutine hook) { State().idle_hook = hook; }
IdleRoutine IdleHook() { return State().idle_hook; }
bool LastKeyExtended() { return State().last_extended; }
void ClearLastKeyExtended() { State().last_extended = false; }
void MarkLastKeyExtended() { State().last_extended = true; }
bool WaitingForKey() { return State().waiting; }
bool CtrlDown() { return State().ctrl_down; }
bool AltDown() { return State().alt_down; }
bool KeyActivity() { return State().key_activity; }
void ClearKeyActivity() { State().key_activity = false; }
bool EnhancedKeyboard() { return State().enhanced; }
bool MouseActive() { return State().mouse_active; }

bool ShiftState(uint8_t mask) { return (platform::ShiftFlags() & mask) != 0; }

std::string LockIndicator() {
  std::string text;
  text.reserve(kLockIndicatorLength);
  text += ShiftState(platform::kCapsLock) ? "CAPS" : "    ";
  text += ShiftState(platform::kNumLock) ? " NUM " : "     ";
  text += ShiftState(platform::kScrollLock) ? "SCROLL" : "      ";
  return text;
}

void FlushKeys() {
  if (State().mouse_active) platform::SetMousePosition(kMouseRestX, kMouseRestY);
  platform::FlushKeys();
}

void KeyboardModuleWork() {
  KeyboardState& s = State();
  s.hooks.key_available = StandardKeyAvailable;
  s.hooks.get_key = StandardGetKey;
  s.idle_hook = nullptr;
  s.idle_busy = false;
  s.last_extended = false;
  s.waiting = false;
  s.ctrl_down = false;
  s.alt_down = false;
  // Both front ends offer the enhanced functions; -K turns them off (F11 and F12 are
  // then not reported).
  s.enhanced = !platform::HasOption("K");
  s.mouse_active = platform::MousePresent();
  support::SetFatalBoxKeyWait([] { GetKey(); });
  if (s.mouse_active) platform::SetMousePosition(kMouseRestX, kMouseRestY);
  // The case tables need nothing here: the screen's code page is always 437, whose
  // case map is the upper-case table as built.
}

KeyCode WaitKeySeconds(double seconds) {
  const double tenths = seconds * 10.0;
  // Any number of seconds a caller can pass stays a finite count of steps.
  const int steps = tenths >= 1.0 ? (tenths < 864000.0 ? static_cast<int>(tenths) : 864000) : 1;
  for (int i = 0; i < steps; ++i) {
    if (KeyAvailable()) return GetKey();
    Delay(100);
  }
  return KeyAvailable() ? GetKey() : 0;
}

void ResetKeyboardForTest() { State() = KeyboardState(); }

namespace {
[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kKeyboard, ResetKeyboardForTest);
}  // namespace

}  // namespace tarno::screen
