/*
 * Checks the bytes a Presenter sends to bring a terminal from its last rendered screen to the next
 * one. A Screen holds the character and attribute cells and lends them out through View; Render
 * appends the difference to a string. Some tests compare that string byte for byte, others feed it
 * to a ModelTerminal and let ExpectShows compare the resulting cells with looks worked out
 * separately from the attributes. Output is relative to what was sent before, so a model has to
 * receive each render once and in order, and resizing or scribbling on it has to be paired with
 * SetTerminalSize or Invalidate on the presenter.
 */
#include "platform/terminal/presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cp437.h"

namespace tarno::platform {
namespace {

// Two bytes a cell, the character first and its attribute after it.
constexpr int kRowBytes = kScreenCols * 2;

// A screen of `rows` x 80 cells, filled with one character and attribute.
struct Screen {
  // Storage covers kMaxScreenRows whatever rows says; rows only limits what View offers. The
  // members are declared in the order rows, cells, cursor, and are initialised in that order.
  explicit Screen(int rows_in = 25, uint8_t ch = ' ', uint8_t attr = 0x07)
      : rows(rows_in), cells(static_cast<size_t>(kRowBytes) * kMaxScreenRows) {
    Fill(0, 0, kMaxScreenRows, kScreenCols, ch, attr);
    cursor.start_line = 0x20;  // hidden unless a test shows it
  }
  // Nothing is clipped here or in Set: the caller keeps row + h within kMaxScreenRows and col + w
  // within the row, or the write lands in another row or outside the vector.
  void Fill(int row, int col, int h, int w, uint8_t ch, uint8_t attr) {
    for (int r = row; r < row + h; ++r) {
      for (int c = col; c < col + w; ++c) Set(r, c, ch, attr);
    }
  }
  void Set(int row, int col, uint8_t ch, uint8_t attr) {
    // With 80 columns, row 1 column 2 is at byte 160 + 4 = 164 and its attribute at 165.
    cells[static_cast<size_t>(row) * kRowBytes + col * 2] = ch;
    cells[static_cast<size_t>(row) * kRowBytes + col * 2 + 1] = attr;
  }
  // The bytes of text are stored as they are, as CP437 codes and not as UTF-8. Text that runs past
  // the last column continues in the next row, because the rows lie end to end.
  void Put(int row, int col, std::string_view text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) {
      Set(row, col + static_cast<int>(i), static_cast<uint8_t>(text[i]), attr);
    }
  }
  uint8_t Ch(int row, int col) const {
    return cells[static_cast<size_t>(row) * kRowBytes + col * 2];
  }
  uint8_t Attr(int row, int col) const {
    return cells[static_cast<size_t>(row) * kRowBytes + col * 2 + 1];
  }
  void ShowCursor(int row, int col, uint8_t start_line = 6) {
    cursor.row = static_cast<uint8_t>(row);
    cursor.col = static_cast<uint8_t>(col);
    cursor.start_line = start_line;
  }
  // The view points into cells, so it is only good while this Screen lives; the tests take a new
  // one for each render.
  ScreenView View() const { return ScreenView{cells.data(), rows, cursor}; }

  int rows;
  std::vector<uint8_t> cells;
  HardwareCursor cursor;
};

// Up to four UTF-8 bytes of one character, packed for cheap comparison.
uint32_t Pack(std::string_view utf8) {
  // The first byte goes into the lowest eight bits, so E2 94 80 becomes 0x8094E2. An ASCII
  // character packs to its own code, which is why glyphs can be compared directly with literals
  // such as 'T'.
  uint32_t v = 0;
  for (size_t i = 0; i < utf8.size() && i < 4; ++i)
    v |= uint32_t{static_cast<uint8_t>(utf8[i])} << (8 * i);
  return v;
}

// What a terminal cell looks like: its glyph and its SGR state.
struct Look {
  uint32_t glyph = ' ';
  int fg = -1;  // ANSI 0-15, -1 default
  int bg = -1;
  bool bold = false;
  bool dim = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const Look&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Look& l) {
  std::string g;
  // Undoes Pack by taking the lowest byte first and stopping once nothing is left.
  for (uint32_t v = l.glyph; v != 0; v >>= 8) g.push_back(static_cast<char>(v & 0xff));
  return os << "'" << g << "' fg=" << l.fg << " bg=" << l.bg << " bold=" << l.bold
            << " dim=" << l.dim << " ul=" << l.underline << " blink=" << l.blink
            << " rev=" << l.reverse;
}

// A model terminal that understands exactly the sequences the presenter may send (CUP,
// CUU/CUD/CUF/CUB, CR, LF, BS, ESC M, SGR, ED 2, EL, DEC private modes 25 and 2026, DECSCUSR
// or the Linux console's ESC[?Nc, and as far as the capabilities offer them ECH, REP,
// DECSTBM, SU/SD, IL/DL) and UTF-8 text, with autowrap off and no output processing.
// Erasing leaves blanks in the pen's background with bce, in the default one without.
// Anything else, a sequence the capabilities do not offer, or a write or move outside the
// terminal, is a test failure.
class ModelTerminal {
 public:
  ModelTerminal(int cols, int rows, const TermCaps& caps = TermCaps{}) : caps_(caps) {
    Resize(cols, rows);
  }

  // A resized terminal holds junk until the program repaints it.
  void Resize(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
    Look junk;
    junk.glyph = '#';
    junk.fg = 3;
    // A cell that the presenter forgets to repaint keeps its yellow '#' and shows up in
    // ExpectShows.
    cells_.assign(static_cast<size_t>(cols) * rows, junk);
    row_ = rows - 1;
    col_ = cols - 1;
    at_edge_ = true;  // a write before the first move fails
    // The pen is junk as well: a presenter that counts on default attributes after a resize,
    // without sending a reset, paints with foreground 3.
    pen_ = junk;
    // Neither shown nor hidden: ExpectShows asks for 0 or 1, so the presenter has to state the
    // cursor's visibility again after a resize.
    cursor_visible_ = -1;
    cursor_shape_ = -1;
    margin_top_ = 0;
    margin_bottom_ = rows - 1;
  }

  // Something else drew on the terminal (a shell while the program was stopped).
  void Scribble() { Resize(cols_, rows_); }

  // Takes the whole output of a render. A sequence or character cut off at the end is a failure
  // and is not kept for the next call, while pen, cursor and cells do carry over.
  void Feed(std::string_view b) {
    size_t i = 0;
    while (i < b.size()) {
      const auto c = static_cast<uint8_t>(b[i]);
      if (c == 0x1b) {
        // Moves the flag into repeat_allowed_ and clears it, so REP is accepted only when the item
        // just before its ESC was a character. A REP that prints sets can_repeat_ again through
        // Print.
        repeat_allowed_ = std::exchange(can_repeat_, false);
        i = Escape(b, i + 1);
      } else if (c == '\r' || c == '\n' || c == '\b') {
        can_repeat_ = false;
        Control(c);
        ++i;
      } else if (c < 0x20 || c == 0x7f) {
        ADD_FAILURE() << "control byte " << int{c};
        ++i;
      } else {
        // The lead byte gives the length: E2 means 3 bytes. A continuation byte such as 94 where a
        // character should start gives 0 and is reported.
        const size_t len = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 0;
        if (len == 0 || i + len > b.size()) {
          ADD_FAILURE() << "bad UTF-8 at byte " << i;
          return;
        }
        Print(Pack(b.substr(i, len)));
        i += len;
      }
      // A failed ASSERT in a helper returns only from that helper, so the loop has to look for it;
      // otherwise one error would bring a string of follow-up errors.
      if (testing::Test::HasFatalFailure()) return;
    }
    // A render has to leave the terminal in a neutral state: no update held back and the scrolling
    // region back to the full height, since the next render may come much later.
    EXPECT_FALSE(in_sync_) << "synchronized update left open";
    EXPECT_EQ(margin_top_, 0) << "scrolling region left set";
    EXPECT_EQ(margin_bottom_, rows_ - 1) << "scrolling region left set";
  }

