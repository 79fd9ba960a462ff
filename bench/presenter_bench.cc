// Presenter benchmark: the bytes the presenter sends for each frame of a sequence of screens,
// beside what ncursesw sends for the same cells, and the time each render takes.
//
//   presenter_bench                          the built-in frames under bench/frames/
//   presenter_bench --frames DIR NAME...     DIR/NAME.txt + DIR/NAME.attr, in that order
//   presenter_bench --term T ...             only terminal type T (repeatable); default
//                                            xterm-256color, tmux-256color, screen, linux
//   presenter_bench --draw-frames DIR        writes the drawn built-in frames to DIR
//
// One line a frame and terminal:
//   bench presenter frame=NAME bytes=N ncurses_bytes=M ratio=N/M us=T term=TERM
// then a summary a terminal and the targets: ratio at most 1.0 on every frame, mean ratio
// under 0.8, a one-cell change under 24 bytes, every render under 200 us. Without ncursesw
// the curses columns read "-". A frame file that is not a screen dump is refused with
// "FILE:LINE: reason" and exit code 2.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/headless/screen_dump.h"
#include "platform/terminal/presenter.h"
#include "platform/terminal/term_caps.h"
#include "platform/video.h"
#ifdef TARNO_HAVE_NCURSES
#include <clocale>

#include "bench/curses_counter.h"
#endif

namespace tarno::bench {
namespace {

using platform::HardwareCursor;
using platform::kScreenCols;
using platform::Presenter;
using platform::ScreenView;
using platform::TermCaps;

constexpr int kRows = 25;
constexpr int kRowBytes = kScreenCols * 2;

// One screen as rows of two-byte cells, the character first and then its attribute. The size of
// cells must match rows, so code that replaces one replaces the other too.
struct Frame {
  std::string name;
  int rows = kRows;
  std::vector<uint8_t> cells = std::vector<uint8_t>(static_cast<size_t>(kRowBytes) * kRows);

