// The commit and its redo log: changes wait in memory and reads see them, a commit costs one
// sync and reaches the files at a checkpoint, a command too big for memory goes on in the log,
// a log left by a crash is applied again on open up to its first bad commit, a damaged one is
// never applied in part, shared mode writes through.
#include "engine/journal.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/data_file.h"
#include "engine/data_file_internal.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/journal_internal.h"
#include "platform/files/dos_errors.h"
#include "platform/testing/fault_file_system.h"
#include "platform/testing/memory_file_system.h"
#include "tests/engine/engine_test_env.h"
#include "tests/engine/journal_test_env.h"

namespace tarno::engine {
namespace {

using platform::FaultOp;

// Where the blocks of a log end (the engine grows a log by zeros ahead of its commits).
size_t LoggedLength(const std::string& log) {
  auto get32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(log[at + i])} << (8 * i);
    return v;
  };
  size_t at = kJournalHeaderSize;
  while (at + kJournalBlockHeaderSize <= log.size() && get32(at + 4) == get32(8) &&
         (log[at] == kImagesBlock || log[at] == kCommitBlock)) {
    at += kJournalBlockHeaderSize + get32(at + 12);
  }
  return std::min(at, log.size());
}

// Records of a file made to hold commands bigger than memory: record n (from 0) is in use
// and holds its number.
constexpr uint16_t kBig = 4096;
std::string BigRecord(int n) {
  std::string r(kBig, static_cast<char>('a' + n % 26));
  std::memcpy(r.data(), "\0\0\0\0", 4);
  std::memcpy(r.data() + 4, &n, sizeof n);
  return r;
}

class JournalTest : public EngineTest {
 protected:
  // A set of `keys` committed records K001 ... in ascending order, closed.
  void Build(int keys) {
    RecordSet set;
    set.Open();
    for (int n = 1; n <= keys; ++n) {
      ASSERT_TRUE(set.Add(SetKey(n), "v" + std::to_string(n)));
      CommitEngineFiles();
    }
    set.Close();
  }

  std::map<std::string, std::string> Reopened() {
    FreshEngine();
    RecordSet set;
    set.Open();
    auto out = set.Contents();
    set.Close();
    return out;
  }
};

TEST_F(JournalTest, ChangesWaitForTheCommitAndReadsSeeThem) {
  Build(3);
  const std::string data_before = Bytes("SET.DAT");
  const std::string index_before = Bytes("SET.K1");
  RecordSet set;
  set.Open();
  ASSERT_TRUE(set.Add("NEW", "fresh"));
  ASSERT_TRUE(set.Change("K002", "changed"));
  ASSERT_TRUE(set.Remove("K001"));
  const std::map<std::string, std::string> want = {
      {"K002", "changed"}, {"K003", "v3"}, {"NEW", "fresh"}};
  EXPECT_EQ(set.Contents(), want) << "reads see the pending changes";
  EXPECT_EQ(Bytes("SET.DAT"), data_before) << "nothing reached the data file";
  EXPECT_EQ(Bytes("SET.K1"), index_before) << "nothing reached the index";
  EXPECT_EQ(UsedRecordCount(set.data), 3);

  CommitEngineFiles();
  EXPECT_EQ(Bytes("SET.DAT"), data_before) << "the commit is in the log, not yet in place";
  EXPECT_EQ(Bytes("SET.K1"), index_before);
  Journal log;
  std::string why;
  ASSERT_TRUE(DecodeJournal(Bytes(kJournalName), &log, &why)) << why;
  EXPECT_EQ(log.commits.size(), 1u);
  EXPECT_EQ(set.Contents(), want) << "reads see the committed images of the log";
  EXPECT_TRUE(set.Verify().Ok()) << set.Verify().Report();
  set.Close();
  EXPECT_NE(Bytes("SET.DAT"), data_before) << "the close checkpoints";
  EXPECT_FALSE(fs_.Contents(kJournalName).has_value()) << "a closed set leaves no journal";
  EXPECT_EQ(Reopened(), want);
}

TEST_F(JournalTest, ADiscardedCommandLeavesTheLastCommit) {
  Build(40);
  RecordSet set;
  set.Open();
  const auto before = set.Contents();
  const std::string data = Bytes("SET.DAT");
  const std::string index = Bytes("SET.K1");
  for (int n = 1; n <= 20; ++n) ASSERT_TRUE(set.Remove(SetKey(n)));  // merges, a new root
  ASSERT_TRUE(set.Add("LATER", "x"));
  DiscardEngineChanges();
  EXPECT_EQ(set.Contents(), before);
  EXPECT_EQ(UsedRecordCount(set.data), 40);
  // The engine goes on from the last commit.
  ASSERT_TRUE(set.Add("AFTER", "y"));
  CommitEngineFiles();
  EXPECT_TRUE(set.Verify().Ok()) << set.Verify().Report();
  set.Close();
  auto want = before;
  want["AFTER"] = "y";
  EXPECT_EQ(Reopened(), want);
  EXPECT_NE(Bytes("SET.DAT"), data);
  EXPECT_NE(Bytes("SET.K1"), index);
}

