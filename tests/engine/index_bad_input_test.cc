// Damaged index files: each either still works or ends in the fatal stop with a report
// that names the page; none reads outside a buffer, loops or crashes (the sanitizer
// build checks the first, the bounded run the second).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/data_file.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/index_page.h"
#include "engine/verify.h"
#include "tests/engine/engine_test_env.h"
#include "tests/engine/index_test_env.h"

namespace tarno::engine {
namespace {

constexpr const char* kName = "BAD.K1";
constexpr uint8_t kLength = 8;
constexpr int kPage = PageSize(kLength);
constexpr int kItem = ItemSize(kLength);

class IndexBadInputTest : public EngineTest {
 protected:
  // A two-level index of 120 keys "B000" ... "B119", references 1000 + n.
  void SetUp() override {
    EngineTest::SetUp();
    IndexFile ix;
    CreateIndexFile(ix, kName, kLength, false);
    for (int i = 0; i < 120; ++i) {
      const int n = i * 7 % 120;
      char key[8];
      std::snprintf(key, sizeof key, "B%03d", n);
      Insert(ix, 1000 + n, key);
    }
    CloseIndexFile(ix);
    good_ = Bytes(kName);
    root_ = Get32(good_, 8);
    ASSERT_GT(good_[static_cast<size_t>(root_) * kPage], 1) << "the root has children";
    leaf_ = Get32(good_, static_cast<size_t>(root_) * kPage + 1);
  }

  // Opens the damaged file and works on it: walks both ways, finds, inserts, removes,
  // closes. Returns the stop code if it ended in the fatal stop.
  std::optional<int> Work(const std::string& bytes) {
    FreshEngine();
    fs_.SetContents(kName, bytes);
    ScriptKeys("<Enter>");
    return StopCode([&] {
      IndexFile ix;
      OpenIndexFile(ix, kName, kLength, false);
      WalkForward(ix);
      WalkBackward(ix);
      for (int n = 0; n < 130; n += 9) {
        KeyBuf k("B" + std::to_string(100 + n).substr(1));
        int32_t ref = 0;
        FindExactKey(ix, &ref, k.b);
      }
      for (int n = 0; n < 60; ++n) Insert(ix, 5000 + n, "C" + std::to_string(100 + n));
      for (int n = 0; n < 120; n += 2) {
        char key[8];
        std::snprintf(key, sizeof key, "B%03d", n);
        Remove(ix, key);
      }
      CloseIndexFile(ix);
    });
  }

  std::string Report() { return Bytes(kErrorLogName); }

