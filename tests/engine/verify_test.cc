/*
 * Builds one small sound pair of data file and index file, then hands VerifyFiles copies of their
 * bytes with single fields overwritten and looks for the matching complaint in the report. The
 * fixture keeps the sound bytes and the numbers of the three tree pages. Its offset helpers turn a
 * page and item number into a byte position, and Check writes a pair back to the test file system
 * and verifies it. Other tests cover new files, a hand-made lopsided tree, missing files and the
 * limit on stored problems.
 */
#include "engine/verify.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/data_file.h"
#include "engine/index_file.h"
#include "engine/index_page.h"
#include "tests/engine/engine_test_env.h"
#include "tests/engine/index_test_env.h"

namespace tarno::engine {
namespace {

// Record n starts at byte 24 * n of the data file, because the status record takes the place of
// record 0. Record 5 therefore starts at byte 120.
constexpr uint16_t kSize = 24;
constexpr uint8_t kLength = 8;
// A page is a count byte, a 4-byte leftmost child and 36 items. With 8-byte keys an item takes 4 +
// 4 + 9 = 17 bytes, so a page takes 5 + 36 * 17 = 617, the size quoted in a report below.
constexpr int kPage = PageSize(kLength);
constexpr int kItem = ItemSize(kLength);

class VerifyTest : public EngineTest {
 protected:
  // 60 records with a key each, then records 5 and 6 and their keys removed: a two-level
  // index over a data file with a free chain of two.
  void SetUp() override {
    EngineTest::SetUp();
    DataFile data;
    IndexFile ix;
    CreateDataFile(data, "V.DAT", kSize);
    CreateIndexFile(ix, "V.K1", kLength, false);
    std::string record(kSize, 'd');
    // The first four bytes of a record are its status field. They must be 0 while the record is in
    // use, or the verifier would complain about the sound files too.
    std::memset(record.data(), 0, 4);
    for (int n = 1; n <= 60; ++n) {
      int32_t ref = 0;
      // AddRecord puts the new record's number in ref. In a new file these run from 1 to 60, so
      // the key text and the record number agree, and the removals below can name both by n.
      AddRecord(data, &ref, record.data());
      Insert(ix, ref, NumberedKey(ref));
    }
    // Record 6 is deleted last and so heads the free chain, which runs 6, 5, end. The loop case
    // further down depends on this order.
    for (int n : {5, 6}) {
      Remove(ix, NumberedKey(n));
      DeleteRecord(data, n);
    }
    // The bytes are read only after closing, since files that were never closed still count 0 in
    // their status records.
    CloseIndexFile(ix);
    CloseDataFile(data);
    data_ = Bytes("V.DAT");
    index_ = Bytes("V.K1");
    // The root's page number is at offset 8 of the index status record. The root holds a single
    // item, so its leftmost child and the child of item 1 are the two leaves.
    root_ = Get32(index_, 8);
    left_ = Get32(index_, static_cast<size_t>(root_) * kPage + 1);
    right_ = Get32(index_, static_cast<size_t>(root_) * kPage + 5 + 4);
  }

  // Overwrites both files with the given bytes, so no damage carries over from an earlier check.
  VerifyResult Check(const std::string& data, const std::string& index) {
    fs_.SetContents("V.DAT", data);
    fs_.SetContents("V.K1", index);
    VerifyOptions o;
    o.data_name = "V.DAT";
    o.data_record_size = kSize;
    o.index_name = "V.K1";
    o.key_length = kLength;
    // Makes a record in use without a key a problem. The "record 1 has no key" case needs it.
    o.every_record_indexed = true;
    return VerifyFiles(o);
  }

  size_t PageAt(int32_t page) const { return static_cast<size_t>(page) * kPage; }
  // Slots count from 1, as in the reports. Slot 3 of page 2 starts at 2 * 617 + 5 + 2 * 17 = 1273.
  // Within an item the record number is at 0, the child page at 4 and the key at 8.
  size_t ItemAt(int32_t page, int slot) const { return PageAt(page) + 5 + (slot - 1) * kItem; }

