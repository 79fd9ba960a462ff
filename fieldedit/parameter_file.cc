/*
 * Reads a text file of KEY=value lines and applies them to the screen attributes and the snow
 * check. ReadParameterFile splits the bytes into lines and passes each to ApplyLine, which tidies
 * the text, picks a setter and checks the value. Lines take effect in file order, as they are
 * read. A bad line is shown on the screen until a key is pressed, and reading then goes on.
 */
#include "fieldedit/parameter_file.h"

#include <cstdint>
#include <string_view>

#include "platform/files/file_system.h"
#include "screen/case_tables.h"
#include "screen/field_attributes.h"
#include "screen/keyboard.h"
#include "screen/text_window.h"
#include "screen/video_setup.h"

namespace tarno::fieldedit {
namespace {

constexpr uint8_t kErrorAttr = 15;
constexpr char kCtrlZ = 0x1A;  // ends a DOS text file

// The value as a decimal number (an optional sign, then digits only); 0 when it is not one.
int64_t DecimalValue(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return 0;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    // One stray character spoils the whole number: 12A gives 0, not 12.
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');  // at most 10 characters: no overflow
  }
  return negative ? -value : value;
}

void ShowError(const std::string& file_name, const std::string& row2, const std::string& line) {
  const std::string blank(80, ' ');
  for (int r = 1; r <= 8; ++r) screen::WindowWrite(blank, kErrorAttr, 1, r, nullptr);
  screen::WindowWrite("****** ERROR in Parameter Setup File " + file_name + " ******", kErrorAttr,
                      1, 1, nullptr);
  screen::WindowWrite(row2, kErrorAttr, 1, 2, nullptr);
  screen::WindowWrite(line, kErrorAttr, 1, 3, nullptr);
  screen::GetKey();
}

void ApplyLine(const std::string& file_name, const std::string& raw) {
  std::string stripped;
  // Spaces go even from inside a word or number, so "av = 1 5" ends up as AV=15.
  for (char c : raw) {
    if (c != ' ') stripped.push_back(c);
  }
  if (stripped.empty()) return;
  const std::string line = screen::UpperCaseString(stripped);

  const size_t eq = line.find('=');
  // The key keeps its '=', so a line without one matches no command and is reported as unknown.
  const std::string key = eq == std::string::npos ? line : line.substr(0, eq + 1);
  const std::string value =
      eq == std::string::npos ? std::string() : line.substr(eq + 1, kParameterValueChars);
  void (*set_attr)(uint8_t) = nullptr;
  if (key == "AV=") {
    set_attr = screen::SetAV;
  } else if (key == "IV=") {
    set_attr = screen::SetIV;
  } else if (key == "EV=") {
    set_attr = screen::SetEV;
  } else if (key != "SNOW=") {
    ShowError(file_name, "Unknown Command In Line : ", line);
    return;
  }

  bool valid = true;
  if (set_attr != nullptr) {
    // Only the low 8 bits count: 271 gives 15, while 256 gives 0 and is reported. The setter has
    // already been called by then.
    const auto attr = static_cast<uint8_t>(DecimalValue(value) & 0xFF);
    set_attr(attr);
    valid = attr != 0;
  } else if (!value.empty() && (value[0] == 'Y' || value[0] == 'N')) {
    // Only the first letter counts, so YES works as Y.
    screen::SetSnowCheck(value[0] == 'Y');
  } else {
    valid = false;
  }
  if (!valid) ShowError(file_name, "Invalid Parameter : " + value + ", In Line : ", line);
}

}  // namespace

void ReadParameterFile(const std::string& file_name) {
  platform::FileSystem* fs = platform::CurrentFileSystem();
  platform::FileHandle handle = platform::kNoHandle;
  if (fs->Open(file_name, platform::FileAccess::kRead, platform::FileSharing::kDenyNone, &handle) !=
      0) {
    return;
  }
  std::string line;
  bool skipping = false;  // past the 79th character of the line
  // Declared outside the read loop so that a CR ending one block and an LF opening the next still
  // make one line end.
  bool after_cr = false;  // an LF right after a CR belongs to the same line end
  char buffer[512];
  bool done = false;
  while (!done) {
    size_t moved = 0;
    // A read error ends the loop just as the end of the file does, and lines already applied stay
    // in force.
    if (fs->Read(handle, buffer, sizeof buffer, &moved) != 0 || moved == 0) break;
    for (size_t i = 0; i < moved && i < sizeof buffer; ++i) {
      const char c = buffer[i];
      if (c == kCtrlZ) {
        done = true;
        break;
      }
      if (c == '\n' && after_cr) {
        after_cr = false;
        continue;
      }
      after_cr = c == '\r';
      if (c == '\r' || c == '\n') {
        ApplyLine(file_name, line);
        line.clear();
        skipping = false;
      } else if (!skipping) {
        line.push_back(c);
        skipping = line.size() == kParameterLineChars;
      }
    }
  }
  // Applies a last line that has no line end or was cut short by Ctrl-Z.
  if (!line.empty()) ApplyLine(file_name, line);
  fs->Close(handle);
}

}  // namespace tarno::fieldedit