  const Look& At(int row, int col) const { return cells_[static_cast<size_t>(row) * cols_ + col]; }
  int cols() const { return cols_; }
  int rows() const { return rows_; }
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }
  int cursor_visible() const { return cursor_visible_; }
  int cursor_shape() const { return cursor_shape_; }  // 0 block, 1 underline, -1 never set
  int syncs() const { return syncs_; }

 private:
  Look& Cell(int row, int col) { return cells_[static_cast<size_t>(row) * cols_ + col]; }

  // Only the background survives an erase, not bold, underline or reverse. With the pen at 97;44
  // the blank gets background 4 with bce and -1 without.
  Look Erased() const {
    Look blank;
    blank.bg = caps_.bce ? pen_.bg : -1;
    return blank;
  }

  // A write in the last column leaves col_ there and sets at_edge_, and a second write would
  // overwrite the same cell. CR, CUP, setting the region and IL or DL clear the flag; LF and
  // vertical moves do not.
  void Print(uint32_t glyph) {
    ASSERT_TRUE(row_ >= 0 && row_ < rows_ && col_ >= 0 && col_ < cols_) << "write off screen";
    ASSERT_FALSE(at_edge_) << "second write into the last column at row " << row_;
    Look l = pen_;
    l.glyph = glyph;
    Cell(row_, col_) = l;
    last_glyph_ = glyph;
    can_repeat_ = true;
    if (col_ == cols_ - 1) {
      at_edge_ = true;  // autowrap off: the cursor stays
    } else {
      ++col_;
    }
  }

  // Moves rows top..bottom up by n (down when negative), erasing what they uncover.
  void ScrollBlock(int top, int bottom, int n) {
    const int h = bottom - top + 1;
    // The block is copied first because source and target rows overlap.
    std::vector<Look> block;
    for (int r = top; r <= bottom; ++r) {
      for (int c = 0; c < cols_; ++c) block.push_back(Cell(r, c));
    }
    for (int r = 0; r < h; ++r) {
      // With 20 rows and n = 1, row 0 takes row 1, and row 19 would take row 20, which is outside
      // the block and so becomes blank. With n = -1 it is row 0 that is blanked.
      const int from = r + n;
      for (int c = 0; c < cols_; ++c) {
        Cell(top + r, c) =
            from >= 0 && from < h ? block[static_cast<size_t>(from) * cols_ + c] : Erased();
      }
    }
  }

  // LF keeps the column, as there is no output processing to add a CR; that is why the expected
  // bytes hold "\n\r" where the start of the next row is wanted.
  void Control(uint8_t c) {
    if (c == '\r') {
      col_ = 0;
      at_edge_ = false;
    } else if (c == '\b') {
      ASSERT_FALSE(at_edge_) << "BS from the last column";
      if (col_ > 0) --col_;
    } else if (row_ == margin_bottom_) {
      // Scrolling happens at the bottom margin, not at the bottom of the terminal. With the region
      // at rows 2 to 21, an LF on row 21 moves those 20 rows and leaves the rest alone. The last
      // row below such a region has nowhere to go, hence the assertion in the other branch.
      ScrollBlock(margin_top_, margin_bottom_, 1);
    } else {
      ASSERT_LT(row_, rows_ - 1) << "LF on the last row scrolls nothing";
      ++row_;
    }
  }

  // Called with i just past the ESC, and returns the index of the first byte after the sequence,
  // where Feed goes on. On an error i may stop early, but it has passed the ESC, so Feed cannot
  // loop on it.
  size_t Escape(std::string_view b, size_t i) {
    if (i < b.size() && b[i] == 'M') {  // reverse index
      if (row_ == margin_top_) {
        ScrollBlock(margin_top_, margin_bottom_, -1);
      } else {
        EXPECT_GT(row_, 0) << "ESC M on the top row";
        if (row_ > 0) --row_;
      }
      return i + 1;
    }
    if (i >= b.size() || b[i] != '[') {
      ADD_FAILURE() << "ESC not followed by [ or M";
      return i;
    }
    ++i;
    bool priv = false;
    if (i < b.size() && b[i] == '?') {
      priv = true;
      ++i;
    }
    // "1;31H" gives {1, 31}, ";5H" gives {-1, 5} and a bare "H" gives an empty list. -1 marks a
    // parameter left out, which Param replaces with its default.
    std::vector<int> params;
    std::string cur;
    bool space = false;
    for (; i < b.size(); ++i) {
      const char c = b[i];
      if (c >= '0' && c <= '9') {
        cur.push_back(c);
      } else if (c == ';') {
        params.push_back(cur.empty() ? -1 : std::atoi(cur.c_str()));
        cur.clear();
      } else if (c == ' ') {
        space = true;
      } else {
        break;
      }
    }
    if (i >= b.size()) {
      ADD_FAILURE() << "sequence cut short";
      return i;
    }
    // The last parameter has no ';' after it. Without this condition a bare "K" would give {-1}
    // and fail the check that EL comes without parameters.
    if (!cur.empty() || !params.empty())
      params.push_back(cur.empty() ? -1 : std::atoi(cur.c_str()));
    Apply(priv, space, params, b[i]);
    return i + 1;
  }

  static int Param(const std::vector<int>& p, size_t i, int def) {
    // Zero counts as left out, as it does for cursor moves and counts on a terminal.
    return i < p.size() && p[i] > 0 ? p[i] : def;
  }