TEST_F(JournalTest, ACommandCostsOneSyncAndNoneWhilePending) {
  Build(40);
  platform::FaultFileSystem counting(&fs_);
  platform::SetFileSystem(&counting);
  RecordSet set;
  set.Open();
  for (int n = 41; n <= 120; ++n) {
    counting.ResetCounters();
    ASSERT_TRUE(set.Add(SetKey(n), "x"));
    if (n % 3 == 0) {
      ASSERT_TRUE(set.Remove(SetKey(n - 40)));
    }
    EXPECT_EQ(counting.Count(FaultOp::kSync) + counting.Count(FaultOp::kCommit), 0);
    EXPECT_EQ(counting.Count(FaultOp::kWrite), 0);
    CommitEngineFiles();
    EXPECT_EQ(counting.Count(FaultOp::kSync), 1) << n;
    EXPECT_EQ(counting.Count(FaultOp::kCommit), 0) << n;
    EXPECT_EQ(counting.Count(FaultOp::kWrite), 1) << "the images and the commit block at once";
    // Only the commit that creates the log syncs the directory.
    EXPECT_EQ(counting.Count(FaultOp::kSyncDir), n == 41 ? 1 : 0) << n;
  }
  counting.ResetCounters();
  CommitEngineFiles();
  EXPECT_EQ(counting.Count(FaultOp::kSync) + counting.Count(FaultOp::kWrite), 0)
      << "a commit with nothing to do writes nothing";
  // The checkpoint of the flush: each file and the emptied log.
  FlushIndexFile(set.index);
  EXPECT_EQ(counting.Count(FaultOp::kSync), 3);
  Journal log;
  std::string why;
  EXPECT_TRUE(DecodeJournal(Bytes(kJournalName), &log, &why)) << why;
  EXPECT_TRUE(log.commits.empty()) << "emptied: a header of a new salt";
  set.Close();
  platform::SetFileSystem(&fs_);
  EXPECT_EQ(Reopened().size(), 120u - 27u);
}

// A checkpoint reads the images of a bulk command back from the log in reads that grow
// along the run (each image lies a region header after the one before), not one a record.
TEST_F(JournalTest, ACheckpointReadsABulkCommandBackInLongReads) {
  platform::FaultFileSystem counting(&fs_);
  platform::SetFileSystem(&counting);
  RecordSet set;
  set.Open();
  constexpr int kRecords = 3000;
  for (int n = 1; n <= kRecords; ++n) ASSERT_TRUE(set.Add(SetKey(n), "v"));
  CommitEngineFiles();
  counting.ResetCounters();
  FlushDataFile(set.data);
  FlushIndexFile(set.index);
  EXPECT_LT(counting.Count(FaultOp::kRead), 60) << "of " << kRecords << " records";
  set.Close();
  platform::SetFileSystem(&fs_);
  EXPECT_EQ(Reopened().size(), static_cast<size_t>(kRecords));
}

// A command that changes more than memory should hold writes its images to the log as it
// goes; they count only once its commit block is durable.
TEST_F(JournalTest, ACommandBiggerThanMemoryGoesOnInTheLogAndCommitsWhole) {
  constexpr int kRecords = 3 * kSpillBytes / kBig / 2;  // past memory, short of a checkpoint
  DataFile f;
  CreateDataFile(f, "BIG.DAT", kBig);
  const std::string empty = Bytes("BIG.DAT");
  auto add_all = [&] {
    for (int n = 0; n < kRecords; ++n) {
      int32_t number = 0;
      AddRecord(f, &number, BigRecord(n).data());
      ASSERT_EQ(number, n + 1);
    }
  };
  auto read_all = [&] {
    std::string r(kBig, '\0');
    for (int n = 0; n < kRecords; ++n) {
      ReadRecord(f, n + 1, r.data());
      ASSERT_EQ(r, BigRecord(n)) << n;
    }
  };
  add_all();
  EXPECT_GT(Bytes(kJournalName).size(), kSpillBytes) << "the images went on in the log";
  read_all();
  // Discarded: the log is cut back and the engine goes on from the last commit.
  DiscardEngineChanges();
  EXPECT_EQ(UsedRecordCount(f), 0);
  EXPECT_EQ(Bytes(kJournalName), "");

  platform::FaultFileSystem counting(&fs_);
  platform::SetFileSystem(&counting);
  add_all();
  counting.ResetCounters();
  CommitEngineFiles();
  EXPECT_EQ(counting.Count(FaultOp::kSync), 1);
  read_all();
  platform::SetFileSystem(&fs_);
  const std::string log = Bytes(kJournalName);
  const std::string committed = log.substr(0, LoggedLength(log));
  EXPECT_EQ(Bytes("BIG.DAT"), empty) << "still in the log";

  // A crash after the commit: recovery applies it whole.
  FreshEngine();
  OpenDataFile(f, "BIG.DAT", kBig);
  ASSERT_TRUE(EngineOk());
  EXPECT_EQ(UsedRecordCount(f), kRecords);
  read_all();
  CloseDataFile(f);

  // A crash before it: the images without their commit block are never applied.
  fs_.SetContents("BIG.DAT", empty);
  fs_.SetContents(kJournalName, committed.substr(0, committed.size() - 40));
  FreshEngine();
  OpenDataFile(f, "BIG.DAT", kBig);
  ASSERT_TRUE(EngineOk());
  EXPECT_EQ(UsedRecordCount(f), 0);
  CloseDataFile(f);
  EXPECT_EQ(Bytes("BIG.DAT").size(), kBig) << "only its status record";
  EXPECT_NE(Bytes(kErrorLogName).find("commit 1 cut short"), std::string::npos);
}

