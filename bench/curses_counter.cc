/*
 * Replays 80-column text frames through ncursesw and reports how many bytes each refresh produced.
 * Curses writes to a temporary file, and the growth of that file across refresh() is the count.
 * Start sets up the curses screen and a table from attribute byte to colour pair; Draw reads that
 * table for each cell, so it needs a successful Start first. Curses keeps its current screen in a
 * global, which is why Draw and the destructor select their own with set_term.
 */
#include "bench/curses_counter.h"

// Must come before the curses header, which otherwise may leave out cchar_t, setcchar and
// mvadd_wch.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "platform/cp437.h"
#include "platform/video.h"

namespace tarno::bench {
namespace {

// PC colour numbers are BGR, curses' (ANSI) ones RGB.
short SwapRedBlue(int c) { return static_cast<short>((c & ~5) | ((c & 1) << 2) | ((c >> 2) & 1)); }

}  // namespace

struct CursesCounter::Impl {
  SCREEN* screen = nullptr;
  FILE* out = nullptr;
  FILE* in = nullptr;
  int rows = 0;
  bool colors16 = false;
  bool colors = false;
  // The colour pair of each of the 128 attributes without blink.
  short pairs[128] = {};

  // Flushes first because fstat sees only the bytes that have left the stdio buffer.
  size_t OutputSize() const {
    std::fflush(out);
    struct stat st;
    return fstat(fileno(out), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
  }
};

std::unique_ptr<CursesCounter> CursesCounter::Start(const std::string& term, int rows,
                                                    std::string* error) {
  std::unique_ptr<CursesCounter> c(new CursesCounter);
  c->impl_ = std::make_unique<Impl>();
  Impl& im = *c->impl_;
  im.out = std::tmpfile();
  im.in = std::fopen("/dev/null", "r");
  if (im.out == nullptr || im.in == nullptr) {
    *error = "no scratch file for curses output";
    return nullptr;
  }
  // With a file as output there is no window size to ask for, so newterm takes the size from these
  // two variables. They stay set for the whole process.
  setenv("LINES", std::to_string(rows).c_str(), 1);
  setenv("COLUMNS", "80", 1);
  im.screen = newterm(term.c_str(), im.out, im.in);
  if (im.screen == nullptr) {
    *error = "curses does not know TERM=" + term;
    return nullptr;
  }
  set_term(im.screen);
  im.rows = rows;
  noecho();
  raw();
  // Keeps curses from polling the input during a refresh, where pending input could cut the output
  // short.
  typeahead(-1);
  // The cursor may stay where the last write left it, so no bytes go on moving it back.
  leaveok(stdscr, TRUE);
  curs_set(0);
  if (has_colors()) {
    start_color();
    im.colors = true;
    im.colors16 = COLORS >= 16;
    // Pair 1 + bg * 16 + fg (16 colours) or 1 + bg * 8 + (fg & 7) with bold for bright
    // (8 colours); a pair the terminal cannot hold falls back to pair 0.
    for (int a = 0; a < 128; ++a) {
      // Attribute 0x1E has fg 14 and bg 1: pair 31 with colour 11 on 4 when there are 16 colours,
      // pair 15 with colour 3 on 4 when there are 8.
      const int fg = a & 15, bg = (a >> 4) & 7;
      const int pair = im.colors16 ? 1 + bg * 16 + fg : 1 + bg * 8 + (fg & 7);
      if (pair >= COLOR_PAIRS) continue;
      const short f = static_cast<short>(SwapRedBlue(fg & 7) + (im.colors16 ? (fg & 8) : 0));
      init_pair(static_cast<short>(pair), f, SwapRedBlue(bg));
      im.pairs[a] = static_cast<short>(pair);
    }
  }
  return c;
}

// Also cleans up after a failed Start, hence the null checks. The files close last because endwin
// still writes to the output.
CursesCounter::~CursesCounter() {
  if (impl_ == nullptr) return;
  if (impl_->screen != nullptr) {
    set_term(impl_->screen);
    endwin();
    delscreen(impl_->screen);
  }
  if (impl_->out != nullptr) std::fclose(impl_->out);
  if (impl_->in != nullptr) std::fclose(impl_->in);
}

size_t CursesCounter::Draw(const uint8_t* cells, int rows) {
  Impl& im = *impl_;
  set_term(im.screen);
  if (rows != im.rows) {
    resizeterm(rows, 80);
    im.rows = rows;
  }
  for (int r = 0; r < rows; ++r) {
    for (int col = 0; col < platform::kScreenCols; ++col) {
      const uint8_t* cell = cells + (static_cast<size_t>(r) * platform::kScreenCols + col) * 2;
      const uint8_t attr = cell[1];
      attr_t a = A_NORMAL;
      short pair = 0;
      if (im.colors) {
        pair = im.pairs[attr & 0x7F];
        if (!im.colors16 && (attr & 8)) a |= A_BOLD;
      } else {
        const int fg = attr & 15, bg = (attr >> 4) & 7;
        // Without colours, 0x70 turns into reverse video and 0x01 into an underline.
        if (bg == 7) a |= A_REVERSE;
        if (fg & 8) a |= A_BOLD;
        if ((fg & 7) == 1 && bg == 0) a |= A_UNDERLINE;
      }
      if (attr & 0x80) a |= A_BLINK;
      wchar_t wch[2] = {static_cast<wchar_t>(platform::Cp437ToUnicode(cell[0])), 0};
      cchar_t cc;
      setcchar(&cc, wch, a, pair, nullptr);
      mvadd_wch(r, col, &cc);
    }
  }
  // Measured after the cells are laid down, since mvadd_wch changes only curses' own window and
  // refresh() does the sending.
  const size_t before = im.OutputSize();
  refresh();
  return im.OutputSize() - before;
}

}  // namespace tarno::bench
