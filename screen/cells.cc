/*
 * Copies, fills and writes two-byte screen cells in buffers the caller supplies. The block copies
 * share CopyRect and differ only in whether attributes pass through a map, while WriteText and
 * PaintAttr step through a buffer by byte offset and stop at a byte limit. Copies and fills have
 * no such limit, so their callers must pass areas that fit. RequireLines stands apart: it reports
 * a screen that is too short on the text console.
 */
#include "screen/cells.h"

#include <cstdio>

#include "platform/video.h"
#include "screen/keyboard.h"
#include "screen/video_setup.h"

namespace tarno::screen {
namespace {

// Snow-safe access waits for the display's retrace on colour video memory only; here
// there is nothing to wait for, and what remains of the switch is that such copies skip
// the attribute table.
bool SnowSafeTarget(const uint8_t* target) {
  return SnowCheck() && target == platform::VideoMemory() && VideoSegment() == 0xB800;
}

// The target always advances by a full screen row, the source by width + skip cells. Width 10 with
// skip 70 moves the source 160 bytes a row, which reads a block out of an 80-column buffer.
void CopyRect(int col, int row, int width, int height, int skip, uint8_t* target,
              const uint8_t* source, const uint8_t* map) {
  if (width <= 0 || height <= 0) return;
  const int stride = ScreenCols() * 2;
  uint8_t* to = target + ((row - 1) * ScreenCols() + (col - 1)) * 2;
  const uint8_t* from = source;
  for (int r = 0; r < height; ++r) {
    if (map == nullptr) {
      for (int c = 0; c < width * 2; ++c) to[c] = from[c];
    } else {
      for (int c = 0; c < width * 2; c += 2) {
        to[c] = from[c];
        to[c + 1] = map[from[c + 1]];
      }
    }
    to += stride;
    from += (width + skip) * 2;
  }
}

}  // namespace

void PutRect(int col, int row, int width, int height, int skip, uint8_t* target,
             const uint8_t* source) {
  CopyRect(col, row, width, height, skip, target, source,
           SnowSafeTarget(target) ? nullptr : AttrMap());
}

void PutRectRaw(int col, int row, int width, int height, int skip, uint8_t* target,
                const uint8_t* source) {
  CopyRect(col, row, width, height, skip, target, source, nullptr);
}

// A zero or negative count stores nothing.
void FillCells(int count, uint8_t ch, uint8_t attr, uint8_t* target) {
  for (int i = 0; i < count * 2; i += 2) {
    target[i] = ch;
    target[i + 1] = attr;
  }
}

void CopyRun(int col, int row, int count, int direction, uint8_t* target, const uint8_t* source) {
  if (count <= 0) return;
  // Unlike PutRect, this looks at the switch alone and not at which buffer is the target.
  const uint8_t* map = SnowCheck() ? nullptr : AttrMap();
  const int step = direction == kAlongRow ? 2 : ScreenCols() * 2;
  int at = ((row - 1) * ScreenCols() + (col - 1)) * 2;
  // One offset serves both buffers, so each cell lands at the position it was read from.
  for (int i = 0; i < count; ++i, at += step) {
    target[at] = source[at];
    target[at + 1] = map ? map[source[at + 1]] : source[at + 1];
  }
}

int WriteText(int col, int row, uint8_t attr, int direction, int row_width, int limit,
              uint8_t* target, std::string_view text) {
  const int step = direction == kAlongRow ? 2 : row_width * 2;
  // Worked out in long long so that extreme positions cannot overflow before the range check.
  // Column 3, row 2 on 80-cell rows gives (80 + 2) * 2 = 164.
  const long long start =
      ((static_cast<long long>(row) - 1) * row_width + (static_cast<long long>(col) - 1)) * 2;
  if (start < 0 || start + 2 > limit) return start < 0 ? 0 : limit;
  int at = static_cast<int>(start);
  const size_t n = text.size();
  size_t i = 0;
  // Stores count cells of ch; false once the limit is reached.
  auto put = [&](uint8_t ch, int count) {
    for (int k = 0; k < count; ++k) {
      if (attr == 0) {
        target[at] = ch;
      } else if (ch == 0) {
        target[at + 1] = attr;
      } else {
        target[at] = ch;
        target[at + 1] = attr;
      }
      at += step;
      // Tests for the whole next cell; the offset has already moved on, so the answer lies just
      // past the last cell stored.
      if (at + 2 > limit) return false;
    }
    return true;
  };
  while (i < n) {
    uint8_t ch = static_cast<uint8_t>(text[i]);
    if (ch == 0) return at;
    if (ch != 0xFF) {
      ++i;
      if (!put(ch, 1)) return at;
      continue;
    }
    // An escape needs three bytes after the 0xFF, counted up to the end of the text.
    size_t rest = 0;
    while (rest < 3 && i + 1 + rest < n && text[i + 1 + rest] != 0) ++rest;
    const uint8_t kind = i + 1 < n ? static_cast<uint8_t>(text[i + 1]) : 0;
    // The NUL in 0xFF 0x01 n 0 stops the count at 2, so this form is let through separately; i + 3
    // < n makes sure that the NUL is part of the text and not its end.
    const bool repeat_nul = kind == 0x01 && rest == 2 && i + 3 < n;  // 0xFF 0x01 n 0
    if (rest < 3 && !repeat_nul) return at;
    if (kind == 0x02) {
      // Never 0 here: a zero byte in this place leaves rest below 3 and has already ended the
      // text.
      attr = static_cast<uint8_t>(text[i + 2]);
      ch = static_cast<uint8_t>(text[i + 3]);
      i += 4;
      if (!put(ch, 1)) return at;
    } else if (kind == 0x01) {
      const int count = static_cast<uint8_t>(text[i + 2]);
      ch = static_cast<uint8_t>(text[i + 3]);
      i += 4;
      if (!put(ch, count)) return at;
    } else {
      // Takes only the 0xFF and the character after it; the other bytes counted in rest are read
      // next as ordinary text.
      i += 2;
      if (!put(kind, 1)) return at;
    }
  }
  return at;
}

void PaintAttr(int col, int row, uint8_t attr, int direction, int row_width, int limit,
               uint8_t* target, int count) {
  const int step = direction == kAlongRow ? 2 : row_width * 2;
  const long long start =
      ((static_cast<long long>(row) - 1) * row_width + (static_cast<long long>(col) - 1)) * 2;
  if (start < 0 || start + 2 > limit) return;
  int at = static_cast<int>(start);
  // The limit is tested before each store, so a count that is too long is cut short.
  for (int k = 0; k < count && at + 2 <= limit; ++k, at += step) target[at + 1] = attr;
}

bool RequireLines(int lines) {
  if (lines == 1) lines = 25;
  if (ScreenRows() >= lines) return true;
  char number[16];
  std::snprintf(number, sizeof number, "%d", lines);
  platform::ConsoleWrite("\r\n");
  platform::ConsoleWrite("Unsupported Video Mode, Not Enough Lines Available.  Needs :");
  platform::ConsoleWrite(number);
  platform::ConsoleWrite("\r\n");
  Delay(4000);
  return false;
}

}  // namespace tarno::screen
