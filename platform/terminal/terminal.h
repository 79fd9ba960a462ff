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
};

// Signals the program has yet to act on, as returned by TakeTerminalSignals.
inline constexpr uint32_t kSignalHangup = 1;  // SIGTERM or SIGHUP: end the orderly way
inline constexpr uint32_t kSignalResize = 2;  // SIGWINCH: read the size, repaint
inline constexpr uint32_t kSignalResume = 4;  // SIGCONT: raw mode is back, repaint

// Opens /dev/tty, saves its modes, enters raw mode, the alternate screen with autowrap
// off, asks for modifyOtherKeys (and mouse reports), and installs the signal handlers.
// False with a one-line reason when there is no terminal.
bool OpenTerminal(const TerminalSetup& setup, std::string* error);

// Makes SIGTERM and SIGHUP end the program the orderly way: they only set
// kSignalHangup, which the front end acts on at its next wait. OpenTerminal does this;
// the headless front end's launcher calls it on its own.
void InstallHangupSignals();

// Gives the terminal back exactly as it was found: modes, primary screen, visible
// cursor, no mouse reports; pending input is drained. Idempotent and safe to call from
// a signal handler.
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

// Linux console only: the live shift state as the console reports it (1 shift, 2 AltGr,
// 4 Ctrl, 8 Alt), and the lock LEDs as PC shift-flag bits; 0 elsewhere.
uint8_t ConsoleShiftState();
uint8_t ConsoleLockFlags();

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_TERMINAL_TERMINAL_H_