  void Apply(bool priv, bool space, const std::vector<int>& p, char final) {
    // A space before the final byte is accepted only in DECSCUSR. This test comes first, so such a
    // sequence never reaches the switch below.
    if (space) {
      ASSERT_EQ(final, 'q');
      ASSERT_EQ(p.size(), 1u);
      ASSERT_TRUE(p[0] == 1 || p[0] == 3) << "DECSCUSR " << p[0];
      cursor_shape_ = p[0] == 1 ? 0 : 1;
      return;
    }
    if (priv) {
      ASSERT_EQ(p.size(), 1u);
      if (final == 'c') {
        ASSERT_TRUE(p[0] == 2 || p[0] == 6);
        // The console's sizes 6 and 2 are mapped to the same 0 and 1 as DECSCUSR 1 and 3, so
        // ExpectShows need not know which form was sent.
        cursor_shape_ = p[0] == 6 ? 0 : 1;
      } else if (final == 'h' || final == 'l') {
        const bool on = final == 'h';
        if (p[0] == 25) {
          cursor_visible_ = on ? 1 : 0;
        } else if (p[0] == 2026) {
          // Opening twice and closing without an opening both leave on equal to in_sync_ and fail.
          ASSERT_NE(on, in_sync_) << "unbalanced synchronized update";
          in_sync_ = on;
          if (on) ++syncs_;
        } else {
          ADD_FAILURE() << "private mode " << p[0];
        }
      } else {
        ADD_FAILURE() << "private sequence ending " << final;
      }
      return;
    }
    const int n = Param(p, 0, 1);
    switch (final) {
      case 'H': {
        // Positions count from 1 on the wire and from 0 here: "12H" goes to row 11, column 0.
        const int r = Param(p, 0, 1) - 1;
        const int c = Param(p, 1, 1) - 1;
        ASSERT_LE(p.size(), 2u);
        ASSERT_TRUE(r < rows_ && c < cols_) << "CUP outside to " << r << "," << c;
        row_ = r;
        col_ = c;
        at_edge_ = false;
        break;
      }
      case 'A':
      case 'B': {
        ASSERT_LE(p.size(), 1u);
        const int to = row_ + (final == 'A' ? -n : n);
        ASSERT_TRUE(to >= 0 && to < rows_) << "vertical move off the terminal";
        // A real terminal stops such a move at the margin, so a move that starts inside the region
        // has to end inside it. Moves that start outside are let through.
        ASSERT_TRUE(row_ < margin_top_ || row_ > margin_bottom_ ||
                    (to >= margin_top_ && to <= margin_bottom_))
            << "vertical move across a margin";
        row_ = to;
        break;
      }
      case 'C': {
        ASSERT_LE(p.size(), 1u);
        ASSERT_LT(col_ + n, cols_) << "CUF past the right edge";
        // After a write in the last column the cursor has not moved past the cell, so relative
        // moves are refused until something sets the column again.
        ASSERT_FALSE(at_edge_);
        col_ += n;
        break;
      }
      case 'D': {
        ASSERT_LE(p.size(), 1u);
        ASSERT_FALSE(at_edge_) << "CUB from the last column";
        ASSERT_GE(col_ - n, 0) << "CUB past the left edge";
        col_ -= n;
        break;
      }
      case 'J': {
        ASSERT_EQ(Param(p, 0, 0), 2);
        // The cursor stays where it was, which is why the first render still sends a move after
        // its clear.
        cells_.assign(cells_.size(), Erased());
        break;
      }
      case 'K':
        ASSERT_TRUE(caps_.erase_line);
        ASSERT_TRUE(p.empty());
        // Erases from the cursor's own cell to the right edge and leaves the cursor in place; ECH
        // below does the same for n cells.
        for (int c = col_; c < cols_; ++c) Cell(row_, c) = Erased();
        break;
      case 'X':
        ASSERT_TRUE(caps_.erase_chars);
        ASSERT_LE(col_ + n, cols_) << "ECH past the right edge";
        for (int c = col_; c < col_ + n; ++c) Cell(row_, c) = Erased();
        break;
      case 'b': {
        ASSERT_TRUE(caps_.repeat_char);
        ASSERT_TRUE(repeat_allowed_) << "REP not right after a character";
        ASSERT_TRUE(!caps_.repeat_ascii_only || last_glyph_ < 0x80) << "REP after non-ASCII";
        // REP counts the extra copies: one character followed by "29b" fills 30 cells. Going
        // through Print keeps the check on the right edge.
        for (int k = 0; k < n; ++k) Print(last_glyph_);
        break;
      }
      case 'r': {
        ASSERT_TRUE(caps_.scroll_region);
        // "3;22r" makes rows 2 to 21 the region and a bare "r" the whole terminal. Either one
        // sends the cursor home, so the presenter has to place it again afterwards.
        const int t = Param(p, 0, 1) - 1;
        const int bot = Param(p, 1, rows_) - 1;
        ASSERT_TRUE(t < bot && bot < rows_) << "bad region " << t << ".." << bot;
        margin_top_ = t;
        margin_bottom_ = bot;
        row_ = col_ = 0;
        at_edge_ = false;
        break;
      }
      case 'S':
      case 'T':
        ASSERT_TRUE(caps_.scroll_up_down);
        ScrollBlock(margin_top_, margin_bottom_, final == 'S' ? n : -n);
        break;
      case 'L':
      case 'M':
        ASSERT_TRUE(caps_.insert_delete_line);
        ASSERT_TRUE(row_ >= margin_top_ && row_ <= margin_bottom_);
        // The rows from the cursor down to the bottom margin move, whereas SU and SD move the
        // whole region wherever the cursor is.
        ScrollBlock(row_, margin_bottom_, final == 'M' ? n : -n);
        col_ = 0;
        at_edge_ = false;
        break;
      case 'm':
        Sgr(p);
        break;
      default:
        ADD_FAILURE() << "sequence ending " << final;
    }
  }

  void Sgr(std::vector<int> p) {
    // A bare "m" is a reset. The copy of the list is there to be added to.
    if (p.empty()) p.push_back(0);
    // Codes apply from left to right, so "0;37;40" resets first and then colours. Codes that
    // switch off a single attribute, such as 22, are reported as failures: bold or blink ends only
    // with a reset, after which colours have to be sent again.
    for (int v : p) {
      if (v <= 0) {
        pen_ = Look{};
      } else if (v == 1) {
        pen_.bold = true;
      } else if (v == 2) {
        ASSERT_TRUE(caps_.dim) << "SGR 2 without dim";
        pen_.dim = true;
      } else if (v == 4) {
        pen_.underline = true;
      } else if (v == 5) {
        pen_.blink = true;
      } else if (v == 7) {
        pen_.reverse = true;
      } else if (v >= 30 && v <= 37) {
        pen_.fg = v - 30;
      } else if (v >= 40 && v <= 47) {
        pen_.bg = v - 40;
      } else if (v >= 90 && v <= 97) {
        // The bright range continues the first eight colours: 97 gives 15, and 100 as a background
        // gives 8.
        pen_.fg = v - 90 + 8;
      } else if (v >= 100 && v <= 107) {
        pen_.bg = v - 100 + 8;
      } else {
        ADD_FAILURE() << "SGR " << v;
      }
    }
  }

  TermCaps caps_;
  int cols_ = 0;
  int rows_ = 0;
  std::vector<Look> cells_;
  int row_ = 0;
  int col_ = 0;
  // Set while the cursor rests on a last-column cell already written, and by Resize.
  bool at_edge_ = false;
  Look pen_;
  // What REP repeats, packed as in Look.
  uint32_t last_glyph_ = ' ';
  bool can_repeat_ = false;      // the last thing received was a character
  bool repeat_allowed_ = false;  // ... before the sequence being decoded
  int margin_top_ = 0;
  int margin_bottom_ = 0;
  int cursor_visible_ = -1;
  int cursor_shape_ = -1;
  // Not touched by Resize; Feed checks that it is off at the end of its input.
  bool in_sync_ = false;
  int syncs_ = 0;
};

// Two cells look alike when their glyphs and pens do; a blank without underline or reverse
// shows only its background.
Look Seen(Look l) {
  // A reversed blank shows the foreground and an underlined one shows a line, so those are
  // compared in full. Otherwise a blank in 37;40 equals one in 97;40 but not one on the default
  // background.
  if (l.glyph == ' ' && !l.underline && !l.reverse) {
    Look blank;
    blank.bg = l.bg;
    return blank;
  }
  return l;
}

