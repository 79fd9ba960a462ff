// Random sequences of window operations against a naive compositor: after every step the
// under-image must equal the desktop plus every shown window but the top one, painted
// bottom to top, and the screen must equal the under-image with the top window over it.
// The seed is printed; TARNO_SEED=n repeats a run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/video.h"
#include "screen/cells.h"
#include "screen/text_window.h"
#include "screen/video_setup.h"
#include "tests/screen/screen_env.h"

namespace tarno::screen {
namespace {

struct Cell {
  uint8_t ch = ' ', attr = 15;
  bool operator==(const Cell&) const = default;
};

// A full screen of cells, composed one cell at a time from the windows' fields.
class Compositor {
 public:
  Compositor(int rows, uint8_t fill_ch, uint8_t fill_attr)
      : rows_(rows), cells_(80 * rows, Cell{fill_ch, fill_attr}) {}

  // Columns and rows count from 1: (1, 1) is index 0 and (80, 25) is index 1999. There is no range
  // check, so callers ask on() first.
  Cell& at(int col, int row) { return cells_[(row - 1) * 80 + (col - 1)]; }
  bool on(int col, int row) const { return col >= 1 && col <= 80 && row >= 1 && row <= rows_; }

  // Paints the view, then the frame, then the shadow, working from the window's fields alone so
  // that the result does not depend on the drawing code under test. Parts beyond the screen edge
  // are dropped cell by cell.
  void Paint(const TextWindow& w) {
    for (int r = w.view_row; r < w.view_row + w.view_height; ++r) {
      for (int c = w.view_col; c < w.view_col + w.view_width; ++c) {
        if (!on(c, r)) continue;
        // The buffer is anchored at the window's col and row, not at the view, so a narrowed view
        // shows a cut-out of it. With col 5, row 3 and width 30, screen cell (7, 4) is one row
        // down and two columns in, at byte (30 + 2) * 2 = 64. A character byte is followed by its
        // attribute.
        const uint8_t* p = w.cells + ((r - w.row) * w.width + (c - w.col)) * 2;
        at(c, r) = {p[0], p[1]};
      }
    }
    // A first border character of 0 means no frame. Otherwise the frame lies one cell outside the
    // view on each side: a view at column 5, 30 wide, gets a frame at column 4, 32 wide.
    const bool frame = w.border[0] != 0;
    const int fx = frame ? w.view_col - 1 : w.view_col, fy = frame ? w.view_row - 1 : w.view_row;
    const int fw = frame ? w.view_width + 2 : w.view_width;
    const int fh = frame ? w.view_height + 2 : w.view_height;
    if (frame) {
      for (int r = fy; r < fy + fh; ++r) {
        for (int c = fx; c < fx + fw; ++c) {
          if (!on(c, r)) continue;
          // Stays -1 for cells inside the frame, so the contents painted above are kept. Top and
          // bottom lines are tested first and therefore own the corner cells, even when a title
          // runs along a side.
          int ch = -1;
          if (r == fy || r == fy + fh - 1) {
            ch = FrameChar(w, r == fy ? 0 : 1, c - fx, fw);
          } else if (c == fx || c == fx + fw - 1) {
            ch = FrameChar(w, c == fx ? 2 : 3, r - fy, fh);
          }
          if (ch >= 0) at(c, r) = {static_cast<uint8_t>(ch), w.border_attr};
        }
      }
    }
    // The shadow changes attributes and leaves the characters beneath readable. A frame at (4, 2),
    // 12 wide and 5 high, darkens column 16 in rows 3 to 7 and row 7 in columns 5 to 16. Attribute
    // 0 stands for no shadow.
    if (w.shadow_attr != 0) {
      for (int r = fy + 1; r <= fy + fh; ++r) {
        if (on(fx + fw, r)) at(fx + fw, r).attr = w.shadow_attr;
      }
      for (int c = fx + 1; c <= fx + fw; ++c) {
        if (on(c, fy + fh)) at(c, fy + fh).attr = w.shadow_attr;
      }
    }
  }

  // Replaces attributes through the table and leaves characters alone. Any byte can serve as the
  // index, so the table must have 256 entries.
  void Map(const uint8_t* table) {
    for (Cell& c : cells_) c.attr = table[c.attr];
  }

  const std::vector<Cell>& cells() const { return cells_; }

