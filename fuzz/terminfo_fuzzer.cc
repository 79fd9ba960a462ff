// Fuzz target for the compiled terminfo reader: arbitrary bytes as an entry.
//
// Besides the sanitizers' checks, the target traps when the reader breaks its contract:
// a refused entry is left untouched, and an accepted one gives a colour count that a
// terminfo number can hold.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/terminal/term_caps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tarno::platform::ParseTerminfo;
  using tarno::platform::TerminfoEntry;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TerminfoEntry entry;
  entry.max_colors = -7;  // a value the reader never produces
  if (!ParseTerminfo(bytes, &entry)) {
    if (entry.max_colors != -7 || entry.has_cursor_address) __builtin_trap();
  } else if (entry.max_colors < -1) {
    __builtin_trap();
  }
  return 0;
}