// How an attribute must look, written out from the PC's colour table.
Look ExpectedLook(const TermCaps& caps, uint8_t ch, uint8_t attr) {
  // The PC keeps blue in bit 0 and red in bit 2, ANSI the other way round, so 1 becomes 4 and 4
  // becomes 1. Attribute 0x1E gives foreground 6 -> 3, plus 8 for bright, which is SGR 93, and
  // background 1 -> 4, which is SGR 44.
  static constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int fg = attr & 15;
  const int bg = (attr >> 4) & 7;
  const bool blink = (attr & 0x80) != 0;
  Look l;
  l.glyph = Pack(Cp437ToUtf8(ch));
  if (caps.colors >= 16) {
    l.fg = kPcToAnsi[fg & 7] + (fg & 8);
    // Bit 7 means either blink or a bright background. Attribute 0xC7 has background 4, which
    // becomes 1; read as bright it is 9, sent as SGR 101.
    l.bg = kPcToAnsi[bg] + (blink && caps.blink_as_bright_bg ? 8 : 0);
    l.blink = blink && !caps.blink_as_bright_bg;
  } else if (caps.colors >= 8) {
    l.fg = kPcToAnsi[fg & 7];
    l.bold = fg >= 8;
    l.bg = kPcToAnsi[bg];
    // With eight colours there is no bright background to show, so when bit 7 is not blink it has
    // no effect: 0x87 looks like 0x07.
    l.blink = blink && !caps.blink_as_bright_bg;
  } else {
    // Without colours the attributes stand in: 0x70 is reversed, 0x01 and 0x09 are underlined, and
    // 0x08 is dim if the terminal can do that and bold if not.
    l.reverse = bg == 7;
    l.dim = fg == 8 && bg == 0 && caps.dim;
    l.bold = fg >= 8 && !l.dim;
    // The three shade characters are dimmed where other bright characters are made bold, provided
    // dim is available.
    if (l.bold && caps.dim && ch >= 0xB0 && ch <= 0xB2) l.bold = false, l.dim = true;
    l.underline = (fg & 7) == 1 && bg == 0;
    l.blink = blink && !caps.blink_as_bright_bg;
    // Black on black would hide the character, and with no colours only a blank can do that.
    if (fg == 0 && bg == 0) l.glyph = ' ';
  }
  return l;
}

// Checks that the model terminal shows exactly the screen through the presenter's viewport,
// blank beyond it, and the cursor where and as it should be; a terminal below 80 x 24 shows
// only the too-small line.
void ExpectShows(const ModelTerminal& term, const Presenter& p, const TermCaps& caps,
                 const Screen& s) {
  // ASSERT ends only this function, so a caller that loops has to ask HasFatalFailure before going
  // on.
  if (term.cols() < 80 || term.rows() < 24) {
    ASSERT_TRUE(p.too_small());
    std::string text = Presenter::TooSmallText(term.cols(), term.rows());
    if (static_cast<int>(text.size()) > term.cols()) text.resize(static_cast<size_t>(term.cols()));
    // Both divisions round down: with 3 rows the line is on row 1, and text cut to the full width
    // starts at column 0.
    const int row = (term.rows() - 1) / 2;
    const int col0 = (term.cols() - static_cast<int>(text.size())) / 2;
    for (int r = 0; r < term.rows(); ++r) {
      for (int c = 0; c < term.cols(); ++c) {
        Look want;
        if (r == row && c >= col0 && c < col0 + static_cast<int>(text.size())) {
          // Works because the line is plain ASCII, whose packed glyph is the character code.
          want.glyph = static_cast<uint8_t>(text[static_cast<size_t>(c - col0)]);
        }
        ASSERT_EQ(Seen(term.At(r, c)), Seen(want)) << "too-small terminal cell " << r << "," << c;
      }
    }
    ASSERT_EQ(term.cursor_visible(), 0);
    return;
  }
  ASSERT_FALSE(p.too_small());
  const int vh = std::min(term.rows(), s.rows);
  const int vw = std::min(term.cols(), kScreenCols);
  const int top = p.viewport_row();
  const int left = p.viewport_col();
  // The viewport may not reach past the screen: 24 of 25 rows leave only 0 and 1 as its top row.
  ASSERT_TRUE(top >= 0 && top + vh <= s.rows) << "viewport row " << top;
  ASSERT_TRUE(left >= 0 && left + vw <= kScreenCols) << "viewport col " << left;
  for (int r = 0; r < term.rows(); ++r) {
    for (int c = 0; c < term.cols(); ++c) {
      // Beyond the viewport the want is a blank on the default background, -1, which differs from
      // a blank on PC black, 0. The margin therefore may not be painted with attribute 0x07.
      const Look want = r < vh && c < vw
                            ? ExpectedLook(caps, s.Ch(top + r, left + c), s.Attr(top + r, left + c))
                            : Look{};
      if (!(Seen(term.At(r, c)) == Seen(want))) {
        FAIL() << "terminal cell " << r << "," << c << " shows " << term.At(r, c) << ", want "
               << want;
      }
    }
  }
  const HardwareCursor& hc = s.cursor;
  if (!CursorHidden(hc) && hc.row < s.rows && hc.col < kScreenCols) {
    ASSERT_EQ(term.cursor_visible(), 1);
    // The cursor is placed relative to the viewport. Together with the model's bounds this also
    // proves that the viewport was moved to contain a visible cursor.
    ASSERT_EQ(term.cursor_row(), hc.row - top);
    ASSERT_EQ(term.cursor_col(), hc.col - left);
    // The low five bits hold the start line; 0 means the cursor fills the cell from the top.
    ASSERT_EQ(term.cursor_shape(), (hc.start_line & 0x1f) == 0 ? 0 : 1);
  } else {
    ASSERT_EQ(term.cursor_visible(), 0);
  }
}

std::string Esc(std::string_view s) { return "\x1b[" + std::string(s); }

// --- Exact bytes --------------------------------------------------------------------

TermCaps XtermCaps();
TermCaps TmuxCaps(int colors);
TermCaps LinuxCaps();

// XtermCaps has bce, so one clear in black paints almost the whole screen and only the six
// characters remain to be written.
TEST(PresenterBytes, FirstRenderClearsInTheCommonBackgroundThenShortestMoves) {
  Presenter p(XtermCaps());
  p.SetTerminalSize(80, 25);
  Screen s;
  s.Put(0, 0, "AB", 0x1F);  // bright white on blue
  s.Put(0, 2, "C", 0x14);   // red on blue
  s.Put(1, 0, "xyz", 0x07);
  std::string out;
  p.Render(s.View(), &out);
  EXPECT_EQ(out, Esc("0;40m") + Esc("2J") + Esc("?25l") + Esc("H") + Esc("97;44mAB") + Esc("31mC") +
                     "\n\r" + Esc("37;40mxyz"));

  s.Set(0, 1, 'b', 0x1F);
  out.clear();
  p.Render(s.View(), &out);
  // After xyz the cursor is at row 1, column 3, and the change is at row 0, column 1. These three
  // bytes are shorter than a CUP, and the colours follow once the cursor is in place.
  EXPECT_EQ(out, "\x1bM\b\b" + Esc("97;44mb")) << "up one, back two";

  out.clear();
  p.Render(s.View(), &out);
  EXPECT_EQ(out, "") << "nothing changed";
  s.Set(1, 1, 0, 0x0E);  // byte 0 shows as a blank: only its background matters
  p.Render(s.View(), &out);
  EXPECT_EQ(out, "\n\b" + Esc("40m "));

  // Without bce the clear leaves default blanks, which no PC colour shows.
  Presenter q(TmuxCaps(8));
  q.SetTerminalSize(80, 25);
  out.clear();
  q.Render(s.View(), &out);
  // The three sequences take 4, 4 and 6 bytes, hence 14.
  EXPECT_EQ(out.substr(0, 14), Esc("0m") + Esc("2J") + Esc("?25l"));
  EXPECT_GT(out.size(), 1900u) << "every blank written";
}