 private:
  // Character i of frame line `side` (0 top, 1 bottom, 2 left, 3 right) of length len.
  static int FrameChar(const TextWindow& w, int side, int i, int len) {
    const auto& b = w.border;
    // The border characters run clockwise from the top edge: 0 top, 1 top right, 2 right, 3 bottom
    // right, 4 bottom, 5 bottom left, 6 left, 7 top left. The three tables pick the first, middle
    // and last character of each side.
    static const int kFirst[4] = {7, 5, 7, 1}, kEdge[4] = {0, 4, 6, 2}, kLast[4] = {1, 3, 5, 3};
    int ch = i == 0 ? b[kFirst[side]] : i == len - 1 ? b[kLast[side]] : b[kEdge[side]];
    const int tlen_full = static_cast<int>(std::strlen(w.title));
    // The position encodes side and alignment together: 4 is side 1, the bottom, with alignment 1,
    // centred. From 12 on no title is drawn. A line of 2 cells is all corners and has no room for
    // one.
    if (w.title_pos < 12 && w.title_pos / 3 == side && tlen_full > 0 && len > 2) {
      const int tlen = std::min(tlen_full, len - 2);
      const int kind = w.title_pos % 3;
      // For a line of 12 cells and a title of 4, the start is 1 for the first alignment, 3 for the
      // centred one and 7 for the last, which ends just before the corner at 11.
      const int start = kind == 0 ? 1 : kind == 1 ? (len - tlen + 1) / 2 - 1 : len - tlen - 1;
      if (i >= start && i < start + tlen) ch = static_cast<uint8_t>(w.title[i - start]);
    }
    return ch;
  }

  int rows_;
  std::vector<Cell> cells_;
};

// Turns character and attribute pairs into cells, so video memory and the under-image can be
// compared with the model in the same form.
std::vector<Cell> Read(const uint8_t* buf, int rows) {
  std::vector<Cell> v(80 * rows);
  for (int i = 0; i < 80 * rows; ++i) v[i] = {buf[i * 2], buf[i * 2 + 1]};
  return v;
}

// First differing cell, as text.
std::string FirstDifference(const std::vector<Cell>& want, const std::vector<Cell>& got) {
  for (size_t i = 0; i < want.size(); ++i) {
    if (!(want[i] == got[i])) {
      char buf[128];
      // The index becomes a 1-based column and row, as in the window calls: index 85 is reported
      // as (6, 2).
      std::snprintf(buf, sizeof buf, "cell (%zu, %zu): want %02X/%02X, got %02X/%02X", i % 80 + 1,
                    i / 80 + 1, want[i].ch, want[i].attr, got[i].ch, got[i].attr);
      return buf;
    }
  }
  return "";
}

// Drives the real window code and keeps open_ as its own record of which windows should exist.
// Step changes both together, and Check then compares the real stack and both images with what the
// record and the window fields imply.
class RandomWindows {
 public:
  RandomWindows(uint32_t seed, int rows, uint8_t mode)
      : rng_(seed), rows_(rows), mono_(mode == 7) {}

  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // Checks the stack links and both images; the step's description goes into failures.
  bool Check(const std::string& step) {
    std::vector<TextWindow*> stack;
    TextWindow* below = nullptr;
    for (TextWindow* w = BottomWindow(); w != nullptr; w = w->above) {
      EXPECT_EQ(w->below, below) << step;
      below = w;
      stack.push_back(w);
      // A loop in the above links would keep the walk going for ever, so it gives up after 1000
      // windows and leaves the comparisons below to report it.
      if (stack.size() > 1000) break;
    }
    EXPECT_EQ(below, TopWindow()) << step;
    EXPECT_EQ(std::set<TextWindow*>(stack.begin(), stack.end()), open_) << step;
    // The set comparison folds duplicates, so the sizes are compared as well to catch a window
    // linked in twice.
    EXPECT_EQ(stack.size(), open_.size()) << step;

    Compositor under(rows_, desktop_ch_, desktop_attr_);
    TextWindow* top = TopWindow();
    // The top window is left out even when it is hidden, since the under-image is what lies
    // beneath it.
    for (TextWindow* w : stack) {
      if (w != top && w->shown) under.Paint(*w);
    }
    const std::string du = FirstDifference(under.cells(), Read(UnderImage(), rows_));
    EXPECT_EQ(du, "") << "under-image after " << step;

    Compositor screen = under;
    // The under-image was compared with its attributes unmapped. The map is applied on the way to
    // the screen, so it comes after that comparison.
    screen.Map(AttrMap());
    if (top != nullptr && top->shown) {
      Compositor top_only(rows_, 0, 0);
      top_only = screen;
      // The top window is painted with mapped attributes over the mapped under-image.
      TextWindow mapped = *top;
      std::vector<uint8_t> cells(top->cells, top->cells + top->buffer_size);
      for (size_t i = 1; i < cells.size(); i += 2) cells[i] = AttrMap()[cells[i]];
      mapped.cells = cells.data();
      mapped.border_attr = AttrMap()[top->border_attr];
      // Zero is kept as it is, because it means no shadow; sent through the map it could come out
      // as an attribute and add one.
      mapped.shadow_attr = top->shadow_attr ? AttrMap()[top->shadow_attr] : 0;
      top_only.Paint(mapped);
      screen = top_only;
    }
    const std::string ds = FirstDifference(screen.cells(), Read(platform::VideoMemory(), rows_));
    EXPECT_EQ(ds, "") << "screen after " << step;
    return du.empty() && ds.empty();
  }