// A fault at any read, write, positioning, sync or truncation of a command bigger than
// memory (its images going on in the log, its commit, the checkpoint of its close), from
// that call on, then a crash that loses what was not synced: the next open finds the command
// whole or not at all, and a fault stops the program only when one was met.
TEST_F(JournalTest, AFaultAnywhereInACommandBiggerThanMemoryLeavesItWholeOrAbsent) {
  constexpr int kRecords = kSpillBytes / kBig + 100;  // one spill, then more images
  DataFile f;
  CreateDataFile(f, "BIG.DAT", kBig);
  CloseDataFile(f);
  const std::string empty = Bytes("BIG.DAT");
  int whole = 0;
  int absent = 0;
  for (const FaultOp op :
       {FaultOp::kRead, FaultOp::kWrite, FaultOp::kSeek, FaultOp::kSync, FaultOp::kTruncate}) {
    for (int64_t n = 1;; ++n) {
      SCOPED_TRACE("fault op " + std::to_string(static_cast<int>(op)) + " from call " +
                   std::to_string(n));
      platform::MemoryFileSystem disk;
      disk.SetContents("BIG.DAT", empty);
      platform::FaultFileSystem faults(&disk);
      faults.TrackDurability();
      faults.FailNth(op, n, platform::kDosGeneralFailure, /*and_after=*/true);
      FreshEngine();
      ScriptKeys("<Enter> <Enter> <Enter>");
      platform::SetFileSystem(&faults);
      const bool stopped = StopCode([&] {
                             OpenDataFile(f, "BIG.DAT", kBig);
                             for (int r = 0; r < kRecords; ++r) {
                               int32_t number = 0;
                               AddRecord(f, &number, BigRecord(r).data());
                             }
                             CommitEngineFiles();
                             CloseDataFile(f);
                           }).has_value();
      const bool injected = faults.InjectedCount() > 0;
      support::ResetAllModulesForTest();
      platform::SetFileSystem(&disk);
      faults.ClearFaults();
      faults.DropUnsyncedWrites();
      FreshEngine();
      platform::SetFileSystem(&disk);
      OpenDataFile(f, "BIG.DAT", kBig);
      ASSERT_TRUE(EngineOk());
      const int32_t used = UsedRecordCount(f);
      if (used == kRecords) {
        ++whole;
        std::string r(kBig, '\0');
        for (int k = 0; k < kRecords; k += 97) {
          ReadRecord(f, k + 1, r.data());
          ASSERT_EQ(r, BigRecord(k)) << k;
        }
      } else {
        ASSERT_EQ(used, 0) << "neither before nor after the command";
        ++absent;
      }
      CloseDataFile(f);
      EXPECT_EQ(stopped, injected);
      if (!injected) break;
      ASSERT_LT(n, 2000);
    }
  }
  EXPECT_GT(whole, 0);
  EXPECT_GT(absent, 0);
}

