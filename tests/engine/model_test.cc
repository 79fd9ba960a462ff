// A randomised run of the index operations against an ordered set as the model: one
// index without duplicates whose references are records of a data file, and one with
// duplicates, open together so they share (and evict from) the page stack. Between
// batches every file is closed, verified and opened again.
//
// The seed is printed; TARNO_MODEL_SEED=<n> repeats a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/data_file.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/verify.h"
#include "tests/engine/engine_test_env.h"
#include "tests/engine/index_test_env.h"

namespace tarno::engine {
namespace {

constexpr uint16_t kRecordSize = 24;

// The model of one index: its entries in index order (key, then reference) and the
// position as the entry last returned or found, or none.
struct Model {
  using Set = std::set<Entry>;
  Set entries;
  bool has_position = false;
  Set::iterator position;

  Set::iterator FirstOf(const std::string& key) const {
    return entries.lower_bound(Entry{key, INT32_MIN});
  }
  // Where a search for `key` leaves the position when the key is absent: on the entry
  // just below it, or nowhere when none is.
  void PositionBelow(Set::iterator at) {
    has_position = at != entries.begin();
    if (has_position) position = std::prev(at);
  }
  // The step forward (or back); false at the end, which clears the position.
  bool Step(bool forward, Entry* out) {
    Set::iterator next;
    if (!has_position) {
      if (entries.empty()) return false;
      next = forward ? entries.begin() : std::prev(entries.end());
    } else if (forward) {
      next = std::next(position);
      if (next == entries.end()) return has_position = false;
    } else {
      if (position == entries.begin()) return has_position = false;
      next = std::prev(position);
    }
    position = next;
    has_position = true;
    *out = *next;
    return true;
  }
};

class ModelTest : public EngineTest {
 protected:
  void OpenAll() {
    OpenDataFile(data_, "M.DAT", kRecordSize);
    ASSERT_TRUE(EngineOk());
    OpenIndexFile(unique_, "M.K1", kUniqueLength, false);
    ASSERT_TRUE(EngineOk());
    OpenIndexFile(dups_, "M.K2", kDupLength, true);
    ASSERT_TRUE(EngineOk());
  }
  void CloseAll() {
    CloseIndexFile(unique_);
    CloseIndexFile(dups_);
    CloseDataFile(data_);
    ASSERT_EQ(EngineErrorLatched(), 0);
  }

  std::string RandomKey() {
    static const char kLetters[] = "ABCDEFab\xE9";
    std::string key(1 + rng_() % 7, 'A');
    for (char& c : key) c = kLetters[rng_() % (sizeof kLetters - 1)];
    if (rng_() % 50 == 0) key += std::string(30, 'Z');  // longer than both key lengths
    return key;
  }
  // An existing key of the model most of the time, else a fresh random one.
  std::string SomeKey(const Model& m) {
    if (m.entries.empty() || rng_() % 3 == 0) return RandomKey();
    auto it = m.entries.lower_bound(Entry{RandomKey(), INT32_MIN});
    if (it == m.entries.end()) it = m.entries.begin();
    return it->first;
  }

  // One random operation on index `ix` and its model; with `data`, the references are
  // records added to and deleted from the data file.
  // Shares in percent of the operations; walks take the rest.
  struct Mix {
    int insert, remove, find, at_or_after;
  };

  void Operate(IndexFile& ix, Model& m, uint8_t length, bool dups, DataFile* data, Mix mix) {
    const int insert_pct = mix.insert;
    const int remove_end = insert_pct + mix.remove;
    const int find_end = remove_end + mix.find;
    const int at_or_after_end = find_end + mix.at_or_after;
    const int op = static_cast<int>(rng_() % 100);
    // Inserts mostly bring new keys, so the trees grow; the other operations mostly
    // name keys that are there.
    std::string key =
        (op < insert_pct && rng_() % 10 != 0 ? RandomKey() : SomeKey(m)).substr(0, length);
    KeyBuf k(key);
    int32_t ref = 0;
    if (op < insert_pct) {
      bool present =
          dups ? false : m.FirstOf(key) != m.entries.end() && m.FirstOf(key)->first == key;
      if (data != nullptr) {
        if (present) {
          InsertKey(ix, 1, k.b);
          ASSERT_FALSE(EngineOk()) << "insert of present " << key;
          m.has_position = false;
          return;
        }
        std::string record(kRecordSize, 'r');
        std::memset(record.data(), 0, 4);
        AddRecord(*data, &ref, record.data());
      } else {
        ref = static_cast<int32_t>(1 + rng_() % 400);
        present = m.entries.count(Entry{key, ref}) != 0;
      }
      InsertKey(ix, ref, k.b);
      ASSERT_EQ(EngineOk(), !present) << "insert " << key << " ref " << ref;
      if (!present) m.entries.insert(Entry{key, ref});
      m.has_position = false;
    } else if (op < remove_end) {
      auto it = m.FirstOf(key);
      bool present = it != m.entries.end() && it->first == key;
      if (dups && present) {
        // Pick one of the key's entries, or a reference it does not have.
        ref = rng_() % 4 == 0 ? 401 : it->second;
      }
      const int32_t asked = ref;
      RemoveKey(ix, &ref, k.b);
      ASSERT_EQ(EngineOk(), present && (!dups || asked != 401)) << "remove " << key;
      if (EngineOk()) {
        ASSERT_EQ(ref, it->second) << "removed reference of " << key;
        m.entries.erase(it);
        if (data != nullptr) DeleteRecord(*data, ref);
      }
      m.has_position = false;
    } else if (op < find_end) {
      auto it = m.FirstOf(key);
      bool present = it != m.entries.end() && it->first == key;
      FindExactKey(ix, &ref, k.b);
      ASSERT_EQ(EngineOk(), present) << "find " << key;
      if (present) {
        ASSERT_EQ(ref, it->second) << "find " << key;
        m.has_position = true;
        m.position = it;
      } else if (dups) {
        // A failed search with duplicates has stepped on to the next entry.
        m.has_position = it != m.entries.end();
        if (m.has_position) m.position = it;
      } else {
        m.PositionBelow(it);
      }
    } else if (op < at_or_after_end) {
      auto it = m.FirstOf(key);
      FindKeyAtOrAfter(ix, &ref, k.b);
      ASSERT_EQ(EngineOk(), it != m.entries.end()) << "at or after " << key;
      m.has_position = it != m.entries.end();
      if (m.has_position) {
        m.position = it;
        ASSERT_EQ(Entry(k.b, ref), *it) << "at or after " << key;
      }
    } else {
      const bool forward = rng_() % 2 == 0;
      for (int steps = 1 + static_cast<int>(rng_() % 6); steps > 0; --steps) {
        Entry want;
        const bool ok = m.Step(forward, &want);
        KeyBuf out;
        if (forward) {
          ReadNextKey(ix, &ref, out.b);
        } else {
          ReadPreviousKey(ix, &ref, out.b);
        }
        ASSERT_EQ(EngineOk(), ok) << (forward ? "next" : "previous");
        if (ok) {
          ASSERT_EQ(Entry(out.b, ref), want) << (forward ? "next" : "previous");
        }
      }
    }
  }

