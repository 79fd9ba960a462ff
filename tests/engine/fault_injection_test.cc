// A whole workload over a data file and its index, run once for every read, write, seek,
// sync, directory sync, truncation and close it makes, with that one call failing or moving too few
// bytes. Each run must end in the fatal stop with the code that belongs to the fault, a report that
// names it and the fatal hook called exactly once; a single failed seek is retried and
// changes nothing.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "engine/data_file.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/journal.h"
#include "platform/files/dos_errors.h"
#include "platform/testing/fault_file_system.h"
#include "tests/engine/engine_test_env.h"

namespace tarno::engine {
namespace {

using platform::FaultOp;

constexpr uint16_t kRecordSize = 64;
constexpr uint8_t kKeyLength = 10;

struct Files {
  DataFile data;
  IndexFile index;
  int hook_calls = 0;
};
Files* files = nullptr;

// As the application's hook: close the file set.
void CloseFileSet() {
  ++files->hook_calls;
  CloseIndexFile(files->index);
  CloseDataFile(files->data);
}

std::string KeyOf(int i) {
  char key[16];
  std::snprintf(key, sizeof key, "K%03d", (i * 17) % 53);
  return key;
}

// Adds, walks, finds, removes, reopens: every kind of engine transfer. Returns a digest of
// what it read, so a run can be compared with a clean one.
std::string Workload(Files& f) {
  std::string seen;
  CreateDataFile(f.data, "W.DAT", kRecordSize);
  CreateIndexFile(f.index, "W.K1", kKeyLength, false);
  std::string record(kRecordSize, '\0');
  for (int i = 0; i < 45; ++i) {
    std::string key = KeyOf(i);
    record.replace(4, key.size(), key);
    int32_t n = 0;
    AddRecord(f.data, &n, record.data());
    InsertKey(f.index, n, key.data());
  }
  FlushDataFile(f.data);
  FlushIndexFile(f.index);
  char key[kKeyLength + 1] = "";
  int32_t ref = 0;
  for (ReadNextKey(f.index, &ref, key); EngineOk(); ReadNextKey(f.index, &ref, key)) {
    ReadRecord(f.data, ref, record.data());
    seen += record.substr(4, 4);
  }
  for (int i = 0; i < 45; i += 3) {
    std::string k = KeyOf(i);
    RemoveKey(f.index, &ref, k.data());
    if (EngineOk()) DeleteRecord(f.data, ref);
  }
  for (int i = 0; i < 5; ++i) {
    std::string k = "N" + std::to_string(i);
    int32_t n = 0;
    AddRecord(f.data, &n, record.data());
    InsertKey(f.index, n, k.data());
  }
  CloseIndexFile(f.index);
  CloseDataFile(f.data);
  OpenDataFile(f.data, "W.DAT", kRecordSize);
  OpenIndexFile(f.index, "W.K1", kKeyLength, false);
  for (ReadPreviousKey(f.index, &ref, key); EngineOk(); ReadPreviousKey(f.index, &ref, key)) {
    ReadRecord(f.data, ref, record.data());
    seen += key;
  }
  seen += std::to_string(UsedRecordCount(f.data));
  CloseIndexFile(f.index);
  CloseDataFile(f.data);
  return seen;
}

struct Outcome {
  bool stopped = false;
  std::string seen;
  std::string report;
  std::string screen_row1;
  int hook_calls = 0;
};

template <typename Arm>
Outcome RunWorkload(Arm arm) {
  FreshEngine();
  ScriptKeys("<enter>");
  platform::MemoryFileSystem memory;
  platform::FaultFileSystem faults(&memory);
  arm(faults);
  platform::FileSystem* previous = platform::SetFileSystem(&faults);
  Files f;
  files = &f;
  SetEngineFatalHook(CloseFileSet);
  Outcome out;
  const auto stop = StopCode([&] { out.seen = Workload(f); });
  platform::SetFileSystem(previous == platform::PosixFileSystem() ? nullptr : previous);
  out.stopped = stop.has_value();
  EXPECT_TRUE(!stop || *stop == platform::kExitFatal) << "a fatal stop ends with exit code 1";
  out.report = memory.Contents(kErrorLogName).value_or("");
  out.screen_row1 = ScreenRow(1);
  out.hook_calls = f.hook_calls;
  files = nullptr;
  return out;
}

class FaultInjectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Outcome clean = RunWorkload([](platform::FaultFileSystem&) {});
    ASSERT_FALSE(clean.stopped);
    clean_ = clean.seen;
    // Count the calls of a clean run.
    FreshEngine();
    platform::MemoryFileSystem memory;
    platform::FaultFileSystem counting(&memory);
    platform::FileSystem* previous = platform::SetFileSystem(&counting);
    Files f;
    files = &f;
    Workload(f);
    files = nullptr;
    platform::SetFileSystem(previous == platform::PosixFileSystem() ? nullptr : previous);
    for (size_t op = 0; op < platform::kFaultOpCount; ++op) {
      counts_[op] = counting.Count(static_cast<FaultOp>(op));
    }
    ASSERT_GT(Count(FaultOp::kRead), 50);
    ASSERT_GT(Count(FaultOp::kWrite), 10);  // commits write runs of records at once
    ASSERT_GT(Count(FaultOp::kSync), 2);
    ASSERT_GT(Count(FaultOp::kSyncDir), 0);
  }
  void TearDown() override { support::ResetAllModulesForTest(); }

