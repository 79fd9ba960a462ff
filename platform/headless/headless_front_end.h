// The headless front end: keys from a script, a virtual clock, the screen written to
// files on request, every tone recorded. It behaves exactly like the terminal front end
// apart from where keys come from and where the screen goes.
#ifndef TARNO_PLATFORM_HEADLESS_HEADLESS_FRONT_END_H_
#define TARNO_PLATFORM_HEADLESS_HEADLESS_FRONT_END_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/front_end.h"
#include "platform/headless/key_script.h"

namespace tarno::platform {

struct HeadlessOptions {
  std::vector<ScriptItem> script;  // what the operator does, in order
  LocalTime start{2026, 12, 21, 13, 5, 7, 0};
  std::string screen_out;         // folder for <screen NAME> and final.*; empty writes nothing
  std::string tones_out;          // tone log file; empty keeps the log in memory only
  bool mouse = false;             // the -MOUSE option: the mouse driver is present
  bool enhanced_keys = true;      // false with -K: F11 and F12 give no key
  std::string program = "tarno";  // its messages start with this name
};

// One recorded tone.
struct ToneRecord {
  int64_t at_ms;  // virtual milliseconds since the start
  int hz;
  int ms;
};

// The front end runs the script as the program polls for keys; when the program asks
// for a key and the script is used up, it ends the run with EndOrderly(). A tone log that
// cannot be opened gives null and *error (when not null). A screen or a tone that cannot
// be written later is reported on standard error in one line, and the run, once ended,
// exits with code 2 rather than 0: a harness never sees success with output missing.
std::unique_ptr<FrontEnd> MakeHeadlessFrontEnd(HeadlessOptions options,
                                               std::string* error = nullptr);

// Makes the folder for the screens (and the folders above it) and checks that a file can
// be written in it. False with *error set to one line saying why not.
bool PrepareScreenFolder(const std::string& dir, std::string* error);

// The tones the installed headless front end has recorded so far (empty for any other).
std::vector<ToneRecord> HeadlessToneLog();

// Writes the screen as it stands to DIR/NAME.txt (characters as UTF-8, one line per
// row) and DIR/NAME.attr (attributes as two hex digits per cell), each through a
// temporary file renamed into place. DIR must exist; NAME is a plain file name (no '/',
// not starting with '.'). False on failure, with errno telling why.
bool WriteScreenDump(const std::string& dir, const std::string& name);

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_HEADLESS_HEADLESS_FRONT_END_H_
