// Keys for the whole program. Every key is read through the two entries of the
// keyboard hook table, never from the front end directly, so that a module can stand in
// front of the keyboard; the idle hook runs on every poll while the program waits for a
// key. With a mouse, clicks and movements arrive as keys too (see mouse_keys.h).
#ifndef TARNO_SCREEN_KEYBOARD_H_
#define TARNO_SCREEN_KEYBOARD_H_

#include <cstdint>
#include <string>

#include "platform/key_event.h"
#include "screen/sound.h"  // Delay and the tones, which every key reader also uses

namespace tarno::screen {

using KeyCode = uint8_t;

// The key codes by name (key::kF1, key::kEnter ...), declared once by the platform.
namespace key = platform::key;

struct KeyboardHooks {
  bool (*key_available)() = nullptr;  // non-zero when a key or mouse event is waiting
  KeyCode (*get_key)() = nullptr;     // the next key; blocks until there is one
};

// The hook table; the keyboard initialiser fills it with the standard routines.
KeyboardHooks& KeyHooks();

// Calls through the hook table.
bool KeyAvailable();
KeyCode GetKey();
// KeyAvailable for a loop that has work to do between its looks (a print run): the
// front end answers at once instead of waiting for input.
bool KeyAvailableBetweenWork();

// The standard routines the table starts with. StandardKeyAvailable runs the idle hook
// (unless it is already running), then reports a mouse event (a button down or the
// pointer away from the centre) or a waiting key, and sets the key activity flag when
// it does. StandardGetKey polls through the table until something is waiting, then
// returns the mouse's key, or the keyboard's.
bool StandardKeyAvailable();
KeyCode StandardGetKey();

// Called on every key poll while the program waits; null until installed. The busy
// flag keeps it from being entered again from inside itself, so the hook may wait for
// a key itself.
using IdleRoutine = void (*)();
void SetIdleHook(IdleRoutine hook);
IdleRoutine IdleHook();

// Whether the last key read was an extended key (0x80 | scan code) rather than a
// character 128-255.
bool LastKeyExtended();
void ClearLastKeyExtended();
// Marks the last key as extended: a caller that reports a key as another one (the line
// editor hands Ctrl-Enter on as F10) makes it read as that key would.
void MarkLastKeyExtended();
// Set while GetKey waits and left set when the key it returned came from the mouse;
// cleared just before a keyboard key is read. After GetKey it tells a mouse-made key
// from a typed one.
bool WaitingForKey();
// Ctrl and Alt as they were just before the last keyboard key was read.
bool CtrlDown();
bool AltDown();
// Set whenever KeyAvailable reports a key; the screen saver clears it.
bool KeyActivity();
void ClearKeyActivity();
// Whether the enhanced keyboard functions (F11, F12) are in use: yes unless the -K
// option is given.
bool EnhancedKeyboard();
// Whether a mouse driver was found at start-up.
bool MouseActive();

// Whether any of the shift-flag bits in mask is set: 0x04 Ctrl, 0x08 Alt, 0x10 Scroll
// Lock, 0x20 Num Lock, 0x40 Caps Lock.
bool ShiftState(uint8_t mask);

// The 15-character lock-key text: "CAPS" or 4 blanks, " NUM " or 5 blanks, "SCROLL"
// or 6 blanks.
inline constexpr int kLockIndicatorLength = 15;
std::string LockIndicator();

// Waits in steps of 100 ms until a key is waiting or seconds have passed (at least one
// step); returns the key, or 0 when none came.
KeyCode WaitKeySeconds(double seconds);

// Puts the mouse back at the centre (when there is one) and drops all type-ahead.
void FlushKeys();

// The keyboard initialiser's own work: installs the standard hooks, clears the state,
// honours -K and finds the mouse.
void KeyboardModuleWork();
void ResetKeyboardForTest();

}  // namespace tarno::screen

#endif  // TARNO_SCREEN_KEYBOARD_H_
