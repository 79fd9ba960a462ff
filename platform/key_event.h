// What the keyboard and the mouse hand to the program, in the PC's own terms.
#ifndef TARNO_PLATFORM_KEY_EVENT_H_
#define TARNO_PLATFORM_KEY_EVENT_H_

#include <cstdint>

namespace tarno::platform {

// Shift-flag bits as the PC keyboard reports them.
inline constexpr uint8_t kShiftRight = 0x01;
inline constexpr uint8_t kShiftLeft = 0x02;
inline constexpr uint8_t kShiftCtrl = 0x04;
inline constexpr uint8_t kShiftAlt = 0x08;
inline constexpr uint8_t kScrollLock = 0x10;
inline constexpr uint8_t kNumLock = 0x20;
inline constexpr uint8_t kCapsLock = 0x40;

// One key as the PC keyboard gives it: an ordinary character as its CP437 code, an
// extended key as 0x80 | scan code with `extended` set.
struct KeyEvent {
  uint8_t code = 0;
  bool extended = false;
  uint8_t modifiers = 0;  // kShiftLeft, kShiftCtrl and kShiftAlt held with the key

  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Extended key codes (0x80 | scan code) the decoders produce most often.
namespace key {
inline constexpr uint8_t kF1 = 0xBB;       // F1..F10 are kF1 + 0..9
inline constexpr uint8_t kShiftF1 = 0xD4;  // Shift-F1..F10
inline constexpr uint8_t kCtrlF1 = 0xDE;   // Ctrl-F1..F10
inline constexpr uint8_t kAltF1 = 0xE8;    // Alt-F1..F10
inline constexpr uint8_t kF11 = 0x85, kF12 = 0x86;
inline constexpr uint8_t kShiftF11 = 0x87, kShiftF12 = 0x88;
inline constexpr uint8_t kCtrlF11 = 0x89, kCtrlF12 = 0x8A;
inline constexpr uint8_t kAltF11 = 0x8B, kAltF12 = 0x8C;
inline constexpr uint8_t kHome = 0xC7, kUp = 0xC8, kPgUp = 0xC9, kLeft = 0xCB, kRight = 0xCD;
inline constexpr uint8_t kEnd = 0xCF, kDown = 0xD0, kPgDn = 0xD1, kIns = 0xD2, kDel = 0xD3;
inline constexpr uint8_t kCtrlLeft = 0xF3, kCtrlRight = 0xF4, kCtrlEnd = 0xF5, kCtrlPgDn = 0xF6;
inline constexpr uint8_t kCtrlHome = 0xF7, kCtrlPgUp = 0x84, kCtrlUp = 0x8D, kCtrlDown = 0x91;
inline constexpr uint8_t kCtrlIns = 0x92, kCtrlDel = 0x93, kCtrlTab = 0x94;
inline constexpr uint8_t kAltHome = 0x97, kAltUp = 0x98, kAltPgUp = 0x99, kAltLeft = 0x9B;
inline constexpr uint8_t kAltRight = 0x9D, kAltEnd = 0x9F, kAltDown = 0xA0, kAltPgDn = 0xA1;
inline constexpr uint8_t kAltIns = 0xA2, kAltDel = 0xA3, kAltTab = 0xA5;
inline constexpr uint8_t kShiftTab = 0x8F, kAltEsc = 0x81, kAltBackspace = 0x8E, kAltEnter = 0x9C;
inline constexpr uint8_t kEnter = 13, kEsc = 27, kTab = 9, kBackspace = 8, kCtrlEnter = 10;
inline constexpr uint8_t kCtrlBackspace = 127, kCtrlC = 3, kSpace = 32;
inline constexpr uint8_t kCtrlP = 16;
inline constexpr uint8_t kF2 = kF1 + 1, kF3 = kF1 + 2, kF4 = kF1 + 3, kF5 = kF1 + 4;
inline constexpr uint8_t kF6 = kF1 + 5, kF7 = kF1 + 6, kF8 = kF1 + 7, kF9 = kF1 + 8;
inline constexpr uint8_t kF10 = kF1 + 9;
// Alt with a letter: 0x80 | the letter key's scan code.
inline constexpr uint8_t kAltR = 0x93, kAltS = 0x9F, kAltL = 0xA6, kAltZ = 0xAC;
inline constexpr uint8_t kAltX = 0xAD, kAltV = 0xAF, kAltB = 0xB0, kAltM = 0xB2;
static_assert(kF5 == 191 && kF10 == 196 && kAltF1 == 232 && kAltR == 147 && kAltX == 173);
}  // namespace key

// The extended code of Alt with a letter or digit key, or 0 when that key has none.
uint8_t AltKeyCode(char c);

// Mouse state in the terms of the PC mouse driver: pointer position in pixels of a
// 640 x (8 x rows) screen, and the buttons held (1 left, 2 right, 4 middle).
struct MouseState {
  int x = 0;
  int y = 0;
  uint8_t buttons = 0;
};

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_KEY_EVENT_H_
