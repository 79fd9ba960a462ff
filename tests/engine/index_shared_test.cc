// The index in shared mode: two programs on one index (two open IndexFile records on
// one file stand in for them), pages written through at once, and lock conflicts on the
// index retried 1000 at a time.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/data_file.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/page_stack.h"
#include "engine/verify.h"
#include "platform/testing/fault_file_system.h"
#include "tests/engine/engine_test_env.h"
#include "tests/engine/index_test_env.h"

namespace tarno::engine {
namespace {

constexpr const char* kName = "S.K1";

class IndexSharedTest : public EngineTest {
 protected:
  VerifyOptions Options() {
    VerifyOptions o;
    o.index_name = kName;
    o.key_length = 10;
    return o;
  }
};

TEST_F(IndexSharedTest, EveryChangeIsOnDiskAtOnceAndSeenByTheOtherProgram) {
  SetEngineMultiUser(true);
  IndexFile mine, theirs;
  CreateIndexFile(mine, kName, 10, false);
  CloseIndexFile(mine);
  OpenIndexFile(mine, kName, 10, false);
  OpenIndexFile(theirs, kName, 10, false);
  std::vector<Entry> want;
  for (int n = 1; n <= 80; ++n) {
    IndexFile& writer = n % 2 ? mine : theirs;
    ASSERT_TRUE(Insert(writer, n, NumberedKey(n)));
    want.emplace_back(NumberedKey(n), n);
    if (n % 20 == 0) {
      // Without a close or flush the file is already whole.
      EXPECT_TRUE(Verified(Options())) << "after " << n;
      EXPECT_EQ(WalkForward(n % 40 ? theirs : mine), want);
    }
  }
  ASSERT_TRUE(Remove(theirs, NumberedKey(1)));
  want.erase(want.begin());
  KeyBuf k(NumberedKey(1));
  int32_t ref = 0;
  FindExactKey(mine, &ref, k.b);
  EXPECT_FALSE(EngineOk()) << "the other program's removal is seen";
  EXPECT_EQ(WalkBackward(mine), want);
  EXPECT_EQ(UpperPageCount(), 0) << "shared mode holds no page beyond the stack";
  EXPECT_TRUE(Verified(Options()));
  CloseIndexFile(mine);
  CloseIndexFile(theirs);
  EXPECT_TRUE(Verified(Options()));
}

// A read of the index that keeps meeting another program's lock: 1000 attempts, then the
// question; Retry gives 1000 more.
TEST_F(IndexSharedTest, LockedIndexIsRetriedAThousandTimesThenTheOperatorIsAsked) {
  IndexFile ix;
  CreateIndexFile(ix, kName, 10, false);
  Insert(ix, 7, "SEVEN");
  CloseIndexFile(ix);

  platform::FaultFileSystem faulty(&fs_);
  platform::SetFileSystem(&faulty);
  SetEngineMultiUser(true);
  OpenIndexFile(ix, kName, 10, false);
  ASSERT_TRUE(EngineOk());
  // The next 1500 reads fail as reads of a locked range do; each attempt stops at its
  // first read (the status record).
  faulty.ResetCounters();
  for (int n = 1; n <= 1500; ++n) faulty.FailNth(platform::FaultOp::kRead, n, 33);
  ScriptKeys("\"x\" \"r\"");  // a wrong key is ignored, then Retry
  KeyBuf k("SEVEN");
  int32_t ref = 0;
  FindExactKey(ix, &ref, k.b);
  EXPECT_TRUE(EngineOk());
  EXPECT_EQ(ref, 7);
  EXPECT_EQ(faulty.InjectedCount(), 1500);
  EXPECT_EQ(EngineErrorLatched(), 0);

  faulty.ClearFaults();
  faulty.ResetCounters();
  faulty.FailNth(platform::FaultOp::kRead, 1, 33, true);
  ScriptKeys("\"a\" <Enter>");
  std::optional<int> stop = StopCode([&] { FindExactKey(ix, &ref, k.b); });
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(faulty.Count(platform::FaultOp::kRead), 1000);
  EXPECT_EQ(ScreenRow(1), "Database I/O Fatal Error generated at  100");
  EXPECT_EQ(ScreenRow(2), "Disk read error");
  EXPECT_FALSE(fs_.Exists(kErrorLogName)) << "lock conflicts are not logged";
  platform::SetFileSystem(&fs_);
}

TEST_F(IndexSharedTest, OutsideSharedModeAFailedPageReadIsFatalAtOnce) {
  IndexFile ix;
  CreateIndexFile(ix, kName, 10, false);
  for (int n = 1; n <= 40; ++n) Insert(ix, n, NumberedKey(n));
  CloseIndexFile(ix);
  platform::FaultFileSystem faulty(&fs_);
  platform::SetFileSystem(&faulty);
  OpenIndexFile(ix, kName, 10, false);
  faulty.ResetCounters();
  faulty.FailNth(platform::FaultOp::kRead, 2, 33);  // the second page of the search
  ScriptKeys("<Enter>");
  KeyBuf k(NumberedKey(30));
  int32_t ref = 0;
  std::optional<int> stop = StopCode([&] { FindExactKey(ix, &ref, k.b); });
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(faulty.Count(platform::FaultOp::kRead), 2);
  EXPECT_EQ(ScreenRow(1), "Database I/O Fatal Error generated at  100");
  const std::string report = Bytes(kErrorLogName);
  EXPECT_NE(report.find("File: S.K1\r\nRecord: 2"), std::string::npos) << report;
  platform::SetFileSystem(&fs_);
}

}  // namespace
}  // namespace tarno::engine
