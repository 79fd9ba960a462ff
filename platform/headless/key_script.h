// The key script of the headless front end: what a scripted operator types and when.
// The full syntax is documented in docs/headless.md.
#ifndef TARNO_PLATFORM_HEADLESS_KEY_SCRIPT_H_
#define TARNO_PLATFORM_HEADLESS_KEY_SCRIPT_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/key_event.h"

namespace tarno::platform {

struct ScriptItem {
  enum class Kind {
    kKey,     // key: one key press
    kWait,    // ms: let this much virtual time pass without a key
    kScreen,  // name: write the screen as it stands to NAME.txt / NAME.attr
    kLock,    // lock_bit (kCapsLock, kNumLock, kScrollLock) and on
    kMouse,   // mouse_buttons (a click) or mouse_dx/mouse_dy (a move, in cells)
  };
  Kind kind = Kind::kKey;
  KeyEvent key;
  int ms = 0;
  std::string name;
  uint8_t lock_bit = 0;
  bool on = false;
  uint8_t mouse_buttons = 0;
  int mouse_dx = 0;
  int mouse_dy = 0;
  int line = 0;  // line of the script it came from
};

// Parses a script (UTF-8 text) into *items, replacing what they held. On error returns
// false, leaves *items empty and sets *error (when not null) to "line N: what is wrong"
// for the first fault. Any input is safe: a script expands to at most 1 000 000 items.
bool ParseKeyScript(std::string_view text, std::vector<ScriptItem>* items, std::string* error);

// The most a key script may hold.
inline constexpr size_t kMaxKeyScriptBytes = 16 * 1024 * 1024;

// Reads the script at path ("-" is standard input) into *text. The limit holds while
// reading: an endless source (/dev/zero, a pipe that never closes) is refused as soon as
// it has given more than max_bytes, never read whole. A folder is refused, not read as
// empty. False with *error set to one line naming the script and what is wrong.
bool ReadKeyScriptFile(const std::string& path, size_t max_bytes, std::string* text,
                       std::string* error);

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_HEADLESS_KEY_SCRIPT_H_
