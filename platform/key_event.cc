/*
 * Maps a letter, digit, '-' or '=' to the code its key gives with Alt, ignoring letter case;
 * letters are found by their place in a keyboard row.
 */
#include "platform/key_event.h"

#include <cctype>
#include <cstring>

namespace tarno::platform {

uint8_t AltKeyCode(char c) {
  // Scan codes of the letter rows of the PC keyboard.
  static constexpr char kRow1[] = "qwertyuiop";  // 0x10..0x19
  static constexpr char kRow2[] = "asdfghjkl";   // 0x1E..0x26
  static constexpr char kRow3[] = "zxcvbnm";     // 0x2C..0x32
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // strchr also finds the terminating zero, so without this test '\0' would pass as an eleventh
  // key of kRow1.
  if (lower == '\0') return 0;
  if (const char* p = std::strchr(kRow1, lower)) return 0x80 | (0x10 + (p - kRow1));
  if (const char* p = std::strchr(kRow2, lower)) return 0x80 | (0x1E + (p - kRow2));
  if (const char* p = std::strchr(kRow3, lower)) return 0x80 | (0x2C + (p - kRow3));
  // For '9' the sum is 0x78 + 8 = 0x80, so the high bit is already set and the code is 0x80.
  if (lower >= '1' && lower <= '9') return 0x80 | (0x78 + (lower - '1'));
  if (lower == '0') return 0x81;
  if (lower == '-') return 0x82;
  if (lower == '=') return 0x83;
  return 0;
}

}  // namespace tarno::platform
