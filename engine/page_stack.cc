/*
 * Keeps the shared index pages in one allocator block and, beside it, a byte array that ranks the
 * slot numbers by use. The block is made on first need through Slots(), so no caller depends on
 * start-up having run. Slot numbers count from 1, which leaves 0 free to mean "not found". Looking
 * a page up does not change its rank: that takes a separate MakeMostRecent call.
 */
#include "engine/page_stack.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "support/memory.h"
#include "support/modules.h"

namespace tarno::engine {
namespace {

struct PageStackState {
  PageSlot* slots = nullptr;  // kPageStackSlots slots in one block
  uint8_t order[kPageStackSlots] = {};
};

PageStackState& State() {
  static PageStackState state;
  return state;
}

static_assert(sizeof(PageSlot) * kPageStackSlots <= 0xFFFF,
              "the page stack must fit one block of the run time's allocator");

PageSlot* Slots() {
  if (State().slots == nullptr) AllocatePageStack();
  return State().slots;
}

}  // namespace

void AllocatePageStack() {
  PageStackState& s = State();
  if (s.slots != nullptr) support::FreeBlock(s.slots);
  void* block = support::AllocBlock(static_cast<uint16_t>(sizeof(PageSlot) * kPageStackSlots));
  s.slots = static_cast<PageSlot*>(block);
  for (int i = 0; i < kPageStackSlots; ++i) {
    new (&s.slots[i]) PageSlot{};
    s.order[i] = static_cast<uint8_t>(i + 1);
  }
}

PageSlot& PageStackSlot(int n) {
  if (n < 1 || n > kPageStackSlots) n = 1;
  return Slots()[n - 1];
}

const uint8_t* PageStackOrder() {
  Slots();
  return State().order;
}

int FindPageSlot(const IndexFile* owner, int32_t page) {
  PageSlot* slots = Slots();
  for (int i = 0; i < kPageStackSlots; ++i) {
    // Free slots have a null owner and page 0, so without the null test a lookup of page 0 for no
    // owner would match one.
    if (slots[i].owner == owner && owner != nullptr && slots[i].page_number == page) return i + 1;
  }
  return 0;
}

int SlotOfImage(const PageImage* image) {
  PageSlot* slots = Slots();
  for (int i = 0; i < kPageStackSlots; ++i) {
    if (&slots[i].image == image) return i + 1;
  }
  return 0;
}

int LeastRecentSlot() {
  Slots();
  return State().order[0];
}

void MakeMostRecent(int n) {
  uint8_t* order = State().order;
  Slots();
  int at = 0;
  while (at < kPageStackSlots && order[at] != n) ++at;
  if (at == kPageStackSlots) return;
  // With the order 1, 2, 3, ... 32 and n = 3, at is 2 and 29 bytes move down, giving 1, 2, 4, ...
  // 32, 3.
  std::memmove(order + at, order + at + 1, static_cast<size_t>(kPageStackSlots - 1 - at));
  order[kPageStackSlots - 1] = static_cast<uint8_t>(n);
}

void ResetPageStackForTest() {
  PageStackState& s = State();
  if (s.slots != nullptr) support::FreeBlock(s.slots);
  s = PageStackState{};
}

namespace {
[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kEngine, ResetPageStackForTest);
}  // namespace

// The slot keeps its rank in the order and its old image bytes.
void FreePageSlot(int n) {
  PageSlot& slot = PageStackSlot(n);
  slot.owner = nullptr;
  slot.page_number = 0;
  slot.dirty = 0;
}

}  // namespace tarno::engine
