// The controlling terminal: /dev/tty in raw mode on the alternate screen, and the
// signal handling that gives it back on every way out. One terminal per process.
#ifndef TARNO_PLATFORM_TERMINAL_TERMINAL_H_
#define TARNO_PLATFORM_TERMINAL_TERMINAL_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace tarno::platform {

struct TerminalSetup {
  bool mouse = false;          // SGR mouse reports with motion
  bool linux_console = false;  // TERM=linux: no modifyOtherKeys, its own cursor-shape reset
  bool cursor_colour = false;  // kSetCursorColour while the program runs
};

// The cursor's colour while the program runs (OSC 12): an orange that stands out on the
// black of the field being edited, on the light grey of the other fields and on the blue
// form alike, where the terminal's own (often black, or the text colour) vanishes on one of
// them. Given back with OSC 112, which restores the terminal's configured cursor colour.
inline constexpr const char kSetCursorColour[] = "\x1b]12;rgb:ff/80/00\x1b\\";
inline constexpr const char kResetCursorColour[] = "\x1b]112\x1b\\";

// Signals the program has yet to act on, as returned by TakeTerminalSignals.
inline constexpr uint32_t kSignalHangup = 1;  // SIGTERM or SIGHUP: end the orderly way
inline constexpr uint32_t kSignalResize = 2;  // SIGWINCH: read the size, repaint
inline constexpr uint32_t kSignalResume = 4;  // SIGCONT: raw mode is back, repaint

// Opens /dev/tty, saves its modes, enters raw mode, asks the terminal (not the Linux console)
// for its cursor style, cursor blink and meta-key mode, waiting at most kReplyWaitMs, then
// switches to the alternate screen with autowrap off, asks for modifyOtherKeys and
// Esc-prefixed meta keys (mode 1036), the cursor colour and mouse reports, and installs the
// signal handlers. False with a one-line reason when there is no terminal.
bool OpenTerminal(const TerminalSetup& setup, std::string* error);

// Makes SIGTERM and SIGHUP end the program the orderly way: they only set
// kSignalHangup, which the front end acts on at its next wait. OpenTerminal does this;
// the headless front end's launcher calls it on its own.
void InstallHangupSignals();

// Gives the terminal back exactly as it was found: modes, primary screen, visible
// cursor in the style and blink it had (the default style where the terminal did not say)
// and in its own colour, the meta-key mode, no mouse reports; pending input is drained. Idempotent
// and safe to call from a signal handler.
void RestoreTerminal();

// The terminal's file descriptor, and one that becomes readable when a signal arrives.
int TerminalFd();
int TerminalWakeFd();

// Current size in cells; false when the terminal does not say.
bool TerminalSize(int* cols, int* rows);

// Writes all the bytes, retrying short writes; gives up quietly when the terminal is gone.
void TerminalWrite(std::string_view bytes);

// Returns and clears the signals that arrived since the last call.
uint32_t TakeTerminalSignals();
// Empties the wake descriptor; call when a poll finds it readable.
void DrainTerminalWake();

// The longest wait for the terminal's answers at start-up.
inline constexpr int kReplyWaitMs = 40;

// What the terminal said about itself: the DECSCUSR cursor style (DECRQSS), and the DECRPM
// states of modes 12 (cursor blink) and 1036 (meta sends Esc): 1 or 3 set, 2 or 4 reset,
// -1 not answered. `done` once the device attributes, asked last, have come back.
struct TerminalReplies {
  int cursor_style = -1;
  int cursor_blink = -1;
  int meta_escape = -1;
  bool done = false;
};

// The queries sent at start-up, the device attributes last: a terminal answers in order.
inline constexpr const char kTerminalQueries[] = "\x1bP$q q\x1b\\\x1b[?12$p\x1b[?1036$p\x1b[c";

// Finds the answers to kTerminalQueries in the bytes the terminal sent; anything else in
// them is ignored. Any bytes are accepted.
TerminalReplies ParseTerminalReplies(std::string_view input);

// The bytes that put back the cursor style, blink and meta-key mode as `replies` found
// them: the default style (ESC[0 q) and meta mode off where the terminal did not say.
std::string RestoreSequence(const TerminalReplies& replies);

// Linux console only: the live shift state as the console reports it (1 shift, 2 AltGr,
// 4 Ctrl, 8 Alt), and the lock LEDs as PC shift-flag bits; 0 elsewhere.
uint8_t ConsoleShiftState();
uint8_t ConsoleLockFlags();

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_TERMINAL_TERMINAL_H_
