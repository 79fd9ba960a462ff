// The text screen: an in-process video memory of 80 x 50 cells laid out as the PC's
// colour text memory, the hardware cursor, and the small text console the program's
// start-up and fatal screens write through. Nothing here touches the terminal: the
// front end shows this memory whenever the program waits.
#ifndef TARNO_PLATFORM_VIDEO_H_
#define TARNO_PLATFORM_VIDEO_H_

#include <cstdint>
#include <string_view>

namespace tarno::platform {

inline constexpr int kScreenCols = 80;
inline constexpr int kMaxScreenRows = 50;
inline constexpr int kMinScreenRows = 25;
inline constexpr int kVideoBytes = kScreenCols * kMaxScreenRows * 2;

// The cells: character byte then attribute byte, row-major, 80 cells a row.
uint8_t* VideoMemory();

// The cell at 1-based (col, row), or null off the screen.
uint8_t* CellAt(int col, int row);
// Stores one cell; off the screen nothing happens.
void PutCell(int col, int row, uint8_t ch, uint8_t attr);

// Rows of the screen, fixed for the run (25..50); columns are always 80.
int ScreenRows();
inline int ScreenCols() { return kScreenCols; }

// BIOS video mode byte: 3 on a colour display, 7 on a monochrome one.
uint8_t VideoModeByte();

// Hardware cursor, in BIOS terms: shape as start and end scan lines (bit 5 of the start
// line hides the cursor), position as 0-based row and column.
struct HardwareCursor {
  uint8_t start_line = 6;
  uint8_t end_line = 7;
  uint8_t row = 0;
  uint8_t col = 0;
};
HardwareCursor GetHardwareCursor();
void SetCursorShape(uint8_t start_line, uint8_t end_line);
void SetCursorPosition(uint8_t row, uint8_t col);
inline bool CursorHidden(const HardwareCursor& c) { return (c.start_line & 0x20) != 0; }

// The text console: a current attribute, a cursor that follows written text, and
// clearing. Positions are 1-based (column, row), as the text-mode library had them.
void SetTextColor(uint8_t color);       // low four bits of the attribute
void SetTextBackground(uint8_t color);  // bits 4-7 of the attribute
uint8_t TextAttribute();
void SetTextAttribute(uint8_t attr);
void GotoXY(int col, int row);
int WhereX();
int WhereY();
// Writes CP437 text at the cursor: CR returns to column 1, LF goes down a row (the
// screen scrolls at the bottom), BEL is ignored, other bytes are stored as characters.
// With line wrap on, text runs on to the next row; with it off, it stops at the edge.
void ConsoleWrite(std::string_view text);
void SetLineWrap(bool on);
bool LineWrap();
void ClearScreen();  // blanks in the current attribute, cursor to (1, 1)
// Sets the video mode: clears the screen and puts the cursor home. Only 3 and 7 exist.
void SetVideoMode(uint8_t mode);

// Front-end set-up, before any module starts: the number of rows and the mode byte.
void ConfigureScreen(int rows, uint8_t mode);
// Puts the screen back to its state at load (tests).
void ResetVideoForTest();

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_VIDEO_H_
