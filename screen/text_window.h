// Text windows: every box on the screen is a TextWindow, a rectangle of cells with its own
// off-screen buffer, an optional frame of eight border characters with a title set into
// it, an optional one-cell shadow and its own cursor. The windows form one stack from
// bottom to top.
//
// The manager keeps the under-image: the desktop fill plus every shown window except the
// top one, painted bottom to top, with logical (unmapped) attributes. The physical screen
// is the under-image, mapped through AttrMap(), with the top window (when shown) painted
// over it. Only the top window is drawn and erased directly; any change below it costs one
// rebuild of the under-image and one rectangle copy.
//
// Windows are created hidden and shown explicitly. Positions are (column, row) from 1;
// window cell (c, r) counts from the buffer's top-left cell and lies on the screen at
// (buffer column + c - 1, buffer row + r - 1). Positions off the screen are clipped and
// cells outside a buffer are ignored, never an error. Given a null window, an operation
// returns kNullWindow and does nothing (WindowWrite and WindowPaintAttr then write
// straight onto the screen).
#ifndef TARNO_SCREEN_TEXT_WINDOW_H_
#define TARNO_SCREEN_TEXT_WINDOW_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/colours.h"
#include "screen/cursor.h"

namespace tarno::screen {

// A window file stores at most 40 title characters; a window built in code may carry a
// title as wide as the screen.
inline constexpr int kTitleChars = 40;
inline constexpr int kWindowTitleMax = 80;

// Border characters, clockwise from the top edge: top edge, top-right corner, right edge,
// bottom-right corner, bottom edge, bottom-left corner, left edge, top-left corner. A
// first byte of 0 means no frame.
using BorderChars = std::array<uint8_t, 8>;
inline constexpr BorderChars kSingleBorder = {196, 191, 179, 217, 196, 192, 179, 218};
inline constexpr BorderChars kDoubleTopBorder = {205, 184, 179, 190, 205, 212, 179, 213};
inline constexpr BorderChars kJoinedBottomBorder = {196, 191, 179, 180, 196, 195, 179, 218};
inline constexpr BorderChars kNoBorder = {0, ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// Title positions 0-11: top line (0-2), bottom (3-5), left (6-8), right (9-11); within a
// line at its start, centred, or at its end. Any other value draws no title.
inline constexpr int kTitlePositions = 12;
inline constexpr uint8_t kTitleTopStart = 0;
inline constexpr uint8_t kTitleTopCentre = 1;

struct TextWindow {
  // The window definition: number to title position, 19 bytes in a window file.
  uint8_t number = 0;
  int16_t col = 1;  // buffer's top-left cell on the screen; may be 0 or negative
  int16_t row = 1;
  uint8_t width = 1;  // buffer size in cells
  uint8_t height = 1;
  uint8_t fill_attr = 0;
  uint8_t border_attr = 0;
  uint8_t shadow_attr = 0;  // 0: no shadow
  BorderChars border{};
  uint8_t title_pos = 0;
  // The rest lives only in memory.
  char title[kWindowTitleMax + 1] = {};
  int16_t view_col = 1;  // the visible part; always inside the buffer rectangle
  int16_t view_row = 1;
  uint8_t view_width = 1;
  uint8_t view_height = 1;
  uint16_t buffer_size = 0;  // width * height * 2
  void* block = nullptr;     // the allocation: buffer_size + 16 bytes
  uint8_t* cells = nullptr;  // first 16-byte boundary after the block's start
  CursorState cursor;        // used while the window is on top
  uint8_t shown = 0;
  TextWindow* above = nullptr;
  TextWindow* below = nullptr;
};

// A window definition as stored in a window file, little-endian, 19 bytes:
//
//   OFFSET  SIZE  DESCRIPTION
//        0     1  number
//        1     2  buffer column (signed)
//        3     2  buffer row (signed)
//        5     1  buffer width
//        6     1  buffer height
//        7     1  fill attribute
//        8     1  border attribute
//        9     1  shadow attribute (0 = no shadow)
//       10     8  border characters, clockwise from the top edge
//       18     1  title position
//
// In memory the position and the size are plain numbers, so that a window the program
// works out (from the screen's rows, a text's length) is refused by OpenWindow when it does
// not fit rather than cut to the file's field widths; the file holds them as above.
inline constexpr size_t kWindowDefinitionBytes = 19;
struct WindowDefinition {
  uint8_t number = 0;
  int col = 1;
  int row = 1;
  int width = 1;
  int height = 1;
  uint8_t fill_attr = 0;
  uint8_t border_attr = 0;
  uint8_t shadow_attr = 0;
  BorderChars border{};
  uint8_t title_pos = 0;
};
WindowDefinition DecodeWindowDefinition(const uint8_t* bytes);
void EncodeWindowDefinition(const WindowDefinition& def, uint8_t* bytes);

inline constexpr int kWindowOk = 0;
inline constexpr int kNullWindow = 1;

// Creates a hidden window from its definition on top of the stack and returns it, or null
// (nothing allocated, stack unchanged) when the width is not 1..ScreenCols(), the height
// not 1..ScreenRows() or memory runs out. A window that would not keep its last column
// (row) on the screen is put at column (row) 1. The title is cut to 80 characters, and
// where it is drawn to its frame line less the two corners. The buffer starts as blanks in
// the fill attribute, the cursor hidden at the view's top-left cell. The program's own
// windows name their fields:
//   OpenWindow({.col = 2, .row = 2, .width = 78, .height = 3, .fill_attr = kWhiteOnBlue,
//               .border_attr = kWhiteOnBlue, .border = kSingleBorder,
//               .title_pos = kTitleTopCentre}, "Title");
TextWindow* OpenWindow(const WindowDefinition& def, std::string_view title = {});
// Hides, unlinks and frees the window and nulls *window; the cursor goes to the new top
// window's cursor position.
int CloseWindow(TextWindow** window);
// Shows (true) or hides (false); nothing when the window already is so.
int SetWindowShown(bool shown, TextWindow* window);
// Brings the screen up to date after the window's buffer changed.
int RefreshWindow(TextWindow* window);
// Draws the window (view, frame, shadow) into a full-screen target: the physical screen
// (attributes mapped; the cursor then takes the window's shape and position) or the
// under-image (logical attributes).
int PaintWindow(uint8_t* target, TextWindow* window);
// Restores the screen cells under the window, frame and shadow included, from the
// under-image (or blanks them in attribute 15 while restoring is off).
int EraseWindow(TextWindow* window);
void RebuildUnderImage();
void RedrawScreen();
int BringToFront(TextWindow* window);
int ClearWindow(TextWindow* window);
// Cells in the fill attribute take the new one, which becomes the fill attribute.
int RecolourWindow(uint8_t attr, TextWindow* window);
// Moves the buffer's rows up one (up != 0) or down one, blanking the vacated row's
// characters and keeping its colours.
int ScrollWindow(int up, TextWindow* window);
// One cell up (0), down (1), left (2) or right (3), while the window stays partly on
// the screen.
int MoveWindowStep(int direction, TextWindow* window);
// Moves the window so that its view starts at (col, row), if the view stays partly on
// the screen there.
int MoveWindowTo(int col, int row, TextWindow* window);
// Grows (or with negative values shrinks) the view on each side; refused unless the new
// view lies inside the buffer.
int SetWindowView(int left, int top, int right, int bottom, TextWindow* window);
// Writes text with the escapes of WriteText into the buffer at cell (col, row), and, for a
// shown window, at once onto the screen (and the under-image when the window is not the
// top one), within the window's view. The write does not consult the stack: text written
// into a lower window shows over the windows above it until they are refreshed.
int WindowWrite(std::string_view text, uint8_t attr, int col, int row, TextWindow* window);
int WindowPaintAttr(int count, uint8_t attr, int col, int row, TextWindow* window);
// Reads count cells of one buffer row (cut at the row's end); outside the buffer, empty.
int WindowReadCells(int col, int row, int count, std::string* chars, std::string* attrs,
                    TextWindow* window);
// Stores count cells (cut at the row's end and to the texts given); refreshes if shown.
int WindowWriteCells(int col, int row, int count, std::string_view chars, std::string_view attrs,
                     TextWindow* window);
// Highlights count cells (with fill_char, or their own characters when it is 0) until a
// key is waiting, then puts them back; the key stays waiting.
int FlashCells(int col, int row, int count, uint8_t highlight, uint8_t fill_char,
               TextWindow* window);
// Replaces the message banner: a one-line white-on-red box with the text (cut to 76
// characters) in a screen corner away from the window given. An empty text only removes
// the banner.
void ShowBanner(const TextWindow* avoid, std::string_view text);
// Closes every window, bottom first, keeping the cursor position.
void CloseAllWindows();

TextWindow* BottomWindow();
TextWindow* TopWindow();
TextWindow* BannerWindow();
// The desktop: 80 x 50 at (1, 1), shown, no frame; its buffer is the under-image.
TextWindow* DesktopWindow();
uint8_t* UnderImage();
// The desktop fill character and attribute used by RebuildUnderImage.
void SetDesktopFill(uint8_t ch, uint8_t attr);
// While off, uncovered cells are blanked in attribute 15 instead of restored.
void SetRestoreFromUnderImage(bool on);
bool RestoreFromUnderImage();

// A one-line "please wait" box (bright white on blue, single-line frame, shadow) centred
// on row 12 with the text; false when it cannot be opened. ClosePleaseWait closes it.
bool OpenPleaseWait(std::string_view text);
void ClosePleaseWait();

// The video and window initialiser's own work: the video state and options, the desktop,
// the under-image (blanks in attribute 15) and an empty stack.
void WindowModuleWork();
// Frees every window and the under-image and forgets the module's state (tests).
void ResetWindowsForTest();

}  // namespace tarno::screen

#endif  // TARNO_SCREEN_TEXT_WINDOW_H_