  std::string data_, index_;
  int32_t root_ = 0, left_ = 0, right_ = 0;
};

TEST_F(VerifyTest, SoundFilesHaveNoProblems) {
  VerifyResult r = Check(data_, index_);
  EXPECT_TRUE(r.Ok()) << r.Report();
  EXPECT_EQ(r.keys, 58);
  EXPECT_EQ(r.live_records, 58);
  EXPECT_EQ(r.depth, 2);
  // The root and two leaves. The index file holds 5 pages with its status record, so one more page
  // lies on the free chain.
  EXPECT_EQ(r.tree_pages, 3);
  EXPECT_EQ(r.Report(), "no problems found\n58 keys on 3 pages, depth 2; 58 records in use\n");
}

TEST_F(VerifyTest, FilesJustCreatedAreSoundAndAStaleCountIsNot) {
  // As a program stopped right after creating them leaves them: status records alone.
  DataFile data;
  IndexFile ix;
  CreateDataFile(data, "V.DAT", kSize);
  CreateIndexFile(ix, "V.K1", kLength, false);
  // Taken while the files are still open, because closing them could change the status records.
  const std::string fresh_data = Bytes("V.DAT"), fresh_index = Bytes("V.K1");
  CloseIndexFile(ix);
  CloseDataFile(data);
  ASSERT_EQ(fresh_data.size(), static_cast<size_t>(kSize));
  VerifyResult r = Check(fresh_data, fresh_index);
  EXPECT_TRUE(r.Ok()) << r.Report();
  EXPECT_EQ(r.keys, 0);

  std::string stale = data_;
  Put32(stale, 12, 0);  // a full file whose status record still counts 0
  EXPECT_FALSE(Check(stale, index_).Ok());
}

TEST_F(VerifyTest, EveryBrokenRuleIsReported) {
  struct Case {
    const char* what;
    // Changes copies of the sound bytes in place. The lambdas capture the fixture by reference to
    // reach the page numbers and offset helpers.
    std::function<void(std::string& data, std::string& index)> damage;
    const char* expected;  // a part of the report
  };
  const Case cases[] = {
      {"keys swapped within a page",
       [&](std::string&, std::string& ix) {
         std::string a = ix.substr(ItemAt(left_, 3) + 8, kLength + 1);
         // Only the 9 key bytes change places, not the record numbers. Item 3 then holds K004 and
         // item 4 holds K003, so the order first breaks at item 4.
         ix.replace(ItemAt(left_, 3) + 8, kLength + 1,
                    ix.substr(ItemAt(left_, 4) + 8, kLength + 1));
         ix.replace(ItemAt(left_, 4) + 8, kLength + 1, a);
       },
       "item 4: key \"K003\" is not above the item before it"},
      {"a key above its parent item",
       [&](std::string&, std::string& ix) {
         // The count byte is also the slot number of the last item, the one nearest to the
         // parent's key. "K9" sorts above any K0 key, so raising this item breaks the parent rule
         // but not the order within the page.
         const int last = static_cast<unsigned char>(ix[PageAt(left_)]);
         std::memcpy(ix.data() + ItemAt(left_, last) + 8, "K9", 3);
       },
       "is not below the parent item"},
      {"a page below the minimum fill",
       [&](std::string&, std::string& ix) { ix[PageAt(right_)] = 10; },
       "holds 10 items, fewer than 18"},
      {"an item count above 36", [&](std::string&, std::string& ix) { ix[PageAt(left_)] = 40; },
       "holds 40 items, more than 36"},
      {"a page reached twice",
       [&](std::string&, std::string& ix) { Put32(ix, ItemAt(root_, 1) + 4, left_); },
       "is reached a second time"},
      {"a page lost from the tree",
       [&](std::string&, std::string& ix) { Put32(ix, ItemAt(root_, 1) + 4, left_); },
       "is neither in the tree nor on the free chain"},
      {"a child outside the file",
       [&](std::string&, std::string& ix) { Put32(ix, ItemAt(root_, 1) + 4, -3); },
       "(child of page"},
      {"leaf items among children",
       [&](std::string&, std::string& ix) { Put32(ix, PageAt(root_) + 1, 0); },
       "mixes child pages and leaf items"},
      {"a tree page on the free chain",
       [&](std::string&, std::string& ix) {
         // Makes the left leaf the head of a free chain one page long. The link overlays the start
         // of the page, and -1 ends the chain.
         Put32(ix, 0, left_);
         Put32(ix, 4, 1);
         Put32(ix, PageAt(left_), -1);  // its first 4 bytes: item count 255 and more
       },
       "is in the tree and on the free chain"},
      {"a key without its NUL",
       [&](std::string&, std::string& ix) {
         // Fills all 9 key bytes, the one for the NUL included.
         std::memset(ix.data() + ItemAt(right_, 2) + 8, 'Z', kLength + 1);
       },
       "the key has no NUL within 9 bytes"},
      {"a reference to a deleted record",
       [&](std::string&, std::string& ix) { Put32(ix, ItemAt(left_, 1), 5); },
       "refers to record 5, which is on the free chain"},
      {"a reference outside the data file",
       [&](std::string&, std::string& ix) { Put32(ix, ItemAt(left_, 1), 999); },
       "refers to record 999, outside the data file"},
      {"a record with no key",
       [&](std::string&, std::string& ix) { Put32(ix, ItemAt(left_, 1), 2); },
       "record 1 has no key"},
      {"a data free chain that loops",
       [&](std::string& d, std::string&) { Put32(d, 5 * kSize, 6); },
       "the free chain of the data file loops back to 6"},
      {"a data free chain out of the file", [&](std::string& d, std::string&) { Put32(d, 0, 70); },
       "the free chain of the data file reaches 70, which is outside the file"},
      {"a free count that disagrees", [&](std::string& d, std::string&) { Put32(d, 4, 3); },
       "the status record of the data file counts 3 free, the free chain holds 2"},
      {"a record in use with a status field",
       [&](std::string& d, std::string&) { Put32(d, 9 * kSize, 77); },
       "data record 9 is in use but its status field holds 77"},
      {"a stale stored count", [&](std::string&, std::string& ix) { Put32(ix, 12, 2); },
       "the index file's status record counts 2 pages, the file holds 5"},
      {"another page size", [&](std::string&, std::string& ix) { Put32(ix, 16, 1049); },
       "the index file's page size is 1049, key length 8 needs 617"},
      {"an index cut inside its status record",
       [&](std::string&, std::string& ix) { ix.resize(12); },
       "the index file is shorter than its status record"},
      {"an empty data file", [&](std::string& d, std::string&) { d.clear(); },
       "the data file is shorter than its status record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string data = data_;
    std::string index = index_;
    c.damage(data, index);
    VerifyResult r = Check(data, index);
    EXPECT_FALSE(r.Ok());
    // One damage can break several rules: pointing both root children at the left leaf also loses
    // the right one. Only the expected text is looked for, not an exact report.
    EXPECT_NE(r.Report().find(c.expected), std::string::npos) << r.Report();
  }
}

// A hand-made index whose root has a leaf on one side and a further level on the other.
TEST_F(VerifyTest, LeavesAtTwoDepthsAreReported) {
  // Builds one page image. A page with no children listed is a leaf, with 0 in its child fields;
  // otherwise children needs one entry for each key.
  auto page = [](std::vector<std::string> keys, int32_t left, std::vector<int32_t> children) {
    std::string p(kPage, '\0');
    p[0] = static_cast<char>(keys.size());
    Put32(p, 1, left);
    for (size_t i = 0; i < keys.size(); ++i) {
      const size_t at = 5 + i * kItem;
      Put32(p, at, 1);
      Put32(p, at + 4, children.empty() ? 0 : children[i]);
      std::memcpy(p.data() + at + 8, keys[i].c_str(), keys[i].size() + 1);
    }
    return p;
  };
  auto leaf = [&](char first) {
    std::vector<std::string> keys;
    // 18 items are the minimum fill, so the leaves draw no complaint of their own. Their keys run
    // from "Aa" to "Ar", and likewise for N and U, which keeps the whole tree in order around M
    // and T.
    for (int i = 0; i < 18; ++i) keys.push_back(std::string(1, first) + static_cast<char>('a' + i));
    return page(keys, 0, {});
  };
  std::string status(kPage, '\0');
  // An empty free chain, root page 1, 6 pages counting this one, and the page size.
  Put32(status, 0, -1);
  Put32(status, 8, 1);
  Put32(status, 12, 6);
  Put32(status, 16, kPage);
  // Pages are numbered by position from 0, the status record. Root 1 leads to leaf 2 and to page
  // 3, whose leaves are 4 and 5, so leaves sit at depths 2 and 3.
  const std::string index =
      status + page({"M"}, 2, {3}) + leaf('A') + page({"T"}, 4, {5}) + leaf('N') + leaf('U');
  fs_.SetContents("D.K1", index);
  VerifyOptions o;
  o.index_name = "D.K1";
  o.key_length = kLength;
  VerifyResult r = VerifyFiles(o);
  EXPECT_EQ(r.depth, 3);
  EXPECT_NE(r.Report().find("is a leaf at depth 3, other leaves are at depth 2"), std::string::npos)
      << r.Report();
}

// A pair created and never closed (the program was killed before its first commit) still
// counts 0 in its status records: sound. A count of 0 beside records is not.
TEST_F(VerifyTest, NewFilesNeverClosedAreSoundButACountOfZeroBesideRecordsIsNot) {
  DataFile data;
  IndexFile ix;
  CreateDataFile(data, "N.DAT", kSize);
  CreateIndexFile(ix, "N.K1", kLength, false);
  const std::string new_data = Bytes("N.DAT"), new_index = Bytes("N.K1");
  ASSERT_EQ(Get32(new_data, 12), 0);
  // Check writes under the V names, so the open N files are not overwritten.
  VerifyResult r = Check(new_data, new_index);
  EXPECT_TRUE(r.Ok()) << r.Report();

  std::string zero_count = data_;
  Put32(zero_count, 12, 0);
  r = Check(zero_count, index_);
  EXPECT_NE(r.Report().find("the data file's status record counts 0 records"), std::string::npos)
      << r.Report();
  CloseIndexFile(ix);
  CloseDataFile(data);
}

TEST_F(VerifyTest, MissingFilesAreReportedAndManyProblemsAreCounted) {
  VerifyOptions o;
  o.data_name = "NONE.DAT";
  o.index_name = "NONE.K1";
  VerifyResult r = VerifyFiles(o);
  // One problem for each missing file, with no follow-up complaints about contents.
  EXPECT_EQ(r.problem_count, 2);
  EXPECT_NE(r.Report().find("the index file NONE.K1 cannot be opened (DOS error 2)"),
            std::string::npos);

  // Every page of a large index made unreachable: one line per page up to the limit, the
  // rest counted.
  std::string index = index_;
  index.append(300 * kPage, '\0');
  // The stored count is raised from 5 to 305 to match the longer file. Otherwise a stale count
  // would add a problem to the 300 lost pages.
  Put32(index, 12, static_cast<int32_t>(index.size() / kPage));
  r = Check(data_, index);
  EXPECT_EQ(r.problem_count, 300);
  // The list stops at its limit while problem_count goes on. With 300 found and 100 reported as
  // more, 200 are kept.
  EXPECT_EQ(r.problems.size(), static_cast<size_t>(VerifyResult::kMaxProblems));
  EXPECT_NE(r.Report().find("... and 100 more problems"), std::string::npos);
}

}  // namespace
}  // namespace tarno::engine
