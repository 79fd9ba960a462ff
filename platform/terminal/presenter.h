// The presenter: turns video memory into the bytes that make a terminal show it.
//
// It is pure: no I/O, no clock. It keeps a copy of what it believes the terminal shows
// (cells, the terminal's cursor position, the current SGR pen, cursor visibility and
// shape) and each Render appends only what brings the terminal from that to the new
// screen: changed cells, cursor moves between runs (a short unchanged gap is rewritten
// when that is cheaper than a move), the minimal SGR change, and the cursor last.
//
// What it relies on in the terminal: autowrap off (ESC[?7l, set when the terminal is
// opened), so writing the last column never scrolls; CUP, CUF, SGR, ED 2, DEC private
// modes 25 and 2026, DECSCUSR or, on the Linux console, ESC[?Nc.
//
// Attributes become SGR: the PC's BGR colour numbers are swapped to ANSI's RGB; with 16
// colours bright foregrounds are 90-97, with 8 colours they are bold 30-37; the blink bit
// is SGR 5, or with blink_as_bright_bg a bright background 100-107 (on fewer than 16
// colours that option simply drops the blink). In monochrome (fewer than 8 colours) no
// colour is sent: background 7 is reverse, foreground bit 3 bold, foreground 1 on
// background 0 underline, foreground 0 on background 0 a blank cell, blink SGR 5.
//
// A terminal smaller than 80 x rows shows a window of the screen that always contains the
// shown cursor (a hidden cursor keeps the window where it was); when the window moves the
// whole terminal is repainted. A larger terminal shows the screen at its top-left corner
// and the rest blank. Nothing is ever written outside the terminal.
#ifndef TARNO_PLATFORM_TERMINAL_PRESENTER_H_
#define TARNO_PLATFORM_TERMINAL_PRESENTER_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/terminal/term_caps.h"
#include "platform/video.h"

namespace tarno::platform {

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
  // SetTerminalSize or Invalidate or a change of the viewport or of the row count, starts
  // with ESC[0m ESC[2J and writes every visible cell. An update of more than 64 cells is
  // wrapped in ESC[?2026h ... ESC[?2026l when caps.sync_update is set. Afterwards the
  // presenter believes the terminal shows `view`.
  void Render(const ScreenView& view, std::string* out);

  // The screen cell (0-based row and column) shown at the terminal's top-left corner, as
  // of the last Render.
  int viewport_row() const { return top_; }
  int viewport_col() const { return left_; }

 private:
  // The SGR state of the terminal: colours as ANSI numbers 0-15 (8-15 the bright 90-97 /
  // 100-107 ones), -1 for the terminal's default.
  struct Pen {
    int8_t fg = -1;
    int8_t bg = -1;
    bool bold = false;
    bool underline = false;
    bool blink = false;
    bool reverse = false;
    bool operator==(const Pen&) const = default;
  };

  static size_t FormatSgr(const Pen& from, const Pen& to, char* buf);
  void PenFor(uint8_t attr, Pen* pen, bool* invisible) const;
  size_t GapCost(const uint8_t* row, int first_col, int count, const Pen& target) const;
  void MoveTo(int row, int col, std::string* out);
  void MoveForWrite(const uint8_t* screen_row, int row, int col, std::string* out);
  void WriteCell(uint8_t ch, uint8_t attr, bool last_col, std::string* out);
  void PlaceCursor(const HardwareCursor& cursor, std::string* out);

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
  int shown_rows_ = 0;
  int top_ = 0;
  int left_ = 0;
  // What the terminal shows, canonical pairs at screen positions, valid inside the viewport.
  std::array<uint8_t, kVideoBytes> shown_{};
  Pen pen_;
  int cur_row_ = -1;  // the terminal's cursor in terminal cells; -1 when not known
  int cur_col_ = -1;
  int cursor_visible_ = -1;  // -1 not known, 0 hidden, 1 shown
  int cursor_shape_ = -1;    // -1 not known, 0 block, 1 underline
};

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_TERMINAL_PRESENTER_H_