  std::string good_;
  int32_t root_ = 0;
  int32_t leaf_ = 0;
};

TEST_F(IndexBadInputTest, UndamagedFileWorks) {
  EXPECT_FALSE(Work(good_).has_value());
  VerifyOptions o;
  o.index_name = kName;
  o.key_length = kLength;
  EXPECT_TRUE(Verified(o));
}

// Damage the engine meets on its way through the tree ends the run with error 100 and a
// report that names the page; damage the status record shows against the file's length
// is met at the open, with error 1006 for record 0.
TEST_F(IndexBadInputTest, DamagedPagesTakeTheFatalPathWithTheirPageNumber) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    std::function<int32_t()> page;  // the page the report names
    int code = 100;
  };
  const Case cases[] = {
      {"item count above 36", [&](std::string& b) { b[static_cast<size_t>(leaf_) * kPage] = 37; },
       [&] { return leaf_; }},
      {"item count 255",
       [&](std::string& b) { b[static_cast<size_t>(root_) * kPage] = static_cast<char>(255); },
       [&] { return root_; }},
      {"child page beyond the file",
       [&](std::string& b) { Put32(b, static_cast<size_t>(root_) * kPage + 1, 9999); },
       [] { return 9999; }},
      {"child page negative",
       [&](std::string& b) { Put32(b, static_cast<size_t>(root_) * kPage + 5 + 4, -7); },
       [] { return -7; }},
      {"child page pointing back at the root",
       [&](std::string& b) { Put32(b, static_cast<size_t>(root_) * kPage + 1, root_); },
       [&] { return root_; }},
      {"root page beyond the file", [&](std::string& b) { Put32(b, 8, 500); }, [] { return 0; },
       kErrStatusRecordMismatch},
      {"root page negative", [&](std::string& b) { Put32(b, 8, -1); }, [] { return 0; },
       kErrStatusRecordMismatch},
      {"file cut inside its last page", [&](std::string& b) { b.resize(b.size() - kPage / 2); },
       [] { return 0; }, kErrStatusRecordMismatch},
      {"file cut by a whole page", [&](std::string& b) { b.resize(b.size() - kPage); },
       [] { return 0; }, kErrStatusRecordMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good_;
    c.damage(bytes);
    std::optional<int> stop = Work(bytes);
    ASSERT_TRUE(stop.has_value());
    EXPECT_EQ(*stop, platform::kExitFatal);
    EXPECT_EQ(ScreenRow(1), "Database I/O Fatal Error generated at  " + std::to_string(c.code));
    EXPECT_EQ(ScreenRow(2), EngineErrorText(c.code));
    const std::string report = Report();
    EXPECT_NE(report.find("Error " + std::to_string(c.code)), std::string::npos) << report;
    EXPECT_NE(report.find("File: BAD.K1\r\nRecord: " + std::to_string(c.page())), std::string::npos)
        << report;
  }
}

TEST_F(IndexBadInputTest, FileCutInsideTheStatusRecordCannotBeOpened) {
  std::optional<int> stop = Work(good_.substr(0, 10));
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(ScreenRow(1), "Database I/O Fatal Error generated at  100");
  EXPECT_NE(Report().find("Record: 0"), std::string::npos);
}

// A free chain that runs in a circle would hand out a page that is already in the tree;
// the allocation sees the page in use and stops instead of overwriting it.
TEST_F(IndexBadInputTest, FreeChainThatLoopsStopsBeforeReusingALivePage) {
  std::string bytes = good_;
  const int32_t a = static_cast<int32_t>(bytes.size() / kPage);
  const int32_t b = a + 1;
  bytes.append(2 * kPage, '\0');
  Put32(bytes, static_cast<size_t>(a) * kPage, b);
  Put32(bytes, static_cast<size_t>(b) * kPage, a);
  Put32(bytes, 0, a);  // free_head
  Put32(bytes, 4, 2);  // free_count
  FreshEngine();
  fs_.SetContents(kName, bytes);
  ScriptKeys("<Enter>");
  std::optional<int> stop = StopCode([&] {
    IndexFile ix;
    OpenIndexFile(ix, kName, kLength, false);
    for (int n = 0; n < 200; ++n) {
      char key[8];
      std::snprintf(key, sizeof key, "Z%03d", n);
      Insert(ix, 3000 + n, key);
    }
    CloseIndexFile(ix);
  });
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(ScreenRow(1), "Database I/O Fatal Error generated at  100");
  EXPECT_NE(Report().find("Record: " + std::to_string(a)), std::string::npos) << Report();
  VerifyOptions o;
  o.index_name = kName;
  o.key_length = kLength;
  fs_.SetContents(kName, bytes);
  VerifyResult r = VerifyFiles(o);
  EXPECT_NE(r.Report().find("the free chain of the index file loops back to " + std::to_string(a)),
            std::string::npos)
      << r.Report();
}

TEST_F(IndexBadInputTest, KeyWithoutItsNulIsCutToTheKeyLength) {
  std::string bytes = good_;
  const size_t key = static_cast<size_t>(leaf_) * kPage + 5 + 8;  // item 1 of the first leaf
  std::memset(bytes.data() + key, 'A', kLength + 1);
  EXPECT_FALSE(Work(bytes).has_value());

  FreshEngine();
  fs_.SetContents(kName, bytes);
  IndexFile ix;
  OpenIndexFile(ix, kName, kLength, false);
  const std::vector<Entry> keys = WalkForward(ix);
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.front().first, std::string(kLength, 'A'));
  CloseIndexFile(ix);
  VerifyOptions o;
  o.index_name = kName;
  o.key_length = kLength;
  fs_.SetContents(kName, bytes);
  VerifyResult r = VerifyFiles(o);
  EXPECT_NE(r.Report().find("item 1: the key has no NUL"), std::string::npos) << r.Report();
}

// Random bytes over a page, or scattered over the file: whatever happens, it is a normal
// run or the fatal stop, and the verifier reports without crashing.
TEST_F(IndexBadInputTest, RandomBytesNeverCrash) {
  const uint32_t seed = std::random_device{}();
  std::printf("random damage seed %u\n", seed);
  std::mt19937 rng(seed);
  const int32_t pages = static_cast<int32_t>(good_.size() / kPage);
  int stops = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
    std::string bytes = good_;
    if (round % 2 == 0) {
      const size_t page = static_cast<size_t>(1 + rng() % (pages - 1)) * kPage;
      for (int i = 0; i < kPage; ++i) bytes[page + i] = static_cast<char>(rng());
    } else {
      for (int i = 0; i < 12; ++i) bytes[rng() % bytes.size()] = static_cast<char>(rng());
    }
    std::optional<int> stop = Work(bytes);
    if (stop.has_value()) {
      ++stops;
      EXPECT_EQ(*stop, platform::kExitFatal);
      EXPECT_EQ(ScreenRow(1).rfind("Database I/O Fatal Error generated at  ", 0), 0u)
          << ScreenRow(1);
    }
    fs_.SetContents(kName, bytes);
    VerifyOptions o;
    o.index_name = kName;
    o.key_length = kLength;
    VerifyResult r = VerifyFiles(o);
    EXPECT_FALSE(r.Report().empty());
  }
  std::printf("%d of 60 damaged files ended in the fatal stop\n", stops);
}

}  // namespace
}  // namespace tarno::engine