// A log longer than any checkpoint leaves (a sparse file past 16 GiB on the real disk) is
// discarded whole with a report, emptied, and the set opens as its last checkpoint left it.
TEST_F(JournalTest, ALogLongerThanAnyCheckpointAllowsIsDiscardedWhole) {
  std::string dir = (std::filesystem::temp_directory_path() / "tarno-log-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  platform::SetFileSystem(nullptr);
  Build(3);
  std::ofstream(kJournalName).put('x');
  std::filesystem::resize_file(kJournalName, static_cast<uintmax_t>(kMaxJournalSize) + 1);
  const std::map<std::string, std::string> reopened = Reopened();
  std::ifstream report(kErrorLogName);
  const std::string text((std::istreambuf_iterator<char>(report)), {});
  const bool log_left = std::filesystem::exists(kJournalName);
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(reopened.size(), 3u);
  EXPECT_NE(text.find("journal longer than any checkpoint allows"), std::string::npos) << text;
  EXPECT_FALSE(log_left) << "emptied, and removed with the set's close";
}

// Commits left in the log by a crash: the next open applies them in order, and applying
// them once more changes nothing.
TEST_F(JournalTest, ALogLeftByACrashIsAppliedAgainOnOpen) {
  Build(36);
  RecordSet set;
  set.Open();
  ASSERT_TRUE(set.Add("SPLIT", "s"));  // the 37th key splits the root
  CommitEngineFiles();
  ASSERT_TRUE(set.Remove("K005"));
  CommitEngineFiles();
  ASSERT_TRUE(set.Change("K007", "changed"));
  CommitEngineFiles();
  const std::string journal = Bytes(kJournalName);
  Journal log;
  std::string why;
  ASSERT_TRUE(DecodeJournal(journal, &log, &why)) << why;
  EXPECT_EQ(log.commits.size(), 3u);

  auto want = Reopened();  // the crash: nothing closed
  EXPECT_EQ(want.size(), 36u);
  EXPECT_EQ(want.count("SPLIT"), 1u);
  EXPECT_EQ(want.count("K005"), 0u);
  EXPECT_EQ(want.at("K007"), "changed");
  EXPECT_EQ(Bytes(kJournalName), "<missing>") << "applied, emptied and removed at close";
  const std::string data = Bytes("SET.DAT");
  const std::string index = Bytes("SET.K1");
  fs_.SetContents(kJournalName, journal);
  FreshEngine();
  const JournalRecovery again = RecoverJournal("SET.DAT");
  EXPECT_EQ(again.outcome, JournalRecovery::Outcome::kApplied);
  EXPECT_EQ(again.commits, 3u);
  EXPECT_EQ(Bytes("SET.DAT"), data);
  EXPECT_EQ(Bytes("SET.K1"), index);
  RecordSet check;
  EXPECT_TRUE(check.Verify().Ok());
}

// A log cut at any byte (a crash while a commit was written, unsynced bytes lost) gives
// the commits before the cut, each whole, and never a part of the one cut.
TEST_F(JournalTest, ALogCutAtAnyByteGivesTheCommitsBeforeTheCut) {
  Build(36);
  const std::string data = Bytes("SET.DAT");
  const std::string index = Bytes("SET.K1");
  RecordSet set;
  set.Open();
  std::vector<size_t> ends;
  for (const char* key : {"SPLIT", "MORE"}) {
    ASSERT_TRUE(set.Add(key, "s"));
    if (key[0] == 'M') {
      ASSERT_TRUE(set.Remove("K005"));
    }
    CommitEngineFiles();
    ends.push_back(LoggedLength(Bytes(kJournalName)));
  }
  const std::string journal = Bytes(kJournalName).substr(0, ends[1]);
  for (size_t cut = 0; cut <= journal.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    fs_.SetContents("SET.DAT", data);
    fs_.SetContents("SET.K1", index);
    fs_.SetContents(kJournalName, journal.substr(0, cut));
    fs_.Delete(kErrorLogName);
    const auto state = Reopened();
    const size_t commits = cut >= ends[1] ? 2 : cut >= ends[0] ? 1 : 0;
    ASSERT_EQ(state.size(), 36u + commits - (commits == 2 ? 1 : 0));
    EXPECT_EQ(state.count("SPLIT"), commits >= 1 ? 1u : 0u);
    EXPECT_EQ(state.count("MORE"), commits >= 2 ? 1u : 0u);
    // A commit cut within its first block header is as if it had not begun.
    auto starts_at = [&](size_t start) {
      return cut >= start && cut < start + kJournalBlockHeaderSize;
    };
    const bool quiet =
        cut == 0 || starts_at(kJournalHeaderSize) || starts_at(ends[0]) || cut == ends[1];
    EXPECT_EQ(fs_.Contents(kErrorLogName).has_value(), !quiet);
    RecordSet check;
    ASSERT_TRUE(check.Verify().Ok()) << check.Verify().Report();
  }
}

TEST_F(JournalTest, TheVerifierRecoversFirst) {
  Build(5);
  std::vector<JournalRegion> regions(1);
  regions[0].name = "SET.DAT";
  regions[0].offset = 2 * kSetRecordSize;
  const std::string r = RecordSet::Record("K002", "journal");
  regions[0].bytes.assign(r.begin(), r.end());
  fs_.SetContents(kJournalName, JournalFor(7, regions));
  RecordSet set;
  const VerifyResult v = set.Verify();
  EXPECT_TRUE(v.Ok()) << v.Report();
  EXPECT_TRUE(v.journal_applied);
  EXPECT_EQ(Reopened().at("K002"), "journal");
}

// A log is outside input: whatever is wrong with a commit, it and what follows are
// discarded, with a report line, the commits before it applied, none in part.
TEST_F(JournalTest, ADamagedLogIsNeverAppliedInPartAndIsReported) {
  Build(5);
  const std::string data = Bytes("SET.DAT");
  const std::string index = Bytes("SET.K1");
  auto region = [](const std::string& name, int64_t offset, size_t length) {
    JournalRegion r;
    r.name = name;
    r.offset = offset;
    r.bytes.assign(length, 'J');
    return r;
  };
  fs_.SetContents("NOTES.TXT", "not a record file");
  // A commit that changes record 2 of the data file, its status record as it stands.
  const std::string k002 = RecordSet::Record("K002", "journal");
  JournalRegion change{"SET.DAT", 2 * kSetRecordSize, {k002.begin(), k002.end()}};
  const JournalCommit good = CommitFor(3, {change});
  auto log_of = [](std::vector<JournalCommit> commits) {
    Journal j;
    j.salt = 77;
    j.commits = std::move(commits);
    return EncodeJournal(j);
  };
  const std::string one = log_of({good});
  auto flipped = [&](size_t at) {
    std::string b = one;
    b[at] = static_cast<char>(b[at] ^ 0x40);
    return b;
  };
  auto RandomBytes = [] {
    std::string b;
    uint32_t x = 2463534242u;
    for (int i = 0; i < 300; ++i) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      b.push_back(static_cast<char>(x));
    }
    return b;
  };
  // Another commit after the good one, naming what it is given.
  auto then = [&](std::vector<JournalRegion> regions) {
    JournalCommit next = CommitFor(4, std::move(regions));
    for (JournalFile& f : next.files) {
      if (f.name == "SET.DAT") f.before = good.files[0].before;
    }
    return log_of({good, next});
  };
  // A block header of the log of salt `salt` of kind `kind`, numbered 2.
  auto ForeignBlock = [](uint32_t salt, uint8_t kind) {
    std::string b(kJournalBlockHeaderSize, '\0');
    b[0] = static_cast<char>(kind);
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<char>(salt >> (8 * i));
    b[8] = 2;
    b[12] = 8;
    return b + std::string(8, '\0');
  };
  Journal other_salt;
  other_salt.salt = 78;
  other_salt.commits = {good};
  const std::string foreign = EncodeJournal(other_salt);
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
    bool first_applied;  // the good commit ahead of the damage is there
  };
  const Case cases[] = {
      {"cut short", one.substr(0, one.size() - 9), "commit 1 cut short", false},
      {"a short header", one.substr(0, 10), "shorter than its header", false},
      {"a wrong header checksum", flipped(9), "header checksum", false},
      {"a wrong checksum", flipped(kJournalHeaderSize + 40), "commit 1: checksum does not hold",
       false},
      {"a wrong magic", flipped(2), "magic", false},
      {"a region beyond any file", log_of({CommitFor(1, {region("SET.DAT", kMaxRegionEnd, 32)})}),
       "beyond any engine file", false},
      {"a region too long", log_of({CommitFor(1, {region("SET.DAT", 0, 5000)})}), "beyond any",
       false},
      {"a missing file",
       log_of({CommitFor(1, {region("SET.DAT", 0, 4), region("OTHER.DAT", 0, 4)})}),
       "names no file of the set: OTHER.DAT", false},
      {"a region that is no record", log_of({CommitFor(1, {region("SET.DAT", 16, 32)})}),
       "is not a record of SET.DAT", false},
      {"a file that is no record file", log_of({CommitFor(1, {region("NOTES.TXT", 0, 4)})}),
       "no record file: NOTES.TXT", false},
      {"a path for a name", log_of({CommitFor(1, {region("../SET.DAT", 0, 4)})}), "names no file",
       false},
      {"the journal itself", log_of({CommitFor(1, {region(kJournalName, 0, 4)})}),
       "names no file", false},
      {"random bytes", RandomBytes(), "magic", false},
      {"a second commit naming a file not beside it", then({region("OTHER.DAT", 0, 32)}),
       "commit 2 names no file of the set: OTHER.DAT (1 commit before it applied)", true},
      {"a second commit cut short", then({change}).substr(0, then({change}).size() - 3),
       "commit 2 cut short (1 commit before it applied)", true},
      {"a second commit that does not follow on", log_of({good, good}),
       "commit 2 out of order", true},
      {"a block of the log that is none after a commit", one + ForeignBlock(77, 9),
       "commit 2: no block at offset", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs_.SetContents("SET.DAT", data);
    fs_.SetContents("SET.K1", index);
    fs_.SetContents(kJournalName, c.bytes);
    fs_.SetContents(kErrorLogName, "");
    FreshEngine();
    RecordSet set;
    set.Open();
    ASSERT_TRUE(EngineOk());
    const auto contents = set.Contents();
    EXPECT_EQ(contents.size(), 5u);
    EXPECT_EQ(contents.at("K002"), c.first_applied ? "journal" : "v2");
    EXPECT_EQ(Bytes(kJournalName), "") << "emptied";
    set.Close();
    if (!c.first_applied) {
      EXPECT_EQ(Bytes("SET.DAT"), data);
      EXPECT_EQ(Bytes("SET.K1"), index);
    }
    const std::string report = Bytes(kErrorLogName);
    EXPECT_EQ(report.rfind("Database journal discarded at ", 0), 0u) << report;
    EXPECT_NE(report.find(c.reason), std::string::npos) << report;
    EXPECT_NE(report.find(std::string("File: ") + kJournalName), std::string::npos) << report;
  }
  // After its last commit a log may hold blocks written before it was last emptied (or
  // zeros): they end it quietly.
  for (const std::string& tail : {foreign.substr(kJournalHeaderSize), std::string(100, '\0')}) {
    fs_.SetContents("SET.DAT", data);
    fs_.SetContents("SET.K1", index);
    fs_.SetContents(kJournalName, one + tail);
    fs_.Delete(kErrorLogName);
    const JournalRecovery r = RecoverJournal("SET.DAT");
    EXPECT_EQ(r.outcome, JournalRecovery::Outcome::kApplied);
    EXPECT_EQ(r.commits, 1u);
    EXPECT_FALSE(fs_.Contents(kErrorLogName).has_value());
    EXPECT_EQ(Reopened().at("K002"), "journal");
  }
}