  int64_t Count(FaultOp op) const { return counts_[static_cast<size_t>(op)]; }

  // A stopped run with the expected code on the screen and in the report.
  static void ExpectFatal(const Outcome& out, int code) {
    ASSERT_TRUE(out.stopped);
    EXPECT_EQ(out.hook_calls, 1);
    EXPECT_EQ(out.screen_row1, "Database I/O Fatal Error generated at  " + std::to_string(code));
    // The report names one of the files, or the journal when the commit failed there.
    const std::string error_line = "\r\n\r\nError " + std::to_string(code) + " " +
                                   std::string(EngineErrorText(code)) + "\r\n\r\nFile: ";
    const size_t at = out.report.find(error_line);
    ASSERT_NE(at, std::string::npos) << out.report;
    const std::string file = out.report.substr(at + error_line.size());
    EXPECT_TRUE(file.rfind("W.", 0) == 0 || file.rfind(kJournalName, 0) == 0) << out.report;
    EXPECT_EQ(out.report.rfind("Database I/O Fatal Error generated at ", 0), 0u);
  }

  std::string clean_;
  std::array<int64_t, platform::kFaultOpCount> counts_ = {};
};

TEST_F(FaultInjectionTest, EveryFailedOrShortTransferIsFatalWithItsCode) {
  struct Case {
    FaultOp op;
    bool is_short;
    int code;
  };
  for (const Case c :
       {Case{FaultOp::kRead, false, kErrDiskRead}, Case{FaultOp::kRead, true, kErrDiskRead},
        Case{FaultOp::kWrite, false, kErrDiskWrite}, Case{FaultOp::kWrite, true, kErrDiskWrite}}) {
    for (int64_t n = 1; n <= Count(c.op); ++n) {
      SCOPED_TRACE(std::string(c.op == FaultOp::kRead ? "read " : "write ") +
                   (c.is_short ? "short " : "failed ") + std::to_string(n));
      const Outcome out = RunWorkload([&](platform::FaultFileSystem& fs) {
        if (c.is_short) {
          fs.ShortNth(c.op, n, 3);
        } else {
          fs.FailNth(c.op, n, platform::kDosGeneralFailure);
        }
      });
      ExpectFatal(out, c.code);
      if (HasFatalFailure()) return;
    }
  }
}

TEST_F(FaultInjectionTest, FailedSyncOrCloseIsFatalWithTheDosCode) {
  for (FaultOp op : {FaultOp::kSync, FaultOp::kSyncDir, FaultOp::kTruncate, FaultOp::kClose}) {
    for (int64_t n = 1; n <= Count(op); ++n) {
      SCOPED_TRACE(std::to_string(static_cast<int>(op)) + " call " + std::to_string(n));
      const Outcome out = RunWorkload(
          [&](platform::FaultFileSystem& fs) { fs.FailNth(op, n, platform::kDosAccessDenied); });
      ExpectFatal(out, platform::kDosAccessDenied);
      if (HasFatalFailure()) return;
    }
  }
}

TEST_F(FaultInjectionTest, OneFailedSeekIsRetriedTwoAreFatal) {
  for (int64_t n = 1; n <= Count(FaultOp::kSeek); ++n) {
    SCOPED_TRACE("seek " + std::to_string(n));
    const Outcome once =
        RunWorkload([&](platform::FaultFileSystem& fs) { fs.FailNth(FaultOp::kSeek, n, 5); });
    EXPECT_FALSE(once.stopped);
    EXPECT_EQ(once.seen, clean_);
    EXPECT_EQ(once.hook_calls, 0);
    const Outcome twice = RunWorkload([&](platform::FaultFileSystem& fs) {
      fs.FailNth(FaultOp::kSeek, n, platform::kDosAccessDenied);
      fs.FailNth(FaultOp::kSeek, n + 1, platform::kDosAccessDenied);
    });
    ExpectFatal(twice, platform::kDosAccessDenied);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace tarno::engine
