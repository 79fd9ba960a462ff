// The presenter: turns video memory into the bytes that make a terminal show it.
//
// It is pure: no I/O, no clock. It keeps a copy of what it believes the terminal shows
// (cells, the terminal's cursor position, the current SGR pen, cursor visibility and
// shape) and each Render appends only what brings the terminal from that to the new
// screen, in as few bytes as it can find:
// - rows of the new screen that are rows of the shown one moved up or down (a list or a
//   page scrolling) are moved by the terminal: a scrolling region with SU/SD or LF / ESC M
//   at its margins, or else DL and IL, when the terminal has them and the block is worth it;
// - runs of blanks are erased (EL to the end of the line, ECH for a count) where erasing
//   leaves the blank's background, that is the pen's with bce, the default one without;
// - a character repeated along a row is sent once and then REP;
// - the cursor takes the shortest way (CR, LF, BS, ESC M, CUU/CUD/CUF/CUB or CUP), and an
//   unchanged gap is rewritten when that is cheaper than a move;
// - SGR is sent only where the pen must change: a blank needs only its background;
// - the cursor comes last.
// What the terminal shows is always exactly the screen.
//
// What it relies on in the terminal: autowrap off (ESC[?7l, set when the terminal is
// opened), so writing the last column never scrolls; no output processing (raw mode), so
// LF moves down only; CUP, CUF, CUB, CUU, CUD, SGR, ED 2, DEC private modes 25 and 2026,
// DECSCUSR or, on the Linux console, ESC[?Nc; the rest only as the TermCaps say.
//
// Attributes become SGR: the PC's BGR colour numbers are swapped to ANSI's RGB; with 16
// colours bright foregrounds are 90-97, with 8 colours they are bold 30-37; the blink bit
// is SGR 5, or with blink_as_bright_bg a bright background 100-107 (on fewer than 16
// colours that option simply drops the blink). In monochrome (fewer than 8 colours) no
// colour is sent: background 7 is reverse, foreground 8 (the shadow's dark grey) dim where
// the terminal has it, other bright foregrounds bold, foreground 1 on background 0
// underline, foreground 0 on background 0 a blank cell, blink SGR 5. A window's shadow on
// the desktop is the desktop's shade characters (░ ▒ ▓) in the intense attribute there, and
// a bold shade looks like a plain one: those are drawn dim where the terminal has it.
//
// A terminal of at least 80 x 24 but smaller than the screen shows a window of it that
// always contains the shown cursor (a hidden cursor keeps the window where it was). With
// one row too few, a row that holds only one repeated cell (the desktop fill) is the one
// left out, row 1 before the last row, while the cursor is elsewhere. When the window moves
// the whole terminal is repainted. A terminal narrower than 80 or shorter than 24 shows only
// one centred line saying the size it needs. A larger terminal shows the screen at its
// top-left corner and the rest blank. Nothing is ever written outside the terminal.
#ifndef TARNO_PLATFORM_TERMINAL_PRESENTER_H_
#define TARNO_PLATFORM_TERMINAL_PRESENTER_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/term_caps.h"
#include "platform/video.h"

namespace tarno::platform {

// The smallest terminal that shows the screen rather than the too-small line.
inline constexpr int kMinTermCols = 80;
inline constexpr int kMinTermRows = 24;

// One frame to show. `cells` is borrowed for the call only and must hold rows x 80 cells
// (character byte, attribute byte); rows is clamped to 1..50. A cursor that is hidden
// (bit 5 of start_line) or placed off the screen is not shown; a shown cursor is a block
// when its start line is 0 and an underline otherwise.
struct ScreenView {
  const uint8_t* cells = nullptr;
  int rows = kMinScreenRows;
  HardwareCursor cursor;
};

class Presenter {
 public:
  explicit Presenter(TermCaps caps);

  // The terminal's size in cells (values below 1 count as 1). Until it is called the
  // terminal is taken to be large enough for the whole screen. The next Render repaints
  // everything.
  void SetTerminalSize(int cols, int rows);

  // Forgets what the terminal shows (after SIGCONT, or anything else that may have
  // drawn on it): the next Render repaints everything.
  void Invalidate();

  // Appends to *out the bytes that bring the terminal from what it shows now to `view`;
  // appends nothing when nothing visible changed. The first Render, and the first after
  // SetTerminalSize or Invalidate or a change of the viewport or of the row count, resets
  // the pen, clears the terminal (ESC[2J, in the most common blank's background where the
  // terminal erases with it) and writes every cell that differs from the cleared one. An
  // update of more than 64 cells is wrapped in ESC[?2026h ... ESC[?2026l when
  // caps.sync_update is set. Afterwards the presenter believes the terminal shows `view`.
  void Render(const ScreenView& view, std::string* out);

