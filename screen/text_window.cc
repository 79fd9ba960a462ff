/*
 * Keeps a stack of text windows, each with its own cell buffer, and paints them on the screen over
 * a desktop. Writes change a window's buffer first; SyncCells or RefreshWindow then copies the
 * cells to the screen if the window is shown. The under-image is a second screen-sized picture of
 * the desktop and the shown windows below the top one, and erasing or moving a window paints back
 * from it. It must therefore be rebuilt whenever a window below the top is shown, hidden, moved or
 * restacked, and before the screen is restored from it. Positions count from 1, both on the screen
 * and inside a window, and a window may lie partly off the screen.
 */
#include "screen/text_window.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/video.h"
#include "screen/cells.h"
#include "screen/keyboard.h"
#include "screen/video_setup.h"
#include "support/memory.h"
#include "support/modules.h"

namespace tarno::screen {
namespace {

// DecodeWindowDefinition and EncodeWindowDefinition use the fixed offsets 0 to 18, so they must
// change together with this size.
static_assert(kWindowDefinitionBytes == 19);
// 80 x 50 cells of two bytes, the character and then its attribute. The under-image has this size
// however many rows the screen shows.
static_assert(kFullScreenBytes == 8000);

// The state shared by all functions here. The windows form a doubly linked list from bottom to
// top, and both ends are null when no window is open. The desktop is not in the list, so walking
// or closing the stack never meets it.
struct WindowModule {
  TextWindow* bottom = nullptr;
  TextWindow* top = nullptr;
  TextWindow desktop;
  // The block as the heap gave it. This pointer must be the one freed, because under points some
  // bytes into it.
  void* under_block = nullptr;
  uint8_t* under = nullptr;  // kFullScreenBytes from the first 16-byte boundary
  uint8_t desktop_char = ' ';
  bool restore = true;
  // The banner and the please-wait window are ordinary members of the stack; these are extra
  // pointers to them, which CloseWindow clears when it closes the window they name.
  TextWindow* banner = nullptr;
  TextWindow* please_wait = nullptr;
};

// The state is built on the first call, so it can be used from another static initialiser whatever
// the order of initialisation.
WindowModule& State() {
  static WindowModule state;
  return state;
}

// Moves forward by 1 to 16 bytes, even when the block is already aligned: 0x1008 and 0x1000 both
// give 0x1010. A block used this way must be allocated 16 bytes larger than its contents.
uint8_t* Aligned16(void* block) {
  const auto at = reinterpret_cast<uintptr_t>(block);
  return reinterpret_cast<uint8_t*>((at + 16) & ~static_cast<uintptr_t>(15));
}

// Allocates through the run time's heap, but answers null instead of ending the program
// when the heap cannot give the block.
void* TryAllocBlock(size_t size) {
  // Sizes are 16 bits wide here. The buffer of an 80 x 50 window asks for 8016 bytes, which fits.
  const auto wanted = static_cast<uint16_t>(size);
  if (support::LargestBlock(wanted) < wanted) return nullptr;
  return support::AllocBlock(wanted);
}

// Makes the desktop a window whose cells are the under-image itself, so painting the desktop on
// the screen shows everything the under-image holds. It copies the pointer, so s.under must be set
// before the call.
void SetUpDesktop() {
  WindowModule& s = State();
  TextWindow& d = s.desktop;
  d = TextWindow();
  d.width = d.view_width = 80;
  d.height = d.view_height = 50;
  d.fill_attr = 15;
  d.border = kNoBorder;
  d.buffer_size = kFullScreenBytes;
  d.cells = s.under;
  d.cursor = HiddenCursor();
  d.shown = 1;
}

// Allocates the under-image on first use, and again after ReleaseUnderImage. Other code should
// come through here rather than read s.under, which may be null.
uint8_t* Under() {
  WindowModule& s = State();
  if (s.under == nullptr) {
    s.under_block = support::AllocBlock(kFullScreenBytes + 16);
    s.under = Aligned16(s.under_block);
    FillCells(kFullScreenBytes / 2, ' ', 15, s.under);
    SetUpDesktop();
  }
  return s.under;
}

// Clearing the pointers makes the next Under() allocate afresh. The desktop's cells are the same
// memory, so that pointer has to go as well.
void ReleaseUnderImage() {
  WindowModule& s = State();
  if (s.under_block != nullptr) support::FreeBlock(s.under_block);
  s.under_block = nullptr;
  s.under = nullptr;
  s.desktop.cells = nullptr;
}

uint8_t* Screen() { return platform::VideoMemory(); }
int Cols() { return ScreenCols(); }
int Rows() { return ScreenRows(); }
// Byte limit for writes on a full-screen buffer: the rows the screen has.
int ScreenLimit() { return Cols() * Rows() * 2; }

// A zero first border character means no frame, and a zero shadow attribute means no shadow.
bool HasFrame(const TextWindow* w) { return w->border[0] != 0; }
bool HasShadow(const TextWindow* w) { return w->shadow_attr != 0; }

// A rectangle in screen cells, with x and y counted from 1. It may reach past any edge of the
// screen; Clip cuts it for drawing.
struct Rect {
  int x, y, w, h;
};

// The visible part of a run of w cells from x on a screen line of max cells.
struct Span {
  int start, len;
};
// With 80 columns, a run of 10 from column -2 covers -2 to 7 and gives start 1, length 7; a run of
// 10 from column 75 gives start 75, length 6. A run that ends left of column 1 gives length 0.
Span Clip(int x, int w, int max) {
  Span s{x, 0};
  if (x <= 0) {
    s.start = 1;
    s.len = w + x - 1;
  } else if (x <= max) {
    s.len = w;
  }
  s.len = std::clamp(s.len, 0, max - s.start + 1);
  return s;
}

// Frame and shadow are laid around this view, which SetWindowView can make smaller than the
// buffer.
Rect ViewRect(const TextWindow* w) {
  return {w->view_col, w->view_row, w->view_width, w->view_height};
}

// The view, with the frame around it when there is one.
Rect FramedRect(const TextWindow* w) {
  Rect r = ViewRect(w);
  if (HasFrame(w)) r = {r.x - 1, r.y - 1, r.w + 2, r.h + 2};
  return r;
}

// Everything the window covers: frame and shadow included.
Rect OuterRect(const TextWindow* w) {
  Rect r = FramedRect(w);
  // The shadow adds one column and one row. The rectangle then also takes in two corner cells that
  // the shadow leaves free, so Overlap can answer yes for windows that meet only there; that costs
  // no more than an extra paint.
  if (HasShadow(w)) ++r.w, ++r.h;
  return r;
}

bool Overlap(const TextWindow* a, const TextWindow* b) {
  const Rect p = OuterRect(a), q = OuterRect(b);
  return !(p.x + p.w - 1 < q.x || q.x + q.w - 1 < p.x || p.y + p.h - 1 < q.y ||
           q.y + q.h - 1 < p.y);
}

// Copies one run of screen cells from the under-image, or blanks it in attribute 15
// while restoring is off (or always restores when forced).
void RestoreRun(int col, int row, int count, int direction, bool force = false) {
  // Clipped strips arrive here with no length when they are off the screen.
  if (count <= 0) return;
  if (State().restore || force) {
    CopyRun(col, row, count, direction, Screen(), Under());
  } else {
    // A repeat sequence for WriteText: 0xFF, 0x01, the count and the character to repeat. The
    // count is a single byte, which is enough for a run cut to the screen.
    const char blanks[3] = {'\xFF', '\x01', 0};
    std::string text(blanks, 2);
    text.push_back(static_cast<char>(count));
    text.push_back(' ');
    WriteText(col, row, 15, direction, Cols(), ScreenLimit(), Screen(), text);
  }
}

// Restores (or blanks) the visible part of a rectangle.
void RestoreRect(const Rect& r, bool force = false) {
  const Span sx = Clip(r.x, r.w, Cols()), sy = Clip(r.y, r.h, Rows());
  // Only the columns need a test, since the loop does not run when no row is visible.
  if (sx.len <= 0) return;
  for (int row = sy.start; row < sy.start + sy.len; ++row) {
    RestoreRun(sx.start, row, sx.len, kAlongRow, force);
  }
}

// The two strips of the shadow: the column right of the window and the row below it.
struct ShadowStrips {
  int col_x, col_y, col_len;  // column strip, downwards; col_len 0 when off screen
  int row_x, row_y, row_len;  // row strip, rightwards
};
// The shadow is the framed rectangle moved one cell right and down, of which only the last column
// and last row show. A frame over columns 10-29 and rows 5-7 gives a column strip at 30, rows 6-8,
// and a row strip at 8, columns 11-30.
ShadowStrips Shadow(const TextWindow* w) {
  const Rect f = FramedRect(w);
  const Rect s{f.x + 1, f.y + 1, f.w, f.h};
  const Span sx = Clip(s.x, s.w, Cols()), sy = Clip(s.y, s.h, Rows());
  ShadowStrips st{};
  st.col_x = s.x + s.w - 1;
  st.col_y = sy.start;
  // Clip cuts a strip along its length only, so the column it stands in is tested here, and the
  // row of the other strip below.
  st.col_len = (st.col_x >= 1 && st.col_x <= Cols()) ? sy.len : 0;
  st.row_y = s.y + s.h - 1;
  st.row_x = sx.start;
  st.row_len = (st.row_y >= 1 && st.row_y <= Rows()) ? sx.len : 0;
  return st;
}

void DrawShadow(uint8_t* target, const TextWindow* w) {
  const ShadowStrips st = Shadow(w);
  // Attributes go through the map only on their way to the screen; the under-image keeps them
  // unmapped. DrawFrame and PaintWindow make the same distinction.
  const uint8_t attr = target == Screen() ? AttrMap()[w->shadow_attr] : w->shadow_attr;
  PaintAttr(st.col_x, st.col_y, attr, kDownColumn, Cols(), ScreenLimit(), target, st.col_len);
  PaintAttr(st.row_x, st.row_y, attr, kAlongRow, Cols(), ScreenLimit(), target, st.row_len);
}

// With restoring off the strips only lose the shadow colour: the shadow never covered
// the characters under it, so they stay.
void EraseShadow(const TextWindow* w) {
  if (!HasShadow(w)) return;
  const ShadowStrips st = Shadow(w);
  if (State().restore) {
    RestoreRun(st.col_x, st.col_y, st.col_len, kDownColumn);
    RestoreRun(st.row_x, st.row_y, st.row_len, kAlongRow);
  } else {
    PaintAttr(st.col_x, st.col_y, 15, kDownColumn, Cols(), ScreenLimit(), Screen(), st.col_len);
    PaintAttr(st.row_x, st.row_y, 15, kAlongRow, Cols(), ScreenLimit(), Screen(), st.row_len);
  }
}

// Sets the title into a frame line of len characters (len <= 82).
void SetTitle(uint8_t* line, int len, const TextWindow* w) {
  // The remainder by 3 picks the place along the line (start, centre, end); DrawFrame has already
  // picked the side from the same code.
  const int code = w->title_pos;
  int tlen = static_cast<int>(std::strlen(w->title));
  if (tlen == 0 || len <= 2 || code >= kTitlePositions) return;
  tlen = std::min(tlen, len - 2);
  int at;
  switch (code % 3) {
    case 0:
      at = 1;
      break;
    case 1:
      // A title of 5 in a line of 20 starts at index 7, leaving 7 frame characters before it and 8
      // after it.
      at = (len - tlen + 1) / 2 - 1;
      break;
    default:
      at = len - tlen - 1;
      break;
  }
  std::memcpy(line + at, w->title, static_cast<size_t>(tlen));
}

// Builds the four lines at full length, title included, and only then cuts out the visible part,
// so a title keeps its place in the frame and slides off the screen with it. The border characters
// run clockwise from the top edge: top, top right, right, bottom right, bottom, bottom left, left,
// top left.
void DrawFrame(uint8_t* target, const TextWindow* w) {
  const Rect f = FramedRect(w);  // at most 82 x 52
  const BorderChars& b = w->border;
  uint8_t top[84], bottom[84], left[56], right[56];
  std::memset(top, b[0], f.w);
  std::memset(bottom, b[4], f.w);
  std::memset(left, b[6], f.h);
  std::memset(right, b[2], f.h);
  top[0] = b[7], top[f.w - 1] = b[1];
  bottom[0] = b[5], bottom[f.w - 1] = b[3];
  left[0] = b[7], left[f.h - 1] = b[5];
  right[0] = b[1], right[f.h - 1] = b[3];
  const int code = w->title_pos;
  // Title codes go by threes: 0-2 top, 3-5 bottom, 6-8 left, 9-11 right. SetTitle ignores codes
  // from kTitlePositions up.
  if (code < 3) {
    SetTitle(top, f.w, w);
  } else if (code < 6) {
    SetTitle(bottom, f.w, w);
  } else if (code < 9) {
    SetTitle(left, f.h, w);
  } else {
    SetTitle(right, f.h, w);
  }

  const Span sx = Clip(f.x, f.w, Cols()), sy = Clip(f.y, f.h, Rows());
  if (sx.len <= 0 || sy.len <= 0) return;
  auto part = [](const uint8_t* line, int cut, int len) {
    return std::string_view(reinterpret_cast<const char*>(line) + cut, static_cast<size_t>(len));
  };
  // The number of frame characters lost off the left and top: a frame starting at column -2 is
  // visible from column 1 and loses 3.
  const int xcut = sx.start - f.x, ycut = sy.start - f.y;
  const uint8_t attr = target == Screen() ? AttrMap()[w->border_attr] : w->border_attr;
  const int last_col = f.x + f.w - 1, last_row = f.y + f.h - 1;
  const int limit = ScreenLimit();
  // The side lines are written first, so the top and bottom lines have the last word on the corner
  // cells they share.
  if (f.x >= 1 && f.x <= Cols()) {
    WriteText(f.x, sy.start, attr, kDownColumn, Cols(), limit, target, part(left, ycut, sy.len));
  }
  if (last_col >= 1 && last_col <= Cols()) {
    WriteText(last_col, sy.start, attr, kDownColumn, Cols(), limit, target,
              part(right, ycut, sy.len));
  }
  if (f.y >= 1 && f.y <= Rows()) {
    WriteText(sx.start, f.y, attr, kAlongRow, Cols(), limit, target, part(top, xcut, sx.len));
  }
  if (last_row >= 1 && last_row <= Rows()) {
    WriteText(sx.start, last_row, attr, kAlongRow, Cols(), limit, target,
              part(bottom, xcut, sx.len));
  }
}

// Moves buffer and view by the same distance, so the view keeps its place inside the buffer.
// Nothing is painted: a shown window must be erased first, while its old position is still known.
void Shift(TextWindow* w, int dx, int dy) {
  w->col = static_cast<int16_t>(w->col + dx);
  w->view_col = static_cast<int16_t>(w->view_col + dx);
  w->row = static_cast<int16_t>(w->row + dy);
  w->view_row = static_cast<int16_t>(w->view_row + dy);
  // The cursor is kept in bytes as the BIOS had it; a window partly off the screen
  // wraps it, and moving back unwraps it.
  w->cursor.col = static_cast<uint8_t>(w->cursor.col + dx);
  w->cursor.row = static_cast<uint8_t>(w->cursor.row + dy);
}

// Brings the screen (and, below the top, the under-image) up to date for the buffer cells
// first..last (cell indexes), within the window's view and the screen.
void SyncCells(TextWindow* w, int first, int last) {
  // A hidden window changes only in its buffer; showing it later paints the result.
  if (!w->shown || first > last) return;
  const Span vx = Clip(w->view_col, w->view_width, Cols());
  const Span vy = Clip(w->view_row, w->view_height, Rows());
  if (vx.len <= 0 || vy.len <= 0) return;
  const bool top = w == State().top;
  // The range is cut into rows. In a window 20 wide, cells 18 to 43 are columns 18-19 of row 0,
  // all of row 1 and columns 0-3 of row 2, counted from 0.
  for (int r = first / w->width; r <= last / w->width; ++r) {
    const int screen_row = w->row + r;
    if (screen_row < vy.start || screen_row >= vy.start + vy.len) continue;
    const int c0 = r == first / w->width ? first % w->width : 0;
    const int c1 = r == last / w->width ? last % w->width : w->width - 1;
    // Cells outside the view or the screen are left out here but keep their new contents in the
    // buffer.
    const int from = std::max(w->col + c0, vx.start);
    const int to = std::min(w->col + c1, vx.start + vx.len - 1);
    if (from > to) continue;
    const uint8_t* src = w->cells + (r * w->width + (from - w->col)) * 2;
    PutRect(from, screen_row, to - from + 1, 1, 0, Screen(), src);
    if (!top) PutRectRaw(from, screen_row, to - from + 1, 1, 0, Under(), src);
  }
}

// Tests against the whole buffer, not the view, so cells that the view leaves out can still be
// read and written.
bool InBuffer(const TextWindow* w, int col, int row) {
  return col >= 1 && row >= 1 && col <= w->width && row <= w->height;
}

// Puts a window on top of the stack. It must not be in the stack already; BringToFront takes it
// out first.
void Link(TextWindow* w) {
  WindowModule& s = State();
  w->above = nullptr;
  w->below = s.top;
  if (s.top != nullptr) {
    s.top->above = w;
  } else {
    s.bottom = w;
  }
  s.top = w;
}

// Takes the window out of the stack; the caller decides what the screen needs.
void Unlink(TextWindow* w) {
  WindowModule& s = State();
  if (w->below != nullptr) {
    w->below->above = w->above;
  } else {
    s.bottom = w->above;
  }
  if (w->above != nullptr) {
    w->above->below = w->below;
  } else {
    s.top = w->below;
  }
  w->above = w->below = nullptr;
}

}  // namespace

// Reads the 19 bytes one field at a time, so the layout of the structure in memory does not
// matter. Column and row are signed, low byte first: FE FF is -2, a window that starts left of the
// screen.
WindowDefinition DecodeWindowDefinition(const uint8_t* p) {
  auto i16 = [](const uint8_t* q) { return static_cast<int16_t>(q[0] | (q[1] << 8)); };
  WindowDefinition d;
  d.number = p[0];
  d.col = i16(p + 1);
  d.row = i16(p + 3);
  d.width = p[5];
  d.height = p[6];
  d.fill_attr = p[7];
  d.border_attr = p[8];
  d.shadow_attr = p[9];
  std::memcpy(d.border.data(), p + 10, 8);
  d.title_pos = p[18];
  return d;
}

// The inverse of DecodeWindowDefinition. Column and row are cut to 16 bits, width and height to 8,
// so larger values do not survive the trip.
void EncodeWindowDefinition(const WindowDefinition& d, uint8_t* p) {
  auto put16 = [](uint8_t* q, int16_t v) {
    q[0] = static_cast<uint8_t>(static_cast<uint16_t>(v) & 0xFF);
    q[1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
  };
  p[0] = d.number;
  put16(p + 1, static_cast<int16_t>(d.col));
  put16(p + 3, static_cast<int16_t>(d.row));
  p[5] = static_cast<uint8_t>(d.width);
  p[6] = static_cast<uint8_t>(d.height);
  p[7] = d.fill_attr;
  p[8] = d.border_attr;
  p[9] = d.shadow_attr;
  std::memcpy(p + 10, d.border.data(), 8);
  p[18] = d.title_pos;
}

// Returns null for a size the screen cannot hold or when the heap is short; the stack is changed
// only after both blocks have been obtained. Nothing is painted on the screen: the caller fills
// the window and then calls SetWindowShown, as ShowBanner does.
TextWindow* OpenWindow(const WindowDefinition& def, std::string_view title) {
  WindowModule& s = State();
  const int width = def.width;
  const int height = def.height;
  int col = def.col;
  int row = def.row;
  if (width < 1 || width > Cols() || height < 1 || height > Rows()) return nullptr;
  Under();
  void* record = TryAllocBlock(sizeof(TextWindow));
  if (record == nullptr) return nullptr;
  const int size = width * height * 2;
  // A window keeps at least its last column and last row on the screen.
  if (col > Cols() || static_cast<long long>(col) + width - 2 < 0) col = 1;
  // For a height of 5, row -3 still leaves the last line on row 1 and is kept, while row -4 is
  // replaced by 1. The sum is taken in 64 bits so that extreme positions cannot overflow.
  if (row > Rows() || static_cast<long long>(row) + height - 2 < 0) row = 1;
  void* block = TryAllocBlock(static_cast<size_t>(size) + 16);
  if (block == nullptr) {
    support::FreeBlock(record);
    return nullptr;
  }
  // The present top window is about to have one above it, so it joins the under-image now, while
  // s.top still names it. Without this, erasing the new window would lose it from the screen.
  if (s.top != nullptr && s.top->shown) PaintWindow(Under(), s.top);

  auto* w = new (record) TextWindow();
  w->number = def.number;
  w->col = w->view_col = static_cast<int16_t>(col);
  w->row = w->view_row = static_cast<int16_t>(row);
  w->width = w->view_width = static_cast<uint8_t>(width);
  w->height = w->view_height = static_cast<uint8_t>(height);
  w->fill_attr = def.fill_attr;
  w->border_attr = def.border_attr;
  w->shadow_attr = def.shadow_attr;
  w->border = def.border;
  w->title_pos = def.title_pos;
  const size_t tlen = std::min(title.size(), static_cast<size_t>(kWindowTitleMax));
  for (size_t i = 0; i < tlen && title[i] != 0; ++i) w->title[i] = title[i];
  w->buffer_size = static_cast<uint16_t>(size);
  w->block = block;
  w->cells = Aligned16(block);
  FillCells(width * height, ' ', def.fill_attr, w->cells);
  Link(w);
  w->cursor = HiddenCursor();
  w->cursor.col = static_cast<uint8_t>(w->view_col);
  w->cursor.row = static_cast<uint8_t>(w->view_row);
  return w;
}

// Erases the window while it is still linked, then unlinks and frees it. When it was the top one,
// the under-image already shows the next window in the freed area, so the screen needs no further
// painting.
int CloseWindow(TextWindow** window) {
  if (window == nullptr || *window == nullptr) return kNullWindow;
  WindowModule& s = State();
  // The caller's pointer may be s.banner or s.please_wait, which are cleared further down, so the
  // window is held in a local copy.
  TextWindow* w = *window;
  if (w->shown) SetWindowShown(false, w);
  support::FreeBlock(w->block);
  // Has to be asked before Unlink, which moves s.top.
  const bool was_top = w == s.top;
  Unlink(w);
  // The new top window leaves the under-image.
  if (was_top && s.top != nullptr) RebuildUnderImage();
  if (s.banner == w) s.banner = nullptr;
  if (s.please_wait == w) s.please_wait = nullptr;
  // The record was built in a heap block by placement new, so it is destroyed and freed in two
  // steps.
  w->~TextWindow();
  support::FreeBlock(w);
  *window = nullptr;
  if (s.top != nullptr) SetCursorPosition(s.top->cursor);
  return kWindowOk;
}

// Does nothing when the window is already in the wanted state; use RefreshWindow to force a
// repaint.
int SetWindowShown(bool shown, TextWindow* w) {
  if (w == nullptr) return kNullWindow;
  if ((w->shown != 0) == shown) return kWindowOk;
  WindowModule& s = State();
  if (shown) {
    w->shown = 1;
    return RefreshWindow(w);
  }
  // Cleared before any painting, because RebuildUnderImage draws every window below the top that
  // is marked as shown.
  w->shown = 0;
  // The top window is not part of the under-image, so it can be erased without a rebuild.
  if (w == s.top) {
    EraseWindow(w);
    SetCursorShape(HiddenCursor());
  } else {
    // The rebuild comes first, so that the erase brings up what lies beneath this window and not
    // the window itself. The top window is then repainted if the erased area touched it.
    RebuildUnderImage();
    EraseWindow(w);
    if (s.top != nullptr && s.top->shown && Overlap(s.top, w)) PaintWindow(Screen(), s.top);
  }
  return kWindowOk;
}

int RefreshWindow(TextWindow* w) {
  if (w == nullptr) return kNullWindow;
  if (!w->shown) return kWindowOk;
  WindowModule& s = State();
  if (w == s.top) {
    PaintWindow(Screen(), w);
    return kWindowOk;
  }
  RebuildUnderImage();
  // The window now lies in the under-image: copy its cells, whatever the restore switch.
  Rect r = OuterRect(w);
  RestoreRect(r, true);
  if (s.top != nullptr && s.top->shown && Overlap(s.top, w)) PaintWindow(Screen(), s.top);
  return kWindowOk;
}

// Paints the view, frame and shadow into the screen or the under-image. It does not look at the
// shown flag; callers do.
int PaintWindow(uint8_t* target, TextWindow* w) {
  if (w == nullptr) return kNullWindow;
  const bool screen = target == Screen();
  const Span sx = Clip(w->view_col, w->view_width, Cols());
  const Span sy = Clip(w->view_row, w->view_height, Rows());
  // With the view off the screen, the frame or the shadow may still be on it, so they are drawn
  // outside this test.
  if (sx.len > 0 && sy.len > 0) {
    // The first visible cell in the buffer, measured from the buffer's corner so that the view's
    // offset counts too. A window 20 wide at column -4 starts with its sixth cell and shows 15,
    // and 5 cells are then skipped to reach the next row.
    const int first = (sy.start - w->row) * w->width + (sx.start - w->col);
    const uint8_t* src = w->cells + first * 2;
    if (screen) {
      PutRect(sx.start, sy.start, sx.len, sy.len, w->width - sx.len, target, src);
    } else {
      PutRectRaw(sx.start, sy.start, sx.len, sy.len, w->width - sx.len, target, src);
    }
  }
  if (HasFrame(w)) DrawFrame(target, w);
  if (HasShadow(w)) DrawShadow(target, w);
  // Only the screen's own painting moves the hardware cursor.
  if (screen) {
    SetCursorShape(w->cursor);
    SetCursorPosition(w->cursor);
  }
  return kWindowOk;
}

// Leaves the shown flag and the stack alone. What appears is the under-image as it stands, or
// blanks while restoring is off.
int EraseWindow(TextWindow* w) {
  if (w == nullptr) return kNullWindow;
  // The shadow has its own clipping: it can reach the screen when the window does not.
  EraseShadow(w);
  RestoreRect(FramedRect(w));
  return kWindowOk;
}

void RebuildUnderImage() {
  WindowModule& s = State();
  FillCells(kFullScreenBytes / 2, s.desktop_char, s.desktop.fill_attr, Under());
  // From the bottom upwards, so that higher windows cover lower ones. The top window is left out,
  // which is what lets it be erased from this picture.
  for (TextWindow* w = s.bottom; w != nullptr && w != s.top; w = w->above) {
    if (w->shown) PaintWindow(Under(), w);
  }
}

void RedrawScreen() {
  RebuildUnderImage();
  // The desktop's cells are the under-image, so this one call brings up the desktop and all shown
  // windows below the top.
  PaintWindow(Screen(), &State().desktop);
  if (State().top != nullptr) RefreshWindow(State().top);
}

// The window must be in the stack. A hidden one moves to the top without appearing, but the former
// top window now belongs in the under-image, and refreshing it puts it there.
int BringToFront(TextWindow* w) {
  if (w == nullptr) return kNullWindow;
  WindowModule& s = State();
  if (w == s.top) return kWindowOk;
  TextWindow* previous = s.top;
  Unlink(w);
  Link(w);
  if (w->shown) {
    RedrawScreen();
  } else {
    RefreshWindow(previous);
  }
  return kWindowOk;
}

int ClearWindow(TextWindow* w) {
  if (w == nullptr) return kNullWindow;
  FillCells(w->width * w->height, ' ', w->fill_attr, w->cells);
  return RefreshWindow(w);
}

int RecolourWindow(uint8_t attr, TextWindow* w) {
  if (w == nullptr) return kNullWindow;
  // Attributes are the odd bytes. Only cells still in the old fill colour change, so text written
  // in another colour keeps it; fill_attr must therefore be replaced after the loop.
  for (int i = 1; i < w->buffer_size; i += 2) {
    if (w->cells[i] == w->fill_attr) w->cells[i] = attr;
  }
  w->fill_attr = attr;
  return RefreshWindow(w);
}

// Any non-zero value scrolls up. The whole buffer moves, not just the view, and a window one row
// high moves nothing and just has its row blanked.
int ScrollWindow(int up, TextWindow* w) {
  if (w == nullptr) return kNullWindow;
  const size_t row_bytes = static_cast<size_t>(w->width) * 2;
  const size_t moved = row_bytes * (w->height - 1);
  const int vacated = up ? w->height : 1;
  if (up) {
    std::memmove(w->cells, w->cells + row_bytes, moved);
  } else {
    std::memmove(w->cells + row_bytes, w->cells, moved);
  }
  std::string blanks = "\xFF\x01";
  blanks.push_back(static_cast<char>(w->width));
  blanks.push_back(' ');
  WriteText(1, vacated, 0, kAlongRow, w->width, w->buffer_size, w->cells, blanks);
  return RefreshWindow(w);
}

// Directions are 0 up, 1 down, 2 left, 3 right; other values do nothing. A step is refused if it
// would take the last visible row or column of the view off the screen, and the result is
// kWindowOk even then.
int MoveWindowStep(int direction, TextWindow* w) {
  if (w == nullptr) return kNullWindow;
  const int last_col = w->view_col + w->view_width - 1;
  const int last_row = w->view_row + w->view_height - 1;
  int dx = 0, dy = 0;
  switch (direction) {
    case 0:
      if (last_row > 1) dy = -1;
      break;
    case 1:
      if (w->view_row < Rows()) dy = 1;
      break;
    case 2:
      if (last_col > 1) dx = -1;
      break;
    case 3:
      if (w->view_col < Cols()) dx = 1;
      break;
    default:
      break;
  }
  if (dx == 0 && dy == 0) return kWindowOk;
  if (!w->shown) {
    Shift(w, dx, dy);
    return kWindowOk;
  }
  // Below the top a move changes the under-image, so the window is hidden at its old place and
  // shown at the new one, with a rebuild each time.
  if (w != State().top) {
    SetWindowShown(false, w);
    Shift(w, dx, dy);
    return SetWindowShown(true, w);
  }
  // The top window is moved without erasing it whole: the shadow goes, then the strip left
  // uncovered, and the repaint covers the rest. Both must be worked out before Shift. Moving up a
  // frame on rows 5 to 9 uncovers row 9.
  EraseShadow(w);
  // The one strip of the framed rectangle that the move uncovers.
  const Rect f = FramedRect(w);
  Rect strip = f;
  if (dy < 0) strip = {f.x, f.y + f.h - 1, f.w, 1};
  if (dy > 0) strip = {f.x, f.y, f.w, 1};
  if (dx < 0) strip = {f.x + f.w - 1, f.y, 1, f.h};
  if (dx > 0) strip = {f.x, f.y, 1, f.h};
  RestoreRect(strip);
  Shift(w, dx, dy);
  return PaintWindow(Screen(), w);
}

// Column and row are where the view's first cell goes, not the buffer's. A target that would leave
// no column or no row of the view on the screen is ignored: the window is redrawn where it was and
// the result is still kWindowOk.
int MoveWindowTo(int col, int row, TextWindow* w) {
  if (w == nullptr) return kNullWindow;
  const bool was_shown = w->shown != 0;
  if (w == State().top) {
    if (was_shown) EraseWindow(w);
  } else {
    SetWindowShown(false, w);
  }
  const long long c = col, r = row;
  if (c <= Cols() && c + w->view_width - 2 >= 0 && r <= Rows() && r + w->view_height - 2 >= 0) {
    Shift(w, static_cast<int>(c - w->view_col), static_cast<int>(r - w->view_row));
  }
  // SetWindowShown has cleared the flag of a window below the top, so the state from before the
  // move is put back before the refresh.
  w->shown = was_shown ? 1 : 0;
  return RefreshWindow(w);
}

// Each amount moves its edge outwards, or inwards when negative: a view at column 5, width 10,
// with left -2 and right -1 becomes column 7, width 7. A view that would be empty or leave the
// buffer is refused without an error code.
int SetWindowView(int left, int top, int right, int bottom, TextWindow* w) {
  if (w == nullptr) return kNullWindow;
  const long long nc = static_cast<long long>(w->view_col) - left;
  const long long nw = static_cast<long long>(w->view_width) + left + right;
  const long long nr = static_cast<long long>(w->view_row) - top;
  const long long nh = static_cast<long long>(w->view_height) + top + bottom;
  if (nw < 1 || nw > w->width || nh < 1 || nh > w->height) return kWindowOk;
  if (nc < w->col || nc + nw > w->col + w->width) return kWindowOk;
  if (nr < w->row || nr + nh > w->row + w->height) return kWindowOk;
  const bool was_shown = w->shown != 0;
  // Hidden before the fields change, since erasing needs the old view to find the old frame and
  // shadow.
  if (was_shown) SetWindowShown(false, w);
  w->view_col = static_cast<int16_t>(nc);
  w->view_row = static_cast<int16_t>(nr);
  w->view_width = static_cast<uint8_t>(nw);
  w->view_height = static_cast<uint8_t>(nh);
  w->cursor.col = static_cast<uint8_t>(nc);
  w->cursor.row = static_cast<uint8_t>(nr);
  if (was_shown) SetWindowShown(true, w);
  return kWindowOk;
}

// Without a window the text goes straight to the screen in the mapped attribute, and the result is
// still kNullWindow. Otherwise it goes to the buffer, and just the cells written are copied out.
int WindowWrite(std::string_view text, uint8_t attr, int col, int row, TextWindow* w) {
  if (w == nullptr) {
    WriteText(col, row, AttrMap()[attr], kAlongRow, Cols(), ScreenLimit(), Screen(), text);
    return kNullWindow;
  }
  if (!InBuffer(w, col, row)) return kWindowOk;
  const int first = (row - 1) * w->width + (col - 1);
  const int end = WriteText(col, row, attr, kAlongRow, w->width, w->buffer_size, w->cells, text);
  // WriteText's result is taken as the byte offset just past the last cell written; halved and
  // less one, it is that cell's index.
  SyncCells(w, first, end / 2 - 1);
  return kWindowOk;
}

int WindowPaintAttr(int count, uint8_t attr, int col, int row, TextWindow* w) {
  if (w == nullptr) {
    PaintAttr(col, row, AttrMap()[attr], kAlongRow, Cols(), ScreenLimit(), Screen(), count);
    return kNullWindow;
  }
  if (!InBuffer(w, col, row) || count <= 0) return kWindowOk;
  const int first = (row - 1) * w->width + (col - 1);
  // The run may continue over several rows but stops at the end of the buffer. The sum is 64 bits
  // wide because a huge count would overflow an int.
  const int last = static_cast<int>(std::min<long long>(static_cast<long long>(first) + count,
                                                        w->width * w->height)) -
                   1;
  PaintAttr(col, row, attr, kAlongRow, w->width, w->buffer_size, w->cells, count);
  SyncCells(w, first, last);
  return kWindowOk;
}

// Reads within one row: in a window 20 wide, 10 cells from column 18 give 3. Both strings are
// emptied first, so they stay empty when there is nothing to read; neither pointer may be null.
int WindowReadCells(int col, int row, int count, std::string* chars, std::string* attrs,
                    TextWindow* w) {
  chars->clear();
  attrs->clear();
  if (w == nullptr) return kNullWindow;
  if (!InBuffer(w, col, row) || count <= 0) return kWindowOk;
  const int n = std::min(count, w->width - col + 1);
  const uint8_t* p = w->cells + ((row - 1) * w->width + (col - 1)) * 2;
  for (int i = 0; i < n; ++i) {
    chars->push_back(static_cast<char>(p[i * 2]));
    attrs->push_back(static_cast<char>(p[i * 2 + 1]));
  }
  return kWindowOk;
}

// Stores the bytes as given, with no repeat sequences, within one row and no further than the
// shorter string. It repaints the whole window, unlike WindowWrite.
int WindowWriteCells(int col, int row, int count, std::string_view chars, std::string_view attrs,
                     TextWindow* w) {
  if (w == nullptr) return kNullWindow;
  if (!InBuffer(w, col, row) || count <= 0) return kWindowOk;
  const int n = std::min(
      {count, w->width - col + 1, static_cast<int>(chars.size()), static_cast<int>(attrs.size())});
  uint8_t* p = w->cells + ((row - 1) * w->width + (col - 1)) * 2;
  for (int i = 0; i < n; ++i) {
    p[i * 2] = static_cast<uint8_t>(chars[i]);
    p[i * 2 + 1] = static_cast<uint8_t>(attrs[i]);
  }
  return RefreshWindow(w);
}

int FlashCells(int col, int row, int count, uint8_t highlight, uint8_t fill_char, TextWindow* w) {
  if (w == nullptr) return kNullWindow;
  std::string chars, attrs;
  WindowReadCells(col, row, count, &chars, &attrs, w);
  if (chars.empty()) return kWindowOk;
  // The cursor is kept in screen positions: column 3 of a window at column 10 is screen column 12.
  w->cursor.col = static_cast<uint8_t>(w->col + col - 1);
  w->cursor.row = static_cast<uint8_t>(w->row + row - 1);
  SetCursorPosition(w->cursor);
  const int n = static_cast<int>(chars.size());
  // A fill character of 0 keeps the text and changes only its colour.
  const std::string lit =
      fill_char != 0 ? std::string(chars.size(), static_cast<char>(fill_char)) : chars;
  WindowWriteCells(col, row, n, lit, std::string(chars.size(), static_cast<char>(highlight)), w);
  // The key is only waited for, not read, so the caller finds it with GetKey. With the standard
  // routines each look runs the idle hook, which must not close this window.
  while (!KeyAvailable()) {
  }
  WindowWriteCells(col, row, n, chars, attrs, w);
  return kWindowOk;
}

// Tries the top right corner, then the top left, then the bottom left, according to where the
// window to avoid lies. If that window also reaches the last row, no banner is shown, although the
// old one is already closed.
void ShowBanner(const TextWindow* avoid, std::string_view text) {
  WindowModule& s = State();
  // The window to avoid may be the old banner itself: take its place before closing it.
  int a_col = 1, a_row = 25, a_width = 1, a_height = 1;
  if (avoid != nullptr) {
    a_col = avoid->col, a_row = avoid->row, a_width = avoid->width, a_height = avoid->height;
  }
  if (s.banner != nullptr) CloseWindow(&s.banner);
  const size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  // 76 characters and the two marks of two cells each fill 80 columns.
  text = text.substr(0, std::min<size_t>(text.size(), 76));
  // An empty text just removes the old banner.
  if (text.empty()) return;
  const int len = static_cast<int>(text.size());
  const int right_edge = a_col + a_width - 1;
  // Makes the banner end at the last column: with 80 columns and 10 characters it takes columns 67
  // to 80.
  const int right_col = Cols() - len - 3;
  int col = right_col, row = 1;
  if (a_row == 1 && right_edge >= right_col) {
    col = 1;
    if (a_col < len + 4) {
      row = Rows();
      if (a_row + a_height - 1 >= Rows()) {
        col = right_col;
        if (right_edge >= right_col) return;
      }
    }
  }
  TextWindow* w = OpenWindow({.col = col,
                              .row = row,
                              .width = len + 4,
                              .height = 1,
                              .fill_attr = kWhiteOnRed,
                              .border_attr = kWhiteOnRed,
                              .border = kNoBorder,
                              .title_pos = kTitleTopCentre});
  if (w == nullptr) return;
  // The marks take columns 1-2 and the last two, with the text from column 3 between them. The
  // window is filled before it is shown, so it appears complete.
  WindowWriteCells(1, 1, 2, "\x10 ", "\xCF\xCF", w);
  WindowWrite(text, kWhiteOnRed, 3, 1, w);
  WindowWriteCells(len + 3, 1, 2, " \x11", "\xCF\xCF", w);
  SetWindowShown(true, w);
  s.banner = w;
}

void CloseAllWindows() {
  CursorState c;
  // Closing windows moves the cursor, so its position is saved here and put back at the end.
  ReadCursor(&c);
  while (State().bottom != nullptr) {
    TextWindow* w = State().bottom;
    CloseWindow(&w);
  }
  SetCursorPosition(c);
}

TextWindow* BottomWindow() { return State().bottom; }
TextWindow* TopWindow() { return State().top; }
TextWindow* BannerWindow() { return State().banner; }
TextWindow* DesktopWindow() {
  // The desktop has its cells only once the under-image exists.
  Under();
  return &State().desktop;
}
uint8_t* UnderImage() { return Under(); }
void SetDesktopFill(uint8_t ch, uint8_t attr) {
  // Must come first: the first call sets the desktop up from scratch and would overwrite a fill
  // set before it. The new fill appears with the next RebuildUnderImage.
  Under();
  State().desktop_char = ch;
  State().desktop.fill_attr = attr;
}
void SetRestoreFromUnderImage(bool on) { State().restore = on; }
bool RestoreFromUnderImage() { return State().restore; }

// Only one such window exists at a time. It is centred on 80 columns: 20 characters start at
// column 30. An empty text gives a width of 0, which OpenWindow refuses, so the result is false.
bool OpenPleaseWait(std::string_view text) {
  ClosePleaseWait();
  const int len = static_cast<int>(text.size());
  TextWindow* w = OpenWindow({.col = (80 - len) / 2,
                              .row = 12,
                              .width = len,
                              .height = 1,
                              .fill_attr = kWhiteOnBlue,
                              .border_attr = kWhiteOnBlue,
                              .shadow_attr = kShadowColour,
                              .border = kSingleBorder,
                              .title_pos = kTitleTopCentre});
  if (w == nullptr) return false;
  WindowWrite(text, kWhiteOnBlue, 1, 1, w);
  SetWindowShown(true, w);
  State().please_wait = w;
  return true;
}

void ClosePleaseWait() {
  if (State().please_wait != nullptr) CloseWindow(&State().please_wait);
}

// Empties the stack without freeing any window, so it belongs before the first OpenWindow.
void WindowModuleWork() {
  VideoModuleWork(ReleaseUnderImage);
  WindowModule& s = State();
  s.desktop_char = ' ';
  s.restore = true;
  Under();
  // Under() prepares the desktop and blanks the image only when it allocates, so both are done
  // here again for an image that already existed.
  SetUpDesktop();
  FillCells(kFullScreenBytes / 2, ' ', 15, s.under);
  s.bottom = s.top = nullptr;
  s.banner = s.please_wait = nullptr;
}

void ResetWindowsForTest() {
  WindowModule& s = State();
  while (s.bottom != nullptr) {
    TextWindow* w = s.bottom;
    Unlink(w);
    support::FreeBlock(w->block);
    support::FreeBlock(w);
  }
  ReleaseUnderImage();
  s = WindowModule();
}

namespace {
// The constant exists for its initialiser, which registers the reset before main starts to use it.
[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kVideo, ResetWindowsForTest);
}  // namespace

}  // namespace tarno::screen
