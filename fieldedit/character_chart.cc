#include "fieldedit/character_chart.h"

#include <array>
#include <cstdio>
#include <string>

#include "screen/context_help.h"
#include "screen/text_window.h"
#include "support/modules.h"

namespace tarno::fieldedit {
namespace {

using screen::KeyCode;
namespace key = platform::key;

// The highlighted cell of the chart, kept from one call to the next.
struct ChartModule {
  int col = 8;
  int row = 1;
};

ChartModule& State() {
  static ChartModule s;
  return s;
}

constexpr int kChartCol = 7, kChartRow = 3;
constexpr int kChartWidth = 65;
constexpr uint8_t kChartAttr = screen::kWhiteOnBlue;
constexpr uint8_t kChartShadow = screen::kShadowColour;
constexpr uint8_t kCellHighlight = 240;

using Grid = std::array<std::array<uint8_t, kChartCols>, kChartRows>;

struct Placed {
  int col;
  uint8_t ch;
};

// Rows 1-7: the single-line, mixed and double-line box sets and the block characters;
// rows 9-13: the control characters and the upper half of the code page.
Grid BuildGrid() {
  Grid g;
  for (auto& r : g) r.fill(' ');
  // Takes rows and columns counted from 1, as ChartCell does, while the loop at the end indexes
  // the array from 0.
  auto put = [&g](int row, std::initializer_list<Placed> cells) {
    for (const Placed& p : cells) g[row - 1][p.col - 1] = p.ch;
  };
  put(1, {{8, 0xC4}, {20, 0xB3}, {32, 0xBA}, {44, 0xCD}, {56, 0xFE}});
  put(3, {{6, 0xDA},
          {8, 0xC2},
          {10, 0xBF},
          {18, 0xD5},
          {20, 0xD1},
          {22, 0xB8},
          {30, 0xD6},
          {32, 0xD2},
          {34, 0xB7},
          {42, 0xC9},
          {44, 0xCB},
          {46, 0xBB},
          {56, 0xDC}});
  put(5, {{6, 0xC3},
          {8, 0xC5},
          {10, 0xB4},
          {18, 0xC6},
          {20, 0xD8},
          {22, 0xB5},
          {30, 0xC7},
          {32, 0xD7},
          {34, 0xB6},
          {42, 0xCC},
          {44, 0xCE},
          {46, 0xB9},
          {54, 0xDD},
          {56, 0xDB},
          {58, 0xDE}});
  put(7, {{6, 0xC0},
          {8, 0xC1},
          {10, 0xD9},
          {18, 0xD4},
          {20, 0xCF},
          {22, 0xBE},
          {30, 0xD3},
          {32, 0xD0},
          {34, 0xBD},
          {42, 0xC8},
          {44, 0xCA},
          {46, 0xBC},
          {56, 0xDF}});
  // Fills the even columns 2 to 64, leaving a blank between neighbours: i = 3 goes to index 7,
  // column 8, where row 9 gets code 4.
  for (int i = 0; i < 32; ++i) {
    // The last code here is 32, a blank, so column 64 of this row counts as empty and the
    // highlight cannot stop there.
    g[8][i * 2 + 1] = static_cast<uint8_t>(1 + i);
    g[9][i * 2 + 1] = static_cast<uint8_t>(128 + i);
    g[10][i * 2 + 1] = static_cast<uint8_t>(160 + i);
    g[11][i * 2 + 1] = static_cast<uint8_t>(192 + i);
    // The last cell would be 255, the code that starts an escape in window text, so it holds 127
    // instead.
    g[12][i * 2 + 1] = static_cast<uint8_t>(i < 31 ? 224 + i : 127);
  }
  return g;
}

const Grid& TheGrid() {
  static const Grid g = BuildGrid();
  return g;
}

bool Filled(int col, int row) { return ChartCell(col, row) != ' '; }

// The nearest filled cell from (col, row) in steps of (dc, dr); the start when none.
void Step(int dc, int dr, int* col, int* row) {
  // Searches only along the one row or column. From column 8 of row 1, a step right passes the
  // blanks and lands on column 20, a step down lands on row 3, and a step left finds nothing and
  // stays.
  int c = *col + dc, r = *row + dr;
  while (c >= 1 && c <= kChartCols && r >= 1 && r <= kChartRows) {
    if (Filled(c, r)) {
      *col = c, *row = r;
      return;
    }
    c += dc, r += dr;
  }
}

// A character cell as window text: 0xFF would start an escape, so it never goes raw.
std::string CellText(uint8_t ch) {
  if (ch == 0xFF) return {'\xFF', '\x01', '\x01', '\xFF'};
  return std::string(1, static_cast<char>(ch));
}

void WriteGrid(screen::TextWindow* w) {
  for (int r = 1; r <= kChartRows; ++r) {
    std::string line;
    for (int c = 1; c <= kChartCols; ++c) line += CellText(ChartCell(c, r));
    screen::WindowWrite(line, kChartAttr, 1, r, w);
  }
}

// The code of the current cell, on the top border just right of the corner.
void ShowCode(int col, int row) {
  char code[8];
  // Three digits with leading zeros keep the width constant, so each code fully covers the one
  // before: 4 is shown as 004 over 196.
  std::snprintf(code, sizeof code, "%03d", ChartCell(col, row));
  screen::WindowWrite(code, kChartAttr, kChartCol + 1, kChartRow - 1, nullptr);
}

void ShowHelp() {
  screen::TextWindow* help = screen::OpenPickCharacterHelp();
  screen::ShowContextHelp(help);
  if (help != nullptr) screen::CloseWindow(&help);
}

}  // namespace

uint8_t ChartCell(int col, int row) {
  if (col < 1 || col > kChartCols || row < 1 || row > kChartRows) return ' ';
  return TheGrid()[row - 1][col - 1];
}

bool CharacterChart(KeyCode* key) {
  screen::TextWindow* w = screen::OpenWindow({.col = kChartCol,
                                              .row = kChartRow,
                                              .width = kChartWidth,
                                              .height = kChartRows,
                                              .fill_attr = kChartAttr,
                                              .border_attr = kChartAttr,
                                              .shadow_attr = kChartShadow,
                                              .border = screen::kSingleBorder});
  if (w == nullptr) return false;
  WriteGrid(w);
  screen::SetWindowShown(true, w);
  int col = State().col, row = State().row;
  if (!Filled(col, row)) col = 8, row = 1;
  bool picked = false;
  for (;;) {
    ShowCode(col, row);
    screen::WindowPaintAttr(1, kCellHighlight, col, row, w);
    const KeyCode k = screen::GetKey();
    const bool extended = screen::LastKeyExtended();
    screen::WindowPaintAttr(1, kChartAttr, col, row, w);
    if (!extended && k == key::kEsc) break;
    if (!extended && k == key::kEnter) {
      *key = ChartCell(col, row);
      picked = true;
      break;
    }
    if (!extended && k >= 32 && k <= 126) {
      *key = k;
      picked = true;
      break;
    }
    if (!extended) continue;
    if (k == key::kF2) {
      *key = key::kF2;
      picked = true;
      break;
    }
    switch (k) {
      case key::kF1:
        ShowHelp();
        break;
      case key::kUp:
        Step(0, -1, &col, &row);
        break;
      case key::kDown:
        Step(0, 1, &col, &row);
        break;
      case key::kLeft:
        Step(-1, 0, &col, &row);
        break;
      case key::kRight:
        Step(1, 0, &col, &row);
        break;
      default:
        break;
    }
  }
  if (picked) State().col = col, State().row = row;
  screen::CloseWindow(&w);
  return picked;
}

void ResetCharacterChartForTest() { State() = ChartModule{}; }

namespace {
[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kFieldEdit, ResetCharacterChartForTest);
}  // namespace

}  // namespace tarno::fieldedit
