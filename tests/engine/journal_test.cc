// The commit and its journal: changes wait in memory and reads see them, a commit costs at
// most three syncs, a journal left by a crash is applied again on open, a damaged one is
// discarded whole, shared mode writes through.
#include "engine/journal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/data_file.h"
#include "engine/data_file_internal.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "platform/files/dos_errors.h"
#include "platform/testing/fault_file_system.h"
#include "tests/engine/engine_test_env.h"
#include "tests/engine/journal_test_env.h"

namespace tarno::engine {
namespace {

using platform::FaultOp;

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
  EXPECT_NE(Bytes("SET.DAT"), data_before);
  EXPECT_EQ(Bytes(kJournalName), "") << "the journal is empty after a commit";
  EXPECT_TRUE(set.Verify().Ok()) << set.Verify().Report();
  set.Close();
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

TEST_F(JournalTest, ACommandCostsAtMostThreeSyncsAndNoneWhilePending) {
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
    EXPECT_LE(counting.Count(FaultOp::kSync) + counting.Count(FaultOp::kCommit), 3) << n;
    // Only the commit that creates the journal syncs the directory.
    EXPECT_EQ(counting.Count(FaultOp::kSyncDir), n == 41 ? 1 : 0) << n;
  }
  counting.ResetCounters();
  CommitEngineFiles();
  EXPECT_EQ(counting.Count(FaultOp::kSync) + counting.Count(FaultOp::kWrite), 0)
      << "a commit with nothing to do writes nothing";
  set.Close();
  platform::SetFileSystem(&fs_);
}

// A commit that stops after the journal is durable (every in-place write fails): the next
// open applies the journal, and applying it once more changes nothing.
TEST_F(JournalTest, AJournalLeftByACrashIsAppliedAgainOnOpen) {
  Build(36);
  platform::FaultFileSystem faults(&fs_);
  platform::SetFileSystem(&faults);
  ScriptKeys("<Enter> <Enter>");
  RecordSet set;
  set.Open();
  ASSERT_TRUE(set.Add("SPLIT", "s"));  // the 37th key splits the root
  ASSERT_TRUE(set.Remove("K005"));
  faults.ResetCounters();
  faults.FailNth(FaultOp::kWrite, 2, platform::kDosGeneralFailure, /*and_after=*/true);
  EXPECT_TRUE(StopCode([&] { CommitEngineFiles(); }).has_value());
  platform::SetFileSystem(&fs_);
  const std::string journal = Bytes(kJournalName);
  ASSERT_GT(journal.size(), kJournalHeaderSize);

  auto want = Reopened();
  EXPECT_EQ(want.size(), 36u);
  EXPECT_EQ(want.count("SPLIT"), 1u);
  EXPECT_EQ(want.count("K005"), 0u);
  EXPECT_EQ(Bytes(kJournalName), "<missing>") << "applied, emptied and removed at close";
  const std::string data = Bytes("SET.DAT");
  const std::string index = Bytes("SET.K1");
  fs_.SetContents(kJournalName, journal);
  FreshEngine();
  const JournalRecovery again = RecoverJournal("SET.DAT");
  EXPECT_EQ(again.outcome, JournalRecovery::Outcome::kApplied);
  EXPECT_EQ(Bytes("SET.DAT"), data);
  EXPECT_EQ(Bytes("SET.K1"), index);
  RecordSet check;
  EXPECT_TRUE(check.Verify().Ok());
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

// A journal is outside input: whatever is wrong with it, it is discarded whole, with a
// report line, and the files keep the last whole command.
TEST_F(JournalTest, ADamagedJournalIsDiscardedWholeWithAReport) {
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
  const std::string good = JournalFor(3, {region("SET.DAT", 32, 32), region("SET.K1", 689, 689)});
  auto flipped = [&](size_t at) {
    std::string b = good;
    b[at] = static_cast<char>(b[at] ^ 0x40);
    return b;
  };
  // The file table's last entry one byte short of its sequence: a second entry announced
  // after it must not be read from past the journal's end.
  auto table_one_byte_short = [&] {
    Journal one_file;
    one_file.files = {{"SET.DAT", {}}};
    std::string b = EncodeJournal(one_file);
    b = b.substr(0, b.size() - kJournalChecksumSize - 1);
    b[24] = 2;  // file count
    b.resize(b.size() + kJournalChecksumSize);
    for (int i = 0; i < 8; ++i) b[16 + i] = static_cast<char>(uint64_t{b.size()} >> (8 * i));
    const uint32_t crc =
        Crc32(reinterpret_cast<const uint8_t*>(b.data()), b.size() - kJournalChecksumSize);
    for (int i = 0; i < 4; ++i) b[b.size() - 4 + i] = static_cast<char>(crc >> (8 * i));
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
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"truncated", good.substr(0, good.size() - 9), "gives its length"},
      {"a short header", good.substr(0, 10), "shorter than its header"},
      {"a wrong checksum", flipped(kJournalHeaderSize + 20), "checksum"},
      {"a wrong magic", flipped(2), "magic"},
      {"a region beyond any file", JournalFor(1, {region("SET.DAT", kMaxRegionEnd, 32)}),
       "beyond any engine file"},
      {"a region too long", JournalFor(1, {region("SET.DAT", 0, 5000)}), "beyond any"},
      {"a missing file", JournalFor(1, {region("SET.DAT", 0, 4), region("OTHER.DAT", 0, 4)}),
       "OTHER.DAT"},
      {"a region that is no record", JournalFor(1, {region("SET.DAT", 16, 32)}),
       "is not a record of SET.DAT"},
      {"a file that is no record file", JournalFor(1, {region("NOTES.TXT", 0, 4)}),
       "no record file: NOTES.TXT"},
      {"a path for a name", JournalFor(1, {region("../SET.DAT", 0, 4)}), "names no file"},
      {"the journal itself", JournalFor(1, {region(kJournalName, 0, 4)}), "names no file"},
      {"a file table one byte short", table_one_byte_short(), "file table cut short"},
      {"random bytes", RandomBytes(), "magic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs_.SetContents(kJournalName, c.bytes);
    fs_.SetContents(kErrorLogName, "");
    FreshEngine();
    RecordSet set;
    set.Open();
    ASSERT_TRUE(EngineOk());
    EXPECT_EQ(set.Contents().size(), 5u);
    EXPECT_EQ(Bytes(kJournalName), "") << "emptied";
    set.Close();
    EXPECT_EQ(Bytes("SET.DAT"), data);
    EXPECT_EQ(Bytes("SET.K1"), index);
    const std::string report = Bytes(kErrorLogName);
    EXPECT_EQ(report.rfind("Database journal discarded at ", 0), 0u) << report;
    EXPECT_NE(report.find(c.reason), std::string::npos) << report;
    EXPECT_NE(report.find(std::string("File: ") + kJournalName), std::string::npos) << report;
  }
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
  // A commit that stops once its journal is durable.
  auto journal_of_a_crash = [&] {
    platform::FaultFileSystem faults(&fs_);
    platform::SetFileSystem(&faults);
    ScriptKeys("<Enter>");
    RecordSet set;
    set.Open();
    EXPECT_TRUE(set.Add("CRASH", "c"));
    faults.FailNth(FaultOp::kWrite, 2, platform::kDosGeneralFailure, /*and_after=*/true);
    EXPECT_TRUE(StopCode([&] { CommitEngineFiles(); }).has_value());
    platform::SetFileSystem(&fs_);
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
  EXPECT_NE(Bytes(kErrorLogName).find("journal region 1 lies past the end of SET.DAT"),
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
  auto add = [&](const std::string& key) {
    ScriptKeys("<Enter>");
    RecordSet set;
    set.Open();
    EXPECT_TRUE(set.Add(key, "x"));
    return StopCode([&] { CommitEngineFiles(); });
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

  // The journal is durable, then writing in place fails for lack of space.
  FreshEngine();
  faults.ResetCounters();
  faults.FailNth(FaultOp::kWrite, 2, platform::kDosDiskFull);  // the first write in place
  EXPECT_EQ(add("KEPT"), platform::kExitFatal);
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
  journal.sequence = 0xA1B2C3D4;
  journal.files = {{"A.DAT", {7, 0x1122334455667788}}, {"B.K1", {0xFFFFFFFF, 1}}};
  journal.regions = {{"A.DAT", 0, std::vector<uint8_t>(20, 1)},
                     {"B.K1", 4096 * 3, std::vector<uint8_t>(4096, 2)}};
  const std::string bytes = EncodeJournal(journal);
  EXPECT_EQ(bytes.size(), kJournalHeaderSize + 2 * kJournalFileEntrySize +
                              2 * kJournalRegionHeaderSize + 2 * (5 + 4) + 20 + 4096 +
                              kJournalChecksumSize);
  Journal back;
  std::string why;
  ASSERT_TRUE(DecodeJournal(bytes, &back, &why)) << why;
  EXPECT_EQ(back.sequence, 0xA1B2C3D4u);
  ASSERT_EQ(back.files.size(), 2u);
  EXPECT_EQ(back.files[0].before, journal.files[0].before);
  EXPECT_EQ(back.files[1].name, "B.K1");
  EXPECT_EQ(back.files[1].before, journal.files[1].before);
  ASSERT_EQ(back.regions.size(), 2u);
  EXPECT_EQ(back.regions[1].name, "B.K1");
  EXPECT_EQ(back.regions[1].offset, 4096 * 3);
  EXPECT_EQ(back.regions[1].bytes, journal.regions[1].bytes);
  const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(Crc32(check, sizeof check), 0xCBF43926u) << "the standard CRC-32 check value";
}

}  // namespace
}  // namespace tarno::engine
