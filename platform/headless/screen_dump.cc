/*
 * Turns a pair of text files back into the character and attribute bytes of a screen.
 * ReadScreenDump loads both files under a size cap and hands them to ParseScreenDump, which splits
 * them into lines and takes them row by row, the characters first and then the hex digits of the
 * same row. The first fault ends the work with a message in *error. The caller's dump is filled
 * after the last row has passed.
 */
#include "platform/headless/screen_dump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/cp437.h"
#include "platform/video.h"

namespace tarno::platform {
namespace {

// 50 rows of 80 three-byte characters is 12 050 bytes; anything far larger is not a dump.
constexpr size_t kMaxDumpFileBytes = 64 * 1024;
// The attribute file is smaller still: 50 rows of 160 digits and a newline make 8 050 bytes, so
// one cap serves both files.
static_assert(kMaxScreenRows * (kScreenCols * 3 + 1) < kMaxDumpFileBytes);

std::string Where(const std::string& file, size_t line) {
  return file + ":" + std::to_string(line) + ": ";
}

// Splits into lines; a final '\n' does not start another line.
std::vector<std::string_view> Lines(std::string_view s) {
  // The views point into s, so its text must outlive the result. An empty line in the middle still
  // counts as a row, which keeps the line numbers in messages right.
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < s.size()) {
    const size_t nl = s.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(s.substr(start));
      break;
    }
    lines.push_back(s.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

// The byte a dumped character stands for: the reverse of Cp437ToUnicode, the video glyphs of
// 1-31 and 127 included, a blank read as 32; -1 when code page 437 has no such character.
int DumpedByte(char32_t u) {
  struct Reverse {
    std::array<std::pair<char32_t, uint8_t>, 256> table;
    Reverse() {
      for (int c = 0; c < 256; ++c) {
        // Byte 0 is entered as 32, so no character reads back as 0.
        const uint8_t b = c == 0 ? ' ' : static_cast<uint8_t>(c);
        table[c] = {Cp437ToUnicode(static_cast<uint8_t>(c)), b};
      }
      std::sort(table.begin(), table.end());
    }
  };
  // Built and sorted once, at the first call, and reused by later ones.
  static const Reverse reverse;
  // Pairs sort by character and then by byte, so searching with byte 0 lands on the first pair for
  // u. U+263A, for example, gives byte 1.
  const auto it = std::lower_bound(reverse.table.begin(), reverse.table.end(),
                                   std::pair<char32_t, uint8_t>{u, 0});
  if (it == reverse.table.end() || it->first != u) return -1;
  return it->first == U' ' ? ' ' : it->second;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool ReadDumpFile(const std::string& path, std::string* out, std::string* error) {
  // O_NONBLOCK keeps open from waiting for a writer when the path names a FIFO; the type check
  // below then refuses it.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = path + ": cannot be read: " + std::strerror(errno);
    return false;
  }
  struct stat st;
  // The type is taken from the open descriptor, not the path, so it describes the very file that
  // is read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    *error = path + ": not a regular file";
    return false;
  }
  out->clear();
  char buf[4096];
  for (;;) {
    const ssize_t got = read(fd, buf, sizeof buf);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      *error = path + ": cannot be read: " + std::strerror(errno);
      close(fd);
      return false;
    }
    out->append(buf, static_cast<size_t>(got));
    // Tested after each chunk, so a file that grows while it is read is still cut off, at most 4
    // 096 bytes past the cap.
    if (out->size() > kMaxDumpFileBytes) {
      close(fd);
      *error = path + ": larger than a screen dump can be";
      return false;
    }
  }
  close(fd);
  return true;
}

}  // namespace

