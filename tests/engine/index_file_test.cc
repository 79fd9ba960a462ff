/*
 * Checks the index file as a tree of pages: where keys go, how pages split, borrow and merge, how
 * walks keep their position, and what reaches the file and when. Calls report through EngineOk and
 * leave the current position in the IndexFile, so the order of searches and steps within a test
 * matters. Many tests keep a sorted list or map of the expected entries beside the index and
 * compare it with a full walk, then close the index and let the verifier read the file on its own.
 * Page arithmetic recurs throughout: a page is 5 bytes plus 36 items of key length + 9.
 */
#include "engine/index_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/data_file.h"
#include "engine/data_file_internal.h"
#include "engine/errors.h"
#include "engine/index_file_internal.h"
#include "engine/journal.h"
#include "engine/page_stack.h"
#include "engine/verify.h"
#include "platform/testing/fault_file_system.h"
#include "tests/engine/engine_test_env.h"
#include "tests/engine/index_test_env.h"

namespace tarno::engine {
namespace {

constexpr const char* kName = "T.K1";

// Holds one index under one name for the tests. The key length and duplicates flag given to Create
// must be given again to Reopen and Options, since opening with another key length is fatal.
class IndexFileTest : public EngineTest {
 protected:
  // A failed ASSERT in a helper leaves only the helper; the test itself goes on with its next
  // line.
  void Create(uint8_t key_length = 20, bool dups = false) {
    CreateIndexFile(ix_, kName, key_length, dups);
    ASSERT_TRUE(EngineOk());
  }
  // The close writes out what waited in memory, so checks made after this call see what the file
  // really holds.
  void Reopen(uint8_t key_length = 20, bool dups = false) {
    CloseIndexFile(ix_);
    OpenIndexFile(ix_, kName, key_length, dups);
    ASSERT_TRUE(EngineOk());
  }
  VerifyOptions Options(uint8_t key_length = 20, bool dups = false) {
    VerifyOptions o;
    o.index_name = kName;
    o.key_length = key_length;
    o.allow_duplicates = dups;
    return o;
  }
  // Copies the keys out, because the page image belongs to the engine's cache and its slot may be
  // given to another page later. Items count from 1. A page that cannot be fetched gives an empty
  // list, which then fails the caller's comparison.
  std::vector<std::string> PageKeys(int32_t page) {
    std::vector<std::string> keys;
    PageImage* p = FetchPage(ix_, page);
    if (p == nullptr) return keys;
    for (int i = 1; i <= ItemCount(*p); ++i) keys.emplace_back(Key(*p, i));
    return keys;
  }
  // Both ends are included: Keys(1, 18) gives the 18 keys K001 to K018.
  std::vector<std::string> Keys(int from, int to) {
    std::vector<std::string> keys;
    for (int n = from; n <= to; ++n) keys.push_back(NumberedKey(n));
    return keys;
  }

