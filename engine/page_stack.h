// The page stack: one cache of 32 index pages shared by every open index file, each
// slot holding a widened page image, its owner, its page number and a dirty flag, with
// PageStackOrder listing the slot numbers from least to most recently used.
//
// Beside it, in single-user mode, the upper pages: every page with children (every page
// but the leaves) that is read from the file is held here instead of in a slot, up to
// kUpperPageLimit pages, and stays until its index closes, so that a search reads at most
// its leaf from the file. The upper levels of a tree of a million keys of 20 characters
// are about 1 600 pages. An upper page is changed in place and marked dirty as a slot is;
// a commit, a flush and a close write it as they write the slots. Past the limit such
// pages live in the slots as leaves do. Shared mode holds none: there every page is read
// from the disk.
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

inline constexpr int kUpperPageLimit = 4096;

struct UpperPage {
  PageImage image;
  IndexFile* owner;  // null when the place is free
  int32_t page_number;
  uint8_t dirty;
};

// The upper page `page` of `owner`, or null.
UpperPage* FindUpperPage(const IndexFile* owner, int32_t page);
// The upper page whose image is `image`, or null for an image held elsewhere.
UpperPage* UpperPageOfImage(const PageImage* image);
// Holds a copy of `image` as page `page` of `owner`, clean; null once kUpperPageLimit
// pages are held. Held pages never move: an image stays valid until its page is dropped.
UpperPage* HoldUpperPage(IndexFile* owner, int32_t page, const PageImage& image);
// Marks a held page changed: the next commit, flush or close of its index writes it.
void MarkUpperPageDirty(UpperPage& page);
// Calls `visit` for every dirty upper page (of `owner`, or of every index when null).
void ForEachDirtyUpperPage(const IndexFile* owner, void (*visit)(UpperPage& page, void* context),
                           void* context);
// Drops one held page, or every page of `owner`, without writing anything.
void DropUpperPage(UpperPage& page);
void DropUpperPages(const IndexFile* owner);
// How many pages are held (tests).
int UpperPageCount();

// Frees every slot and drops every upper page without writing anything: what was cached
// may hold changes that are being thrown away.
void DropCachedPages();

}  // namespace tarno::engine

#endif  // TARNO_ENGINE_PAGE_STACK_H_
