/*
 * Keeps one text screen in memory: a fixed block of character and attribute cells, plus a cursor,
 * a current attribute and a wrap flag, all in the single static object that State() returns.
 * PutCell and CellAt address the cells by position and leave the cursor alone, while ConsoleWrite
 * starts at the cursor, colours with the current attribute and stores the new cursor once the text
 * is done. ConfigureScreen sets the row count that the range checks and scrolling rely on.
 */
#include "platform/video.h"

#include <algorithm>
#include <cstring>

namespace tarno::platform {
namespace {

struct VideoState {
  uint8_t cells[kVideoBytes];
  int rows = kMinScreenRows;
  uint8_t mode = 3;
  HardwareCursor cursor;
  uint8_t attr = 0x07;
  bool wrap = true;
  VideoState() { Clear(0x07); }
  // Blanks all 50 rows, not just those in use, so nothing stale is left below a shorter screen.
  void Clear(uint8_t a) {
    for (int i = 0; i < kVideoBytes; i += 2) {
      cells[i] = ' ';
      cells[i + 1] = a;
    }
  }
};

// The object is built on the first call, so static initialisers elsewhere can already use the
// screen.
VideoState& State() {
  static VideoState state;
  return state;
}

void ScrollUp() {
  VideoState& v = State();
  const int row_bytes = kScreenCols * 2;
  // Source and target overlap, hence memmove; on 25 rows it moves 24 * 160 = 3840 bytes.
  std::memmove(v.cells, v.cells + row_bytes, static_cast<size_t>(row_bytes * (v.rows - 1)));
  uint8_t* last = v.cells + row_bytes * (v.rows - 1);
  for (int i = 0; i < row_bytes; i += 2) {
    last[i] = ' ';
    last[i + 1] = v.attr;
  }
}

}  // namespace

uint8_t* VideoMemory() { return State().cells; }

uint8_t* CellAt(int col, int row) {
  if (col < 1 || col > kScreenCols || row < 1 || row > State().rows) return nullptr;
  // On a 25-row screen (80, 25) gives (24 * 80 + 79) * 2 = 3998, the last cell in use.
  return State().cells + ((row - 1) * kScreenCols + (col - 1)) * 2;
}

void PutCell(int col, int row, uint8_t ch, uint8_t attr) {
  if (uint8_t* cell = CellAt(col, row)) {
    cell[0] = ch;
    cell[1] = attr;
  }
}
int ScreenRows() { return State().rows; }
uint8_t VideoModeByte() { return State().mode; }

HardwareCursor GetHardwareCursor() { return State().cursor; }

void SetCursorShape(uint8_t start_line, uint8_t end_line) {
  State().cursor.start_line = start_line;
  State().cursor.end_line = end_line;
}

// Pulls a position past the edge back to the last row or column, where GotoXY ignores it.
void SetCursorPosition(uint8_t row, uint8_t col) {
  State().cursor.row = static_cast<uint8_t>(std::min<int>(row, State().rows - 1));
  State().cursor.col = static_cast<uint8_t>(std::min<int>(col, kScreenCols - 1));
}

void SetTextColor(uint8_t color) {
  State().attr = static_cast<uint8_t>((State().attr & 0xF0) | (color & 0x0F));
}
void SetTextBackground(uint8_t color) {
  // With attribute 0x07, colour 4 gives 0x47.
  State().attr = static_cast<uint8_t>((State().attr & 0x0F) | ((color & 0x0F) << 4));
}
uint8_t TextAttribute() { return State().attr; }
void SetTextAttribute(uint8_t attr) { State().attr = attr; }

void GotoXY(int col, int row) {
  if (col < 1 || col > kScreenCols || row < 1 || row > State().rows) return;
  SetCursorPosition(static_cast<uint8_t>(row - 1), static_cast<uint8_t>(col - 1));
}
int WhereX() { return State().cursor.col + 1; }
int WhereY() { return State().cursor.row + 1; }

void ConsoleWrite(std::string_view text) {
  VideoState& v = State();
  int col = v.cursor.col;
  int row = v.cursor.row;
  auto new_line = [&] {
    if (++row >= v.rows) {
      ScrollUp();
      row = v.rows - 1;
    }
  };
  for (unsigned char c : text) {
    if (c == '\r') {
      col = 0;
    } else if (c == '\n') {
      new_line();
    } else if (c == 7) {
      // The bell is sounded by the tone services, never by text output.
    } else {
      // The wrap waits until a character needs the next row, so 80 characters followed by CR LF
      // leave no blank row behind.
      if (col >= kScreenCols) {
        if (!v.wrap) continue;
        col = 0;
        new_line();
      }
      uint8_t* cell = v.cells + (row * kScreenCols + col) * 2;
      cell[0] = c;
      cell[1] = v.attr;
      ++col;
    }
  }
  // The cursor rests on the last column when text has filled the row.
  v.cursor.col = static_cast<uint8_t>(std::min(col, kScreenCols - 1));
  v.cursor.row = static_cast<uint8_t>(row);
}

void SetLineWrap(bool on) { State().wrap = on; }
bool LineWrap() { return State().wrap; }

void ClearScreen() {
  State().Clear(State().attr);
  State().cursor.row = 0;
  State().cursor.col = 0;
}

void SetVideoMode(uint8_t mode) {
  State().mode = (mode == 7) ? 7 : 3;
  // Must come before ClearScreen, which blanks in the current attribute.
  State().attr = 0x07;
  ClearScreen();
}

void ConfigureScreen(int rows, uint8_t mode) {
  State().rows = std::clamp(rows, kMinScreenRows, kMaxScreenRows);
  State().mode = mode;
}

// Assigns into the same object, so pointers from VideoMemory stay valid.
void ResetVideoForTest() { State() = VideoState(); }

}  // namespace tarno::platform