bool ParseScreenDump(std::string_view text, std::string_view attr, const std::string& text_name,
                     const std::string& attr_name, ScreenDump* dump, std::string* error) {
  const std::vector<std::string_view> text_lines = Lines(text);
  const std::vector<std::string_view> attr_lines = Lines(attr);
  const size_t rows = text_lines.size();
  if (rows < kMinScreenRows || rows > kMaxScreenRows) {
    *error = text_name + ": " + std::to_string(rows) + " rows; a screen has 25 to 50";
    return false;
  }
  if (attr_lines.size() != rows) {
    *error = attr_name + ": " + std::to_string(attr_lines.size()) + " rows, but " + text_name +
             " has " + std::to_string(rows);
    return false;
  }
  // At most 8 000 bytes, since rows is limited above. The cells are gathered here and moved out at
  // the end, so a fault in a late row leaves *dump as it was.
  std::vector<uint8_t> cells(rows * kScreenCols * 2);
  for (size_t r = 0; r < rows; ++r) {
    const std::string_view line = text_lines[r];
    size_t i = 0;
    int col = 0;
    while (i < line.size()) {
      // Tested before decoding: an 81st character would otherwise be stored in the next row, or
      // past the end of the buffer in the last one.
      if (col == kScreenCols) {
        *error = Where(text_name, r + 1) + "more than 80 characters";
        return false;
      }
      const Utf8Char decoded = DecodeUtf8(line, i);
      if (decoded.fault != Utf8Fault::kNone) {
        *error = Where(text_name, r + 1) + "bad UTF-8 at character " + std::to_string(col + 1);
        return false;
      }
      i += decoded.length;
      const char32_t cp = decoded.code;
      if (cp < 0x20 || cp == 0x7F) {
        *error = Where(text_name, r + 1) + "control character at column " + std::to_string(col + 1);
        return false;
      }
      const int c = DumpedByte(cp);
      if (c < 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
        *error = Where(text_name, r + 1) + "character " + hex + " at column " +
                 std::to_string(col + 1) + " is not in code page 437";
        return false;
      }
      // Two bytes per cell: row 1, column 2 (both from 0) is cell 82, with its character at index
      // 164 and its attribute at 165.
      cells[(r * kScreenCols + static_cast<size_t>(col)) * 2] = static_cast<uint8_t>(c);
      ++col;
    }
    if (col < kScreenCols) {
      *error = Where(text_name, r + 1) + "short row: " + std::to_string(col) +
               " characters, a row has 80";
      return false;
    }
    const std::string_view hex = attr_lines[r];
    // The exact length lets the loop below index digit pairs without a bounds check.
    if (hex.size() != kScreenCols * 2) {
      *error = Where(attr_name, r + 1) + std::to_string(hex.size()) + " hex digits, a row has 160";
      return false;
    }
    for (int c = 0; c < kScreenCols; ++c) {
      const int hi = HexValue(hex[static_cast<size_t>(c) * 2]);
      const int lo = HexValue(hex[static_cast<size_t>(c) * 2 + 1]);
      if (hi < 0 || lo < 0) {
        *error = Where(attr_name, r + 1) + "not a hex digit in cell " + std::to_string(c + 1);
        return false;
      }
      // The high digit comes first: "1F" gives 1 * 16 + 15 = 31.
      cells[(r * kScreenCols + static_cast<size_t>(c)) * 2 + 1] =
          static_cast<uint8_t>(hi * 16 + lo);
    }
  }
  dump->rows = static_cast<int>(rows);
  dump->cells = std::move(cells);
  return true;
}

bool ReadScreenDump(const std::string& dir, const std::string& name, ScreenDump* dump,
                    std::string* error) {
  const std::string base = (dir.empty() ? std::string(".") : dir) + "/" + name;
  std::string text, attr;
  // Evaluation stops at the first file that fails, so *error names that one.
  if (!ReadDumpFile(base + ".txt", &text, error) || !ReadDumpFile(base + ".attr", &attr, error)) {
    return false;
  }
  return ParseScreenDump(text, attr, base + ".txt", base + ".attr", dump, error);
}

}  // namespace tarno::platform