  // Returns null when nothing is open. Step hands that on to the move, scroll, recolour, refresh,
  // clear, front and banner calls, so these are exercised without a window as well, while close,
  // show and view turn back first.
  TextWindow* Any() {
    if (open_.empty()) return nullptr;
    auto it = open_.begin();
    std::advance(it, Pick(0, static_cast<int>(open_.size()) - 1));
    return *it;
  }

  std::string Title() {
    std::string t;
    // A quarter of the titles are empty. The others go up to 45 characters, longer than many
    // frames, so clipping is covered too.
    const int n = Pick(0, 3) == 0 ? 0 : Pick(1, 45);
    for (int i = 0; i < n; ++i) t.push_back(static_cast<char>(Pick('A', 'z')));
    return t;
  }

  void Fill(TextWindow* w) {
    for (int r = 1; r <= w->height; ++r) {
      std::string line;
      // Characters stop at 254 because WindowWrite takes 0xFF as the start of an escape, which
      // would make the line fill fewer or more cells than the width.
      for (int c = 0; c < w->width; ++c) line.push_back(static_cast<char>(Pick(33, 254)));
      WindowWrite(line, static_cast<uint8_t>(Pick(1, 255)), 1, r, w);
    }
  }

  // Performs one random operation and returns its description for the log. Opening and stepping
  // have two numbers each out of sixteen and so come up twice as often as the others.
  std::string Step() {
    const int op = Pick(0, 15);
    TextWindow* w = Any();
    char d[160];
    switch (op) {
      case 0:
      case 1: {
        const int width = Pick(1, 80), height = Pick(1, rows_);
        // The ranges reach far beyond the screen, so windows also lie partly or wholly outside it
        // and the clipping on each side is tested.
        const int col = Pick(-90, 90), row = Pick(-60, 60);
        BorderChars b = kSingleBorder;
        const int kind = Pick(0, 3);
        if (kind == 1) b = kDoubleTopBorder;
        if (kind == 2) {
          // Starts at 1, since a first character of 0 would mean no frame.
          for (auto& ch : b) ch = static_cast<uint8_t>(Pick(1, 254));
        }
        if (kind == 3) b = kNoBorder;
        const uint8_t shadow = Pick(0, 1) ? static_cast<uint8_t>(Pick(1, 255)) : 0;
        const std::string title = Title();
        const int pos = Pick(0, 13);
        TextWindow* n = OpenWindow({.col = col,
                                    .row = row,
                                    .width = width,
                                    .height = height,
                                    .fill_attr = static_cast<uint8_t>(Pick(1, 255)),
                                    .border_attr = static_cast<uint8_t>(Pick(1, 255)),
                                    .shadow_attr = shadow,
                                    .border = b,
                                    .title_pos = static_cast<uint8_t>(pos)},
                                   title);
        // Opening may yield no window. Then nothing is recorded and the stack must be unchanged.
        // One window in four stays hidden, so hidden ones occur at any depth.
        if (n != nullptr) {
          open_.insert(n);
          Fill(n);
          if (Pick(0, 3) != 0) SetWindowShown(true, n);
        }
        std::snprintf(d, sizeof d, "open %dx%d at (%d,%d) frame %d shadow %d title %zu@%d", width,
                      height, col, row, kind, shadow, title.size(), pos);
        return d;
      }
      case 2:
        if (w == nullptr) return "close none";
        // Taken out of the record first, because after CloseWindow the pointer no longer
        // identifies the window.
        open_.erase(w);
        CloseWindow(&w);
        return "close";
      case 3:
        if (w == nullptr) return "show none";
        SetWindowShown(Pick(0, 1) != 0, w);
        return w->shown ? "show" : "hide";
      case 4:
      case 5: {
        const int dir = Pick(0, 3);
        for (int i = Pick(1, 8); i > 0; --i) MoveWindowStep(dir, w);
        std::snprintf(d, sizeof d, "step %d%s", dir, w == TopWindow() ? " (top)" : "");
        return d;
      }
      case 6: {
        const int col = Pick(-90, 90), row = Pick(-55, 55);
        MoveWindowTo(col, row, w);
        std::snprintf(d, sizeof d, "move to (%d,%d)", col, row);
        return d;
      }
      case 7:
        BringToFront(w);
        return "bring to front";
      case 8:
        ScrollWindow(Pick(0, 1), w);
        return "scroll";
      case 9: {
        if (w == nullptr) return "view none";
        // The values are kept so that the log shows the very numbers passed on; a second draw
        // would give others.
        const int l = Pick(-3, 3), t = Pick(-3, 3), r = Pick(-3, 3), b = Pick(-3, 3);
        SetWindowView(l, t, r, b, w);
        std::snprintf(d, sizeof d, "view %d %d %d %d", l, t, r, b);
        return d;
      }
      case 10: {
        TextWindow* top = TopWindow();
        if (top == nullptr) return "write none";
        // Columns and rows run from 0 to one past the window's size, so positions just outside it
        // are covered. The target is the top window, whose writes must show at once, while the
        // fill of an arbitrary window below is followed by RefreshWindow.
        WindowWrite(Title() +
                        "\xFF\x02\x4E"
                        "x\xFF\x01\x07-",
                    static_cast<uint8_t>(Pick(0, 255)), Pick(0, top->width + 1),
                    Pick(0, top->height + 1), top);
        WindowPaintAttr(Pick(0, 200), static_cast<uint8_t>(Pick(1, 255)), Pick(1, top->width),
                        Pick(1, top->height), top);
        return "write top";
      }
      case 11:
        RecolourWindow(static_cast<uint8_t>(Pick(1, 255)), w);
        return "recolour";
      case 12:
        if (w != nullptr) Fill(w);
        RefreshWindow(w);
        return "fill and refresh";
      case 13: {
        const std::string text = Pick(0, 2) ? Title() : "";
        const TextWindow* before = BannerWindow();
        // The current banner leaves the record before the call, since ShowBanner may close it and
        // the pointer would then be stale. Whatever banner exists afterwards is recorded, whether
        // new or the same, or none at all.
        if (before != nullptr) open_.erase(const_cast<TextWindow*>(before));
        ShowBanner(w, text);
        if (BannerWindow() != nullptr) open_.insert(BannerWindow());
        return "banner " + std::to_string(text.size());
      }
      case 14:
        RedrawScreen();
        return "redraw";
      default:
        ClearWindow(w);
        return "clear";
    }
  }

