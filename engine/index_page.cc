/*
 * Reads and edits one B-tree page held as raw bytes: an item count, a left child, then 36 item
 * slots. In memory the slots are widened to a fixed size, so the accessors find a slot without
 * knowing the index's key length. ExpandPage must therefore run after a page is read and
 * CompactPage before it is written. CompareKeys gives the order that the page searches rely on.
 */
#include "engine/index_page.h"

#include <cstring>

namespace tarno::engine {
namespace {

constexpr int kRefOffset = 0;
constexpr int kChildOffset = 4;
constexpr int kKeyOffset = 8;
constexpr int kKeyBytes = kMaxKeyLength + 1;

// Built byte by byte, lowest first, because the fields are unaligned: the left child starts at
// byte 1.
int32_t Load32(const uint8_t* p) {
  uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  return static_cast<int32_t>(v);
}

void Store32(uint8_t* p, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Start of a widened slot; slots outside 1 .. 36 are a programming error, so they are
// pinned to the nearest slot rather than reaching outside the image.
uint8_t* Item(PageImage& page, int slot) {
  if (slot < 1) slot = 1;
  if (slot > kItemsPerPage) slot = kItemsPerPage;
  return page.bytes + kPageHeaderSize + (slot - 1) * kWideItemSize;
}

const uint8_t* Item(const PageImage& page, int slot) {
  return Item(const_cast<PageImage&>(page), slot);
}

}  // namespace

int ItemCount(const PageImage& page) { return page.bytes[0]; }
void SetItemCount(PageImage& page, int count) { page.bytes[0] = static_cast<uint8_t>(count); }
int32_t LeftChild(const PageImage& page) { return Load32(page.bytes + 1); }
void SetLeftChild(PageImage& page, int32_t child) { Store32(page.bytes + 1, child); }

int32_t RecordRef(const PageImage& page, int slot) { return Load32(Item(page, slot) + kRefOffset); }
void SetRecordRef(PageImage& page, int slot, int32_t ref) {
  Store32(Item(page, slot) + kRefOffset, ref);
}
int32_t ChildPage(const PageImage& page, int slot) {
  return Load32(Item(page, slot) + kChildOffset);
}
void SetChildPage(PageImage& page, int slot, int32_t child) {
  Store32(Item(page, slot) + kChildOffset, child);
}

const char* Key(const PageImage& page, int slot) {
  return reinterpret_cast<const char*>(Item(page, slot) + kKeyOffset);
}

void SetKey(PageImage& page, int slot, const char* key) {
  uint8_t* dest = Item(page, slot) + kKeyOffset;
  // The search stops after kMaxKeyLength bytes, so an unterminated key is cut there. Clearing the
  // whole field first supplies the NUL and removes the tail of a longer former key.
  const void* end = std::memchr(key, 0, kMaxKeyLength);
  size_t n = end ? static_cast<size_t>(static_cast<const char*>(end) - key) : kMaxKeyLength;
  std::memset(dest, 0, kKeyBytes);
  std::memcpy(dest, key, n);
}

void CopyItem(const PageImage& from, int from_slot, PageImage& to, int to_slot) {
  std::memmove(Item(to, to_slot), Item(from, from_slot), kWideItemSize);
}

// Leaves the item count to the caller. To insert after item 2 of 5, items 3 to 5 move to 4 to 6,
// and slot 3 keeps its old bytes until overwritten.
void MoveItems(PageImage& page, int first, int last, int shift) {
  if (last < first || shift == 0) return;
  if (first < 1 || last > kItemsPerPage || first + shift < 1 || last + shift > kItemsPerPage) {
    return;  // callers keep every range inside the page; never write outside it
  }
  std::memmove(Item(page, first + shift), Item(page, first),
               static_cast<size_t>(last - first + 1) * kWideItemSize);
}

void ExpandPage(PageImage& page, int key_length) {
  const int item = ItemSize(key_length);
  if (item != kWideItemSize) {
    // Widening moves every item to a higher offset, so the last item goes first.
    for (int slot = kItemsPerPage; slot >= 1; --slot) {
      std::memmove(page.bytes + kPageHeaderSize + (slot - 1) * kWideItemSize,
                   page.bytes + kPageHeaderSize + (slot - 1) * item, item);
    }
  }
  // Runs for full-width pages too: a key read from disk may lack its NUL, and callers copy keys
  // with strcpy.
  for (int slot = 1; slot <= kItemsPerPage; ++slot) {
    Item(page, slot)[kKeyOffset + key_length] = 0;
  }
}

void CompactPage(PageImage& page, int key_length) {
  const int item = ItemSize(key_length);
  if (item == kWideItemSize) return;
  // Items move to lower offsets here, so the first goes first; the reverse order would overwrite
  // items not yet moved.
  for (int slot = 1; slot <= kItemsPerPage; ++slot) {
    std::memmove(page.bytes + kPageHeaderSize + (slot - 1) * item,
                 page.bytes + kPageHeaderSize + (slot - 1) * kWideItemSize, item);
  }
}

// Bytes compare unsigned, and a prefix sorts before the longer key. With duplicates, equal keys
// order by reference: 7 against 9 gives -1, but 0 without duplicates.
int CompareKeys(const char* a, const char* b, int32_t ref_a, int32_t ref_b, bool duplicates) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  while (*x != 0 && *x == *y) {
    ++x;
    ++y;
  }
  if (*x != *y) return *x < *y ? -1 : 1;
  if (!duplicates || ref_a == ref_b) return 0;
  return ref_a < ref_b ? -1 : 1;
}

}  // namespace tarno::engine
