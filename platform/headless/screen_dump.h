// Reading a screen dump back: the NAME.txt / NAME.attr pair that the headless front end
// writes (see WriteScreenDump). Both files are outside input and are checked line by line:
// every refusal names the file and the 1-based line.
//
//   NAME.txt   one line per row: exactly 80 characters as UTF-8, each one that code page
//              437 shows (a blank reads back as byte 32, U+00A0 as 255); no control bytes
//   NAME.attr  one line per row: exactly 160 hex digits, two per cell (either case)
//
// Both files hold the same number of rows, 25 to 50; each line ends with '\n' (the last
// one may lack it).
#ifndef TARNO_PLATFORM_HEADLESS_SCREEN_DUMP_H_
#define TARNO_PLATFORM_HEADLESS_SCREEN_DUMP_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarno::platform {

struct ScreenDump {
  int rows = 0;
  std::vector<uint8_t> cells;  // rows x 80 cells: character byte, attribute byte
};

// Decodes the two files' contents; `text_name` and `attr_name` are what messages call
// them. False with "FILE:LINE: reason" (or "FILE: reason") in *error; *dump untouched.
bool ParseScreenDump(std::string_view text, std::string_view attr, const std::string& text_name,
                     const std::string& attr_name, ScreenDump* dump, std::string* error);

// Reads DIR/NAME.txt and DIR/NAME.attr (regular files of at most 64 KiB) and decodes them.
bool ReadScreenDump(const std::string& dir, const std::string& name, ScreenDump* dump,
                    std::string* error);

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_HEADLESS_SCREEN_DUMP_H_