  // Clears just the record; the windows themselves have to be closed by the caller.
  void ForgetAll() { open_.clear(); }

  uint8_t desktop_ch_ = 0xB1, desktop_attr_ = 0x17;

 private:
  std::mt19937 rng_;
  int rows_;
  bool mono_;
  std::set<TextWindow*> open_;
};

// Text in the variable that does not start with a number gives seed 0, because strtoul returns 0
// for it.
uint32_t Seed() {
  if (const char* s = std::getenv("TARNO_SEED"))
    return static_cast<uint32_t>(std::strtoul(s, nullptr, 10));
  return std::random_device{}();
}

// One generator runs through all sequences, so they differ from each other, and a failure in a
// late one is repeated by running the whole test again with its seed. The screen starts afresh for
// each sequence, with the desktop fill that Check composes from.
void RunSequences(int rows, uint8_t mode, int sequences, int steps) {
  const uint32_t seed = Seed();
  std::printf("window stack random test: rows %d mode %d seed %u (TARNO_SEED=%u repeats it)\n",
              rows, mode, seed, seed);
  RandomWindows rw(seed, rows, mode);
  for (int s = 0; s < sequences; ++s) {
    StartScreen(rows, mode);
    SetDesktopFill(rw.desktop_ch_, rw.desktop_attr_);
    RedrawScreen();
    rw.ForgetAll();
    std::vector<std::string> log;
    for (int i = 0; i < steps; ++i) {
      log.push_back(rw.Step());
      if (!rw.Check("step " + std::to_string(i) + " of sequence " + std::to_string(s) + ": " +
                    log.back())) {
        std::string tail;
        // Shows the last 12 steps: with 30 logged it starts at 18. The comparison comes first
        // because subtracting 12 from a smaller unsigned size would wrap round.
        for (size_t k = log.size() > 12 ? log.size() - 12 : 0; k < log.size(); ++k) {
          tail += "  " + log[k] + "\n";
        }
        FAIL() << "seed " << seed << ", last steps:\n" << tail;
      }
    }
    CloseAllWindows();
    rw.ForgetAll();
    // With no window left, both images must be the bare desktop, which shows that closing restores
    // what was covered.
    ASSERT_TRUE(rw.Check("closing all"));
  }
  ResetWindowsForTest();
}

TEST(WindowStackRandom, InvariantsHoldOnA25RowColourScreen) { RunSequences(25, 3, 24, 200); }
TEST(WindowStackRandom, InvariantsHoldOnA50RowScreen) { RunSequences(50, 3, 8, 200); }
TEST(WindowStackRandom, InvariantsHoldOnAMonochromeScreen) { RunSequences(25, 7, 8, 200); }

}  // namespace
}  // namespace tarno::screen
