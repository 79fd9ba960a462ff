// The lock of a set of files (engine/set_lock.h) on the in-memory file system, whose
// "foreign" folder locks play another program. Real processes: tests/engine/sharing_test.cc
// and tests/ballistics/set_lock_test.sh.
#include "engine/set_lock.h"

#include <gtest/gtest.h>

#include "engine/errors.h"
#include "engine/journal.h"
#include "tests/engine/engine_test_env.h"
#include "tests/engine/journal_test_env.h"

namespace tarno::engine {
namespace {

// Build runs before the foreign lock is set and closes what it opened, so the tests start from
// complete files with no folder lock of their own. The folder is the unit that is locked: fs_
// counts the engine's folder locks and plays the other program's.
class SetLockTest : public EngineTest {
 protected:
  // A committed set of `n` records in the current folder, closed.
  void Build(int n) {
    RecordSet set;
    set.Open();
    for (int i = 1; i <= n; ++i) ASSERT_TRUE(set.Add(SetKey(i), "v"));
    set.Close();
  }
};

TEST_F(SetLockTest, ASetAnotherProgramHoldsIsRefusedAndNothingOfItIsTouched) {
  Build(3);
  // A journal as the other program leaves it in the middle of a commit.
  std::vector<JournalRegion> regions(1);
  regions[0].name = "SET.DAT";
  // The region covers bytes kSetRecordSize up to 2 * kSetRecordSize, which is record 1. Replaying
  // it would fill that record with 'x', so a recovery that ran in spite of the lock would show in
  // the data comparison below.
  regions[0].offset = kSetRecordSize;
  regions[0].bytes.assign(kSetRecordSize, 'x');
  const std::string journal = JournalFor(7, regions);
  // The journal goes in after Build has closed the set, so none of Build's own opens can meet it.
  fs_.SetContents(kJournalName, journal);
  const std::string data = Bytes("SET.DAT");
  const std::string index = Bytes("SET.K1");
  fs_.SetForeignFolderLock("", /*exclusive=*/true);

  for (bool create : {false, true}) {
    SCOPED_TRACE(create ? "create" : "open");
    DataFile f;
    if (create) {
      CreateDataFile(f, "NEW.DAT", kSetRecordSize);
    } else {
      OpenDataFile(f, "SET.DAT", kSetRecordSize);
    }
    EXPECT_FALSE(EngineOk());
    EXPECT_EQ(EngineError(), 5);
    // A refusal is reported through EngineError alone. The latched error stays 0, so the second
    // pass of the loop starts without a leftover from the first.
    EXPECT_EQ(EngineErrorLatched(), 0);
  }
  EXPECT_EQ(RecoverJournal("SET.DAT").outcome, JournalRecovery::Outcome::kBusy);
  EXPECT_EQ(Bytes(kJournalName), journal) << "the other program's journal is its own";
  EXPECT_EQ(Bytes("SET.DAT"), data);
  EXPECT_EQ(Bytes("SET.K1"), index);
  EXPECT_FALSE(fs_.Exists("NEW.DAT"));
  EXPECT_FALSE(fs_.Exists(kErrorLogName));
  EXPECT_EQ(fs_.FolderLockCount(), 0);
  EXPECT_EQ(fs_.OpenHandleCount(), 0);

  // Another folder is another set.
  DataFile other;
  // The foreign lock is on the folder "", so a create in "elsewhere" succeeds while that lock
  // still stands.
  CreateDataFile(other, "elsewhere/NEW.DAT", kSetRecordSize);
  EXPECT_TRUE(EngineOk());
  CloseDataFile(other);
}

TEST_F(SetLockTest, TheLockIsTakenByTheFirstFileAndGivenBackByTheLast) {
  Build(2);
  EXPECT_EQ(fs_.FolderLockCount(), 0);
  {
    const ScopedSetHold hold("SET.DAT");
    EXPECT_EQ(hold.code(), 0);
    // The question is about the folder, not the file: a name that was never created is answered as
    // held too.
    EXPECT_TRUE(HoldsFileSet("ANY.NAME"));
    RecordSet set;
    set.Open();
    ASSERT_TRUE(EngineOk());
    EXPECT_EQ(fs_.FolderLockCount(), 1) << "one lock for the folder, however many holds";
    set.Close();
    EXPECT_TRUE(HoldsFileSet("SET.DAT")) << "the explicit hold keeps the set";
  }
  EXPECT_FALSE(HoldsFileSet("SET.DAT"));
  EXPECT_EQ(fs_.FolderLockCount(), 0);

  RecordSet set;
  set.Open();
  // The two files are closed one at a time to show that the count drops with the last of them, not
  // with the first.
  CloseIndexFile(set.index);
  EXPECT_EQ(fs_.FolderLockCount(), 1) << "the data file still holds it";
  CloseDataFile(set.data);
  EXPECT_EQ(fs_.FolderLockCount(), 0);
}

TEST_F(SetLockTest, SharedModeProgramsShareTheSetButNotWithASingleUserOne) {
  Build(1);
  // The mode is switched after Build has closed its files, so the opens below ask for the folder
  // in shared mode.
  SetEngineMultiUser(true);
  fs_.SetForeignFolderLock("", /*exclusive=*/false);
  DataFile f;
  OpenDataFile(f, "SET.DAT", kSetRecordSize);
  EXPECT_TRUE(EngineOk()) << "two programs in shared mode work side by side";
  CloseDataFile(f);

  fs_.SetForeignFolderLock("", /*exclusive=*/true);
  OpenDataFile(f, "SET.DAT", kSetRecordSize);
  EXPECT_FALSE(EngineOk());
  EXPECT_EQ(EngineError(), 5);

  SetEngineMultiUser(false);
  // The foreign lock is the shared kind here, the one that let the first open through, so the
  // refusal comes from this program's own single-user mode.
  fs_.SetForeignFolderLock("", /*exclusive=*/false);
  OpenDataFile(f, "SET.DAT", kSetRecordSize);
  EXPECT_FALSE(EngineOk()) << "a single-user program needs the set to itself";
}

}  // namespace
}  // namespace tarno::engine
