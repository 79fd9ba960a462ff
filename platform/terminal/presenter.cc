#include "platform/terminal/presenter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/cp437.h"

namespace tarno::platform {
namespace {

constexpr int kRowBytes = kScreenCols * 2;
// Updates of more than this many cells go inside synchronized-update brackets.
constexpr int kSyncThreshold = 64;
// A move costs at most 8 bytes and every rewritten cell at least one, so longer gaps are
// never worth rewriting.
constexpr int kMaxJoinGap = 8;
// Largest SGR sequence FormatSgr builds: ESC [ 0;1;2;4;5;7;97;107 m.
constexpr size_t kSgrMax = 32;
// What moving a block of rows costs beyond its sequences, roughly: the region set and reset
// and the cursor moves around them.
constexpr int kScrollOverhead = 16;

// PC colour numbers are BGR, ANSI ones RGB: bits 0 and 2 change places.
int SwapRedBlue(int c) { return (c & ~5) | ((c & 1) << 2) | ((c >> 2) & 1); }

size_t DigitCount(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

void AppendNumber(int n, std::string* out) {
  char buf[12];
  const int len = std::snprintf(buf, sizeof buf, "%d", n);
  out->append(buf, static_cast<size_t>(len));
}

// ESC [ n X for a count n; n = 1 is the default and is left out.
size_t CountedLength(int n) { return n == 1 ? 3 : 3 + DigitCount(n); }

void AppendCounted(int n, char final_byte, std::string* out) {
  out->append("\x1b[");
  if (n != 1) AppendNumber(n, out);
  out->push_back(final_byte);
}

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
    p.fg = static_cast<int8_t>(SwapRedBlue(fg & 7) + (fg & 8));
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
    // Dark grey, the shadow's colour, is dimmer than the text rather than brighter.
    p.dim = fg == 8 && bg == 0 && caps_.dim;
    p.bold = (fg & 8) != 0 && !p.dim;
    p.underline = (fg & 7) == 1 && bg == 0;
    p.blink = blink && !caps_.blink_as_bright_bg;
    *invisible = fg == 0 && bg == 0;
  }
  *pen = p;
}

uint32_t Presenter::KeyOf(uint8_t ch, uint8_t attr) const {
  const uint8_t a = canon_attr_[attr];
  const uint8_t c = invisible_[a] ? canon_ch_[' '] : canon_ch_[ch];
  const Pen& p = pens_[a];
  if (c == canon_ch_[' '] && !p.underline && !p.reverse) return BlankKey(p.bg);
  const bool dim_shade = caps_.colors < 8 && caps_.dim && p.bold && c >= 0xB0 && c <= 0xB2;
  return c | static_cast<uint32_t>(a) << 8 | (dim_shade ? kDimShade : 0);
}

int Presenter::EraseBackground() const {
  if (!pen_known_ || pen_.reverse || pen_.underline) return -2;
  return caps_.bce ? pen_.bg : -1;
}

Presenter::Pen Presenter::PenForCell(const Pen& current, uint32_t key, uint8_t attr) const {
  // A blank shows only its background: keep the rest of the pen when it can be kept.
  if (pen_known_ && IsBlankKey(key) && !current.reverse && !current.underline) {
    const int bg = static_cast<int>(key - kBlankKey) - 1;
    if (current.bg == bg) return current;
    if (bg >= 0) {
      Pen p = current;
      p.bg = static_cast<int8_t>(bg);
      return p;
    }
  }
  if (key & kDimShade) {
    Pen p = pens_[canon_attr_[attr]];
    p.bold = false;
    p.dim = true;
    return p;
  }
  return pens_[canon_attr_[attr]];
}

// Builds the SGR sequence that turns `from` into `to`; 0 bytes when they are equal and
// `known`. Turning an attribute off goes through a reset, which every terminal understands.
size_t Presenter::FormatSgr(const Pen& from, const Pen& to, bool known, char* buf) {
  if (known && from == to) return 0;
  const bool reset = !known || (from.bold && !to.bold) || (from.dim && !to.dim) ||
                     (from.underline && !to.underline) || (from.blink && !to.blink) ||
                     (from.reverse && !to.reverse) || (from.fg >= 0 && to.fg < 0) ||
                     (from.bg >= 0 && to.bg < 0);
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
  if (to.dim && !base.dim) param(2);
  if (to.underline && !base.underline) param(4);
  if (to.blink && !base.blink) param(5);
  if (to.reverse && !base.reverse) param(7);
  if (to.fg >= 0 && to.fg != base.fg) param(to.fg < 8 ? 30 + to.fg : 90 + to.fg - 8);
  if (to.bg >= 0 && to.bg != base.bg) param(to.bg < 8 ? 40 + to.bg : 100 + to.bg - 8);
  buf[n++] = 'm';
  return n;
}

void Presenter::SetPen(const Pen& p, std::string* out) {
  char buf[kSgrMax];
  out->append(buf, FormatSgr(pen_, p, pen_known_, buf));
  pen_ = p;
  pen_known_ = true;
}

void Presenter::SetTerminalSize(int cols, int rows) {
  term_cols_ = std::max(cols, 1);
  term_rows_ = std::max(rows, 1);
  repaint_ = true;
}

void Presenter::Invalidate() { repaint_ = true; }

std::string Presenter::TooSmallText(int cols, int rows) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "The terminal is %d x %d: make it at least %d x %d", cols, rows,
                kMinTermCols, kMinTermRows);
  return buf;
}

