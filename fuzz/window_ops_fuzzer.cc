// Fuzz target for the window manager: window definitions as a window file holds them, and
// every operation on them, with positions, sizes, titles and texts taken from the bytes.
//
// Input layout: byte 0 chooses the screen (bit 0: 50 rows instead of 25; bit 1: the
// monochrome mode), then a sequence of operations, each an opcode byte and its operands
// (a window is named by one byte, taken modulo the number of open windows). Opening reads
// a 19-byte window definition, a title length byte and the title.
//
// Besides the sanitizers' checks, the target traps when the stack links break or when
// closing every window does not give back every byte the windows took.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exit.h"
#include "platform/front_end.h"
#include "platform/headless/headless_front_end.h"
#include "platform/video.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/text_window.h"
#include "screen/video_setup.h"
#include "support/memory.h"

namespace {

using namespace tarno::screen;

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
  int s8() { return static_cast<int8_t>(u8()); }
  int s16() { return static_cast<int16_t>(u8() | (u8() << 8)); }
  std::string text(size_t n) {
    std::string s;
    while (n-- > 0 && pos_ < size_) s.push_back(static_cast<char>(data_[pos_++]));
    return s;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

void CheckStack(const std::vector<TextWindow*>& open) {
  size_t n = 0;
  TextWindow* below = nullptr;
  for (TextWindow* w = BottomWindow(); w != nullptr; w = w->above) {
    if (w->below != below || ++n > open.size()) std::abort();
    below = w;
  }
  if (below != TopWindow() || n != open.size()) std::abort();
}

void Forget(std::vector<TextWindow*>& open, TextWindow* w) {
  for (size_t i = 0; i < open.size(); ++i) {
    if (open[i] == w) {
      open.erase(open.begin() + static_cast<long>(i));
      return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tarno::platform::InstallFrontEnd(tarno::platform::MakeHeadlessFrontEnd({}));
  CursorModuleWork();
  KeyboardModuleWork();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  const uint8_t screen = in.u8();
  ResetWindowsForTest();
  ResetVideoSetupForTest();
  tarno::platform::ResetExitRoutinesForTest();
  tarno::platform::ConfigureScreen((screen & 1) ? 50 : 25, (screen & 2) ? 7 : 3);
  WindowModuleWork();
  const size_t base = tarno::support::HeapBytesInUse();

  std::vector<TextWindow*> open;
  int ops = 0;
  while (!in.empty() && ++ops < 400) {
    const uint8_t op = in.u8();
    TextWindow* w = open.empty() ? nullptr : open[in.u8() % open.size()];
    switch (op % 20) {
      case 0:
      case 1: {
        uint8_t def[kWindowDefinitionBytes];
        for (uint8_t& b : def) b = in.u8();
        const std::string title = in.text(in.u8());
        if (TextWindow* n = OpenWindow(DecodeWindowDefinition(def), title)) open.push_back(n);
        break;
      }
      case 2:
        if (w != nullptr) {
          Forget(open, w);
          CloseWindow(&w);
        }
        break;
      case 3:
        SetWindowShown(in.u8() & 1, w);
        break;
      case 4:
        MoveWindowStep(in.u8() % 5, w);
        break;
      case 5: {
        const int col = in.s16(), row = in.s16();
        MoveWindowTo(col, row, w);
        break;
      }
      case 6: {
        const int l = in.s8(), t = in.s8(), r = in.s8(), b = in.s8();
        SetWindowView(l, t, r, b, w);
        break;
      }
      case 7:
        ScrollWindow(in.u8() & 1, w);
        break;
      case 8: {
        const uint8_t attr = in.u8();
        const int col = in.s8(), row = in.s8();
        WindowWrite(in.text(in.u8()), attr, col, row, w);
        break;
      }
      case 9: {
        const int count = in.s16();
        const uint8_t attr = in.u8();
        const int col = in.s8(), row = in.s8();
        WindowPaintAttr(count, attr, col, row, w);
        break;
      }
      case 10: {
        const int col = in.s8(), row = in.s8(), count = in.s16();
        std::string chars, attrs;
        WindowReadCells(col, row, count, &chars, &attrs, w);
        WindowWriteCells(col, row, count, chars, attrs, w);
        break;
      }
      case 11: {
        const int col = in.s8(), row = in.s8(), count = in.s16();
        const std::string text = in.text(in.u8());
        WindowWriteCells(col, row, count, text, text, w);
        break;
      }
      case 12: {
        TextWindow* old = BannerWindow();
        if (old != nullptr) Forget(open, old);
        ShowBanner(w, in.text(in.u8()));
        if (BannerWindow() != nullptr) open.push_back(BannerWindow());
        break;
      }
      case 13:
        BringToFront(w);
        break;
      case 14:
        RecolourWindow(in.u8(), w);
        break;
      case 15:
        ClearWindow(w);
        break;
      case 16:
        RefreshWindow(w);
        break;
      case 17:
        RedrawScreen();
        break;
      case 18:
        SetRestoreFromUnderImage(in.u8() & 1);
        break;
      default: {
        const uint8_t ch = in.u8();
        SetDesktopFill(ch, in.u8());
        break;
      }
    }
    CheckStack(open);
  }
  CloseAllWindows();
  if (TopWindow() != nullptr || BottomWindow() != nullptr || BannerWindow() != nullptr)
    std::abort();
  if (tarno::support::HeapBytesInUse() != base) std::abort();
  return 0;
}