TEST(PresenterBytes, RunsOnARowJoinOrMove) {
  struct Case {
    const char* name;
    std::vector<int> cols;  // cells changed to 'X', attribute 0x07
    uint8_t gap_attr;       // attribute of column 11 beforehand
    std::string want;
  };
  // Rewriting unchanged cells pays while it is no longer than a move. One cell costs 1 byte
  // against 3 for ESC[C, and three cost 3 against 4, but 19 cells cost more than the 5 bytes of
  // ESC[19C. A gap in other colours would also need SGR before and after it.
  const Case cases[] = {
      {"gap of one plain cell rewritten", {10, 12}, 0x07, Esc("1;11HXaX")},
      {"gap of three rewritten", {10, 14}, 0x07, Esc("1;11HXaaaX")},
      {"long gap moved over", {10, 30}, 0x07, Esc("1;11HX") + Esc("19CX")},
      {"gap needing other colours moved over", {10, 12}, 0x70, Esc("1;11HX") + Esc("CX")},
      {"adjacent cells one run", {10, 11}, 0x07, Esc("1;11HXX")},
      {"move to column 1", {0}, 0x07, Esc("HX")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Presenter p(TermCaps{});
    p.SetTerminalSize(80, 25);
    Screen s(25, 'a', 0x07);
    s.Set(0, 11, 'a', c.gap_attr);
    std::string out;
    // Sets the baseline and is thrown away. The gap's attribute is already on the screen by then,
    // so column 11 is no change of its own.
    p.Render(s.View(), &out);
    for (int col : c.cols) s.Set(0, col, 'X', 0x07);
    out.clear();
    p.Render(s.View(), &out);
    EXPECT_EQ(out, c.want);
  }
}

// Pen after the first full render of white-on-black blanks: only the background 40
// (colour; a blank needs no foreground) or default (monochrome). Each case changes one cell at row
// 2, column 5 (or two neighbours).
struct SgrCase {
  int colors;
  bool bright_bg;
  std::vector<uint8_t> attrs;  // attributes of consecutive cells from column 5
  std::string want_after_cup;  // output after ESC[3;6H
};

TEST(PresenterBytes, AttributesBecomeMinimalSgr) {
  // An attribute that has to go off costs a reset and the colours again: from 0x87 to 0x07 it is
  // "0;37;40". When only a colour differs, only that is sent: from 0x17 to 0x07 it is "40".
  const SgrCase cases[] = {
      // 16 colours: BGR -> RGB, bright foregrounds as 90-97.
      {16, false, {0x01}, Esc("34mX")},
      {16, false, {0x04}, Esc("31mX")},
      {16, false, {0x06}, Esc("33mX")},
      {16, false, {0x09}, Esc("94mX")},
      {16, false, {0x0C}, Esc("91mX")},
      {16, false, {0x1E}, Esc("93;44mX")},
      {16, false, {0x4F}, Esc("97;41mX")},
      {16, false, {0x87}, Esc("5;37mX")},
      {16, false, {0x87, 0x07}, Esc("5;37mX") + Esc("0;37;40mX")},
      {16, false, {0x17, 0x07}, Esc("37;44mX") + Esc("40mX")},
      {16, true, {0x87}, Esc("37;100mX")},
      {16, true, {0xC7}, Esc("37;101mX")},
      // 8 colours: bright foregrounds are bold.
      {8, false, {0x0C}, Esc("1;31mX")},
      {8, false, {0x09}, Esc("1;34mX")},
      {8, false, {0x06}, Esc("33mX")},
      {8, false, {0x0F, 0x07}, Esc("1;37mX") + Esc("0;37;40mX")},
      {8, false, {0x87}, Esc("5;37mX")},
      {8, true, {0x87}, Esc("37mX")},
      // Monochrome: reverse, bold, underline, blank, blink; never a colour.
      {2, false, {0x07}, "X"},
      {2, false, {0x70}, Esc("7mX")},
      {2, false, {0x0F}, Esc("1mX")},
      {2, false, {0x01}, Esc("4mX")},
      {2, false, {0x09}, Esc("1;4mX")},
      {2, false, {0x11}, "X"},
      {2, false, {0x00}, ""},  // a blank stays a blank,
      {2, false, {0x87}, Esc("5mX")},
      {2, false, {0x70, 0x07}, Esc("7mX") + Esc("0mX")},
  };
  for (const SgrCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "colors " << c.colors << " bright_bg " << c.bright_bg
                                    << " first attr " << int{c.attrs[0]});
    TermCaps caps;
    caps.colors = c.colors;
    caps.blink_as_bright_bg = c.bright_bg;
    Presenter p(caps);
    p.SetTerminalSize(80, 25);
    Screen s;
    std::string out;
    p.Render(s.View(), &out);
    for (size_t i = 0; i < c.attrs.size(); ++i) s.Set(2, 5 + static_cast<int>(i), 'X', c.attrs[i]);
    out.clear();
    p.Render(s.View(), &out);
    // Where nothing visible changes, not even the move to the cell may be sent.
    EXPECT_EQ(out, c.want_after_cup.empty() ? "" : Esc("3;6H") + c.want_after_cup);
  }
}

TEST(PresenterBytes, CursorVisibilityAndShapeOnlyWhenChanged) {
  for (bool linux_console : {false, true}) {
    SCOPED_TRACE(linux_console ? "linux console" : "DECSCUSR");
    TermCaps caps;
    caps.linux_console = linux_console;
    const std::string block = linux_console ? Esc("?6c") : Esc("1 q");
    const std::string underline = linux_console ? Esc("?2c") : Esc("3 q");
    Presenter p(caps);
    p.SetTerminalSize(80, 25);
    Screen s(25, 'a', 0x07);
    s.ShowCursor(2, 3, 0);
    std::string out;
    p.Render(s.View(), &out);
    // Shape, visibility and position come last, after the cells, so the cursor ends where the
    // screen wants it. Row 2, column 3 is "3;4H".
    const std::string tail = block + Esc("?25h") + Esc("3;4H");
    // Guards the subtraction below, which is unsigned and would wrap round.
    ASSERT_GT(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);

    struct Step {
      uint8_t start_line;
      int row, col;
      std::string want;
    };
    // The steps build on each other: each expects only what differs from the state the one before
    // it left, so their order matters.
    const Step steps[] = {
        {0, 2, 3, ""},
        {6, 2, 3, underline},
        {6, 2, 4, Esc("C")},
        {0x26, 2, 4, Esc("?25l")},
        {0x26, 9, 9, ""},                   // hidden: moving it sends nothing
        {6, 4, 0, Esc("?25h") + "\n\n\r"},  // shape unchanged while hidden; down two
        {0, 4, 0, block},
        {0, 30, 0, Esc("?25l")},  // off the screen: hidden
    };
    for (const Step& st : steps) {
      s.ShowCursor(st.row, st.col, st.start_line);
      out.clear();
      p.Render(s.View(), &out);
      EXPECT_EQ(out, st.want) << "start line " << int{st.start_line} << " at " << st.row << ","
                              << st.col;
    }
  }
}

