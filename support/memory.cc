/*
 * Hands out zero-filled heap blocks, keeps a running total of the bytes in use, and ends the
 * program with a framed message when a request cannot be met. Allocation, release and size probing
 * all go through TryAlloc and Release, so the total and the optional ceiling held in State()
 * change together. The fatal box takes its key from an installed reader when there is one.
 */
#include "support/memory.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/exit.h"
#include "platform/front_end.h"
#include "platform/video.h"
#include "support/modules.h"

namespace tarno::support {
namespace {

// Each block carries its size in front, so the heap knows what a release gives back.
struct alignas(std::max_align_t) BlockHeader {
  // The size the caller asked for, without this header; Release subtracts exactly this amount.
  size_t size;
};

struct Heap {
  size_t limit = 0;
  size_t in_use = 0;
  KeyWait key_wait = nullptr;
};

Heap& State() {
  static Heap heap;
  return heap;
}

// Before the keyboard is up, a key straight from the front end.
void WaitForAnyKey() {
  if (State().key_wait != nullptr) {
    State().key_wait();
    return;
  }
  while (!platform::KeyWaiting()) platform::Delay(10);
  platform::ReadKey();
}

// Headers are not counted. With a limit of 100 and 60 bytes in use, 40 more fit and 41 do not.
bool WouldFit(size_t size) { return State().limit == 0 || State().in_use + size <= State().limit; }

void* TryAlloc(size_t size) {
  if (!WouldFit(size)) return nullptr;
  void* raw = std::calloc(1, sizeof(BlockHeader) + size);
  if (raw == nullptr) return nullptr;
  auto* header = static_cast<BlockHeader*>(raw);
  header->size = size;
  State().in_use += size;
  // Steps over the header; its alignment keeps the caller's block aligned for any fundamental
  // type.
  return header + 1;
}

// The block must come from TryAlloc, because the header is read from the bytes just before it.
void Release(void* block) {
  auto* header = static_cast<BlockHeader*>(block) - 1;
  State().in_use -= header->size;
  std::free(header);
}

void WriteAt(int col, int row, std::string_view text) {
  platform::GotoXY(col, row);
  platform::ConsoleWrite(text);
}

}  // namespace

void* AllocBlock(uint16_t size) {
  void* block = TryAlloc(size);
  if (block == nullptr) FatalBox("NOT ENOUGH MEMORY");
  return block;
}

void FreeBlock(void* block) {
  if (block == nullptr) FatalBox("Invalid pointer operation");
  Release(block);
}

// Each probe really allocates and releases, so nothing stays reserved. With wanted 100 and 40
// bytes left under the ceiling, the probes are 100, 50, 25, 37, 43, 40 and 41, and the result is
// 40.
uint16_t LargestBlock(uint16_t wanted) {
  auto can_have = [](size_t size) {
    void* probe = TryAlloc(size);
    if (probe == nullptr) return false;
    Release(probe);
    return true;
  };
  if (can_have(wanted)) return wanted;
  uint32_t low = 0, high = wanted;  // low can be had, high cannot
  while (high - low > 1) {
    const uint32_t mid = (low + high) / 2;
    if (can_have(mid)) {
      low = mid;
    } else {
      high = mid;
    }
  }
  return static_cast<uint16_t>(low);
}

void FatalBox(std::string_view message) {
  std::string text(message);
  text += " Press Any Key to Continue";
  // The box is the text plus a frame and a blank on each side: keep it on the screen.
  constexpr size_t kLongest = platform::kScreenCols - 5;
  if (text.size() > kLongest) text.resize(kLongest);
  const int len = static_cast<int>(text.size());
  // At the longest text col is 2, and the frame, len + 4 wide, ends exactly in column kScreenCols.
  const int col = (platform::kScreenCols - len) / 2;
  platform::SetLineWrap(false);
  platform::SetTextAttribute(0x07);
  platform::ClearScreen();
  platform::SetTextAttribute(0x70);  // black on light grey
  WriteAt(col, 10, "\xDA" + std::string(len + 2, '\xC4') + "\xBF");
  WriteAt(col, 11, "\xB3 " + text + " \xB3");
  WriteAt(col, 12, "\xC0" + std::string(len + 2, '\xC4') + "\xD9");
  platform::SetTextAttribute(0x07);
  platform::SetLineWrap(true);
  WaitForAnyKey();
  platform::ClearScreen();
  platform::ExitProgram(platform::kExitFatal);
}

void SetFatalBoxKeyWait(KeyWait wait) { State().key_wait = wait; }

void SetHeapLimitForTest(size_t bytes) { State().limit = bytes; }

// in_use is left alone: blocks still held are subtracted when released, and a zeroed total would
// then wrap below zero.
void ResetMemoryForTest() {
  State().limit = 0;
  State().key_wait = nullptr;
}
size_t HeapBytesInUse() { return State().in_use; }

namespace {
[[maybe_unused]] const bool kResetRegistered =
    RegisterTestReset(Module::kMemory, ResetMemoryForTest);
}  // namespace

}  // namespace tarno::support
