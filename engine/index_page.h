// B-tree pages of an index file: the layout on disk, the widened form a cached page is
// held in, and the key order.
//
// A page on disk, for an index of key length L (0 to 41); all integers little-endian:
//
//   OFFSET               SIZE    DESCRIPTION
//   0                    1       item_count: items in use, 0 to 36
//   1                    4       left_child: page holding every key below item 1; 0 on a leaf
//   5 + (i-1) * (L+9)    L + 9   item i, i = 1 to 36; items past item_count are not significant
//
// An item:
//
//   OFFSET   SIZE    DESCRIPTION
//   0        4       record_ref: number of the data record the key belongs to
//   4        4       child_page: page holding the keys between this item and the next; 0 on a leaf
//   8        L + 1   key: the key text, NUL-terminated, at most L characters
//
// The page size, and so the record size of the index's record file, is 5 + 36 * (L + 9)
// = 36 * L + 329 bytes. A cached page holds every item widened to 50 bytes (4 + 4 + 42
// key bytes) whatever L is, so all page code addresses items by slot 1 to 36 at one
// stride; for L = 41 the two forms are the same bytes.
#ifndef TARNO_ENGINE_INDEX_PAGE_H_
#define TARNO_ENGINE_INDEX_PAGE_H_

#include <cstddef>
#include <cstdint>

namespace tarno::engine {

inline constexpr int kItemsPerPage = 36;
inline constexpr int kMinItemsPerPage = 18;
inline constexpr int kMaxKeyLength = 41;
inline constexpr int kPathLevels = 16;
inline constexpr int kWideItemSize = 4 + 4 + kMaxKeyLength + 1;
inline constexpr int kPageHeaderSize = 5;
inline constexpr int kPageImageSize = kPageHeaderSize + kItemsPerPage * kWideItemSize;

// Bytes of one page on disk for key length L (the caller clamps L to 0 .. 41 first).
constexpr int PageSize(int key_length) { return 36 * key_length + 329; }
constexpr int ItemSize(int key_length) { return key_length + 9; }

static_assert(kItemsPerPage == 36 && kMinItemsPerPage * 2 == kItemsPerPage);
static_assert(kWideItemSize == 50);
static_assert(kPageImageSize == 1805);
static_assert(PageSize(kMaxKeyLength) == kPageImageSize);
static_assert(PageSize(20) == 1049);
static_assert(PageSize(0) == kPageHeaderSize + kItemsPerPage * ItemSize(0));

// A page image in the widened form. Item slots count from 1; slot 0 is never addressed.
struct PageImage {
  uint8_t bytes[kPageImageSize];
};

// Field access on a widened page image.
int ItemCount(const PageImage& page);
void SetItemCount(PageImage& page, int count);
int32_t LeftChild(const PageImage& page);
void SetLeftChild(PageImage& page, int32_t child);
int32_t RecordRef(const PageImage& page, int slot);
void SetRecordRef(PageImage& page, int slot, int32_t ref);
int32_t ChildPage(const PageImage& page, int slot);
void SetChildPage(PageImage& page, int slot, int32_t child);
// The key of a slot; always NUL-terminated within its 42 bytes once the page has passed
// through ExpandPage or SetKey.
const char* Key(const PageImage& page, int slot);
// Stores `key` cut to 41 characters, NUL-terminated.
void SetKey(PageImage& page, int slot, const char* key);

// Copies item `from_slot` of `from` into slot `to_slot` of `to` (whole 50 bytes).
void CopyItem(const PageImage& from, int from_slot, PageImage& to, int to_slot);
// Moves slots first .. last of a page by `shift` slots (positive: towards higher slots),
// overlapping ranges allowed; an empty range (last < first) does nothing.
void MoveItems(PageImage& page, int first, int last, int shift);

// Turns a page just read (the first PageSize(L) bytes of `page`) into the widened form.
// Each key is cut to L characters: a key whose NUL is missing on disk ends at L, so no
// key reads past its item.
void ExpandPage(PageImage& page, int key_length);
// Turns a widened page back into the disk form in its first PageSize(L) bytes.
void CompactPage(PageImage& page, int key_length);

// Key order: bytes compared as unsigned characters up to the NUL, a proper prefix first.
// Equal keys are equal unless duplicates are allowed; then the record references decide
// as signed numbers. Negative, zero or positive as a is below, equal to or above b.
int CompareKeys(const char* a, const char* b, int32_t ref_a, int32_t ref_b, bool duplicates);

}  // namespace tarno::engine

#endif  // TARNO_ENGINE_INDEX_PAGE_H_
