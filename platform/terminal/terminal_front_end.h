// The terminal front end: keys from the raw terminal, the screen drawn by the
// presenter whenever the program waits, the real local clock, the bell for the error
// tone.
#ifndef TARNO_PLATFORM_TERMINAL_TERMINAL_FRONT_END_H_
#define TARNO_PLATFORM_TERMINAL_TERMINAL_FRONT_END_H_

#include <memory>
#include <string>

#include "platform/front_end.h"
#include "platform/terminal/term_caps.h"

namespace tarno::platform {

struct TerminalOptions {
  TermCaps caps;
  bool mouse = false;         // -MOUSE: the mouse driver is present
  bool quiet = false;         // -QUIET: no bell
  bool enhanced_keys = true;  // -K turns F11 and F12 off
  int esc_delay_ms = 35;
};

// Opens the terminal and makes the front end; null with a reason when there is none.
std::unique_ptr<FrontEnd> MakeTerminalFrontEnd(const TerminalOptions& options, std::string* error);

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_TERMINAL_TERMINAL_FRONT_END_H_