  // The screen cell (0-based row and column) shown at the terminal's top-left corner, as
  // of the last Render.
  int viewport_row() const { return top_; }
  int viewport_col() const { return left_; }
  // True when the last Render showed the too-small line instead of the screen.
  bool too_small() const { return too_small_; }
  // True while the terminal, as last set, is smaller than 80 x 24: Render shows the line.
  bool terminal_too_small() const { return term_cols_ < kMinTermCols || term_rows_ < kMinTermRows; }

  // The line a terminal smaller than 80 x 24 shows, centred on its middle row.
  static std::string TooSmallText(int cols, int rows);

 private:
  // The SGR state of the terminal: colours as ANSI numbers 0-15 (8-15 the bright 90-97 /
  // 100-107 ones), -1 for the terminal's default.
  struct Pen {
    int8_t fg = -1;
    int8_t bg = -1;
    bool bold = false;
    bool dim = false;
    bool underline = false;
    bool blink = false;
    bool reverse = false;
    bool operator==(const Pen&) const = default;
  };

  // A shown cell is a key: the canonical character | canonical attribute << 8, or, for a
  // cell that shows as a blank in some background (no underline, no reverse), kBlankKey +
  // 1 + that background (-1 default .. 15), whatever its character byte and foreground.
  static constexpr uint32_t kBlankKey = 0x10000;
  static constexpr uint32_t kUnknownKey = 0x20000;  // never equals a cell
  // Monochrome: a shade character in the intense attribute, drawn dim (see PenFor).
  static constexpr uint32_t kDimShade = 0x40000;
  uint32_t KeyOf(uint8_t ch, uint8_t attr) const;
  static uint32_t BlankKey(int bg) { return kBlankKey + static_cast<uint32_t>(bg + 1); }
  bool IsBlankKey(uint32_t key) const { return key >= kBlankKey && key < kUnknownKey; }
  // The background an erase leaves with the current pen; -2 when the pen must not erase.
  int EraseBackground() const;

  static size_t FormatSgr(const Pen& from, const Pen& to, bool known, char* buf);
  void PenFor(uint8_t attr, Pen* pen, bool* invisible) const;
  // The pen a cell needs: the current one when it shows the cell the same (a blank needs
  // only its background), else the attribute's.
  Pen PenForCell(const Pen& current, uint32_t key, uint8_t attr) const;
  void SetPen(const Pen& p, std::string* out);
  size_t MoveCost(int row, int col, std::string* out);
  void MoveTo(int row, int col, std::string* out) { MoveCost(row, col, out); }
  void WriteGlyph(uint8_t ch, int vw, std::string* out);
  void PlaceCursor(const HardwareCursor& cursor, std::string* out);
  void RenderTooSmall(std::string* out);
  // Moves rows of the terminal when that saves bytes; keys_ holds the new screen's keys by
  // terminal row and column, vw x vh.
  void ScrollIfWorth(int vw, int vh, std::string* out);
  void ScrollRows(int top, int bottom, int by, int vw, std::string* out);
  void RenderRow(int r, const uint8_t* src, const uint32_t* keys, int vw, std::string* out);
  size_t GapCost(const uint8_t* src, const uint32_t* keys, int from, int to,
                 const Pen& target) const;

  TermCaps caps_;
  // Per character and attribute byte: the canonical pair that shows the same (0 and 32
  // are both a blank; in monochrome many attributes look alike), its pen and glyph.
  std::array<uint8_t, 256> canon_ch_{};
  std::array<uint8_t, 256> canon_attr_{};
  std::array<bool, 256> invisible_{};  // monochrome: the character is not drawn
  std::array<Pen, 256> pens_{};
  std::array<std::string_view, 256> glyphs_{};

  int term_cols_ = kScreenCols;
  int term_rows_ = kMaxScreenRows;
  bool repaint_ = true;
  bool too_small_ = false;
  int shown_rows_ = 0;
  int top_ = 0;
  int left_ = 0;
  // What the terminal shows, by terminal row and column (vw x vh of the last Render).
  std::vector<uint32_t> shown_;
  std::vector<uint32_t> keys_;  // scratch: the new screen's keys
  Pen pen_;
  bool pen_known_ = false;
  int cur_row_ = -1;  // the terminal's cursor in terminal cells; -1 when not known
  int cur_col_ = -1;
  int cursor_visible_ = -1;  // -1 not known, 0 hidden, 1 shown
  int cursor_shape_ = -1;    // -1 not known, 0 block, 1 underline
};

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_TERMINAL_PRESENTER_H_
