#include "fieldedit/message_box.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/video.h"
#include "support/console_helpers.h"

namespace tarno::fieldedit {
using platform::CellAt;
using platform::PutCell;

// Placeholder until the dialogues are built: white on red, double frame, title in the
// top edge.
void MessageBox(std::string_view title, std::string_view text, double seconds) {
  constexpr int kMaxText = platform::kScreenCols - 6;
  text = text.substr(0, kMaxText);
  title = title.substr(0, kMaxText);
  const int inner = static_cast<int>(std::max(text.size(), title.size())) + 2;
  const int col = (platform::kScreenCols - inner - 2) / 2 + 1;
  const int row = platform::ScreenRows() / 2 - 1;
  const int width = inner + 2, height = 3;
  std::vector<uint8_t> saved;
  for (int r = 0; r < height; ++r) {
    const uint8_t* from = CellAt(col, row + r);
    saved.insert(saved.end(), from, from + width * 2);
  }
  constexpr uint8_t kAttr = 0x4F;
  for (int c = 0; c < width; ++c) {
    PutCell(col + c, row, 205, kAttr);
    PutCell(col + c, row + 1, ' ', kAttr);
    PutCell(col + c, row + 2, 205, kAttr);
  }
  PutCell(col, row, 201, kAttr);
  PutCell(col + width - 1, row, 187, kAttr);
  PutCell(col, row + 2, 200, kAttr);
  PutCell(col + width - 1, row + 2, 188, kAttr);
  PutCell(col, row + 1, 186, kAttr);
  PutCell(col + width - 1, row + 1, 186, kAttr);
  const int title_col = col + (width - static_cast<int>(title.size())) / 2;
  for (size_t i = 0; i < title.size(); ++i) {
    PutCell(title_col + static_cast<int>(i), row, static_cast<uint8_t>(title[i]), kAttr);
  }
  for (size_t i = 0; i < text.size(); ++i) {
    PutCell(col + 2 + static_cast<int>(i), row + 1, static_cast<uint8_t>(text[i]), kAttr);
  }
  support::WaitKeySeconds(seconds);
  for (int r = 0; r < height; ++r) {
    std::memcpy(CellAt(col, row + r), saved.data() + r * width * 2, static_cast<size_t>(width) * 2);
  }
}

}  // namespace tarno::fieldedit
