#include "engine/index_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "engine/page_stack.h"

namespace tarno::engine {
namespace {

void Put32(uint8_t* p, int32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// A disk-form page of key length L with random bytes everywhere, then item i given
// record_ref 1000 + i, child_page -i and the key "k<i>" (the rest of each key random),
// every key's last byte a NUL as a well-formed page has it.
std::string DiskPage(int L, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string disk(PageSize(L), '\0');
  for (char& c : disk) c = static_cast<char>(rng());
  auto* b = reinterpret_cast<uint8_t*>(disk.data());
  b[0] = 36;
  Put32(b + 1, 77);
  for (int i = 1; i <= 36; ++i) {
    uint8_t* item = b + 5 + (i - 1) * (L + 9);
    Put32(item, 1000 + i);
    Put32(item + 4, -i);
    std::string key = ("k" + std::to_string(i)).substr(0, L);
    std::memcpy(item + 8, key.c_str(), key.size() + 1);
    item[8 + L] = 0;
  }
  return disk;
}

TEST(IndexPageTest, ExpandGivesWideSlotsAndCompactRestoresTheDiskBytes) {
  for (int L : {0, 1, 20, 40, 41}) {
    SCOPED_TRACE("key length " + std::to_string(L));
    const std::string disk = DiskPage(L, 7 + L);
    PageImage page{};
    std::memcpy(page.bytes, disk.data(), disk.size());
    ExpandPage(page, L);
    EXPECT_EQ(ItemCount(page), 36);
    EXPECT_EQ(LeftChild(page), 77);
    for (int i = 1; i <= 36; ++i) {
      EXPECT_EQ(RecordRef(page, i), 1000 + i);
      EXPECT_EQ(ChildPage(page, i), -i);
      EXPECT_EQ(std::string(Key(page, i)), ("k" + std::to_string(i)).substr(0, L));
    }
    CompactPage(page, L);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(page.bytes), disk.size()), disk);
  }
}

TEST(IndexPageTest, KeyWithoutItsNulEndsAtTheKeyLength) {
  const int L = 5;
  std::string disk(PageSize(L), 'x');  // no NUL anywhere
  PageImage page{};
  std::memcpy(page.bytes, disk.data(), disk.size());
  ExpandPage(page, L);
  for (int i = 1; i <= 36; ++i) EXPECT_EQ(std::string(Key(page, i)), "xxxxx");
}

TEST(IndexPageTest, SetKeyCutsToTheLongestKey) {
  PageImage page{};
  std::string long_key(60, 'a');
  SetKey(page, 36, long_key.c_str());
  EXPECT_EQ(std::string(Key(page, 36)), std::string(41, 'a'));
}

TEST(IndexPageTest, MoveItemsShiftsOverlappingRanges) {
  PageImage page{};
  for (int i = 1; i <= 36; ++i) SetRecordRef(page, i, i);
  MoveItems(page, 3, 10, 2);  // up: 3..10 land in 5..12
  EXPECT_EQ(RecordRef(page, 4), 4);
  EXPECT_EQ(RecordRef(page, 5), 3);
  EXPECT_EQ(RecordRef(page, 12), 10);
  EXPECT_EQ(RecordRef(page, 13), 13);
  MoveItems(page, 5, 12, -4);  // down again: 5..12 land in 1..8
  EXPECT_EQ(RecordRef(page, 1), 3);
  EXPECT_EQ(RecordRef(page, 8), 10);
  EXPECT_EQ(RecordRef(page, 9), 7);  // left by the first move
  MoveItems(page, 30, 36, 1);        // would leave the page: refused
  EXPECT_EQ(RecordRef(page, 36), 36);
}

TEST(IndexPageTest, CompareKeys) {
  struct Case {
    const char* a;
    const char* b;
    int32_t ref_a, ref_b;
    bool duplicates;
    int sign;
  };
  const Case cases[] = {
      {"ABC", "ABD", 9, 1, false, -1},
      {"AB", "ABC", 9, 1, true, -1},  // a proper prefix sorts first
      {"", "A", 0, 0, false, -1},
      {"\xE9", "z", 0, 0, false, 1},   // bytes compare unsigned
      {"ABC", "ABC", 5, 9, false, 0},  // without duplicates the refs do not count
      {"ABC", "ABC", 5, 9, true, -1},
      {"ABC", "ABC", 9, 5, true, 1},
      {"ABC", "ABC", -3, 2, true, -1},  // refs compare signed
      {"ABC", "ABC", 4, 4, true, 0},
  };
  for (const Case& c : cases) {
    int r = CompareKeys(c.a, c.b, c.ref_a, c.ref_b, c.duplicates);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b << " refs " << c.ref_a << ","
                                         << c.ref_b << " dups " << c.duplicates;
  }
}

TEST(PageStackTest, OrderStartsAscendingAndMovesUsedSlotsToTheEnd) {
  AllocatePageStack();
  for (int i = 0; i < kPageStackSlots; ++i) EXPECT_EQ(PageStackOrder()[i], i + 1);
  EXPECT_EQ(LeastRecentSlot(), 1);
  MakeMostRecent(1);
  MakeMostRecent(5);
  MakeMostRecent(32);
  EXPECT_EQ(LeastRecentSlot(), 2);
  EXPECT_EQ(PageStackOrder()[28], 31);
  EXPECT_EQ(PageStackOrder()[29], 1);
  EXPECT_EQ(PageStackOrder()[30], 5);
  EXPECT_EQ(PageStackOrder()[31], 32);
  // Every slot number still appears exactly once.
  int seen[kPageStackSlots + 1] = {};
  for (int i = 0; i < kPageStackSlots; ++i) ++seen[PageStackOrder()[i]];
  for (int n = 1; n <= kPageStackSlots; ++n) EXPECT_EQ(seen[n], 1);
}

TEST(PageStackTest, SlotsAreFoundByOwnerAndPageAndByImage) {
  AllocatePageStack();
  auto* a = reinterpret_cast<IndexFile*>(0x10);
  auto* b = reinterpret_cast<IndexFile*>(0x20);
  PageStackSlot(7).owner = a;
  PageStackSlot(7).page_number = 3;
  PageStackSlot(9).owner = b;
  PageStackSlot(9).page_number = 3;
  EXPECT_EQ(FindPageSlot(a, 3), 7);
  EXPECT_EQ(FindPageSlot(b, 3), 9);
  EXPECT_EQ(FindPageSlot(a, 4), 0);
  EXPECT_EQ(FindPageSlot(nullptr, 0), 0);  // free slots belong to nobody
  EXPECT_EQ(SlotOfImage(&PageStackSlot(9).image), 9);
  PageImage elsewhere{};
  EXPECT_EQ(SlotOfImage(&elsewhere), 0);
  FreePageSlot(7);
  EXPECT_EQ(FindPageSlot(a, 3), 0);
  AllocatePageStack();  // a fresh stack: every slot free and clean
  EXPECT_EQ(FindPageSlot(b, 3), 0);
  EXPECT_EQ(PageStackSlot(9).dirty, 0);
}

}  // namespace
}  // namespace tarno::engine
