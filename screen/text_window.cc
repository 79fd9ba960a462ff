#include "screen/text_window.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/video.h"

namespace tarno::screen {
namespace {

struct SavedArea {
  int col = 0, row = 0, width = 0, height = 0;
  std::vector<uint8_t> cells;
};

SavedArea g_saved;

using platform::CellAt;
using platform::PutCell;

}  // namespace

// Placeholder until the window manager exists.
bool OpenPleaseWait(std::string_view text) {
  ClosePleaseWait();
  const int len = static_cast<int>(std::min<size_t>(text.size(), platform::kScreenCols - 4));
  const int col = (platform::kScreenCols - len) / 2;
  const int row = 12;
  // Frame around the text, plus the shadow one cell right and below.
  g_saved.col = col - 1;
  g_saved.row = row - 1;
  g_saved.width = std::min(len + 3, platform::kScreenCols - g_saved.col + 1);
  g_saved.height = 4;
  g_saved.cells.clear();
  for (int r = 0; r < g_saved.height; ++r) {
    const uint8_t* from = CellAt(g_saved.col, g_saved.row + r);
    g_saved.cells.insert(g_saved.cells.end(), from, from + g_saved.width * 2);
  }
  constexpr uint8_t kAttr = 31;
  PutCell(col - 1, row - 1, 218, kAttr);
  PutCell(col + len, row - 1, 191, kAttr);
  PutCell(col - 1, row + 1, 192, kAttr);
  PutCell(col + len, row + 1, 217, kAttr);
  PutCell(col - 1, row, 179, kAttr);
  PutCell(col + len, row, 179, kAttr);
  for (int i = 0; i < len; ++i) {
    PutCell(col + i, row - 1, 196, kAttr);
    PutCell(col + i, row + 1, 196, kAttr);
    PutCell(col + i, row, static_cast<uint8_t>(text[i]), kAttr);
  }
  for (int r = row; r <= row + 2; ++r) CellAt(col + len + 1, r)[1] = 8;
  for (int c = col; c <= col + len + 1; ++c) CellAt(c, row + 2)[1] = 8;
  return true;
}

void ClosePleaseWait() {
  if (g_saved.cells.empty()) return;
  for (int r = 0; r < g_saved.height; ++r) {
    std::memcpy(CellAt(g_saved.col, g_saved.row + r), g_saved.cells.data() + r * g_saved.width * 2,
                static_cast<size_t>(g_saved.width) * 2);
  }
  g_saved.cells.clear();
}

}  // namespace tarno::screen
