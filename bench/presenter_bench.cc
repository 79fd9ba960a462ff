// Presenter benchmark: bytes sent and time taken per render for typical screen updates on
// an 80 x 25 colour terminal, with the targets they must meet.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/presenter.h"
#include "platform/terminal/term_caps.h"
#include "platform/video.h"

namespace tarno::platform {
namespace {

constexpr int kRows = 25;
constexpr int kRowBytes = kScreenCols * 2;

struct Screen {
  std::vector<uint8_t> cells = std::vector<uint8_t>(static_cast<size_t>(kRowBytes) * kRows);
  HardwareCursor cursor{0x20, 7, 0, 0};  // hidden

  void Set(int r, int c, uint8_t ch, uint8_t attr) {
    cells[static_cast<size_t>(r) * kRowBytes + c * 2] = ch;
    cells[static_cast<size_t>(r) * kRowBytes + c * 2 + 1] = attr;
  }
  void Fill(int r, int c, int h, int w, uint8_t ch, uint8_t attr) {
    for (int y = r; y < r + h; ++y) {
      for (int x = c; x < c + w; ++x) Set(y, x, ch, attr);
    }
  }
  void Text(int r, int c, std::string_view s, uint8_t attr) {
    for (size_t i = 0; i < s.size() && c + static_cast<int>(i) < kScreenCols; ++i) {
      Set(r, c + static_cast<int>(i), static_cast<uint8_t>(s[i]), attr);
    }
  }
  // A double-line frame with a centred title, the inside blanked.
  void Frame(int r, int c, int h, int w, uint8_t attr, std::string_view title, uint8_t title_attr) {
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
  ScreenView View() const { return ScreenView{cells.data(), kRows, cursor}; }
};

// A program screen: shaded desktop, menu bar, status line, and a framed list window.
Screen Desktop() {
  Screen s;
  s.Fill(0, 0, kRows, kScreenCols, 0xB0, 0x17);
  s.Fill(0, 0, 1, kScreenCols, ' ', 0x70);
  s.Text(0, 2, "File   Records   Reports   Tables   Setup   Help", 0x70);
  s.Set(0, 2, 'F', 0x74);
  s.Set(0, 9, 'R', 0x74);
  s.Fill(kRows - 1, 0, 1, kScreenCols, ' ', 0x70);
  s.Text(kRows - 1, 1, "F1 Help  F2 Save  F3 Find  F10 Menu  Esc Cancel", 0x70);
  s.Text(kRows - 1, 66, "REC 12/240", 0x7E);
  return s;
}

constexpr const char* kNames[] = {
    "Winchester .308 FMJ", "Norma 6.5x55 Oryx",   "Lapua .338 Scenar",   "Sako .243 Gamehead",
    "RWS 9.3x62 Uni",      "Hornady 7mm ELD-X",   "Federal .30-06 SP",   "Sellier 8x57 JS",
    "Geco .222 Rem HP",    "Remington .270 Core", "PPU 7x64 Soft Point", "Barnes .300 TTSX",
    "Nosler 6.5 Accubond", "Berger .284 Hybrid",  "Sierra .224 Matchk.", "Speer .357 Gold Dot",
    "Lapua 6.5 Grendel",   "Norma .300 Whisper",  "Hirtenberger 5.6x50", "Blaser 8x68 S CDC",
    "Hornady .17 V-Max",   "Federal .45-70 HP",   "RWS .22 Hornet",      "Sako 7.62x39 Arrow",
};

std::string ListLine(int i) {
  const int n = static_cast<int>(std::size(kNames));
  char buf[80];
  std::snprintf(buf, sizeof buf, " %3d  %-20s %4d gr %5d fps  %.3f ", i + 1, kNames[i % n],
                40 + (i * 37) % 260, 2100 + (i * 173) % 1500, 0.150 + ((i * 61) % 400) / 1000.0);
  return buf;
}

// The list window, showing 20 lines from `first` on; the selected line in reverse.
Screen ListScreen(int first) {
  Screen s = Desktop();
  s.Frame(2, 5, 22, 70, 0x1F, " Cartridges ", 0x1E);
  for (int i = 0; i < 20; ++i) {
    const uint8_t attr = i == 3 ? 0x70 : 0x1B;
    s.Fill(3 + i, 6, 1, 68, ' ', attr);
    s.Text(3 + i, 6, ListLine(first + i), attr);
  }
  return s;
}

// A centred 40 x 10 message box over the list.
Screen WithBox(Screen s) {
  s.Frame(7, 20, 10, 40, 0x4F, " Delete record ", 0x4E);
  s.Text(9, 23, "Delete record 4 of 240?", 0x4F);
  s.Text(10, 23, "The index entries go with it.", 0x4F);
  s.Text(13, 27, "  Yes  ", 0x70);
  s.Text(13, 45, "  No  ", 0x1F);
  return s;
}

struct Result {
  size_t bytes = 0;
  double us = 0;  // slowest of the two directions
};

// Renders a, b, a, b ... `reps` times each (after `prepare` for each render) and reports the
// bytes of the first a->b and b->a renders and the mean time of the slower direction.
template <typename Prepare>
Result Measure(Presenter& p, const Screen& a, const Screen& b, int reps, bool count_both,
               Prepare prepare) {
  using Clock = std::chrono::steady_clock;
  std::string out;
  out.reserve(1 << 16);
  prepare();
  p.Render(a.View(), &out);
  Result r;
  double total[2] = {0, 0};
  for (int i = 0; i < reps; ++i) {
    for (int dir = 0; dir < 2; ++dir) {
      const Screen& target = dir == 0 ? b : a;
      out.clear();
      prepare();
      const auto t0 = Clock::now();
      p.Render(target.View(), &out);
      const auto t1 = Clock::now();
      total[dir] += std::chrono::duration<double, std::micro>(t1 - t0).count();
      if (i == 0 && (dir == 0 || count_both)) r.bytes += out.size();
    }
  }
  r.us = std::max(total[0], total[1]) / reps;
  return r;
}

TermCaps BenchCaps() {
  TermCaps caps;  // an xterm-class terminal with 16 colours
  caps.colors = 16;
  return caps;
}

void Print(const char* name, const Result& r) {
  std::printf("bench presenter case=%s bytes=%zu us=%.2f\n", name, r.bytes, r.us);
}

int Run() {
  const Screen list = ListScreen(0);
  Screen list_changed = list;
  list_changed.Set(10, 12, 'X', 0x1B);

  Presenter full_p(BenchCaps());
  full_p.SetTerminalSize(80, 25);
  const Result full = Measure(full_p, list, list_changed, 500, false, [&] { full_p.Invalidate(); });

  Presenter one_p(BenchCaps());
  one_p.SetTerminalSize(80, 25);
  Screen one_b = list;
  one_b.Set(8, 30, 'Q', one_b.cells[8 * kRowBytes + 30 * 2 + 1]);
  const Result one = Measure(one_p, list, one_b, 5000, false, [] {});

  Presenter box_p(BenchCaps());
  box_p.SetTerminalSize(80, 25);
  const Result box = Measure(box_p, list, WithBox(list), 2000, true, [] {});

  Presenter scroll_p(BenchCaps());
  scroll_p.SetTerminalSize(80, 25);
  const Result scroll = Measure(scroll_p, list, ListScreen(1), 2000, false, [] {});

  Print("full-paint", full);
  Print("one-cell", one);
  Print("box-open-close", box);
  Print("scroll-20", scroll);
  const double ratio = static_cast<double>(scroll.bytes) / static_cast<double>(full.bytes);
  std::printf("bench presenter scroll-vs-full ratio=%.2f\n", ratio);

  const double slowest = std::max({full.us, one.us, box.us, scroll.us});
  std::printf("target one-cell bytes<24 %s\n", one.bytes < 24 ? "ok" : "FAIL");
  std::printf("target scroll-vs-full ratio<0.33 %s\n", ratio < 1.0 / 3.0 ? "ok" : "FAIL");
  std::printf("target any-update us<200 %s\n", slowest < 200.0 ? "ok" : "FAIL");
  return 0;
}

}  // namespace
}  // namespace tarno::platform

int main() { return tarno::platform::Run(); }
