// The five cell primitives every screen update goes through, and the screen-size check
// of the file loaders.
//
// A cell is two bytes, character then attribute; every cell buffer is row-major with no
// padding. Positions are 1-based (column, row); the cell at (c, r) of a buffer whose rows
// are s cells wide lies at byte ((r - 1) * s + (c - 1)) * 2. Directions: 1 runs along a
// row, 0 runs down a column.
//
// The primitives check only what they must to stay inside memory: zero counts, the end
// of a text and the byte limit given. Callers clip positions to the screen or window
// first; PutRect and CopyRun address full-screen buffers (rows ScreenCols() wide) and
// must be given rectangles that lie on the screen.
#ifndef TARNO_SCREEN_CELLS_H_
#define TARNO_SCREEN_CELLS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarno::screen {

// Bytes of a full-screen buffer (80 x 50 cells): the limit callers pass for the physical
// screen and the under-image.
inline constexpr int kFullScreenBytes = 80 * 50 * 2;

inline constexpr int kAlongRow = 1;
inline constexpr int kDownColumn = 0;

// Copies a width x height block from a packed source into the target at (col, row),
// target rows ScreenCols() wide; after each row the source moves on by skip cells.
// Attributes go through AttrMap(), except in snow-safe mode on colour video memory,
// where the cells are copied as they are.
void PutRect(int col, int row, int width, int height, int skip, uint8_t* target,
             const uint8_t* source);
// The same copy with no attribute mapping (for buffers that hold logical attributes).
void PutRectRaw(int col, int row, int width, int height, int skip, uint8_t* target,
                const uint8_t* source);

// Stores count identical cells from the start of the target; no mapping.
void FillCells(int count, uint8_t ch, uint8_t attr, uint8_t* target);

// Copies count cells starting at (col, row) from source to target, both full-screen
// buffers, along the row or down the column. Attributes go through AttrMap() unless
// snow-safe mode is on.
void CopyRun(int col, int row, int count, int direction, uint8_t* target, const uint8_t* source);

// Writes text from (col, row) cell by cell in the direction given, on a target whose rows
// are row_width cells wide, stopping at the end of the text (its length or a NUL byte) or
// as soon as the next cell's offset reaches limit bytes. Escapes:
//   0xFF 0x02 a c   attribute a from here on, then character c
//   0xFF 0x01 n c   character c n times
//   0xFF x          x as an ordinary character
// A 0xFF with fewer than three bytes after it ends the text. Attribute 0 stores only
// characters; character 0 (only through 0xFF 0x01 n 0) stores only the attribute.
// Attributes are not mapped. Answers the byte offset just after the last cell stored; a
// start before the target or at the limit stores nothing and answers 0 or the limit.
int WriteText(int col, int row, uint8_t attr, int direction, int row_width, int limit,
              uint8_t* target, std::string_view text);

// Sets the attribute of count cells from (col, row) in the direction given, leaving the
// characters; stops at limit like WriteText. No mapping.
void PaintAttr(int col, int row, uint8_t attr, int direction, int row_width, int limit,
               uint8_t* target, int count);

// True when the screen has at least that many rows (1 is read as 25). Otherwise writes
// "Unsupported Video Mode, Not Enough Lines Available.  Needs :" and the number on the
// console between line breaks, waits 4 seconds and answers false.
bool RequireLines(int lines);

}  // namespace tarno::screen

#endif  // TARNO_SCREEN_CELLS_H_
