// Keys, delays and tones for the whole program. Every key is read through the two
// entries of the keyboard hook table, never from the front end directly, so that a
// module can stand in front of the keyboard; the idle hook runs on every poll while
// the program waits for a key.
#ifndef TARNO_SCREEN_KEYBOARD_H_
#define TARNO_SCREEN_KEYBOARD_H_

#include <cstdint>

namespace tarno::screen {

using KeyCode = uint8_t;

struct KeyboardHooks {
  bool (*key_available)() = nullptr;  // non-zero when a key is waiting
  KeyCode (*get_key)() = nullptr;     // the next key; blocks until there is one
};

// The hook table; the keyboard initialiser fills it with the standard routines.
KeyboardHooks& KeyHooks();

// Calls through the hook table.
bool KeyAvailable();
KeyCode GetKey();

// The standard routines the table starts with.
bool StandardKeyAvailable();
KeyCode StandardGetKey();

// Called on every key poll while the program waits; null until installed. The busy
// flag keeps it from being entered again from inside itself.
using IdleRoutine = void (*)();
void SetIdleHook(IdleRoutine hook);
IdleRoutine IdleHook();

// Whether the last key read was an extended key (0x80 | scan code) rather than a
// character 128-255.
bool LastKeyExtended();
// Ctrl and Alt as they were just before the last keyboard key was read.
bool CtrlDown();
bool AltDown();
// Set whenever KeyAvailable reports a key; the screen saver clears it.
bool KeyActivity();
void ClearKeyActivity();

// Sleeps for ms milliseconds of the program's clock.
void Delay(int ms);
// Sounds frequency hz for the given seconds.
void Beep(int hz, double seconds);
// The standard tones: 0 and 1 error (897 Hz, 0.5 s), 2 refusal (200 Hz, 0.05 s),
// 3 tick (3500 Hz, 0.025 s), 4 (30 Hz, 0.025 s); any other kind is silent.
void BeepKind(int kind);

// The keyboard initialiser's own work: installs the standard hooks and clears the state.
void KeyboardModuleWork();
void ResetKeyboardForTest();

}  // namespace tarno::screen

#endif  // TARNO_SCREEN_KEYBOARD_H_