// The cheapest way from the terminal's cursor to (row, col): CUP, or a vertical part (LF,
// ESC M, CUU, CUD) and a horizontal one (CR, BS, CUB, CUF, CR then CUF). Appends it when
// out is not null; returns its length either way.
size_t Presenter::MoveCost(int row, int col, std::string* out) {
  if (cur_row_ == row && cur_col_ == col) return 0;
  size_t best = CupLength(row, col);
  int v_kind = -1, h_kind = -1;  // -1: CUP
  if (cur_row_ >= 0) {
    const int dr = row - cur_row_;
    size_t v = 0;
    int vk = 0;  // 0 none, 1 LF, 2 CUD, 3 ESC M, 4 CUU
    if (dr > 0) {
      v = std::min<size_t>(static_cast<size_t>(dr), CountedLength(dr));
      vk = static_cast<size_t>(dr) <= CountedLength(dr) ? 1 : 2;
    } else if (dr == -1) {
      v = 2, vk = 3;
    } else if (dr < 0) {
      v = CountedLength(-dr), vk = 4;
    }
    // 0 none, 1 CUF, 2 BS, 3 CUB, 4 CR, 5 CR CUF
    size_t h = col == 0 ? 1 : 1 + CountedLength(col);
    int hk = col == 0 ? 4 : 5;
    if (cur_col_ >= 0) {
      const int dc = col - cur_col_;
      if (dc == 0) {
        h = 0, hk = 0;
      } else if (dc > 0 && CountedLength(dc) < h) {
        h = CountedLength(dc), hk = 1;
      } else if (dc < 0 && static_cast<size_t>(-dc) < h && -dc <= 3) {
        h = static_cast<size_t>(-dc), hk = 2;
      } else if (dc < 0 && CountedLength(-dc) < h) {
        h = CountedLength(-dc), hk = 3;
      }
    }
    if (v + h < best) best = v + h, v_kind = vk, h_kind = hk;
  }
  if (out != nullptr) {
    if (v_kind < 0) {
      out->append("\x1b[");
      if (row != 0 || col != 0) AppendNumber(row + 1, out);
      if (col != 0) {
        out->push_back(';');
        AppendNumber(col + 1, out);
      }
      out->push_back('H');
    } else {
      const int dr = row - cur_row_;
      if (v_kind == 1) out->append(static_cast<size_t>(dr), '\n');
      if (v_kind == 2) AppendCounted(dr, 'B', out);
      if (v_kind == 3) out->append("\x1bM");
      if (v_kind == 4) AppendCounted(-dr, 'A', out);
      const int dc = col - cur_col_;
      if (h_kind == 1) AppendCounted(dc, 'C', out);
      if (h_kind == 2) out->append(static_cast<size_t>(-dc), '\b');
      if (h_kind == 3) AppendCounted(-dc, 'D', out);
      if (h_kind == 4 || h_kind == 5) out->push_back('\r');
      if (h_kind == 5) AppendCounted(col, 'C', out);
    }
    cur_row_ = row;
    cur_col_ = col;
  }
  return best;
}

