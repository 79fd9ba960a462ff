/*
 * Keeps index pages in two pools behind one static state: a fixed block of slots, searched
 * linearly and ranked by use, and upper pages, found by hash. Lookups leave the ranking alone, so
 * a caller reports a use through MakeMostRecent and takes its eviction candidate from
 * LeastRecentSlot. Nothing here writes a page: freeing or dropping a dirty one loses its change,
 * so a caller that wants it kept writes it first.
 */
#include "engine/page_stack.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "support/memory.h"
#include "support/modules.h"

namespace tarno::engine {
namespace {

struct UpperPageKey {
  const IndexFile* owner;
  int32_t page;
  bool operator==(const UpperPageKey& o) const { return owner == o.owner && page == o.page; }
};

struct UpperPageHash {
  size_t operator()(const UpperPageKey& k) const {
    return std::hash<const void*>()(k.owner) ^ (static_cast<size_t>(k.page) * 0x9E3779B97F4A7C15u);
  }
};

// Upper pages are held in blocks of this many that are never moved or freed while any
// page is held, so that an image stays where it is.
constexpr int kUpperBlockPages = 64;
static_assert(kUpperPageLimit % kUpperBlockPages == 0);

// A place is either in `at` or in `free`; `dirty` may still point at a place that has since been
// dropped.
struct UpperPages {
  std::vector<std::unique_ptr<UpperPage[]>> blocks;
  std::unordered_map<UpperPageKey, UpperPage*, UpperPageHash> at;
  std::vector<UpperPage*> free;   // places in the blocks not in use
  std::vector<UpperPage*> dirty;  // every page marked dirty since it was last written
};

struct PageStackState {
  PageSlot* slots = nullptr;  // kPageStackSlots slots in one block
  uint8_t order[kPageStackSlots] = {};
  UpperPages upper;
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
  s.upper = UpperPages{};
  // The static_assert above keeps this cast from cutting the size short.
  void* block = support::AllocBlock(static_cast<uint16_t>(sizeof(PageSlot) * kPageStackSlots));
  s.slots = static_cast<PageSlot*>(block);
  for (int i = 0; i < kPageStackSlots; ++i) {
    new (&s.slots[i]) PageSlot{};
    s.order[i] = static_cast<uint8_t>(i + 1);
  }
}

PageSlot& PageStackSlot(int n) {
  // A 0 from FindPageSlot would land on slot 1 here, so callers test for "not found" before asking
  // for the slot.
  if (n < 1 || n > kPageStackSlots) n = 1;
  return Slots()[n - 1];
}

const uint8_t* PageStackOrder() {
  // Called for its side effect: until the stack is allocated the order holds only zeros.
  Slots();
  return State().order;
}

int FindPageSlot(const IndexFile* owner, int32_t page) {
  PageSlot* slots = Slots();
  for (int i = 0; i < kPageStackSlots; ++i) {
    // Free slots have a null owner and page 0, so without the null test a search for no owner
    // would match one.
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
  // Closes the gap n leaves: with 1, 2, 3 ... 32 and n = 2, `at` is 1, 30 bytes move down and the
  // order becomes 1, 3 ... 32, 2.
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

// The slot keeps its place in the order, so freeing it does not make it the next to be reused.
void FreePageSlot(int n) {
  PageSlot& slot = PageStackSlot(n);
  slot.owner = nullptr;
  slot.page_number = 0;
  slot.dirty = 0;
}

UpperPage* FindUpperPage(const IndexFile* owner, int32_t page) {
  const UpperPages& u = State().upper;
  if (u.at.empty()) return nullptr;
  const auto it = u.at.find(UpperPageKey{owner, page});
  return it == u.at.end() ? nullptr : it->second;
}

UpperPage* UpperPageOfImage(const PageImage* image) {
  // Compared as integers, since ordering pointers into different arrays has no specified result.
  const auto at = reinterpret_cast<uintptr_t>(image);
  for (const auto& block : State().upper.blocks) {
    const auto first = reinterpret_cast<uintptr_t>(block.get());
    if (at < first || at >= first + sizeof(UpperPage) * kUpperBlockPages) continue;
    UpperPage& page = block[(at - first) / sizeof(UpperPage)];
    return &page.image == image && page.owner != nullptr ? &page : nullptr;
  }
  return nullptr;
}

// The page must not be held already: a second hold would replace the map entry and leave the first
// place in neither `at` nor `free`.
UpperPage* HoldUpperPage(IndexFile* owner, int32_t page, const PageImage& image) {
  UpperPages& u = State().upper;
  if (u.at.size() >= static_cast<size_t>(kUpperPageLimit)) return nullptr;
  if (u.free.empty()) {
    u.blocks.push_back(std::make_unique<UpperPage[]>(kUpperBlockPages));
    // Pushed from last to first, so places are handed out from index 0 up.
    for (int i = kUpperBlockPages - 1; i >= 0; --i) u.free.push_back(&u.blocks.back()[i]);
  }
  UpperPage* held = u.free.back();
  u.free.pop_back();
  held->image = image;
  held->owner = owner;
  held->page_number = page;
  held->dirty = 0;
  u.at[UpperPageKey{owner, page}] = held;
  return held;
}

void MarkUpperPageDirty(UpperPage& page) {
  if (page.dirty != 0) return;
  page.dirty = 1;
  State().upper.dirty.push_back(&page);
}

void ForEachDirtyUpperPage(const IndexFile* owner, void (*visit)(UpperPage& page, void* context),
                           void* context) {
  std::vector<UpperPage*>& dirty = State().upper.dirty;
  // A visit may write the page (and clean it); the list keeps only what is still dirty.
  size_t kept = 0;
  // The size is read afresh each round, so pages that a visit marks dirty are reached in this same
  // walk. A visit must not drop pages: dropping the last one held frees the list and the page
  // under this loop.
  for (size_t i = 0; i < dirty.size(); ++i) {
    UpperPage* page = dirty[i];
    if (page->dirty != 0 && (owner == nullptr || page->owner == owner)) visit(*page, context);
    if (page->dirty != 0) dirty[kept++] = page;
  }
  dirty.resize(kept);
}

void DropUpperPage(UpperPage& page) {
  UpperPages& u = State().upper;
  // The key is built from the owner and number, so this comes before they are cleared.
  u.at.erase(UpperPageKey{page.owner, page.page_number});
  page.owner = nullptr;
  page.page_number = 0;
  page.dirty = 0;  // the dirty list forgets it at its next visit
  u.free.push_back(&page);
  // With the last page gone every block is freed, and the caller's reference with it.
  if (u.at.empty()) u = UpperPages{};
}

void DropUpperPages(const IndexFile* owner) {
  UpperPages& u = State().upper;
  // Collected first, because each drop erases from the map this loop walks.
  std::vector<UpperPage*> pages;
  for (const auto& [key, page] : u.at) {
    if (key.owner == owner) pages.push_back(page);
  }
  for (UpperPage* page : pages) DropUpperPage(*page);
}

int UpperPageCount() { return static_cast<int>(State().upper.at.size()); }

void DropCachedPages() {
  for (int n = 1; n <= kPageStackSlots; ++n) {
    if (PageStackSlot(n).owner != nullptr) FreePageSlot(n);
  }
  // Frees the blocks as well, so every pointer to an upper page or its image is dead afterwards.
  State().upper = UpperPages{};
}

}  // namespace tarno::engine