// A journal of one commit (the format before the log) is recovered as a log of that commit;
// a damaged one is discarded with its report.
TEST_F(JournalTest, AJournalOfOneCommitIsRecovered) {
  Build(5);
  const std::string k002 = RecordSet::Record("K002", "former");
  const JournalCommit commit =
      CommitFor(9, {{"SET.DAT", 2 * kSetRecordSize, {k002.begin(), k002.end()}}});
  const std::string former = EncodeOneCommitJournal(commit);
  std::string damaged = former;
  damaged[30] ^= 1;
  fs_.SetContents(kJournalName, damaged);
  EXPECT_EQ(RecoverJournal("SET.DAT").outcome, JournalRecovery::Outcome::kDiscarded);
  EXPECT_NE(Bytes(kErrorLogName).find("journal checksum does not hold"), std::string::npos);
  fs_.SetContents(kJournalName, former);
  const JournalRecovery r = RecoverJournal("SET.DAT");
  EXPECT_EQ(r.outcome, JournalRecovery::Outcome::kApplied);
  EXPECT_EQ(r.sequence, 9u);
  EXPECT_EQ(Bytes(kJournalName), "");
  EXPECT_EQ(Reopened().at("K002"), "former");
}

// A journal belongs to the files its commit changed, as they stood before it or after it.
// Beside a backup of the same set taken earlier, beside another set's files, or naming a
// record far past a file's end, it is discarded with a report and nothing is written.
TEST_F(JournalTest, AJournalIsAppliedOnlyToTheFilesItWasWrittenFor) {
  static uint64_t next_identity = 0;
  SetIdentitySourceForTest([] { return ++next_identity; });
  Build(5);
  const std::string backup_data = Bytes("SET.DAT");
  const std::string backup_index = Bytes("SET.K1");
  // A commit the program made before it was killed: in the log, not yet in place.
  auto journal_of_a_crash = [&] {
    RecordSet set;
    set.Open();
    EXPECT_TRUE(set.Add("CRASH", "c"));
    CommitEngineFiles();
    FreshEngine();
    SetIdentitySourceForTest([] { return ++next_identity; });
    return Bytes(kJournalName);
  };
  RecordSet more;
  more.Open();
  ASSERT_TRUE(more.Add("LATER", "l"));
  CommitEngineFiles();
  more.Close();
  const std::string journal = journal_of_a_crash();
  ASSERT_GT(journal.size(), kJournalHeaderSize);
  const std::string own_data = Bytes("SET.DAT");
  const std::string own_index = Bytes("SET.K1");

  // Another set: same names, made afresh, so other identities.
  fs_.Delete("SET.DAT");
  fs_.Delete("SET.K1");
  fs_.Delete(kJournalName);
  Build(5);
  const std::string other_data = Bytes("SET.DAT");
  const std::string other_index = Bytes("SET.K1");

  // A journal naming record 2^30 of the data file, with the file's own identity.
  const JournalRegion far{"SET.DAT", (int64_t{1} << 30) * kSetRecordSize,
                          std::vector<uint8_t>(kSetRecordSize, 'F')};

  struct Case {
    const char* what;
    std::string data, index, journal;
    const char* reason;
  };
  const Case cases[] = {
      {"a backup taken before the commits", backup_data, backup_index, journal,
       "journal of another set discarded: SET"},
      {"another set's files", other_data, other_index, journal,
       "journal of another set discarded: SET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs_.SetContents("SET.DAT", c.data);
    fs_.SetContents("SET.K1", c.index);
    fs_.SetContents(kJournalName, c.journal);
    fs_.Delete(kErrorLogName);
    EXPECT_EQ(RecoverJournal("SET.DAT").outcome, JournalRecovery::Outcome::kDiscarded);
    EXPECT_EQ(Bytes("SET.DAT"), c.data) << "nothing written";
    EXPECT_EQ(Bytes("SET.K1"), c.index) << "nothing written";
    EXPECT_EQ(Bytes(kJournalName), "");
    EXPECT_NE(Bytes(kErrorLogName).find(c.reason), std::string::npos) << Bytes(kErrorLogName);
  }
  fs_.SetContents("SET.DAT", other_data);
  fs_.SetContents("SET.K1", other_index);
  fs_.SetContents(kJournalName, JournalFor(9, {far}));
  EXPECT_EQ(RecoverJournal("SET.DAT").outcome, JournalRecovery::Outcome::kDiscarded);
  EXPECT_EQ(Bytes("SET.DAT"), other_data) << "no sparse file of a gigabyte records";
  EXPECT_NE(Bytes(kErrorLogName).find("commit 1 has a region that lies past the end of SET.DAT"),
            std::string::npos);

  // Its own files, as the crash left them: applied, and the record is there.
  fs_.SetContents("SET.DAT", own_data);
  fs_.SetContents("SET.K1", own_index);
  fs_.SetContents(kJournalName, journal);
  EXPECT_EQ(RecoverJournal("SET.DAT").outcome, JournalRecovery::Outcome::kApplied);
  EXPECT_EQ(Reopened().count("CRASH"), 1u);
  // Applied once more over the files it already wrote: still its own.
  fs_.SetContents(kJournalName, journal);
  EXPECT_EQ(RecoverJournal("SET.DAT").outcome, JournalRecovery::Outcome::kApplied);
  EXPECT_EQ(Reopened().size(), 7u);
}

// A full disk: before the journal is durable the command is lost and said so (39, the
// journal's space freed for the report); after, it is kept (1007) and the next start
// completes it, or says the disk is full while it still is, keeping the journal.
TEST_F(JournalTest, AFullDiskIsSaidSoAndACommandSavedIsNeverLost) {
  Build(40);
  platform::FaultFileSystem faults(&fs_);
  platform::SetFileSystem(&faults);
  auto add = [&](const std::string& key, bool close = false) {
    ScriptKeys("<Enter>");
    RecordSet set;
    set.Open();
    EXPECT_TRUE(set.Add(key, "x"));
    return StopCode([&] {
      CommitEngineFiles();
      if (close) set.Close();
    });
  };

  // No room for the journal.
  faults.SetFreeSpace(300);
  EXPECT_EQ(add("LOST"), platform::kExitFatal);
  EXPECT_EQ(ScreenRow(1), "Database I/O Fatal Error generated at  39");
  // The screen names the file too: on a disk full to the last byte the report finds no room.
  EXPECT_EQ(ScreenRow(2), std::string("Disk full: no space left on the disk: ") + kJournalName);
  const std::string report = Bytes(kErrorLogName);
  EXPECT_NE(report.find("Error 39 Disk full"), std::string::npos) << report;
  EXPECT_NE(report.find(std::string("File: ") + kJournalName), std::string::npos) << report;
  EXPECT_EQ(Bytes(kJournalName), "") << "emptied: the command is not saved";
  faults.SetFreeSpace(-1);
  FreshEngine();
  EXPECT_EQ(Reopened().count("LOST"), 0u);

  // The commit is durable, then writing in place at the close's checkpoint fails for lack
  // of space.
  FreshEngine();
  faults.ResetCounters();
  faults.FailNth(FaultOp::kWrite, 2, platform::kDosDiskFull);  // the first write in place
  EXPECT_EQ(add("KEPT", /*close=*/true), platform::kExitFatal);
  faults.ClearFaults();
  EXPECT_EQ(ScreenRow(1), "Database I/O Fatal Error generated at  1007");
  EXPECT_EQ(ScreenRow(2), "Disk full: command kept, done at the next start: SET.DAT");
  EXPECT_NE(Bytes(kErrorLogName).find("Error 1007"), std::string::npos);
  ASSERT_GT(Bytes(kJournalName).size(), kJournalHeaderSize);

  // A start on the disk still full: the journal needs room to add the record.
  FreshEngine();
  faults.SetFreeSpace(0);
  ScriptKeys("<Enter>");
  RecordSet set;
  EXPECT_EQ(StopCode([&] { set.Open(); }), platform::kExitFatal);
  EXPECT_EQ(ScreenRow(1), "Database I/O Fatal Error generated at  39");
  EXPECT_EQ(ScreenRow(2), "Disk full: no space left on the disk: SET.DAT");
  EXPECT_GT(Bytes(kJournalName).size(), kJournalHeaderSize) << "kept for the next start";
  faults.SetFreeSpace(-1);
  FreshEngine();
  EXPECT_EQ(Reopened().count("KEPT"), 1u) << "the saved command is there";
  platform::SetFileSystem(&fs_);
  RecordSet check;
  EXPECT_TRUE(check.Verify().Ok());
}

TEST_F(JournalTest, SharedModeWritesThroughWithoutAJournal) {
  Build(3);
  FreshEngine();
  SetEngineMultiUser(true);
  RecordSet set;
  set.Open();
  const std::string before = Bytes("SET.DAT");
  ASSERT_TRUE(set.Add("SHARED", "at once"));
  EXPECT_NE(Bytes("SET.DAT"), before) << "written through";
  CommitEngineFiles();
  EXPECT_FALSE(fs_.Contents(kJournalName).has_value());
  set.Close();
  SetEngineMultiUser(false);
  EXPECT_EQ(Reopened().at("SHARED"), "at once");
}

// The bytes of a journal of the previous format, from its documented layout: the header of
// 24 bytes (magic ending 0x01, sequence, region count, total length), the regions, the
// CRC-32.
std::string OldJournalBytes(uint32_t sequence, const std::vector<JournalRegion>& regions) {
  std::string out(kOldJournalMagic, kOldJournalMagic + sizeof kOldJournalMagic);
  auto put = [&out](uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  put(sequence, 4);
  put(regions.size(), 4);
  put(0, 8);  // the length, filled in below
  for (const JournalRegion& r : regions) {
    out.push_back(static_cast<char>(r.name.size()));
    out += r.name;
    put(static_cast<uint64_t>(r.offset), 8);
    put(r.bytes.size(), 4);
    out.append(r.bytes.begin(), r.bytes.end());
  }
  const uint64_t total = out.size() + kJournalChecksumSize;
  for (int i = 0; i < 8; ++i) out[16 + i] = static_cast<char>(total >> (8 * i));
  put(Crc32(reinterpret_cast<const uint8_t*>(out.data()), out.size()), 4);
  return out;
}

// A crash of the previous version (tests/golden/engine/old_journal_crash: its program killed
// at the second sync of an add, the data record written in place, its key not): the journal
// of the previous format is applied as that version applied it and reported as recovered; a
// damaged one, or one naming a record far past its file, is discarded as before.
TEST_F(JournalTest, AJournalOfThePreviousFormatIsAppliedOrDiscardedAsBefore) {
  auto fixture = [](const std::string& name) {
    std::ifstream in(std::string(TARNO_GOLDEN_DIR) + "/old_journal_crash/" + name,
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string data = fixture("TARNO1.DAT");
  const std::string index = fixture("TARNO1.K1");
  const std::string journal = fixture(kJournalName);
  ASSERT_EQ(journal.compare(0, 8, std::string(kOldJournalMagic, kOldJournalMagic + 8)), 0);
  constexpr int64_t kRecord = 269;
  JournalRegion far;
  far.name = "TARNO1.DAT";
  far.offset = kRecord * (int64_t{1} << 20);
  far.bytes.assign(kRecord, 0);
  std::string flipped = journal;
  flipped[40] = static_cast<char>(flipped[40] ^ 0x01);
  struct Case {
    const char* what;
    std::string bytes;
    const char* report;  // the report's first words and a part of its reason
    const char* reason;
  };
  const Case cases[] = {
      {"whole", journal, "Database journal recovered at ",
       "journal of the previous format applied: commit 1, 3 regions"},
      {"cut short", journal.substr(0, journal.size() - 9), "Database journal discarded at ",
       "gives its length"},
      {"a wrong checksum", flipped, "Database journal discarded at ", "checksum does not hold"},
      {"a region far past the file", OldJournalBytes(2, {far}), "Database journal discarded at ",
       "lies past the end of TARNO1.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs_.SetContents("TARNO1.DAT", data);
    fs_.SetContents("TARNO1.K1", index);
    fs_.SetContents(kJournalName, c.bytes);
    FreshEngine();
    const JournalRecovery r = RecoverJournal("TARNO1.DAT");
    const bool applied = std::string(c.report).find("recovered") != std::string::npos;
    EXPECT_EQ(r.outcome, applied ? JournalRecovery::Outcome::kApplied
                                 : JournalRecovery::Outcome::kDiscarded);
    EXPECT_EQ(Bytes(kJournalName), "");
    const std::string report = Bytes(kErrorLogName);
    EXPECT_EQ(report.rfind(c.report, 0), 0u) << report;
    EXPECT_NE(report.find(c.reason), std::string::npos) << report;
    if (!applied) {
      EXPECT_EQ(Bytes("TARNO1.DAT"), data);
      EXPECT_EQ(Bytes("TARNO1.K1"), index);
      continue;
    }
    VerifyOptions o;
    o.data_name = "TARNO1.DAT";
    o.data_record_size = kRecord;
    o.index_name = "TARNO1.K1";
    o.key_length = 20;
    o.every_record_indexed = true;
    const VerifyResult v = VerifyFiles(o);
    EXPECT_TRUE(v.Ok()) << v.Report();
    EXPECT_NE(Bytes("TARNO1.K1").find("LOAD2"), std::string::npos) << "the add's key";
  }
}

TEST_F(JournalTest, EncodeAndDecodeAgree) {
  Journal journal;
  journal.salt = 0x0102030405060708;
  JournalCommit first;
  first.sequence = 0xA1B2C3D4;
  first.files = {{"A.DAT", {7, 0x1122334455667788}}, {"B.K1", {0xFFFFFFFF, 1}}};
  first.regions = {{"A.DAT", 0, std::vector<uint8_t>(20, 1)},
                   {"B.K1", 4096 * 3, std::vector<uint8_t>(4096, 2)}};
  JournalCommit second;
  second.sequence = 0xA1B2C3D5;
  second.files = {{"A.DAT", {8, 0xA1B2C3D4}}};
  journal.commits = {first, second};
  const std::string bytes = EncodeJournal(journal);
  const size_t commit_block = kJournalBlockHeaderSize + kJournalCommitFixedSize + kJournalChecksumSize;
  EXPECT_EQ(bytes.size(), kJournalHeaderSize +
                              // the first commit: one images block and its commit block
                              kJournalBlockHeaderSize + 2 * kJournalRegionHeaderSize + (5 + 4) +
                              20 + 4096 + commit_block + 2 * kJournalFileEntrySize + (5 + 4) +
                              // the second: a commit block alone
                              commit_block + kJournalFileEntrySize + 5);
  Journal back;
  std::string why;
  ASSERT_TRUE(DecodeJournal(bytes, &back, &why)) << why;
  EXPECT_EQ(back.salt, journal.salt);
  ASSERT_EQ(back.commits.size(), 2u);
  const JournalCommit& c = back.commits[0];
  EXPECT_EQ(c.sequence, 0xA1B2C3D4u);
  ASSERT_EQ(c.files.size(), 2u);
  EXPECT_EQ(c.files[0].before, first.files[0].before);
  EXPECT_EQ(c.files[1].name, "B.K1");
  EXPECT_EQ(c.files[1].before, first.files[1].before);
  ASSERT_EQ(c.regions.size(), 2u);
  EXPECT_EQ(c.regions[1].name, "B.K1");
  EXPECT_EQ(c.regions[1].offset, 4096 * 3);
  EXPECT_EQ(c.regions[1].bytes, first.regions[1].bytes);
  EXPECT_EQ(back.commits[1].sequence, 0xA1B2C3D5u);
  EXPECT_TRUE(back.commits[1].regions.empty());
  // Cut at any byte, the log decodes as the commits before the cut, and as a whole log
  // only where a commit ends (or its first block header is cut, as if it had not begun).
  const size_t first_end = bytes.size() - commit_block - kJournalFileEntrySize - 5;
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    const bool decoded = DecodeJournal(bytes.substr(0, cut), &back, &why);
    const bool whole = (cut >= kJournalHeaderSize &&
                        cut < kJournalHeaderSize + kJournalBlockHeaderSize) ||
                       (cut >= first_end && cut < first_end + kJournalBlockHeaderSize);
    EXPECT_EQ(decoded, whole) << cut;
    EXPECT_EQ(back.commits.size(), cut >= first_end ? 1u : 0u) << cut;
  }
  const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(Crc32(check, sizeof check), 0xCBF43926u) << "the standard CRC-32 check value";
}

}  // namespace
}  // namespace tarno::engine
