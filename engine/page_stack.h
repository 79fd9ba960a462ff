// The page stack: one cache of 32 index pages shared by every open index file, each
// slot holding a widened page image, its owner, its page number and a dirty flag, with
// PageStackOrder listing the slot numbers from least to most recently used.
//
// This header is the bookkeeping only; reading, writing and evicting pages is done by
// the index file operations (engine/index_file.h).
#ifndef TARNO_ENGINE_PAGE_STACK_H_
#define TARNO_ENGINE_PAGE_STACK_H_

#include <cstdint>

#include "engine/index_page.h"

namespace tarno::engine {

struct IndexFile;

inline constexpr int kPageStackSlots = 32;
static_assert(kPageStackSlots == 32);

struct PageSlot {
  PageImage image;
  IndexFile* owner;  // the open index the page belongs to; null when the slot is free
  int32_t page_number;
  uint8_t dirty;
};

// Allocates the stack through the run time's allocator (its failure ends the program),
// zero-filled so every slot is free and clean, and sets the order to 1, 2, ... 32. A
// second call throws the old stack away and starts afresh (start-up calls it once;
// tests call it to begin from an empty cache).
void AllocatePageStack();

// Frees the stack: the next use allocates it afresh (registered with the start-up
// table's test resets).
void ResetPageStackForTest();

// Slot n, 1 to 32. Allocates the stack first if nobody has yet.
PageSlot& PageStackSlot(int n);
// The order list: 32 slot numbers, least recently used first.
const uint8_t* PageStackOrder();

// The slot that holds page `page` of `owner`, or 0.
int FindPageSlot(const IndexFile* owner, int32_t page);
// The slot whose image is `image`, or 0 for an image that is not in the stack.
int SlotOfImage(const PageImage* image);
// The least recently used slot (first in the order).
int LeastRecentSlot();
// Moves slot n to the most recently used end of the order.
void MakeMostRecent(int n);
// Frees slot n: no owner, clean.
void FreePageSlot(int n);

}  // namespace tarno::engine

#endif  // TARNO_ENGINE_PAGE_STACK_H_