void Presenter::WriteGlyph(uint8_t ch, int vw, std::string* out) {
  out->append(glyphs_[ch]);
  // With autowrap off the cursor stays in the terminal's last column: the row is known,
  // but terminals differ in the details of the column.
  (void)vw;
  if (cur_col_ >= 0) cur_col_ = cur_col_ + 1 < term_cols_ ? cur_col_ + 1 : -1;
}

// Bytes it takes to rewrite the unchanged cells [from, to) of a row and then be ready to
// write a cell with pen `target`.
size_t Presenter::GapCost(const uint8_t* src, const uint32_t* keys, int from, int to,
                          const Pen& target) const {
  char buf[kSgrMax];
  Pen p = pen_;
  size_t cost = 0;
  for (int i = from; i < to; ++i) {
    const Pen q = PenForCell(p, keys[i], src[i * 2 + 1]);
    cost += FormatSgr(p, q, pen_known_ || i > from, buf);
    cost += glyphs_[canon_ch_[invisible_[canon_attr_[src[i * 2 + 1]]] ? ' ' : src[i * 2]]].size();
    p = q;
  }
  return cost + FormatSgr(p, target, true, buf);
}

void Presenter::RenderRow(int r, const uint8_t* src, const uint32_t* keys, int vw,
                          std::string* out) {
  uint32_t* shown = shown_.data() + static_cast<size_t>(r) * vw;
  auto glyph_of = [&](int c) {
    const uint8_t a = canon_attr_[src[c * 2 + 1]];
    return invisible_[a] ? canon_ch_[' '] : canon_ch_[src[c * 2]];
  };
  int c = 0;
  while (c < vw) {
    const uint32_t k = keys[c];
    if (k == shown[c]) {
      ++c;
      continue;
    }
    // A run of one blank: erased when that is cheaper than writing it.
    if (IsBlankKey(k) && (caps_.bce || k == BlankKey(-1))) {
      int end = c, diff = 0;
      while (end < vw && keys[end] == k) {
        if (shown[end] != k) ++diff;
        ++end;
      }
      const int n = end - c;
      const bool to_eol = caps_.erase_line && end == vw && (vw == term_cols_ || k == BlankKey(-1));
      const size_t cost = to_eol ? 3 : CountedLength(n) + (end < vw ? 4 : 0);
      if ((to_eol || caps_.erase_chars) && static_cast<size_t>(diff) > cost + 1) {
        MoveTo(r, c, out);
        const int bg = static_cast<int>(k - kBlankKey) - 1;
        if (EraseBackground() != bg) SetPen(pens_[canon_attr_[src[c * 2 + 1]]], out);
        if (to_eol) {
          out->append("\x1b[K");
        } else {
          AppendCounted(n, 'X', out);
        }
        std::fill(shown + c, shown + end, k);
        c = end;
        continue;
      }
    }
    // Get there: by rewriting a short unchanged gap when that is cheaper than a move.
    const uint8_t attr = src[c * 2 + 1];
    const Pen target = PenForCell(pen_, k, attr);
    if (cur_row_ == r && cur_col_ >= 0 && cur_col_ < c && c - cur_col_ <= kMaxJoinGap) {
      char buf[kSgrMax];
      const size_t move_cost = MoveCost(r, c, nullptr) + FormatSgr(pen_, target, pen_known_, buf);
      if (GapCost(src, keys, cur_col_, c, target) < move_cost) {
        for (int g = cur_col_; g < c; ++g) {
          SetPen(PenForCell(pen_, keys[g], src[g * 2 + 1]), out);
          WriteGlyph(glyph_of(g), vw, out);
        }
      }
    }
    MoveTo(r, c, out);
    SetPen(PenForCell(pen_, k, attr), out);
    WriteGlyph(glyph_of(c), vw, out);
    shown[c] = k;
    ++c;
    // The same cell again: REP where the terminal repeats and that is shorter.
    if (caps_.repeat_char && (!caps_.repeat_ascii_only || glyphs_[glyph_of(c - 1)].size() == 1)) {
      int n = 0;
      while (c + n < vw && keys[c + n] == k) ++n;
      const size_t direct = static_cast<size_t>(n) * glyphs_[glyph_of(c - 1)].size();
      if (n > 0 && CountedLength(n) < direct) {
        AppendCounted(n, 'b', out);
        std::fill(shown + c, shown + c + n, k);
        c += n;
        cur_col_ = c < term_cols_ && cur_col_ >= 0 ? c : -1;
      }
    }
  }
}