  static constexpr uint8_t kUniqueLength = 20;
  static constexpr uint8_t kDupLength = 5;
  std::mt19937 rng_;
  DataFile data_;
  IndexFile unique_;
  IndexFile dups_;
};

TEST_F(ModelTest, RandomOperationsAgreeWithTheModel) {
  uint32_t seed = std::random_device{}();
  if (const char* s = std::getenv("TARNO_MODEL_SEED"))
    seed = static_cast<uint32_t>(std::strtoul(s, nullptr, 10));
  std::printf("model test seed %u (TARNO_MODEL_SEED=%u repeats it)\n", seed, seed);
  RecordProperty("seed", static_cast<int>(seed));
  rng_.seed(seed);

  CreateDataFile(data_, "M.DAT", kRecordSize);
  CreateIndexFile(unique_, "M.K1", kUniqueLength, false);
  CreateIndexFile(dups_, "M.K2", kDupLength, true);
  Model unique_model, dup_model;

  VerifyOptions unique_check;
  unique_check.data_name = "M.DAT";
  unique_check.data_record_size = kRecordSize;
  unique_check.index_name = "M.K1";
  unique_check.key_length = kUniqueLength;
  unique_check.every_record_indexed = true;
  VerifyOptions dup_check;
  dup_check.index_name = "M.K2";
  dup_check.key_length = kDupLength;
  dup_check.allow_duplicates = true;

  int32_t deepest = 0;
  int64_t most_pages = 0;
  constexpr int kBatches = 14;
  for (int batch = 0; batch < kBatches; ++batch) {
    SCOPED_TRACE("batch " + std::to_string(batch) + ", seed " + std::to_string(seed));
    // The trees grow for the first half of the run and shrink in the second.
    const Mix mix = batch < kBatches / 2 ? Mix{60, 10, 10, 10} : Mix{5, 45, 15, 15};
    for (int i = 0; i < 1500; ++i) {
      Operate(unique_, unique_model, kUniqueLength, false, &data_, mix);
      if (HasFatalFailure()) return;
      Operate(dups_, dup_model, kDupLength, true, nullptr, mix);
      if (HasFatalFailure()) return;
    }
    CloseAll();
    VerifyResult r = VerifyFiles(unique_check);
    ASSERT_TRUE(r.Ok()) << r.Report();
    ASSERT_EQ(r.keys, static_cast<int64_t>(unique_model.entries.size()));
    deepest = std::max(deepest, r.depth);
    std::printf("batch %d: %lld keys, depth %d\n", batch, static_cast<long long>(r.keys), r.depth);
    most_pages = std::max(most_pages, r.tree_pages);
    r = VerifyFiles(dup_check);
    ASSERT_TRUE(r.Ok()) << r.Report();
    ASSERT_EQ(r.keys, static_cast<int64_t>(dup_model.entries.size()));
    OpenAll();
    EXPECT_EQ(WalkForward(unique_),
              std::vector<Entry>(unique_model.entries.begin(), unique_model.entries.end()));
    EXPECT_EQ(WalkBackward(dups_),
              std::vector<Entry>(dup_model.entries.begin(), dup_model.entries.end()));
    unique_model.has_position = dup_model.has_position = false;
  }
  CloseAll();
  std::printf("deepest tree %d levels, most pages %lld\n", deepest,
              static_cast<long long>(most_pages));
  EXPECT_GE(deepest, 3) << "the run must reach a tree of three levels";
  EXPECT_GT(most_pages, 32) << "and more pages than the page stack holds";
}

}  // namespace
}  // namespace tarno::engine