TEST(PresenterBytes, SynchronizedBracketsOnlyAroundLargeUpdates) {
  TermCaps caps;
  caps.sync_update = true;
  Presenter p(caps);
  p.SetTerminalSize(80, 25);
  Screen s;
  std::string out;
  p.Render(s.View(), &out);
  EXPECT_EQ(out.substr(0, 8), Esc("?2026h")) << "a full repaint is large";
  EXPECT_EQ(out.substr(out.size() - 8), Esc("?2026l"));

  s.Fill(3, 0, 1, 64, 'x', 0x07);
  out.clear();
  p.Render(s.View(), &out);
  // 64 changed cells go out bare and 65 are bracketed. The foreground is sent here for the first
  // time, because the blanks before needed only a background; it then stays set for the second row
  // of x.
  EXPECT_EQ(out, Esc("4H") + Esc("37m") + std::string(64, 'x'));

  s.Fill(4, 0, 1, 65, 'x', 0x07);
  out.clear();
  p.Render(s.View(), &out);
  EXPECT_EQ(out, Esc("?2026h") + "\n\r" + std::string(65, 'x') + Esc("?2026l"));
}

TEST(PresenterBytes, InvalidateAndResizeRepaintEverything) {
  Presenter p(TermCaps{});
  p.SetTerminalSize(80, 25);
  Screen s;
  std::string out;
  p.Render(s.View(), &out);
  const std::string full = out;
  // Either call has to drop what the presenter knows of the terminal, even when the size stays the
  // same. The bytes match the very first render.
  for (int i = 0; i < 2; ++i) {
    if (i == 0) p.Invalidate();
    if (i == 1) p.SetTerminalSize(80, 25);
    out.clear();
    p.Render(s.View(), &out);
    EXPECT_EQ(out, full);
  }
}

TEST(PresenterViewport, FollowsTheCursorOnAShortTerminal) {
  const TermCaps caps;
  Presenter p(caps);
  ModelTerminal term(80, 24);
  p.SetTerminalSize(80, 24);
  Screen s;
  for (int r = 0; r < 25; ++r) s.Put(r, 0, "row " + std::to_string(r + 1), 0x1E);
  s.ShowCursor(0, 5);
  std::string out;
  p.Render(s.View(), &out);
  term.Feed(out);
  EXPECT_EQ(p.viewport_row(), 0);
  ExpectShows(term, p, caps, s);

  s.ShowCursor(24, 5);  // row 25: the window moves down one row and everything is redrawn
  out.clear();
  p.Render(s.View(), &out);
  // Moving the window shifts the content of its rows, and here this leads to a clear and a full
  // repaint.
  EXPECT_EQ(out.substr(0, 8), Esc("0m") + Esc("2J"));
  term.Feed(out);
  EXPECT_EQ(p.viewport_row(), 1);
  EXPECT_EQ(term.At(0, 4).glyph, uint32_t{'2'});
  EXPECT_EQ(term.At(23, 5).glyph, uint32_t{'5'});
  ExpectShows(term, p, caps, s);

  s.ShowCursor(0, 0, 0x20);  // hidden: the window stays
  s.Put(24, 10, "!", 0x1E);
  out.clear();
  p.Render(s.View(), &out);
  // The cursor was left at column 5 and the change is at column 10, so "5C" reaches it. The
  // trailing blanks had set the background to black, hence the 44.
  EXPECT_EQ(out, Esc("?25l") + Esc("5C") + Esc("44m!")) << "the pen's foreground is still 93";
  term.Feed(out);
  ExpectShows(term, p, caps, s);

  s.ShowCursor(12, 0);  // shown inside the window: it stays
  out.clear();
  p.Render(s.View(), &out);
  // Screen row 12 less the window's top row 1 is terminal row 11, which is sent as 12.
  EXPECT_EQ(out, Esc("?25h") + Esc("12H"));
  term.Feed(out);

  s.ShowCursor(0, 0);  // shown above the window: it moves up
  out.clear();
  p.Render(s.View(), &out);
  term.Feed(out);
  EXPECT_EQ(p.viewport_row(), 0);
  ExpectShows(term, p, caps, s);
}