void Presenter::ScrollIfWorth(int vw, int vh, std::string* out) {
  if (!caps_.scroll_region && !caps_.insert_delete_line) return;
  if (vh < 3) return;
  // Row fingerprints, then per row the cells that differ in place and from an erased row.
  auto hash_row = [&](const uint32_t* row) {
    uint64_t h = 1469598103934665603ull;
    for (int c = 0; c < vw; ++c) h = (h ^ row[c]) * 1099511628211ull;
    return h;
  };
  const bool keep_pen = pen_known_ && !pen_.reverse && !pen_.underline &&
                        !(caps_.bce && vw != term_cols_ && pen_.bg != -1);
  const uint32_t erased = BlankKey(keep_pen && caps_.bce ? pen_.bg : -1);
  std::vector<uint64_t> nh(static_cast<size_t>(vh)), sh(static_cast<size_t>(vh));
  std::vector<int> in_place(static_cast<size_t>(vh)), from_blank(static_cast<size_t>(vh));
  int total_diff = 0;
  for (int r = 0; r < vh; ++r) {
    const uint32_t* nk = keys_.data() + static_cast<size_t>(r) * vw;
    const uint32_t* sk = shown_.data() + static_cast<size_t>(r) * vw;
    nh[r] = hash_row(nk);
    sh[r] = hash_row(sk);
    for (int c = 0; c < vw; ++c) {
      in_place[r] += nk[c] != sk[c];
      from_blank[r] += nk[c] != erased;
    }
    total_diff += in_place[r];
  }
  if (total_diff <= kScrollOverhead) return;
  auto rows_equal = [&](int new_row, int shown_row) {
    return nh[new_row] == sh[shown_row] &&
           std::equal(keys_.data() + static_cast<size_t>(new_row) * vw,
                      keys_.data() + static_cast<size_t>(new_row + 1) * vw,
                      shown_.data() + static_cast<size_t>(shown_row) * vw);
  };
  int best_gain = 0, best_top = 0, best_bottom = 0, best_by = 0;
  for (int d = 1; d < vh - 1; ++d) {
    for (int dir : {1, -1}) {
      // Runs of new rows r equal to shown row r + d * dir.
      int r = dir > 0 ? 0 : d;
      const int last = dir > 0 ? vh - 1 - d : vh - 1;
      while (r <= last) {
        if (!rows_equal(r, r + d * dir)) {
          ++r;
          continue;
        }
        const int s = r;
        int gain = 0;
        while (r <= last && rows_equal(r, r + d * dir)) gain += in_place[r++];
        const int e = r - 1;
        const int cost = kScrollOverhead + static_cast<int>(DigitCount(d)) * 2;
        if (gain <= cost) continue;  // the moved rows alone must pay for the move
        // The rows the move leaves erased.
        const int x0 = dir > 0 ? e + 1 : s - d;
        for (int x = x0; x < x0 + d; ++x) gain -= from_blank[x] - in_place[x];
        if (gain - cost > best_gain) {
          best_gain = gain - cost;
          best_top = dir > 0 ? s : s - d;
          best_bottom = dir > 0 ? e + d : e;
          best_by = d * dir;
        }
      }
    }
  }
  if (best_by == 0) return;
  if (!keep_pen) SetPen(Pen{}, out);
  ScrollRows(best_top, best_bottom, best_by, vw, out);
}