  // Cells outside the screen are dropped, which lets the drawing helpers below run over an edge
  // without checks of their own. Row 4, column 42 lands on bytes 724 and 725 (4 * 160 + 84).
  void Set(int r, int c, uint8_t ch, uint8_t attr) {
    if (r < 0 || r >= rows || c < 0 || c >= kScreenCols) return;
    cells[static_cast<size_t>(r) * kRowBytes + c * 2] = ch;
    cells[static_cast<size_t>(r) * kRowBytes + c * 2 + 1] = attr;
  }
  // Leaves the character alone, so a shadow or a highlight recolours whatever is already drawn
  // there.
  void SetAttr(int r, int c, uint8_t attr) {
    if (r < 0 || r >= rows || c < 0 || c >= kScreenCols) return;
    cells[static_cast<size_t>(r) * kRowBytes + c * 2 + 1] = attr;
  }
  void Fill(int r, int c, int h, int w, uint8_t ch, uint8_t attr) {
    for (int y = r; y < r + h; ++y) {
      for (int x = c; x < c + w; ++x) Set(y, x, ch, attr);
    }
  }
  // Bytes go in as character codes with no wrapping; text past the last column is lost.
  void Text(int r, int c, std::string_view s, uint8_t attr) {
    for (size_t i = 0; i < s.size(); ++i)
      Set(r, c + static_cast<int>(i), static_cast<uint8_t>(s[i]), attr);
  }
  // A double-line frame with a centred title, the inside blanked.
  void Box(int r, int c, int h, int w, uint8_t attr, std::string_view title, uint8_t title_attr) {
    // The order matters: the fill clears the inside, the edges skip the corners, and the title
    // goes last because it overwrites part of the top edge. An 18-character title in a box at
    // column 4, 72 wide, starts at column 4 + (72 - 18) / 2 = 31. An empty title leaves the edge
    // whole.
    Fill(r, c, h, w, ' ', attr);
    for (int x = c + 1; x < c + w - 1; ++x) {
      Set(r, x, 0xCD, attr);
      Set(r + h - 1, x, 0xCD, attr);
    }
    for (int y = r + 1; y < r + h - 1; ++y) {
      Set(y, c, 0xBA, attr);
      Set(y, c + w - 1, 0xBA, attr);
    }
    Set(r, c, 0xC9, attr);
    Set(r, c + w - 1, 0xBB, attr);
    Set(r + h - 1, c, 0xC8, attr);
    Set(r + h - 1, c + w - 1, 0xBC, attr);
    Text(r, c + (w - static_cast<int>(title.size())) / 2, title, title_attr);
  }
  // The window shadow: two cells to the right and one row below, dark grey on black.
  void Shadow(int r, int c, int h, int w) {
    // For a box at row 7, column 20, 10 high and 40 wide, this darkens columns 60 and 61 in rows 8
    // to 17, and the second loop darkens columns 22 to 61 in row 17.
    for (int y = r + 1; y <= r + h; ++y) {
      SetAttr(y, c + w, 0x08);
      SetAttr(y, c + w + 1, 0x08);
    }
    for (int x = c + 2; x < c + w + 2; ++x) SetAttr(r + h, x, 0x08);
  }
};

// --- The drawn frames ------------------------------------------------------------------

Frame Blank() {
  Frame f;
  f.Fill(0, 0, kRows, kScreenCols, ' ', 0x07);
  return f;
}

// A program screen: shaded desktop, menu bar, key bar.
Frame Desktop() {
  Frame f;
  f.Fill(0, 0, kRows, kScreenCols, 0xB0, 0x17);
  f.Fill(0, 0, 1, kScreenCols, ' ', 0x70);
  f.Text(0, 2, "File   Records   Reports   Tables   Setup   Help", 0x70);
  // These are the columns where the menu names above begin, so a change to the text or its spacing
  // needs new numbers here.
  for (int c : {2, 9, 19, 29, 38, 46}) f.SetAttr(0, c, 0x74);
  f.Fill(kRows - 1, 0, 1, kScreenCols, ' ', 0x70);
  f.Text(kRows - 1, 1, "F1 Help  F2 Save  F3 Find  F10 Menu  Esc Cancel", 0x70);
  // Start columns of the five key names in the key bar; they too depend on the text above.
  for (int c : {1, 10, 19, 28, 38}) {
    f.SetAttr(kRows - 1, c, 0x74);
    f.SetAttr(kRows - 1, c + 1, 0x74);
  }
  f.Text(kRows - 1, 66, "REC 12/240", 0x7E);
  return f;
}

// A data-entry form: labels and input fields in a framed window.
Frame Form() {
  Frame f = Desktop();
  f.Box(2, 4, 20, 72, 0x1F, " Cartridge record ", 0x1E);
  f.Shadow(2, 4, 20, 72);
  static constexpr const char* kLabels[] = {
      "Name",           "Calibre",       "Bullet weight",  "Bullet type",     "Powder",
      "Charge",         "Case length",   "Overall length", "Primer",          "Muzzle velocity",
      "Chamber press.", "Barrel length", "Twist",          "Ballistic coef.", "Notes"};
  static constexpr const char* kValues[] = {
      "Norma 6.5x55 Oryx", "6.5x55 SE", "156 gr",   "Oryx bonded SP", "Norma MRP",
      "46.5 gr",           "55.00 mm",  "78.00 mm", "Large rifle",    "2559 fps",
      "3800 bar",          "600 mm",    "1:8\"",    "0.348",          "Field load, zeroed 100 m"};
  // Labels and values pair up by index and take rows 4 to 18. Both arrays need an entry for each
  // of the 15 steps.
  for (int i = 0; i < 15; ++i) {
    f.Text(4 + i, 7, kLabels[i], 0x1B);
    f.Fill(4 + i, 26, 1, 30, ' ', 0x30);
    f.Text(4 + i, 26, kValues[i], 0x30);
  }
  f.Text(20, 7, "Record 12 of 240", 0x17);
  return f;
}

// ListLine pads names to 20 characters but does not cut them, so a longer name would push the
// figures after it to the right.
constexpr const char* kNames[] = {
    "Winchester .308 FMJ", "Norma 6.5x55 Oryx",   "Lapua .338 Scenar",   "Sako .243 Gamehead",
    "RWS 9.3x62 Uni",      "Hornady 7mm ELD-X",   "Federal .30-06 SP",   "Sellier 8x57 JS",
    "Geco .222 Rem HP",    "Remington .270 Core", "PPU 7x64 Soft Point", "Barnes .300 TTSX",
    "Nosler 6.5 Accubond", "Berger .284 Hybrid",  "Sierra .224 Matchk.", "Speer .357 Gold Dot",
    "Lapua 6.5 Grendel",   "Norma .300 Whisper",  "Hirtenberger 5.6x50", "Blaser 8x68 S CDC",
    "Hornady .17 V-Max",   "Federal .45-70 HP",   "RWS .22 Hornet",      "Sako 7.62x39 Arrow",
};

// The figures are computed from the index alone, so a record looks the same wherever the list is
// scrolled. Index 24 wraps round to the first name and gives number 25, 148 gr, 3252 fps and
// 0.414.
std::string ListLine(int i) {
  const int n = static_cast<int>(std::size(kNames));
  char buf[80];
  std::snprintf(buf, sizeof buf, " %3d  %-20s %4d gr %5d fps  %.3f ", i + 1, kNames[i % n],
                40 + (i * 37) % 260, 2100 + (i * 173) % 1500, 0.150 + ((i * 61) % 400) / 1000.0);
  return buf;
}

// The list window showing 20 lines from `first` on, the selected line highlighted.
Frame List(int first, int selected) {
  Frame f = Desktop();
  f.Box(2, 5, 22, 70, 0x1F, " Cartridges ", 0x1E);
  for (int i = 0; i < 20; ++i) {
    // The selection is a record index, not a window row. List(0, 3) and List(1, 4) therefore both
    // highlight screen row 6, and only the text moves beneath the bar.
    const uint8_t attr = first + i == selected ? 0x70 : 0x1B;
    // Filled before the text so that the highlight spans the full 68 columns, not just the
    // characters written.
    f.Fill(3 + i, 6, 1, 68, ' ', attr);
    f.Text(3 + i, 6, ListLine(first + i), attr);
  }
  return f;
}

// A menu pulled down from the menu bar over the list.
Frame WithMenu(Frame f) {
  static constexpr const char* kItems[] = {
      "Add record    Ins", "Edit record   Enter", "Copy record", "Delete record Del",
      "Find...       F3",  "Sort by...",          "Print list"};
  f.SetAttr(0, 9, 0x07);
  // Recolours the opened menu's name, in columns 9 to 15, with one cell of margin on either side.
  for (int c = 8; c < 17; ++c) f.SetAttr(0, c, 0x07);
  f.Box(1, 8, 9, 25, 0x70, "", 0x70);
  f.Shadow(1, 8, 9, 25);
  for (int i = 0; i < 7; ++i) {
    // The second item is drawn as the selected one. It keeps a single colour, while the others get
    // their first letter picked out below.
    const uint8_t attr = i == 1 ? 0x07 : 0x70;
    f.Fill(2 + i, 9, 1, 23, ' ', attr);
    f.Text(2 + i, 10, kItems[i], attr);
    if (i != 1) f.SetAttr(2 + i, 10, 0x74);
  }
  return f;
}

// A 40 x 10 message box with its shadow over the form.
Frame WithBox(Frame f) {
  // The frame arrives by value, so the box covers a copy and the caller can still use the screen
  // without it.
  f.Box(7, 20, 10, 40, 0x4F, " Delete record ", 0x4E);
  f.Shadow(7, 20, 10, 40);
  f.Text(9, 23, "Delete record 12 of 240?", 0x4F);
  f.Text(10, 23, "The index entries go with it.", 0x4F);
  f.Text(14, 27, "  Yes  ", 0x70);
  f.Text(14, 45, "  No  ", 0x1F);
  return f;
}

// The page writes these from column 3 and its right border is in column 79, so a line longer than
// 76 characters would run over the border. Empty strings are the blank lines between paragraphs.
constexpr const char* kManualText[] = {
    "The chamber pressure follows from the charge, the bullet's travel and the",
    "burning rate of the powder. The program takes the measured muzzle velocity",
    "and the loading data of the record and works out the pressure curve along",
    "the barrel, step by step, until the bullet leaves the muzzle.",
    "",
    "Each record holds one load: the cartridge, the bullet, the powder and its",
    "charge, the case and overall lengths, and the barrel it was fired from.",
    "Change any of them and the curve is drawn again; the peak pressure and its",
    "place in the barrel are shown below the chart.",
    "",
    "Loads whose peak lies above the maximum average pressure of the cartridge",
    "are marked in the list. Such a load must never be fired: reduce the charge",
    "in steps of no more than two per cent and measure again.",
    "",
    "The velocity at the muzzle is not the velocity at the target. The drag of",
    "the bullet depends on its shape, summed up in the ballistic coefficient,",
    "and on the air: the program corrects it for temperature, pressure and the",
    "height above sea level given in the setup. The table of the drop and the",
    "drift at each hundred metres is printed with the record.",
    "",
    "Keep the records of a barrel together: the list sorts by any field, and a",
    "search finds a record by its name, its calibre or the date it was fired.",
    "Old records stay in the file until they are deleted; the index can be",
    "rebuilt at any time from the records themselves.",
    "",
    "A record cannot be changed by two operators at once. While one edits it,",
};

// A page of the manual: a framed full-screen viewer, 22 lines of text from `first` on.
Frame TextPage(int first) {
  Frame f;
  f.Fill(0, 0, kRows, kScreenCols, ' ', 0x1E);
  f.Box(0, 0, kRows - 1, kScreenCols, 0x1F, " Manual: Pressure and velocity ", 0x1F);
  const int n = static_cast<int>(std::size(kManualText));
  // The index wraps at the end of the text, so a later start still fills the page. Starting at 3
  // instead of 0 keeps 19 of the 22 lines, each three rows higher.
  for (int i = 0; i < 22; ++i) f.Text(1 + i, 3, kManualText[(first + i) % n], 0x1E);
  f.Fill(kRows - 1, 0, 1, kScreenCols, ' ', 0x30);
  f.Text(kRows - 1, 1, "PgUp PgDn  Scroll     F1  Index     Esc  Leave the manual", 0x30);
  return f;
}

// Builds the screens in an order where each is a typical step from the one before: a typed
// character, a box opened and closed, a list scrolled, a menu dropped.
std::vector<Frame> DrawnFrames() {
  std::vector<Frame> frames;
  // Takes the frame by value, so the same screen can be added again under another name.
  auto add = [&](const char* name, Frame f) {
    f.name = name;
    frames.push_back(std::move(f));
  };
  add("blank", Blank());
  add("desktop", Desktop());
  add("form", Form());
  Frame one = Form();
  // Replaces the final x of the Name value with X in the same attribute. Exactly one cell then
  // differs from the frame before, which is the case the one-cell target measures.
  one.Set(4, 42, 'X', 0x30);
  add("form-one-cell", one);
  add("form-box", WithBox(one));
  // The same cells as before the box, so this step costs whatever it takes to restore all that the
  // box and its shadow covered.
  add("form-box-closed", one);
  add("list", List(0, 3));
  add("list-scrolled", List(1, 4));
  add("list-menu", WithMenu(List(1, 4)));
  add("list-menu-closed", List(1, 4));
  add("text-page", TextPage(0));
  add("text-scrolled", TextPage(3));
  return frames;
}

// The built-in sequence: the drawn frames and, between them, screens the programs drew
// (the window checker's three windows, one moved, one closed; the program's start screen).
constexpr const char* kBuiltInSequence[] = {
    "blank",         "desktop",          "form",           "form-one-cell",
    "form-box",      "form-box-closed",  "list",           "list-scrolled",
    "list-menu",     "list-menu-closed", "text-page",      "text-scrolled",
    "windows-three", "windows-moved",    "windows-closed", "start",
};

// Writes the characters as UTF-8 and the attributes as two hex digits a cell, high half first, so
// 0x1F becomes "1F". Each screen row is one line in both files. The directory must already exist,
// as opening the files does not create it.
bool WriteFrame(const std::string& dir, const Frame& f) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text, attr;
  for (int r = 0; r < f.rows; ++r) {
    for (int c = 0; c < kScreenCols; ++c) {
      const uint8_t* cell = &f.cells[static_cast<size_t>(r) * kRowBytes + c * 2];
      text += platform::Cp437ToUtf8(cell[0]);
      attr += kHex[cell[1] >> 4];
      attr += kHex[cell[1] & 15];
    }
    text += '\n';
    attr += '\n';
  }
  std::ofstream t(dir + "/" + f.name + ".txt", std::ios::binary);
  std::ofstream a(dir + "/" + f.name + ".attr", std::ios::binary);
  t << text;
  a << attr;
  return t.good() && a.good();
}

// --- Measuring -------------------------------------------------------------------------

TermCaps CapsFor(const std::string& term) {
  // The lookup answers for TERM and reports any other variable as unset, so settings in the user's
  // environment do not come in through it.
  return platform::DetectTermCaps([&](const char* var) -> const char* {
    return std::strcmp(var, "TERM") == 0 ? term.c_str() : nullptr;
  });
}

ScreenView ViewOf(const Frame& f) {
  HardwareCursor hidden;
  hidden.start_line = 0x20;
  return ScreenView{f.cells.data(), f.rows, hidden};
}

// Cells that differ between two frames of the same height (-1 when heights differ).
int ChangedCells(const Frame& a, const Frame& b) {
  // Frames of unequal height have buffers of unequal size; returning here keeps the loop from
  // reading past the end of the shorter one.
  if (a.rows != b.rows) return -1;
  int n = 0;
  // Steps by whole cells, so a cell whose character and attribute both change counts once.
  for (size_t i = 0; i < a.cells.size(); i += 2) {
    if (a.cells[i] != b.cells[i] || a.cells[i + 1] != b.cells[i + 1]) ++n;
  }
  return n;
}

// Collects one terminal's results over the sequence. ratios counts the frames that had a curses
// figure to compare with, and one_cell_seen tells "no such frame" apart from a count of 0 bytes.
struct Summary {
  double ratio_sum = 0;
  double ratio_max = 0;
  int ratios = 0;
  double us_max = 0;
  size_t one_cell_max = 0;
  bool one_cell_seen = false;
};

// Plays the sequence through one presenter and one curses screen, both kept from frame to frame,
// so a byte count is the cost of changing the previous screen into this one. Reordering the frames
// changes the results.
Summary RunTerminal(const std::string& term, const std::vector<Frame>& frames) {
  using Clock = std::chrono::steady_clock;
  Summary sum;
  Presenter presenter(CapsFor(term));
  presenter.SetTerminalSize(kScreenCols, frames.front().rows);
#ifdef TARNO_HAVE_NCURSES
  std::string why;
  std::unique_ptr<CursesCounter> curses = CursesCounter::Start(term, frames.front().rows, &why);
  if (curses == nullptr)
    std::printf("bench presenter term=%s ncurses skipped: %s\n", term.c_str(), why.c_str());
#endif
  std::string out;
  // Reserved up front so that growing the string does not normally fall inside the timed render.
  out.reserve(1 << 16);
  for (size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    if (i > 0 && f.rows != frames[i - 1].rows) presenter.SetTerminalSize(kScreenCols, f.rows);
    // Time the render on copies, so every repetition starts from the same terminal state.
    constexpr int kReps = 200;
    double best = 1e9;
    for (int rep = 0; rep < kReps; ++rep) {
      Presenter copy = presenter;
      out.clear();
      const auto t0 = Clock::now();
      copy.Render(ViewOf(f), &out);
      const auto t1 = Clock::now();
      // Keeps the fastest of the 200 runs, which filters out runs slowed by other work on the
      // machine.
      best = std::min(best, std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    out.clear();
    // This render is the one that counts: it moves the lasting presenter on to this frame, ready
    // for the next, and its output gives the byte figure.
    presenter.Render(ViewOf(f), &out);
    const size_t bytes = out.size();
    sum.us_max = std::max(sum.us_max, best);
    // The first frame has nothing before it to compare with, and the -1 for unequal heights can
    // never match 1.
    if (i > 0 && ChangedCells(frames[i - 1], f) == 1) {
      sum.one_cell_seen = true;
      sum.one_cell_max = std::max(sum.one_cell_max, bytes);
    }
    std::string curses_col = "-", ratio_col = "-";
#ifdef TARNO_HAVE_NCURSES
    if (curses != nullptr) {
      const size_t m = curses->Draw(f.cells.data(), f.rows);
      curses_col = std::to_string(m);
      // 30 bytes against 40 gives 0.75. When curses sends nothing there is no quotient: nothing on
      // both sides counts as 1.0, and any output from the presenter counts as 99, which misses the
      // ratio target.
      const double ratio =
          m == 0 ? (bytes == 0 ? 1.0 : 99.0) : static_cast<double>(bytes) / static_cast<double>(m);
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.2f", ratio);
      ratio_col = buf;
      sum.ratio_sum += ratio;
      sum.ratio_max = std::max(sum.ratio_max, ratio);
      ++sum.ratios;
    }
#endif
    std::printf("bench presenter frame=%s bytes=%zu ncurses_bytes=%s ratio=%s us=%.1f term=%s\n",
                f.name.c_str(), bytes, curses_col.c_str(), ratio_col.c_str(), best, term.c_str());
  }
  return sum;
}

// Returns the exit code for bad arguments, so callers can return its result directly.
int Usage() {
  std::fprintf(stderr,
               "usage: presenter_bench [--term TERM]... [--frames DIR NAME...]\n"
               "       presenter_bench --draw-frames DIR\n");
  return 2;
}

// Parses the arguments, loads every frame, then measures one terminal after another. Loading comes
// first so that an unreadable frame ends the run with code 2 before any measuring has started.
int Run(int argc, char** argv) {
  std::vector<std::string> terms;
  std::string dir;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option given last, without its value, fails this kind of test and ends up at the usage
    // message.
    if (a == "--term" && i + 1 < argc) {
      terms.push_back(argv[++i]);
    } else if (a == "--draw-frames" && i + 1 < argc) {
      const std::string out_dir = argv[++i];
      // Acts as soon as the option is met and ends the program, so arguments after it are not
      // looked at.
      for (const Frame& f : DrawnFrames()) {
        if (!WriteFrame(out_dir, f)) {
          std::fprintf(stderr, "presenter_bench: cannot write %s/%s.*\n", out_dir.c_str(),
                       f.name.c_str());
          return 2;
        }
      }
      return 0;
    } else if (a == "--frames" && i + 1 < argc) {
      dir = argv[++i];
      // Names run up to the next argument that starts with "--": "--frames d a b --term linux"
      // takes a and b and leaves --term to the outer loop.
      while (i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--") {
        names.push_back(argv[++i]);
      }
      // At least one name is required because RunTerminal takes its starting height from the first
      // frame.
      if (names.empty()) return Usage();
    } else {
      return Usage();
    }
  }
  // Without --frames the built-in sequence is read from a directory fixed when the program is
  // built. The drawn screens are read back from their files there, not drawn afresh.
  if (dir.empty()) {
    dir = TARNO_BENCH_FRAMES_DIR;
    names.assign(std::begin(kBuiltInSequence), std::end(kBuiltInSequence));
  }
  if (terms.empty()) terms = {"xterm-256color", "tmux-256color", "screen", "linux"};

  std::vector<Frame> frames;
  for (const std::string& name : names) {
    platform::ScreenDump dump;
    std::string error;
    if (!platform::ReadScreenDump(dir, name, &dump, &error)) {
      std::fprintf(stderr, "presenter_bench: %s\n", error.c_str());
      return 2;
    }
    Frame f;
    f.name = name;
    f.rows = dump.rows;
    f.cells = std::move(dump.cells);
    frames.push_back(std::move(f));
  }
#ifdef TARNO_HAVE_NCURSES
  // ncursesw encodes wide characters by the current locale, so this must be set before a curses
  // screen starts or the line-drawing characters would not go out as UTF-8.
  std::setlocale(LC_CTYPE, "C.UTF-8");
#else
  std::printf("bench presenter ncurses not built (install libncurses-dev): curses columns are -\n");
#endif

  bool all_ok = true;
  for (const std::string& term : terms) {
    const Summary s = RunTerminal(term, frames);
    const double mean = s.ratios > 0 ? s.ratio_sum / s.ratios : 0;
    std::printf(
        "bench presenter term=%s mean_ratio=%.2f max_ratio=%.2f one_cell_bytes=%zu "
        "max_us=%.1f\n",
        term.c_str(), mean, s.ratio_max, s.one_cell_max, s.us_max);
    // Prints the verdict and folds it into all_ok, which spans all terminals: one miss anywhere
    // turns the closing line to "NOT all met".
    auto target = [&](const char* what, bool ok) {
      std::printf("target term=%s %s %s\n", term.c_str(), what, ok ? "ok" : "FAIL");
      all_ok = all_ok && ok;
    };
    // With no curses figures the mean is a placeholder 0, so the ratio targets are left out
    // instead of passing on it.
    if (s.ratios > 0) {
      target("ratio<=1.0 every frame", s.ratio_max <= 1.0);
      target("mean ratio<0.8", mean < 0.8);
    }
    if (s.one_cell_seen) target("one-cell bytes<24", s.one_cell_max < 24);
    target("every frame us<200", s.us_max < 200.0);
  }
  std::printf("bench presenter targets %s\n", all_ok ? "all met" : "NOT all met");
  // A missed target shows only in the printed lines; the exit code stays 0, so a script has to
  // read the output.
  return 0;
}

}  // namespace
}  // namespace tarno::bench

int main(int argc, char** argv) { return tarno::bench::Run(argc, argv); }