  // A test may end with this still open: TearDown resets the engine's modules before the fixture's
  // members are destroyed.
  IndexFile ix_;
};

TEST_F(IndexFileTest, EmptyIndexWalksNothingAndFirstInsertMakesPageOneTheRoot) {
  Create();
  KeyBuf k;
  int32_t ref = 0;
  // Reading from an empty index is a plain "not found", not an error that gets latched, so the
  // three calls can follow one another.
  ReadNextKey(ix_, &ref, k.b);
  EXPECT_FALSE(EngineOk());
  ReadPreviousKey(ix_, &ref, k.b);
  EXPECT_FALSE(EngineOk());
  FindKeyAtOrAfter(ix_, &ref, k.b);
  EXPECT_FALSE(EngineOk());

  ASSERT_TRUE(Insert(ix_, 7, "ALPHA"));
  EXPECT_EQ(ix_.root_page, 1);
  // 1049 = 5 + 36 * (20 + 9): one page, which is the status record alone.
  EXPECT_EQ(Bytes(kName).size(), 1049u) << "single-user mode: the page waits in the cache";
  // root_page lies at byte 8 of the status record, after the two 4-byte fields of the free chain.
  EXPECT_EQ(DecodeInt32(reinterpret_cast<const uint8_t*>(Bytes(kName).data()) + 8), 0)
      << "and root_page reaches the status record only at close";
  PageImage* root = FetchPage(ix_, 1);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(ItemCount(*root), 1);
  // A left child of 0 marks a leaf.
  EXPECT_EQ(LeftChild(*root), 0);
  EXPECT_EQ(RecordRef(*root, 1), 7);
  Reopen();
  EXPECT_EQ(ix_.root_page, 1);
  EXPECT_EQ(WalkForward(ix_), (std::vector<Entry>{{"ALPHA", 7}}));
  CloseIndexFile(ix_);
  EXPECT_TRUE(Verified(Options()));
  EXPECT_EQ(fs_.OpenHandleCount(), 0);
}

// 36 keys K002, K004 ... K072 fill one page; the 37th goes in at every kind of place and
// the page splits around the middle of the 37: left page the 18 below it, right page the
// 18 above it.
TEST_F(IndexFileTest, ThirtySeventhKeySplitsThePageAroundTheMiddleKey) {
  struct Case {
    int extra;  // key number of the 37th key
    const char* where;
  };
  // The 19th of the 37 sorted keys goes up. With 35 added, K002 to K034 and K035 make 18 keys, so
  // K036 is the middle; with 37, 18 keys lie below the new key and it goes up itself; with 39,
  // K038 does.
  const Case cases[] = {
      {1, "before every key"},   {35, "just below the middle"}, {37, "the middle itself"},
      {39, "just above middle"}, {73, "after every key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    // Each case makes the file anew under the same name, so page numbers start again from 1.
    Create();
    std::vector<std::string> all;
    for (int n = 2; n <= 72; n += 2) {
      ASSERT_TRUE(Insert(ix_, n, NumberedKey(n)));
      all.push_back(NumberedKey(n));
    }
    ASSERT_TRUE(Insert(ix_, c.extra, NumberedKey(c.extra)));
    all.push_back(NumberedKey(c.extra));
    std::sort(all.begin(), all.end());
    Reopen();
    ASSERT_EQ(ix_.root_page, 3) << "page 1 splits into 1 and 2, the new root is 3";
    // Index 18 is the 19th key; it is moved to the root, not copied, so neither leaf lists it
    // below.
    EXPECT_EQ(PageKeys(3), std::vector<std::string>{all[18]});
    PageImage* root = FetchPage(ix_, 3);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(LeftChild(*root), 1);
    EXPECT_EQ(ChildPage(*root, 1), 2);
    EXPECT_EQ(PageKeys(1), std::vector<std::string>(all.begin(), all.begin() + 18));
    EXPECT_EQ(PageKeys(2), std::vector<std::string>(all.begin() + 19, all.end()));
    CloseIndexFile(ix_);
    EXPECT_TRUE(Verified(Options()));
  }
}

// Keys 1 to 36 fill page 1 and the 37th splits it. The index is not reopened, so this checks the
// pages as they stand in memory.
TEST_F(IndexFileTest, AscendingInsertOfThirtySevenGivesTheNineteenthAsRoot) {
  Create();
  for (int n = 1; n <= 37; ++n) ASSERT_TRUE(Insert(ix_, n, NumberedKey(n)));
  EXPECT_EQ(PageKeys(ix_.root_page), std::vector<std::string>{"K019"});
  EXPECT_EQ(PageKeys(1), Keys(1, 18));
  EXPECT_EQ(PageKeys(2), Keys(20, 37));
}

TEST_F(IndexFileTest, ExistingKeyIsRefusedWithoutDuplicates) {
  Create();
  ASSERT_TRUE(Insert(ix_, 5, "SAME"));
  // Refused whether the reference differs or is the same; without duplicates the key alone
  // decides.
  EXPECT_FALSE(Insert(ix_, 6, "SAME"));
  EXPECT_FALSE(Insert(ix_, 5, "SAME"));
  EXPECT_EQ(WalkForward(ix_), (std::vector<Entry>{{"SAME", 5}}));
  // A refused key is an ordinary answer: nothing is latched, so the engine goes on working.
  EXPECT_EQ(EngineErrorLatched(), 0);
}

TEST_F(IndexFileTest, DuplicatesAreOrderedByReferenceAndFoundFromTheLowest) {
  Create(20, true);
  // Inserted out of order, so that the order 3, 5, 9 met below can only come from sorting by
  // reference.
  for (int32_t ref : {9, 3, 5}) ASSERT_TRUE(Insert(ix_, ref, "DUP"));
  ASSERT_TRUE(Insert(ix_, 1, "AAA"));
  ASSERT_TRUE(Insert(ix_, 2, "ZZZ"));
  EXPECT_FALSE(Insert(ix_, 5, "DUP")) << "same key and same reference";

  KeyBuf k("DUP");
  int32_t ref = 0;
  // ref is an output here: the search ignores its 0 and returns the lowest reference stored under
  // the key.
  FindExactKey(ix_, &ref, k.b);
  ASSERT_TRUE(EngineOk());
  EXPECT_EQ(ref, 3);
  ReadNextKey(ix_, &ref, k.b);
  EXPECT_EQ(std::string(k.b), "DUP");
  EXPECT_EQ(ref, 5);
  ReadNextKey(ix_, &ref, k.b);
  EXPECT_EQ(ref, 9);
  ReadNextKey(ix_, &ref, k.b);
  EXPECT_EQ(std::string(k.b), "ZZZ");

  // "DUQ" sorts directly behind the DUP entries, so the search ends beside them and must still
  // report no match.
  KeyBuf absent("DUQ");
  FindExactKey(ix_, &ref, absent.b);
  EXPECT_FALSE(EngineOk());

  // With duplicates the reference picks the entry: only (DUP, 5) goes, and a second try finds
  // nothing.
  EXPECT_TRUE(Remove(ix_, "DUP", 5));
  EXPECT_FALSE(Remove(ix_, "DUP", 5));
  EXPECT_EQ(WalkForward(ix_), (std::vector<Entry>{{"AAA", 1}, {"DUP", 3}, {"DUP", 9}, {"ZZZ", 2}}));
}

TEST_F(IndexFileTest, FindKeyAtOrAfter) {
  Create(8);
  for (const char* key : {"BAKER", "BAKERY", "CHARLIE", "DELTA"}) {
    // First letter plus length gives 71, 72, 74 and 73 as references; this test does not check
    // them.
    ASSERT_TRUE(Insert(ix_, static_cast<int32_t>(key[0]) + static_cast<int32_t>(strlen(key)), key));
  }
  struct Case {
    const char* search;
    bool ok;
    const char* found;
  };
  // The search gives the first key not below the one sought: "BAKERX" passes BAKER and stops at
  // BAKERY, "CZ" passes CHARLIE, and "E" lies beyond DELTA, so it fails.
  const Case cases[] = {
      {"", true, "BAKER"},        {"A", true, "BAKER"},
      {"BAK", true, "BAKER"},  // prefix
      {"BAKERX", true, "BAKERY"}, {"CHARLIE", true, "CHARLIE"},
      {"CZ", true, "DELTA"},      {"DELTA", true, "DELTA"},
      {"E", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    KeyBuf k(c.search);
    int32_t ref = 0;
    FindKeyAtOrAfter(ix_, &ref, k.b);
    EXPECT_EQ(EngineOk(), c.ok);
    if (c.ok) {
      EXPECT_EQ(std::string(k.b), c.found);
    }
  }
  // Past the end no position is left: the next step starts at the first key.
  KeyBuf k("ZULU");
  int32_t ref = 0;
  FindKeyAtOrAfter(ix_, &ref, k.b);
  ASSERT_FALSE(EngineOk());
  // A path depth of 0 means no current position, which is why the next step begins at the front.
  EXPECT_EQ(ix_.path_depth, 0);
  ReadNextKey(ix_, &ref, k.b);
  EXPECT_EQ(std::string(k.b), "BAKER");
}

TEST_F(IndexFileTest, KeysLongerThanTheKeyLengthAreCutInTheCallersBuffer) {
  Create(4);
  // The buffer must be writable, because the engine shortens the key in place.
  KeyBuf k("ABCDEFG");
  InsertKey(ix_, 1, k.b);
  ASSERT_TRUE(EngineOk());
  EXPECT_EQ(std::string(k.b), "ABCD");
  KeyBuf other("ABCDXYZ");
  int32_t ref = 0;
  FindExactKey(ix_, &ref, other.b);
  EXPECT_TRUE(EngineOk()) << "cut to ABCD, it matches";
  EXPECT_EQ(std::string(other.b), "ABCD");
  // "ABCDQ" is cut to ABCD as well, so it is refused as an existing key.
  EXPECT_FALSE(Insert(ix_, 2, "ABCDQ"));
}

TEST_F(IndexFileTest, KeyLengthAboveTheLongestIsClamped) {
  CreateIndexFile(ix_, kName, 200, false);
  ASSERT_TRUE(EngineOk());
  EXPECT_EQ(ix_.key_length, 41);
  // 1805 = 5 + 36 * (41 + 9), the page size for the clamped length and not for 200.
  EXPECT_EQ(ix_.data.record_size, 1805);
  std::string long_key(60, 'q');
  ASSERT_TRUE(Insert(ix_, 1, long_key));
  // The open clamps 200 to 41 in the same way, so the page sizes agree; otherwise this would stop
  // with error 1004.
  Reopen(200);
  EXPECT_EQ(WalkForward(ix_), (std::vector<Entry>{{std::string(41, 'q'), 1}}));
}

// Key length 0: 9-byte items, every key empty, duplicates told apart by reference alone.
TEST_F(IndexFileTest, KeyLengthZeroOrdersDuplicatesByReference) {
  Create(0, true);
  // 329 = 5 + 36 * 9: the 9 bytes left are two 4-byte numbers and the NUL of the empty key.
  EXPECT_EQ(ix_.data.record_size, 329);
  std::vector<Entry> want;
  for (int n = 1; n <= 100; ++n) {
    // 101 is prime, so n * 37 % 101 gives each reference from 1 to 100 once, in scattered order.
    ASSERT_TRUE(Insert(ix_, (n * 37) % 101, "ignored"));
    want.emplace_back("", (n * 37) % 101);
  }
  std::sort(want.begin(), want.end());
  // Sorted, want[50] carries reference 51; as all the keys are equal, the reference alone tells
  // the engine which item to take out.
  ASSERT_TRUE(Remove(ix_, "", want[50].second));
  want.erase(want.begin() + 50);
  Reopen(0, true);
  EXPECT_EQ(WalkForward(ix_), want);
  CloseIndexFile(ix_);
  EXPECT_TRUE(Verified(Options(0, true)));
}

// Walks over a three-level tree, both ways, with the ends wrapping round and a found
// position as the start.
TEST_F(IndexFileTest, WalksInBothDirectionsWrapAtTheEnds) {
  Create(6);
  std::vector<Entry> expected;
  for (int n = 1; n <= 800; ++n) {
    // 7 and 1000 share no factor, so the 800 keys are distinct and arrive out of order.
    ASSERT_TRUE(Insert(ix_, n, NumberedKey(n * 7 % 1000)));
    expected.emplace_back(NumberedKey(n * 7 % 1000), n);
  }
  std::sort(expected.begin(), expected.end());
  Reopen(6);
  EXPECT_EQ(WalkForward(ix_), expected);
  EXPECT_EQ(WalkBackward(ix_), expected);

  KeyBuf k;
  int32_t ref = 0;
  // After the last key: false, then the first key again.
  ReadPreviousKey(ix_, &ref, k.b);  // no position: the last key
  EXPECT_EQ(std::string(k.b), expected.back().first);
  // This step runs off the end and clears the position, so the one after it starts at the first
  // key.
  ReadNextKey(ix_, &ref, k.b);
  EXPECT_FALSE(EngineOk());
  ReadNextKey(ix_, &ref, k.b);
  EXPECT_EQ(std::string(k.b), expected.front().first);
  ReadPreviousKey(ix_, &ref, k.b);
  EXPECT_FALSE(EngineOk());
  ReadPreviousKey(ix_, &ref, k.b);
  EXPECT_EQ(std::string(k.b), expected.back().first);

  // From a found key, and from just before an absent one, in both directions.
  for (size_t at : {size_t{0}, size_t{17}, size_t{18}, size_t{400}, expected.size() - 1}) {
    SCOPED_TRACE(at);
    KeyBuf found(expected[at].first);
    FindExactKey(ix_, &ref, found.b);
    ASSERT_TRUE(EngineOk());
    EXPECT_EQ(ref, expected[at].second);
    ReadNextKey(ix_, &ref, k.b);
    // Only the last key has no successor, so the step must fail there and nowhere else in the
    // list.
    EXPECT_EQ(EngineOk(), at + 1 < expected.size());
    if (at + 1 < expected.size()) {
      EXPECT_EQ(std::string(k.b), expected[at + 1].first);
    }
    // Searched again because the step forward moved the position, or cleared it at the end.
    FindExactKey(ix_, &ref, found.b);
    ReadPreviousKey(ix_, &ref, k.b);
    EXPECT_EQ(EngineOk(), at > 0);
    if (at > 0) {
      EXPECT_EQ(std::string(k.b), expected[at - 1].first);
    }
  }
  // The added "!" makes a key that sorts just above expected[300] and below the next one. At 5
  // characters it fits the key length of 6, so it is not cut back to a match.
  KeyBuf between(expected[300].first + "!");
  FindExactKey(ix_, &ref, between.b);
  EXPECT_FALSE(EngineOk());
  ReadNextKey(ix_, &ref, k.b);
  EXPECT_EQ(std::string(k.b), expected[301].first);
  // The position after a failed search is on the key just below it, so the step back
  // gives the key before that one.
  KeyBuf between2(expected[300].first + "!");
  // The earlier step moved the position, so the failed search is repeated before stepping the
  // other way.
  FindExactKey(ix_, &ref, between2.b);
  ReadPreviousKey(ix_, &ref, k.b);
  EXPECT_EQ(std::string(k.b), expected[299].first);
}

// Removals from a root with two children: each refill takes the path named, and the
// tree afterwards is whole with the expected root.
TEST_F(IndexFileTest, RemovalBorrowsOrMergesOnEitherSide) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    int removed;
    std::vector<std::string> root_after;  // empty: a single leaf is left
    int32_t free_pages;
  };
  // 37 keys give the root K019 and two leaves of 18. Taking one out leaves 17, and a neighbour
  // with 18 has none to spare, so 17 + 1 + 18 = 36 items merge into one full page. A 38th key
  // gives one leaf 19 items, and that one lends instead.
  std::vector<int> k37, k38, k37_and_0;
  for (int n = 1; n <= 37; ++n) k37.push_back(n);
  k38 = k37;
  k38.push_back(38);
  k37_and_0 = k37;
  // Key 0 has to come last. Put in first, the split would fall on K018 and leave 19 keys on the
  // right, so removing K037 would need no refill.
  k37_and_0.push_back(0);
  const Case cases[] = {
      {"left child merges with its right neighbour", k37, 1, {}, 2},
      {"left child borrows from its right neighbour", k38, 1, {"K020"}, 0},
      {"last child merges with its left neighbour", k37, 37, {}, 2},
      {"last child borrows from its left neighbour", k37_and_0, 37, {"K018"}, 0},
      {"root item replaced by its predecessor, then a merge", k37, 19, {}, 2},
      {"root item replaced by its predecessor, then a borrow", k38, 19, {"K020"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Create();
    std::map<std::string, int32_t> model;
    for (int n : c.keys) {
      // The offset keeps reference and key number apart, so a mix-up of the two shows.
      ASSERT_TRUE(Insert(ix_, n + 100, NumberedKey(n)));
      model[NumberedKey(n)] = n + 100;
    }
    KeyBuf k(NumberedKey(c.removed));
    // Without duplicates the reference is not used to choose the item; the call fills it in.
    int32_t ref = 0;
    RemoveKey(ix_, &ref, k.b);
    ASSERT_TRUE(EngineOk());
    EXPECT_EQ(ref, c.removed + 100) << "the removed item's reference comes back";
    model.erase(NumberedKey(c.removed));
    // A merge takes the root's only item down, so the root is left empty and the tree loses a
    // level.
    if (c.root_after.empty()) {
      EXPECT_EQ(PageKeys(ix_.root_page).size(), 36u);
      EXPECT_EQ(LeftChild(*FetchPage(ix_, ix_.root_page)), 0);
    } else {
      EXPECT_EQ(PageKeys(ix_.root_page), c.root_after);
    }
    // A merge frees two pages, the emptied leaf and the old root; a borrow frees none.
    EXPECT_EQ(ix_.data.header.free_count, c.free_pages);
    EXPECT_EQ(WalkForward(ix_), std::vector<Entry>(model.begin(), model.end()));
    CloseIndexFile(ix_);
    EXPECT_TRUE(Verified(Options()));
  }
}

TEST_F(IndexFileTest, RemovingTheLastKeyEmptiesTheTreeAndFreesTheRoot) {
  Create();
  ASSERT_TRUE(Insert(ix_, 4, "ONLY"));
  // Removing an absent key fails without touching the tree, so the removal after it still finds
  // ONLY.
  EXPECT_FALSE(Remove(ix_, "OTHER"));
  ASSERT_TRUE(Remove(ix_, "ONLY"));
  EXPECT_EQ(ix_.root_page, 0);
  CloseIndexFile(ix_);
  const std::string bytes = Bytes(kName);
  const StatusRecord h = StatusRecord::DecodeFrom(reinterpret_cast<const uint8_t*>(bytes.data()));
  EXPECT_EQ(h.root_page, 0);
  EXPECT_EQ(h.free_head, 1);
  EXPECT_EQ(h.free_count, 1);
  // Byte 1049 is the start of page 1. A free page keeps the number of the next free page in its
  // first four bytes, and -1 ends the chain.
  EXPECT_EQ(DecodeInt32(reinterpret_cast<const uint8_t*>(bytes.data()) + 1049), -1);
  EXPECT_TRUE(Verified(Options()));

  OpenIndexFile(ix_, kName, 20, false);
  // With root_page 0 there is nothing to search, and the removal is simply refused.
  EXPECT_FALSE(Remove(ix_, "ONLY"));
  ASSERT_TRUE(Insert(ix_, 5, "AGAIN"));
  EXPECT_EQ(ix_.root_page, 1) << "the free page is used again";
  CloseIndexFile(ix_);
  EXPECT_TRUE(Verified(Options()));
}

TEST_F(IndexFileTest, OpenFailsQuietlyForAMissingFileAndFatallyForAnotherKeyLength) {
  OpenIndexFile(ix_, "NONE.K1", 20, false);
  EXPECT_FALSE(EngineOk());
  // The code stays readable in EngineError but is not latched, so the caller can carry on and
  // create the file.
  EXPECT_EQ(EngineError(), 2);
  EXPECT_EQ(EngineErrorLatched(), 0);

  Create(20);
  // Key length 21 means a status record of 5 + 36 * 30 = 1085 bytes. The status record alone is
  // 1049 bytes long and would give a short read; with one page the file has 2098.
  ASSERT_TRUE(Insert(ix_, 1, "ONE"));  // a page after the status record, so the read is whole
  CloseIndexFile(ix_);
  ScriptKeys("<Enter>");
  std::optional<int> stop = StopCode([&] { OpenIndexFile(ix_, kName, 21, false); });
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(*stop, platform::kExitFatal);
  EXPECT_EQ(ScreenRow(1), "Database I/O Fatal Error generated at  1004");
  EXPECT_EQ(ScreenRow(2), "Index File created with different key or page size");
  const std::string report = Bytes(kErrorLogName);
  EXPECT_NE(report.find("Error 1004 Index File created with different key or page size"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("File: T.K1"), std::string::npos) << report;
}

// A failed create of an index is fatal, unless another program holds the file or its set:
// that refusal touches nothing, as for a data file.
TEST_F(IndexFileTest, AnIndexThatCannotBeCreatedIsFatalUnlessAnotherProgramHoldsIt) {
  platform::FaultFileSystem faulty(&fs_);
  platform::SetFileSystem(&faulty);
  faulty.FailOpenOf(kName, 4);
  ScriptKeys("<Enter>");
  std::optional<int> stop = StopCode([&] { CreateIndexFile(ix_, kName, 20, false); });
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(ScreenRow(1), "Database I/O Fatal Error generated at  4");
  EXPECT_EQ(ScreenRow(2), "Too many open files");
  EXPECT_NE(Bytes(kErrorLogName).find("File: T.K1"), std::string::npos);

  // Clears the latched error 4, which would otherwise block the second create; deleting the report
  // makes its absence below mean something.
  FreshEngine();
  fs_.Delete(kErrorLogName);
  // Code 5, access denied, is what an open returns when another program holds the file.
  faulty.FailOpenOf(kName, 5);
  EXPECT_FALSE(StopCode([&] { CreateIndexFile(ix_, kName, 20, false); }).has_value());
  EXPECT_FALSE(EngineOk());
  EXPECT_EQ(EngineError(), 5);
  EXPECT_EQ(EngineErrorLatched(), 0);
  EXPECT_FALSE(fs_.Exists(kErrorLogName));
  platform::SetFileSystem(&fs_);
}

TEST_F(IndexFileTest, FlushWritesPagesAndStatusAndKeepsTheFileOpen) {
  Create();
  for (int n = 1; n <= 40; ++n) ASSERT_TRUE(Insert(ix_, n, NumberedKey(n)));
  FlushIndexFile(ix_);
  ASSERT_EQ(EngineErrorLatched(), 0);
  // The verifier reads the file while the index is still open, so it sees only what the flush has
  // written.
  EXPECT_TRUE(Verified(Options()));
  ASSERT_TRUE(Insert(ix_, 41, NumberedKey(41)));
  // Key 41 has not been flushed; erasing must drop it, close the handle and leave no file.
  EraseIndexFile(ix_);
  EXPECT_FALSE(fs_.Exists(kName));
  EXPECT_EQ(fs_.OpenHandleCount(), 0);
}

// Two indexes share the 32-page stack: walking one evicts the other's changed pages,
// which must reach its file on the way out.
TEST_F(IndexFileTest, EvictedPagesOfAnotherIndexAreWrittenBack) {
  IndexFile a, b;
  CreateIndexFile(a, "A.K1", 10, false);
  CreateIndexFile(b, "B.K1", 10, true);
  std::vector<Entry> want_a, want_b;
  for (int n = 1; n <= 1500; ++n) {
    ASSERT_TRUE(Insert(a, n, NumberedKey(n)));
    // n % 97 leaves 97 different keys with 15 or 16 entries each, so runs of duplicates are spread
    // over the pages.
    ASSERT_TRUE(Insert(b, n, NumberedKey(n % 97)));
    want_a.emplace_back(NumberedKey(n), n);  // K1000 and up sort among the K1xx
    want_b.emplace_back(NumberedKey(n % 97), n);
  }
  std::sort(want_a.begin(), want_a.end());
  std::sort(want_b.begin(), want_b.end());
  CloseIndexFile(a);
  CloseIndexFile(b);
  // After the closes no slot may still name an owner, or the stack would hold a pointer to an
  // index that is no longer open.
  for (int n = 1; n <= kPageStackSlots; ++n) EXPECT_EQ(PageStackSlot(n).owner, nullptr);
  OpenIndexFile(a, "A.K1", 10, false);
  OpenIndexFile(b, "B.K1", 10, true);
  EXPECT_EQ(WalkForward(a), want_a);
  EXPECT_EQ(WalkForward(b), want_b);
  CloseIndexFile(a);
  CloseIndexFile(b);
  VerifyOptions o;
  o.index_name = "A.K1";
  o.key_length = 10;
  EXPECT_TRUE(Verified(o));
  o.index_name = "B.K1";
  o.allow_duplicates = true;
  EXPECT_TRUE(Verified(o));
}

// Single-user mode: the levels above the leaves stay in memory beyond the 32 pages of the
// stack, so once they have been read a search reads at most its leaf from the file, in
// whatever order the keys come. Their changes wait for the commit as every page's do, and
// a discarded command takes them back.
TEST_F(IndexFileTest, UpperLevelsStayCachedSoASearchReadsOnlyItsLeaf) {
  constexpr int kKeys = 30000;
  // 7919 is prime and does not divide 30000, so n from 0 to 29999 gives each key once, in
  // scattered order.
  auto key = [](int n) { return NumberedKey(n * 7919 % kKeys); };
  Create(10);
  for (int n = 0; n < kKeys; ++n) ASSERT_TRUE(Insert(ix_, n + 1, key(n)));
  Reopen(10);
  VerifyResult shape = VerifyFiles(Options(10));
  ASSERT_TRUE(shape.Ok()) << shape.Report();
  // With fewer than three levels the only upper page would be the root, and the test would show
  // nothing.
  ASSERT_GE(shape.depth, 3);
  EXPECT_EQ(UpperPageCount(), 0) << "a reopened index holds nothing";

  // Looks up all the keys in an order set by the stride, and raises *most_reads to the largest
  // number of file reads one search needed. The stride must share no factor with kKeys, or some
  // keys would be skipped.
  auto find_all = [&](int stride, int64_t* most_reads) {
    for (int i = 0; i < kKeys; ++i) {
      // The product is formed in 64 bits: 29999 * 104729 is over three thousand million, too much
      // for a 32-bit int.
      const int n = static_cast<int>(int64_t{i} * stride % kKeys);
      const int64_t before = EngineTransferCounts().reads;
      KeyBuf k(key(n));
      int32_t ref = 0;
      FindExactKey(ix_, &ref, k.b);
      ASSERT_TRUE(EngineOk()) << key(n);
      ASSERT_EQ(ref, n + 1);
      *most_reads = std::max(*most_reads, EngineTransferCounts().reads - before);
    }
  };
  // The first pass only fills the cache; its read count is not checked.
  int64_t first_pass = 0;
  find_all(1, &first_pass);
  EXPECT_GT(UpperPageCount(), kPageStackSlots) << "more upper pages than the stack holds";
  int64_t most = 0;
  find_all(104729, &most);
  // Exactly 1, not 0: there are far more leaves than stack slots, so some searches must fetch
  // their leaf.
  EXPECT_EQ(most, 1) << "pages read from the file by one search";

  // Splits and merges change upper pages; the commit writes them, a discard drops them.
  std::vector<Entry> want = WalkForward(ix_);
  for (int n = kKeys; n < kKeys + 6000; ++n) {
    // The "N" puts these keys behind all those that begin with K, so none collides and the inserts
    // all work at the right edge of the tree.
    ASSERT_TRUE(Insert(ix_, n + 1, "N" + NumberedKey(n)));
    want.emplace_back("N" + NumberedKey(n), n + 1);
  }
  std::sort(want.begin(), want.end());
  FlushIndexFile(ix_);
  VerifyResult committed = VerifyFiles(Options(10));
  ASSERT_TRUE(committed.Ok()) << committed.Report();
  EXPECT_EQ(committed.keys, kKeys + 6000);
  // Takes out half of the first 30000 keys, enough to merge many pages, and commits nothing.
  for (int n = 0; n < kKeys; n += 2) ASSERT_TRUE(Remove(ix_, key(n)));
  DiscardEngineChanges();
  // The walk must match the state at the last flush, with the 6000 N keys present and the removed
  // ones back.
  EXPECT_EQ(WalkForward(ix_), want);
  CloseIndexFile(ix_);
  EXPECT_EQ(UpperPageCount(), 0) << "a closed index holds nothing";
  EXPECT_TRUE(Verified(Options(10)));
}

// The hook takes no arguments, so the index it closes is passed here.
IndexFile* hook_index = nullptr;
void CloseHookIndex() { CloseIndexFile(*hook_index); }

// Single-user mode: a walk writes nothing, even when it evicts changed pages, since they
// wait in memory for the commit. A commit whose first write fails is fatal; the hook's
// close (the error of an index change is cleared first) then writes nothing either, and
// the reopened index holds exactly what the last good commit made.
TEST_F(IndexFileTest, FailedCommitLosesNothingCommittedBefore) {
  platform::FaultFileSystem faulty(&fs_);
  platform::SetFileSystem(&faulty);
  Create(10);
  std::vector<Entry> want;
  for (int n = 1; n <= 1500; ++n) {
    ASSERT_TRUE(Insert(ix_, n, NumberedKey(n * 7 % 1500)));
    want.emplace_back(NumberedKey(n * 7 % 1500), n);
  }
  std::sort(want.begin(), want.end());
  CommitEngineFiles();
  // These hundred are not committed and are kept out of want on purpose: they must be missing
  // after the failure.
  for (int n = 1501; n <= 1600; ++n) ASSERT_TRUE(Insert(ix_, n, NumberedKey(n)));
  faulty.ResetCounters();
  WalkForward(ix_);
  EXPECT_EQ(faulty.Count(platform::FaultOp::kWrite), 0) << "a walk writes nothing";
  hook_index = &ix_;
  SetEngineFatalHook(CloseHookIndex);
  // The counters were reset and the walk wrote nothing, so write number 1 is the first one the
  // commit makes.
  faulty.FailNth(platform::FaultOp::kWrite, 1, 31);
  ScriptKeys("<Enter>");
  std::optional<int> stop = StopCode([&] {
    Insert(ix_, 1601, NumberedKey(1601));
    CommitEngineFiles();
  });
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(faulty.InjectedCount(), 1);
  EXPECT_EQ(ScreenRow(1), "Database I/O Fatal Error generated at  101");
  EXPECT_NE(Bytes(kErrorLogName).find("Error 101 Disk write error"), std::string::npos);
  platform::SetFileSystem(&fs_);

  // Drops all engine state, as a restart of the program would, so the index below is read from the
  // file alone.
  FreshEngine();
  IndexFile again;
  OpenIndexFile(again, kName, 10, false);
  EXPECT_EQ(WalkForward(again), want);
  CloseIndexFile(again);
  VerifyOptions o = Options(10);
  EXPECT_TRUE(Verified(o));
}

// The same work on each of the three file systems gives the same file bytes.
TEST(IndexFileSystemsTest, SameBytesOnPosixMemoryAndFaultInjectingFileSystems) {
  // Runs a fixed job on the given file system and returns the bytes of the closed file.
  // FreshEngine gives new files a fixed identity, without which the bytes could differ from run to
  // run.
  auto run = [](platform::FileSystem* fs, const std::string& name) {
    FreshEngine();
    platform::FileSystem* previous = platform::SetFileSystem(fs);
    IndexFile ix;
    CreateIndexFile(ix, name.c_str(), 12, false);
    for (int n = 1; n <= 200; ++n) Insert(ix, n, NumberedKey(n * 13 % 211));
    // Takes out 67 of the 200 keys, so that removals and freed pages are part of the comparison
    // too.
    for (int n = 1; n <= 200; n += 3) Remove(ix, NumberedKey(n * 13 % 211));
    CloseIndexFile(ix);
    platform::FileHandle h = platform::kNoHandle;
    std::string bytes;
    // If the file cannot be opened the result is an empty string; the size check at the end keeps
    // empty results from passing as equal.
    if (fs->Open(name, platform::FileAccess::kRead, platform::FileSharing::kCompatibility, &h) ==
        0) {
      int64_t size = 0;
      fs->Size(h, &size);
      bytes.resize(static_cast<size_t>(size));
      size_t moved = 0;
      fs->Read(h, bytes.data(), bytes.size(), &moved);
      fs->Close(h);
    }
    platform::SetFileSystem(previous == platform::PosixFileSystem() ? nullptr : previous);
    support::ResetAllModulesForTest();
    return bytes;
  };
  platform::MemoryFileSystem memory;
  const std::string in_memory = run(&memory, "X.K1");
  platform::MemoryFileSystem base;
  platform::FaultFileSystem faulty(&base);
  EXPECT_EQ(run(&faulty, "X.K1"), in_memory);
  // A directory of its own under the system's temporary path; the seed and an address in the name
  // make a clash between runs unlikely.
  const auto dir =
      std::filesystem::temp_directory_path() /
      ("tarno-index-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
       std::to_string(reinterpret_cast<uintptr_t>(&memory)));
  std::filesystem::create_directories(dir);
  EXPECT_EQ(run(platform::PosixFileSystem(), (dir / "X.K1").string()), in_memory);
  std::filesystem::remove_all(dir);
  // At key length 12 a page has 5 + 36 * 21 = 761 bytes, so this asks for more than four pages.
  EXPECT_GT(in_memory.size(), 1049u * 3);
}

}  // namespace
}  // namespace tarno::engine