// Moves terminal rows top..bottom up by `by` (down when negative); the rows it uncovers are
// erased, which ScrollIfWorth has made leave `erased` blanks.
void Presenter::ScrollRows(int top, int bottom, int by, int vw, std::string* out) {
  const int n = std::abs(by);
  const bool whole = top == 0 && bottom == term_rows_ - 1;
  const uint32_t erased = BlankKey(EraseBackground());
  if (caps_.scroll_region) {
    if (!whole) {
      out->append("\x1b[");
      AppendNumber(top + 1, out);
      out->push_back(';');
      AppendNumber(bottom + 1, out);
      out->push_back('r');
      cur_row_ = cur_col_ = 0;  // setting the region homes the cursor
    }
    if (caps_.scroll_up_down) {
      AppendCounted(n, by > 0 ? 'S' : 'T', out);
    } else if (by > 0) {
      MoveTo(bottom, 0, out);
      out->append(static_cast<size_t>(n), '\n');
    } else {
      MoveTo(top, 0, out);
      for (int i = 0; i < n; ++i) out->append("\x1bM");
    }
    if (!whole) {
      out->append("\x1b[r");
      cur_row_ = cur_col_ = 0;
    } else {
      cur_row_ = cur_col_ = -1;
    }
  } else {
    // Delete lines where rows leave the block, insert where they enter it.
    const int del_at = by > 0 ? top : bottom - n + 1;
    const int ins_at = by > 0 ? bottom - n + 1 : top;
    auto line_op = [&](int row, char op) {
      MoveTo(row, 0, out);
      AppendCounted(n, op, out);
      cur_col_ = -1;  // some terminals put the cursor in column 1, some leave it
    };
    const bool rows_below = bottom < term_rows_ - 1;
    if (by > 0) {
      line_op(del_at, 'M');
      if (rows_below) line_op(ins_at, 'L');
    } else {
      if (rows_below) line_op(del_at, 'M');
      line_op(ins_at, 'L');
    }
  }
  // The shown rows move as the terminal's did.
  const size_t w = static_cast<size_t>(vw);
  uint32_t* base = shown_.data();
  if (by > 0) {
    std::copy(base + (top + n) * w, base + (bottom + 1) * w, base + top * w);
    std::fill(base + (bottom - n + 1) * w, base + (bottom + 1) * w, erased);
  } else {
    std::copy_backward(base + top * w, base + (bottom - n + 1) * w, base + (bottom + 1) * w);
    std::fill(base + top * w, base + (top + n) * w, erased);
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

void Presenter::RenderTooSmall(std::string* out) {
  if (too_small_ && !repaint_) return;
  too_small_ = true;
  repaint_ = false;
  shown_rows_ = 0;  // the next screen is painted afresh
  out->append("\x1b[0m\x1b[2J");
  pen_ = Pen{};
  pen_known_ = true;
  out->append("\x1b[?25l");
  cursor_visible_ = 0;
  std::string text = TooSmallText(term_cols_, term_rows_);
  if (static_cast<int>(text.size()) > term_cols_) text.resize(static_cast<size_t>(term_cols_));
  cur_row_ = cur_col_ = -1;
  MoveTo((term_rows_ - 1) / 2, (term_cols_ - static_cast<int>(text.size())) / 2, out);
  out->append(text);
  cur_row_ = cur_col_ = -1;
}

void Presenter::Render(const ScreenView& view, std::string* out) {
  if (view.cells == nullptr || out == nullptr) return;
  const int rows = std::clamp(view.rows, 1, kMaxScreenRows);
  const HardwareCursor& hc = view.cursor;
  const bool cursor_on = !CursorHidden(hc) && hc.row < rows && hc.col < kScreenCols;

  if (term_cols_ < kMinTermCols || term_rows_ < kMinTermRows) {
    RenderTooSmall(out);
    return;
  }
  const bool was_too_small = std::exchange(too_small_, false);

  // The viewport: as large as both allow. One row short, it leaves out a row that is all
  // one cell (row 1 first); otherwise it moves only as far as it takes to hold the cursor.
  const int vh = std::min(term_rows_, rows);
  const int vw = std::min(term_cols_, kScreenCols);
  auto uniform = [&](int r) {
    const uint8_t* row = view.cells + static_cast<size_t>(r) * kRowBytes;
    for (int c = 1; c < kScreenCols; ++c) {
      if (row[c * 2] != row[0] || row[c * 2 + 1] != row[1]) return false;
    }
    return true;
  };
  int top = std::clamp(top_, 0, rows - vh);
  if (rows - vh == 1) {
    if (uniform(0)) {
      top = 1;
    } else if (uniform(rows - 1)) {
      top = 0;
    }
  }
  int left = std::clamp(left_, 0, kScreenCols - vw);
  if (cursor_on) {
    if (hc.row < top) top = hc.row;
    if (hc.row >= top + vh) top = hc.row - vh + 1;
    if (hc.col < left) left = hc.col;
    if (hc.col >= left + vw) left = hc.col - vw + 1;
  }
  const bool full = repaint_ || was_too_small || rows != shown_rows_ || top != top_ ||
                    left != left_ || shown_.size() != static_cast<size_t>(vw) * vh;
  repaint_ = false;
  shown_rows_ = rows;
  top_ = top;
  left_ = left;

  keys_.resize(static_cast<size_t>(vw) * vh);
  for (int r = 0; r < vh; ++r) {
    const uint8_t* src = view.cells + static_cast<size_t>(top + r) * kRowBytes + left * 2;
    uint32_t* k = keys_.data() + static_cast<size_t>(r) * vw;
    for (int c = 0; c < vw; ++c) k[c] = KeyOf(src[c * 2], src[c * 2 + 1]);
  }

  const size_t start = out->size();
  if (full) {
    // Clear in the most common blank background where the terminal erases with it and
    // nothing outside the screen would take that colour.
    int counts[17] = {};
    for (uint32_t k : keys_) {
      if (IsBlankKey(k)) ++counts[k - kBlankKey];
    }
    int best = 0;
    if (caps_.bce && vw == term_cols_ && vh == term_rows_) {
      for (int i = 1; i < 17; ++i) {
        if (counts[i] > counts[best]) best = i;
      }
    }
    Pen clear;
    clear.bg = static_cast<int8_t>(best - 1);
    pen_known_ = false;
    SetPen(clear, out);
    out->append("\x1b[2J");
    shown_.assign(static_cast<size_t>(vw) * vh, BlankKey(caps_.bce ? clear.bg : -1));
    cur_row_ = cur_col_ = -1;
    cursor_visible_ = -1;
    cursor_shape_ = -1;
  }
  // Hidden before drawing, so it does not wander across the screen meanwhile.
  if (!cursor_on && cursor_visible_ != 0) {
    out->append("\x1b[?25l");
    cursor_visible_ = 0;
  }
  if (!full) ScrollIfWorth(vw, vh, out);

  int changed = 0;
  for (size_t i = 0; i < keys_.size(); ++i) changed += keys_[i] != shown_[i];
  if (changed > 0) {
    for (int r = 0; r < vh; ++r) {
      const uint8_t* src = view.cells + static_cast<size_t>(top + r) * kRowBytes + left * 2;
      RenderRow(r, src, keys_.data() + static_cast<size_t>(r) * vw, vw, out);
    }
  }

  if (cursor_on) PlaceCursor(hc, out);

  if (caps_.sync_update && changed > kSyncThreshold) {
    out->insert(start, "\x1b[?2026h");
    out->append("\x1b[?2026l");
  }
}

}  // namespace tarno::platform
