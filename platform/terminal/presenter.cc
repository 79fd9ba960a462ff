#include "platform/terminal/presenter.h"

#include <algorithm>
#include <cstdio>

#include "platform/cp437.h"

namespace tarno::platform {
namespace {

constexpr int kRowBytes = kScreenCols * 2;
// Updates of more than this many cells go inside synchronized-update brackets.
constexpr int kSyncThreshold = 64;
// A cursor-forward costs at most 6 bytes and every rewritten cell at least one, so longer
// gaps are never worth rewriting.
constexpr int kMaxJoinGap = 7;
// Largest SGR sequence FormatSgr builds: ESC [ 0;1;4;5;7;97;107 m.
constexpr size_t kSgrMax = 32;

// PC colour numbers are BGR, ANSI ones RGB: bits 0 and 2 change places.
int SwapRedBlue(int c) { return (c & ~5) | ((c & 1) << 2) | ((c >> 2) & 1); }

size_t DigitCount(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

void AppendNumber(int n, std::string* out) {
  char buf[12];
  const int len = std::snprintf(buf, sizeof buf, "%d", n);
  out->append(buf, static_cast<size_t>(len));
}

// ESC [ n C; n = 1 is the default and may be left out.
size_t CufLength(int n) { return n == 1 ? 3 : 3 + DigitCount(n); }

// ESC [ r ; c H with 1-based r and c; column 1 and row 1 are defaults.
size_t CupLength(int row, int col) {
  if (col == 0) return row == 0 ? 3 : 3 + DigitCount(row + 1);
  return 4 + DigitCount(row + 1) + DigitCount(col + 1);
}

}  // namespace

Presenter::Presenter(TermCaps caps) : caps_(caps) {
  for (int c = 0; c < 256; ++c) {
    glyphs_[c] = Cp437ToUtf8(static_cast<uint8_t>(c));
    canon_ch_[c] = static_cast<uint8_t>(c);
    for (int d = 0; d < c; ++d) {
      if (glyphs_[d] == glyphs_[c]) {
        canon_ch_[c] = static_cast<uint8_t>(d);
        break;
      }
    }
  }
  std::array<bool, 256> invisible{};
  for (int a = 0; a < 256; ++a) PenFor(static_cast<uint8_t>(a), &pens_[a], &invisible[a]);
  for (int a = 0; a < 256; ++a) {
    canon_attr_[a] = static_cast<uint8_t>(a);
    for (int b = 0; b < a; ++b) {
      if (pens_[b] == pens_[a] && invisible[b] == invisible[a]) {
        canon_attr_[a] = static_cast<uint8_t>(b);
        break;
      }
    }
  }
  invisible_ = invisible;
}

void Presenter::PenFor(uint8_t attr, Pen* pen, bool* invisible) const {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  const bool blink = (attr & 0x80) != 0;
  Pen p;
  *invisible = false;
  if (caps_.colors >= 16) {
    p.fg = static_cast<int8_t>(SwapRedBlue(fg));
    p.bg = static_cast<int8_t>(SwapRedBlue(bg));
    if (blink && caps_.blink_as_bright_bg) {
      p.bg = static_cast<int8_t>(p.bg + 8);
    } else {
      p.blink = blink;
    }
  } else if (caps_.colors >= 8) {
    p.fg = static_cast<int8_t>(SwapRedBlue(fg & 7));
    p.bold = (fg & 8) != 0;
    p.bg = static_cast<int8_t>(SwapRedBlue(bg));
    p.blink = blink && !caps_.blink_as_bright_bg;
  } else {
    p.reverse = bg == 7;
    p.bold = (fg & 8) != 0;
    p.underline = (fg & 7) == 1 && bg == 0;
    p.blink = blink && !caps_.blink_as_bright_bg;
    *invisible = fg == 0 && bg == 0;
  }
  *pen = p;
}

// Builds the SGR sequence that turns `from` into `to`; 0 bytes when they are equal. Turning
// an attribute off goes through a reset, which every terminal understands.
size_t Presenter::FormatSgr(const Pen& from, const Pen& to, char* buf) {
  if (from == to) return 0;
  const bool reset = (from.bold && !to.bold) || (from.underline && !to.underline) ||
                     (from.blink && !to.blink) || (from.reverse && !to.reverse) ||
                     (from.fg >= 0 && to.fg < 0) || (from.bg >= 0 && to.bg < 0);
  const Pen base = reset ? Pen{} : from;
  size_t n = 0;
  buf[n++] = '\x1b';
  buf[n++] = '[';
  auto param = [&](int v) {
    if (n > 2) buf[n++] = ';';
    if (v >= 100) buf[n++] = static_cast<char>('0' + v / 100);
    if (v >= 10) buf[n++] = static_cast<char>('0' + v / 10 % 10);
    buf[n++] = static_cast<char>('0' + v % 10);
  };
  if (reset) param(0);
  if (to.bold && !base.bold) param(1);
  if (to.underline && !base.underline) param(4);
  if (to.blink && !base.blink) param(5);
  if (to.reverse && !base.reverse) param(7);
  if (to.fg >= 0 && to.fg != base.fg) param(to.fg < 8 ? 30 + to.fg : 90 + to.fg - 8);
  if (to.bg >= 0 && to.bg != base.bg) param(to.bg < 8 ? 40 + to.bg : 100 + to.bg - 8);
  buf[n++] = 'm';
  return n;
}

void Presenter::SetTerminalSize(int cols, int rows) {
  term_cols_ = std::max(cols, 1);
  term_rows_ = std::max(rows, 1);
  repaint_ = true;
}

void Presenter::Invalidate() { repaint_ = true; }

// Bytes it takes to rewrite `count` unchanged cells from first_col on and then be ready to
// write a cell with pen `target`.
size_t Presenter::GapCost(const uint8_t* row, int first_col, int count, const Pen& target) const {
  char buf[kSgrMax];
  Pen p = pen_;
  size_t cost = 0;
  for (int i = 0; i < count; ++i) {
    const uint8_t* cell = row + (first_col + i) * 2;
    const Pen& q = pens_[cell[1]];
    cost += FormatSgr(p, q, buf) + glyphs_[cell[0]].size();
    p = q;
  }
  return cost + FormatSgr(p, target, buf);
}

void Presenter::MoveTo(int row, int col, std::string* out) {
  if (cur_row_ == row && cur_col_ == col) return;
  if (cur_row_ == row && cur_col_ >= 0 && cur_col_ < col &&
      CufLength(col - cur_col_) < CupLength(row, col)) {
    const int n = col - cur_col_;
    out->append("\x1b[");
    if (n != 1) AppendNumber(n, out);
    out->push_back('C');
  } else {
    out->append("\x1b[");
    if (row != 0 || col != 0) AppendNumber(row + 1, out);
    if (col != 0) {
      out->push_back(';');
      AppendNumber(col + 1, out);
    }
    out->push_back('H');
  }
  cur_row_ = row;
  cur_col_ = col;
}

// Gets the terminal's cursor to (row, col) of the terminal before a changed cell is
// written: by rewriting the unchanged gap when that is cheaper than a move. screen_row
// holds the shown (canonical) cells of the screen row, indexed by terminal column.
void Presenter::MoveForWrite(const uint8_t* screen_row, int row, int col, std::string* out) {
  if (cur_row_ == row && cur_col_ >= 0 && cur_col_ < col && col - cur_col_ <= kMaxJoinGap) {
    char buf[kSgrMax];
    const Pen& target = pens_[screen_row[col * 2 + 1]];
    const int gap = col - cur_col_;
    const size_t move_cost = CufLength(gap) + FormatSgr(pen_, target, buf);
    if (GapCost(screen_row, cur_col_, gap, target) < move_cost) {
      for (int c = cur_col_; c < col; ++c) {
        WriteCell(screen_row[c * 2], screen_row[c * 2 + 1], false, out);
      }
      return;
    }
  }
  MoveTo(row, col, out);
}

void Presenter::WriteCell(uint8_t ch, uint8_t attr, bool last_col, std::string* out) {
  char buf[kSgrMax];
  const Pen& p = pens_[attr];
  out->append(buf, FormatSgr(pen_, p, buf));
  pen_ = p;
  out->append(glyphs_[ch]);
  if (last_col) {
    // With autowrap off the cursor stays in the last column, but terminals differ in
    // the details: the next move is absolute.
    cur_row_ = cur_col_ = -1;
  } else {
    ++cur_col_;
  }
}

void Presenter::PlaceCursor(const HardwareCursor& cursor, std::string* out) {
  const int shape = (cursor.start_line & 0x1F) == 0 ? 0 : 1;
  if (cursor_shape_ != shape) {
    if (caps_.linux_console) {
      out->append(shape == 0 ? "\x1b[?6c" : "\x1b[?2c");
    } else {
      out->append(shape == 0 ? "\x1b[1 q" : "\x1b[3 q");
    }
    cursor_shape_ = shape;
  }
  if (cursor_visible_ != 1) {
    out->append("\x1b[?25h");
    cursor_visible_ = 1;
  }
  MoveTo(cursor.row - top_, cursor.col - left_, out);
}

void Presenter::Render(const ScreenView& view, std::string* out) {
  if (view.cells == nullptr || out == nullptr) return;
  const int rows = std::clamp(view.rows, 1, kMaxScreenRows);
  const HardwareCursor& hc = view.cursor;
  const bool cursor_on = !CursorHidden(hc) && hc.row < rows && hc.col < kScreenCols;

  // The viewport: as large as both allow, moved only as far as it takes to hold the cursor.
  const int vh = std::min(term_rows_, rows);
  const int vw = std::min(term_cols_, kScreenCols);
  int top = std::clamp(top_, 0, rows - vh);
  int left = std::clamp(left_, 0, kScreenCols - vw);
  if (cursor_on) {
    if (hc.row < top) top = hc.row;
    if (hc.row >= top + vh) top = hc.row - vh + 1;
    if (hc.col < left) left = hc.col;
    if (hc.col >= left + vw) left = hc.col - vw + 1;
  }
  const bool full = repaint_ || rows != shown_rows_ || top != top_ || left != left_;
  repaint_ = false;
  shown_rows_ = rows;
  top_ = top;
  left_ = left;

  const size_t start = out->size();
  if (full) {
    out->append("\x1b[0m\x1b[2J");
    pen_ = Pen{};
    cur_row_ = cur_col_ = -1;
    cursor_visible_ = -1;
    cursor_shape_ = -1;
  }
  // Hidden before drawing, so it does not wander across the screen meanwhile.
  if (!cursor_on && cursor_visible_ != 0) {
    out->append("\x1b[?25l");
    cursor_visible_ = 0;
  }

  int changed = 0;
  for (int r = 0; r < vh; ++r) {
    const uint8_t* src = view.cells + static_cast<size_t>(top + r) * kRowBytes + left * 2;
    uint8_t* dst = shown_.data() + static_cast<size_t>(top + r) * kRowBytes + left * 2;
    for (int c = 0; c < vw; ++c) {
      const uint8_t attr = canon_attr_[src[c * 2 + 1]];
      const uint8_t ch = invisible_[attr] ? canon_ch_[' '] : canon_ch_[src[c * 2]];
      if (!full && dst[c * 2] == ch && dst[c * 2 + 1] == attr) continue;
      dst[c * 2] = ch;
      dst[c * 2 + 1] = attr;
      MoveForWrite(dst, r, c, out);
      WriteCell(ch, attr, c == vw - 1, out);
      ++changed;
    }
  }

  if (cursor_on) PlaceCursor(hc, out);

  if (caps_.sync_update && changed > kSyncThreshold) {
    out->insert(start, "\x1b[?2026h");
    out->append("\x1b[?2026l");
  }
}

}  // namespace tarno::platform