// One row short (80 x 24): a row that is all one cell is the one left out, row 1 first,
// unless the cursor is on it; otherwise the window follows the cursor.
TEST(PresenterViewport, OneRowShortLeavesOutTheDesktopFill) {
  struct Case {
    const char* name;
    bool top_fill, bottom_fill;
    int cursor_row;  // -1 hidden
    int want_top;
  };
  // A top of 1 leaves out row 1 of the screen and a top of 0 leaves out row 25.
  const Case cases[] = {
      {"row 1 is fill", true, false, -1, 1},
      {"row 25 is fill", false, true, -1, 0},
      {"both are fill: row 1 goes", true, true, -1, 1},
      {"row 1 is fill but holds the cursor", true, false, 0, 0},
      {"row 25 is fill but holds the cursor", false, true, 24, 1},
      {"neither: the cursor on row 25 decides", false, false, 24, 1},
      {"neither, cursor hidden: the window stays", false, false, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TermCaps caps = XtermCaps();
    Presenter p(caps);
    ModelTerminal term(80, 24, caps);
    p.SetTerminalSize(80, 24);
    Screen s(25, 0xB0, 0x17);  // the desktop fill
    // Breaks up rows 1 to 23, so only the first and the last row can count as fill.
    for (int r = 1; r < 24; ++r) s.Put(r, 2, "window " + std::to_string(r), 0x1F);
    if (!c.top_fill) s.Put(0, 0, " File  Records", 0x70);
    if (!c.bottom_fill) s.Put(24, 0, " F1 Help  Esc Cancel", 0x70);
    if (c.cursor_row >= 0) s.ShowCursor(c.cursor_row, 3);
    std::string out;
    p.Render(s.View(), &out);
    term.Feed(out);
    EXPECT_EQ(p.viewport_row(), c.want_top);
    ExpectShows(term, p, caps, s);
  }
}

TEST(PresenterViewport, TooSmallShowsOneLineUntilResized) {
  const TermCaps caps = XtermCaps();
  Presenter p(caps);
  // One column too few is enough to be too small, even with rows to spare.
  ModelTerminal term(79, 30, caps);
  p.SetTerminalSize(79, 30);
  Screen s(25, 'x', 0x1F);
  std::string out;
  p.Render(s.View(), &out);
  term.Feed(out);
  EXPECT_TRUE(p.too_small());
  EXPECT_NE(out.find("The terminal is 79 x 30: make it at least 80 x 24"), std::string::npos);
  ExpectShows(term, p, caps, s);
  s.Put(3, 3, "changed", 0x4E);
  out.clear();
  p.Render(s.View(), &out);
  EXPECT_EQ(out, "") << "the line stays until the terminal is resized";

  // A tiny terminal shows as much of the line as fits.
  term.Resize(10, 3);
  p.SetTerminalSize(10, 3);
  out.clear();
  p.Render(s.View(), &out);
  term.Feed(out);
  ExpectShows(term, p, caps, s);
  EXPECT_EQ(term.At(1, 0).glyph, uint32_t{'T'});

  term.Resize(80, 24);
  p.SetTerminalSize(80, 24);
  out.clear();
  p.Render(s.View(), &out);
  term.Feed(out);
  EXPECT_FALSE(p.too_small());
  ExpectShows(term, p, caps, s);
}

// The exact bytes of the cheap paths: erasing, repeating and moving rows.
TEST(PresenterBytes, EraseRepeatAndMoveRowsWhereTheTerminalCan) {
  struct Case {
    const char* name;
    TermCaps caps;
    void (*change)(Screen*);
    std::string want;
  };
  auto list = [](Screen* s, int first) {
    for (int i = 0; i < 20; ++i) {
      const int n = first + i;
      // Entry n sits on row 2 + n - first, so a list starting at 1 is the list starting at 0 moved
      // up by one, with entry 20 new on row 21. Its letter is 'a' + 20, which is 'u'.
      s->Put(2 + i, 4, "entry " + std::to_string(n) + " " + std::string(20, 'a' + n % 26), 0x1F);
    }
  };
  // The table needs plain function pointers, and only lambdas without captures convert to them. A
  // static variable can be used in them without being captured.
  static auto list_fn = list;
  TermCaps bare = XtermCaps();
  bare.erase_chars = bare.repeat_char = bare.scroll_region = bare.insert_delete_line = false;
  TermCaps lines = XtermCaps();
  lines.scroll_region = false;
  TermCaps no_su = LinuxCaps();
  // In the scrolled list only row 21 is written again: "aaaa", then "entry 20 " and 20 letters,
  // which ends at column 33, and 47 more 'a' up to column 80. Without a region, deleting a line at
  // row 2 and inserting one at row 21 has the same effect, as the second step puts the rows below
  // back in place.
  const Case cases[] = {
      {"end of a row erased", XtermCaps(), [](Screen* s) { s->Fill(0, 30, 1, 50, ' ', 0x07); },
       Esc("1;31H") + Esc("K")},
      {"a run erased by count", XtermCaps(), [](Screen* s) { s->Fill(0, 30, 1, 20, ' ', 0x07); },
       Esc("1;31H") + Esc("20X")},
      {"a run repeated", XtermCaps(), [](Screen* s) { s->Fill(0, 10, 1, 30, 0xC4, 0x1F); },
       Esc("1;11H") + Esc("97;44m") + "\xe2\x94\x80" + Esc("29b")},
      {"without ECH or REP the cells are written", bare,
       [](Screen* s) { s->Fill(0, 10, 1, 6, 'z', 0x1F); }, Esc("1;11H") + Esc("97;44m") + "zzzzzz"},
      {"a list scrolled by one: region and SU", XtermCaps(), [](Screen* s) { list_fn(s, 1); },
       Esc("3;22r") + Esc("S") + Esc("r") + Esc("22H") + "aaaa" + Esc("97;44mentry 20 u") +
           Esc("19b") + Esc("37;40ma") + Esc("46b")},
      {"the Linux console: region and LF", no_su, [](Screen* s) { list_fn(s, 1); },
       Esc("3;22r") + Esc("22H") + "\n" + Esc("r") + Esc("22H") + "aaaa" + Esc("1;44mentry 20 ") +
           std::string(20, 'u') + Esc("0;37;40m") + std::string(47, 'a')},
      {"line operations only: DL and IL", lines, [](Screen* s) { list_fn(s, 1); },
       Esc("3H") + Esc("M") + Esc("22H") + Esc("L") + "\raaaa" + Esc("97;44mentry 20 u") +
           Esc("19b") + Esc("37;40ma") + Esc("46b")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Presenter p(c.caps);
    ModelTerminal term(80, 25, c.caps);
    p.SetTerminalSize(80, 25);
    Screen s(25, 'a', 0x07);
    list(&s, 0);
    std::string out;
    p.Render(s.View(), &out);
    // The baseline is fed too, since the second output only makes sense on top of it.
    term.Feed(out);
    c.change(&s);
    out.clear();
    p.Render(s.View(), &out);
    term.Feed(out);
    // Shows that the bytes draw the right screen, so a wrong entry in the table cannot pass just
    // because the presenter agrees with it.
    ExpectShows(term, p, c.caps, s);
    EXPECT_EQ(out, c.want);
  }
}

// --- Randomised changes against the model terminal -----------------------------------

struct Config {
  const char* name;
  TermCaps caps;
  int term_cols, term_rows, screen_rows;
};

TermCaps Caps(int colors, bool sync = false, bool linux_console = false, bool bright_bg = false) {
  // Capabilities that are not set here keep the defaults of TermCaps, and the functions below
  // switch on more.
  TermCaps c;
  c.colors = colors;
  c.sync_update = sync;
  c.linux_console = linux_console;
  c.blink_as_bright_bg = bright_bg;
  return c;
}

// The capability sets of the terminals the presenter is measured on, as their descriptions
// give them, and a bare one.
TermCaps XtermCaps() {
  TermCaps c = Caps(16);
  c.bce = c.erase_chars = c.repeat_char = c.scroll_region = c.scroll_up_down = true;
  c.insert_delete_line = c.dim = true;
  return c;
}
TermCaps TmuxCaps(int colors) {
  // The 16-colour set gets synchronized updates, bce, ECH and REP for ASCII only; the 8-colour set
  // has none of these but can still scroll.
  TermCaps c = Caps(colors, colors == 16);
  c.scroll_region = c.scroll_up_down = c.insert_delete_line = c.dim = true;
  c.bce = c.erase_chars = c.repeat_char = c.repeat_ascii_only = colors == 16;
  return c;
}
TermCaps LinuxCaps() {
  // Neither REP nor SU and SD: a region here has to be scrolled by LF or ESC M at a margin.
  TermCaps c = Caps(8, false, true);
  c.bce = c.erase_chars = c.scroll_region = c.insert_delete_line = c.dim = true;
  return c;
}
TermCaps LinesOnly(int colors, bool bce) {
  TermCaps c = Caps(colors);
  // Without a scrolling region, rows can be moved only by IL and DL over the full height.
  c.insert_delete_line = true;
  c.bce = bce;
  c.erase_chars = true;
  return c;
}
TermCaps Bare(int colors) {
  TermCaps c = Caps(colors);
  // With EL gone as well, blanks have to be written out as characters.
  c.erase_line = false;
  return c;
}

uint32_t TestSeed() {
  // atoll gives 0 for text that is not a number, so such a value still means a fixed seed.
  if (const char* s = std::getenv("TARNO_TEST_SEED")) return static_cast<uint32_t>(std::atoll(s));
  return std::random_device{}();
}

TEST(PresenterModel, RandomChangesShowExactlyTheScreen) {
  TermCaps mono_dim = XtermCaps();
  mono_dim.colors = 2;
  const Config configs[] = {
      {"xterm-256color 80x25", XtermCaps(), 80, 25, 25},
      {"xterm-256color 80x24", XtermCaps(), 80, 24, 25},
      {"xterm-256color 100x30", XtermCaps(), 100, 30, 25},
      {"tmux-256color 80x25", TmuxCaps(16), 80, 25, 25},
      {"screen 80x50", TmuxCaps(8), 80, 50, 50},
      {"screen 80x24", TmuxCaps(8), 80, 24, 25},
      {"linux 80x25", LinuxCaps(), 80, 25, 25},
      {"line operations only, bce 80x43", LinesOnly(16, true), 80, 43, 43},
      {"line operations only 90x26", LinesOnly(8, false), 90, 26, 25},
      {"monochrome with dim 80x25", mono_dim, 80, 25, 25},
      {"monochrome bare 100x30", Bare(2), 100, 30, 25},
      {"16 colours bare sync 80x50", Caps(16, true), 80, 50, 50},
      {"bright backgrounds 80x24", Caps(16, false, false, true), 80, 24, 25},
      {"too small 60x20", XtermCaps(), 60, 20, 25},
      {"wide and short 200x5", Caps(16, true), 200, 5, 50},
  };
  const uint32_t seed = TestSeed();
  std::cout << "presenter model seed " << seed << " (TARNO_TEST_SEED to repeat)\n";
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  // Gives 0 to n - 1; n has to be above zero. All configurations draw from the one generator, so a
  // failing step comes back only when the whole test runs with the same seed.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  const int sizes[][2] = {{80, 25}, {80, 24}, {81, 26}, {132, 60}, {40, 10}, {79, 30}};

  for (const Config& cfg : configs) {
    SCOPED_TRACE(cfg.name);
    Presenter p(cfg.caps);
    ModelTerminal term(cfg.term_cols, cfg.term_rows, cfg.caps);
    p.SetTerminalSize(cfg.term_cols, cfg.term_rows);
    Screen s(cfg.screen_rows);
    std::string out;
    for (int step = 0; step < 300; ++step) {
      SCOPED_TRACE(testing::Message() << "step " << step);
      const bool narrow = pick(2) == 0;  // few distinct cells: long runs, joins and gaps
      auto ch = [&] { return static_cast<uint8_t>(narrow ? "ab  "[pick(4)] : pick(256)); };
      auto attr = [&] {
        return static_cast<uint8_t>(narrow ? (pick(2) ? 0x07 : 0x70) : pick(256));
      };
      // Out of 100: 30 for scattered cells, 12 for rectangles, 8 for runs, 14 for moved rows, 16
      // for the cursor, 3 for scribbling and 3 for a resize. The remaining 14 change nothing.
      const int op = pick(100);
      if (op < 30) {
        for (int n = pick(6) + 1; n > 0; --n) s.Set(pick(s.rows), pick(kScreenCols), ch(), attr());
      } else if (op < 42) {
        const int r = pick(s.rows), c = pick(kScreenCols);
        // The height is 1 to rows - r and the width 1 to columns - c, so the rectangle stays on
        // the screen.
        s.Fill(r, c, pick(s.rows - r) + 1, pick(kScreenCols - c) + 1, ch(), attr());
      } else if (op < 50) {
        const int r = pick(s.rows), c = pick(kScreenCols);
        const uint8_t a = attr();
        for (int i = c; i < kScreenCols && i < c + 30; ++i) s.Set(r, i, ch(), a);
      } else if (op < 64) {  // a block of rows moved up or down, a few rows drawn anew
        const int top = pick(s.rows - 2);
        const int bottom = top + 2 + pick(s.rows - top - 2);
        // bottom lies between top + 2 and the last row, and by is at most bottom - top, so at
        // least one row of the block is really moved.
        const int by = 1 + pick(std::min(6, bottom - top));
        const size_t w = kRowBytes;
        uint8_t* base = s.cells.data();
        if (pick(2) == 0) {
          // memmove, because the two ranges overlap when by is smaller than the number of rows
          // moved.
          std::memmove(base + top * w, base + (top + by) * w, (bottom - top + 1 - by) * w);
          for (int r = bottom - by + 1; r <= bottom; ++r)
            s.Put(r, 0, "new " + std::to_string(step), attr());
        } else {
          std::memmove(base + (top + by) * w, base + top * w, (bottom - top + 1 - by) * w);
          for (int r = top; r < top + by; ++r) s.Fill(r, 0, 1, kScreenCols, ch(), attr());
        }
      } else if (op < 80) {
        static constexpr uint8_t kStarts[] = {0, 6, 0x20, 0x26, 1, 0x40};
        // The three extra rows and columns sometimes put the cursor off the screen, where it has
        // to be hidden.
        s.ShowCursor(pick(s.rows + 3), pick(kScreenCols + 3), kStarts[pick(6)]);
      } else if (op < 83) {
        // The presenter cannot see that the terminal was overwritten, so without Invalidate it
        // would send only differences and leave the junk standing.
        term.Scribble();
        p.Invalidate();
      } else if (op < 86) {
        // Two of the sizes, 40 x 10 and 79 x 30, are too small, so runs go into that state and out
        // again.
        const int* sz = sizes[pick(6)];
        term.Resize(sz[0], sz[1]);
        p.SetTerminalSize(sz[0], sz[1]);
      }
      out.clear();
      p.Render(s.View(), &out);
      term.Feed(out);
      ExpectShows(term, p, cfg.caps, s);
      // Once model and screen disagree, later steps would only repeat the error.
      if (testing::Test::HasFatalFailure()) return;
      out.clear();
      p.Render(s.View(), &out);
      // A render has to record everything it sent, the cursor and the too-small line included, or
      // it would send some of it again here.
      ASSERT_EQ(out, "") << "a second render of the same screen";
    }
  }
}

// Cells that look alike are not rewritten: blank bytes 0 and 32, and in monochrome the
// attributes that show the same way.
TEST(PresenterModel, LookAlikeCellsSendNothing) {
  Presenter colour(Caps(16));
  Presenter mono(Caps(2));
  Screen s(25, ' ', 0x07);
  s.Put(1, 0, "k", 0x00);
  std::string out;
  colour.Render(s.View(), &out);
  // Both baselines go into the same string, which is cleared before anything is compared.
  mono.Render(s.View(), &out);

  s.Fill(0, 0, 1, 80, 0, 0x07);  // byte 0 is a blank too
  s.Put(1, 0, "z", 0x00);        // black on black in monochrome: still a blank
  out.clear();
  colour.Render(s.View(), &out);
  // The blanks drawn after the k need only a black background, which its pen already has, so no
  // SGR is due. The row of zero bytes sends nothing either.
  EXPECT_EQ(out, Esc("2Hz")) << "the pen of the black-on-black k is still set";
  s.Fill(2, 0, 1, 80, ' ', 0x03);  // cyan and white are the same plain text in monochrome
  out.clear();
  // The monochrome presenter has not rendered since the baseline, so this one call covers all
  // three changes.
  mono.Render(s.View(), &out);
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace tarno::platform
