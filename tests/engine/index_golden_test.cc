// A fixed sequence of index operations gives exactly the checked-in file bytes, for the
// application's key length 20 and for the longest key length 41 (with duplicates).
// TARNO_UPDATE_GOLDEN=1 rewrites the files; the field checks below hold either way.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data_file.h"
#include "engine/index_file.h"
#include "engine/index_page.h"
#include "engine/journal.h"
#include "tests/engine/engine_test_env.h"
#include "tests/engine/index_test_env.h"

namespace tarno::engine {
namespace {

std::string LoadKey(int n) {
  char b[32];
  std::snprintf(b, sizeof b, "LOAD %02d", n);
  return b;
}

// 40 keys in a scrambled order (one split, then growth), 22 removed (borrows, then a
// merge that frees two pages), a flush, then `more` keys and 2 of them removed again.
// With 22 more a split takes both pages back from the free chain; with 10 the tree stays
// one leaf and the two free pages stay chained.
// With `commit_each`, every insert and removal is a command of its own, committed as the
// application commits: the bytes at the close are the same.
void RunSequence(const char* name, uint8_t key_length, bool dups, int more,
                 bool commit_each = false) {
  auto key = [dups](int n) { return dups ? LoadKey(n / 2) : LoadKey(n); };
  auto commit = [commit_each] {
    if (commit_each) CommitEngineFiles();
  };
  IndexFile ix;
  CreateIndexFile(ix, name, key_length, dups);
  for (int i = 0; i < 40; ++i) {
    const int n = i * 17 % 40 + 1;
    Insert(ix, n, key(n));
    commit();
  }
  for (int n = 1; n <= 22; ++n) {
    Remove(ix, key(n), n);
    commit();
  }
  FlushIndexFile(ix);
  for (int n = 41; n < 41 + more; ++n) {
    Insert(ix, n, key(n));
    commit();
  }
  for (int n = 41 + more - 2; n < 41 + more; ++n) {
    Remove(ix, key(n), n);
    commit();
  }
  CloseIndexFile(ix);
}

std::string Golden(const std::string& file, const std::string& bytes) {
  const std::string path = std::string(TARNO_GOLDEN_DIR) + "/" + file;
  if (std::getenv("TARNO_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream golden;
  golden << in.rdbuf();
  return golden.str();
}

const uint8_t* At(const std::string& bytes, size_t offset) {
  return reinterpret_cast<const uint8_t*>(bytes.data()) + offset;
}

using IndexGoldenTest = EngineTest;

TEST_F(IndexGoldenTest, OperationSequenceGivesTheGoldenBytes) {
  struct Case {
    const char* golden;
    uint8_t key_length;
    bool dups;
    int more;
    int32_t free_count;
    int32_t keys;
  };
  const Case cases[] = {
      {"index_k20.bin", 20, false, 22, 0, 38},
      {"index_k41_dups.bin", 41, true, 10, 2, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    FreshEngine();
    RunSequence("G.K1", c.key_length, c.dups, c.more);
    ASSERT_EQ(EngineErrorLatched(), 0);
    const std::string bytes = Bytes("G.K1");
    EXPECT_EQ(bytes, Golden(c.golden, bytes));
    fs_.Delete("G.K1");
    FreshEngine();
    RunSequence("C.K1", c.key_length, c.dups, c.more, /*commit_each=*/true);
    // The same bytes but the commit sequence, which counts the commits.
    std::string each = Bytes("C.K1");
    ASSERT_EQ(each.size(), bytes.size());
    EXPECT_GT(FileIdentity::DecodeFrom(At(each, 0), each.size()).sequence,
              FileIdentity::DecodeFrom(At(bytes, 0), bytes.size()).sequence);
    each.replace(FileIdentity::kOffset, 4, bytes, FileIdentity::kOffset, 4);
    EXPECT_EQ(each, bytes) << "a commit after every operation";
    fs_.Delete("C.K1");

    // What the bytes must say, independently of how the golden file was made.
    const int page = PageSize(c.key_length);
    const int item = ItemSize(c.key_length);
    ASSERT_EQ(static_cast<int64_t>(bytes.size()), int64_t{4} * page);
    const StatusRecord h = StatusRecord::DecodeFrom(At(bytes, 0));
    EXPECT_EQ(h.record_size, page);
    EXPECT_EQ(h.stored_count, 4) << "three pages and the status record";
    EXPECT_EQ(h.free_count, c.free_count);
    const FileIdentity id = FileIdentity::DecodeFrom(At(bytes, 0), page);
    EXPECT_EQ(id.identity, 0x7E571D0000000001u) << "the identity given at create";
    EXPECT_GE(id.sequence, 1u) << "the sequence of the last commit";
    for (int i = FileIdentity::kEnd; i < page; ++i) {
      ASSERT_EQ(bytes[i], 0) << "status record padding at " << i;
    }
    if (c.free_count > 0) {
      // The chain runs through the first 4 bytes of each free page and ends in -1.
      ASSERT_GE(h.free_head, 1);
      ASSERT_LE(h.free_head, 3);
      const int32_t next = DecodeInt32(At(bytes, static_cast<size_t>(h.free_head) * page));
      ASSERT_GE(next, 1);
      ASSERT_LE(next, 3);
      EXPECT_EQ(DecodeInt32(At(bytes, static_cast<size_t>(next) * page)), -1);
    } else {
      EXPECT_EQ(h.free_head, -1);
    }
    // Walk the leaves from the root by the layout's offsets: the keys come out in order
    // and every item's record reference is the one inserted with it.
    ASSERT_GE(h.root_page, 1);
    ASSERT_LE(h.root_page, 3);
    const size_t root = static_cast<size_t>(h.root_page) * page;
    std::vector<size_t> leaves;
    if (DecodeInt32(At(bytes, root + 1)) == 0) {
      leaves.push_back(root);
    } else {
      ASSERT_EQ(bytes[root], 1) << "one item above two leaves";
      leaves.push_back(static_cast<size_t>(DecodeInt32(At(bytes, root + 1))) * page);
      leaves.push_back(static_cast<size_t>(DecodeInt32(At(bytes, root + 5 + 4))) * page);
    }
    std::vector<Entry> entries;
    for (size_t i = 0; i < leaves.size(); ++i) {
      if (i == 1) {
        entries.emplace_back(reinterpret_cast<const char*>(At(bytes, root + 5 + 8)),
                             DecodeInt32(At(bytes, root + 5)));
      }
      const size_t leaf = leaves[i];
      ASSERT_LE(bytes[leaf], 36);
      EXPECT_EQ(DecodeInt32(At(bytes, leaf + 1)), 0);
      for (int slot = 0; slot < bytes[leaf]; ++slot) {
        const size_t at = leaf + 5 + static_cast<size_t>(slot) * item;
        EXPECT_EQ(DecodeInt32(At(bytes, at + 4)), 0) << "no children on a leaf";
        entries.emplace_back(reinterpret_cast<const char*>(At(bytes, at + 8)),
                             DecodeInt32(At(bytes, at)));
      }
    }
    ASSERT_EQ(static_cast<int32_t>(entries.size()), c.keys);
    for (size_t i = 0; i < entries.size(); ++i) {
      const int n = entries[i].second;
      EXPECT_EQ(entries[i].first, c.dups ? LoadKey(n / 2) : LoadKey(n));
      if (i > 0) {
        EXPECT_LT(entries[i - 1], entries[i]);
      }
    }
  }
}

}  // namespace
}  // namespace tarno::engine
