// The fault-injection sweep: for each record command that reshapes the files (an insert
// that splits, deletes that merge with either neighbour, a delete that collapses the root,
// an add that reuses a freed record, an update, and commands that follow one still in the log),
// every read, write, sync, directory sync, truncation and close from the Nth on fails, for every
// N; then the machine "crashes" (every write not yet synced is lost) and the files are opened
// again. They must hold exactly the state before the command or exactly the state after it (or
// after the command still in the log before it), with every earlier command, and the verifier
// must find nothing wrong.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "engine/errors.h"
#include "engine/journal.h"
#include "platform/files/dos_errors.h"
#include "platform/testing/fault_file_system.h"
#include "platform/testing/memory_file_system.h"
#include "tests/engine/engine_test_env.h"
#include "tests/engine/journal_test_env.h"

namespace tarno::engine {
namespace {

using platform::FaultOp;
using State = std::map<std::string, std::string>;

RecordSet* hook_set = nullptr;
void CloseSetOnFatal() { hook_set->Close(); }

struct Workload {
  const char* name;
  // Builds the committed state before the command (the set is open).
  std::function<void(RecordSet&)> build;
  // The command's engine calls, without the commit.
  std::function<void(RecordSet&)> command;
  // A command committed just before it in the same run, so still in the log (none if empty).
  std::function<void(RecordSet&)> prior = nullptr;
};

void AddAscending(RecordSet& set, int first, int last) {
  for (int n = first; n <= last; ++n) {
    ASSERT_TRUE(set.Add(SetKey(n), "v" + std::to_string(n)));
    CommitEngineFiles();
  }
}

// Keys added in ascending order fill leaves of 18: 37 keys give a root over two leaves,
// 56 a root of two items over three leaves, 74 leave the third leaf full.
const Workload kWorkloads[] = {
    {"an insert that splits", [](RecordSet& s) { AddAscending(s, 1, 74); },
     [](RecordSet& s) { s.Add(SetKey(75), "new"); }},
    {"a delete that merges with the right neighbour", [](RecordSet& s) { AddAscending(s, 1, 56); },
     [](RecordSet& s) { s.Remove(SetKey(1)); }},
    {"a delete that merges with the left neighbour", [](RecordSet& s) { AddAscending(s, 1, 56); },
     [](RecordSet& s) { s.Remove(SetKey(56)); }},
    {"a delete that collapses the root", [](RecordSet& s) { AddAscending(s, 1, 37); },
     [](RecordSet& s) { s.Remove(SetKey(1)); }},
    {"an add that reuses a freed record",
     [](RecordSet& s) {
       AddAscending(s, 1, 56);
       s.Remove(SetKey(30));
       CommitEngineFiles();
     },
     [](RecordSet& s) { s.Add("REUSE", "again"); }},
    {"an update", [](RecordSet& s) { AddAscending(s, 1, 56); },
     [](RecordSet& s) { s.Change(SetKey(10), "updated"); }},
    {"a split after a merge still in the log", [](RecordSet& s) { AddAscending(s, 1, 56); },
     [](RecordSet& s) {
       for (int n = 57; n <= 80; ++n) s.Add(SetKey(n), "late");
     },
     [](RecordSet& s) { s.Remove(SetKey(1)); }},
};

class CrashSweepTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::SetFileSystem(nullptr);
    support::ResetAllModulesForTest();
  }

  // The state the files hold when opened afresh, checked by the verifier first.
  static State Reopen(platform::MemoryFileSystem& fs) {
    FreshEngine();
    platform::SetFileSystem(&fs);
    RecordSet set;
    const VerifyResult v = set.Verify();  // recovers the journal, as an open would
    EXPECT_TRUE(v.Ok()) << v.Report();
    set.Open();
    State state = set.Contents();
    set.Close();
    return state;
  }
};

TEST_F(CrashSweepTest, EveryCrashPointLeavesTheStateBeforeOrAfterTheCommand) {
  int64_t runs = 0;
  for (const Workload& w : kWorkloads) {
    SCOPED_TRACE(w.name);
    // The committed base, and the state a clean run of the command reaches.
    platform::MemoryFileSystem base;
    FreshEngine();
    platform::SetFileSystem(&base);
    {
      RecordSet set;
      set.Open();
      w.build(set);
      set.Close();
    }
    const State before = Reopen(base);
    platform::MemoryFileSystem clean;
    for (const std::string& name : base.FileNames()) clean.SetContents(name, *base.Contents(name));
    // The state after the prior command alone, when there is one.
    State middle = before;
    if (w.prior) {
      platform::MemoryFileSystem first;
      for (const std::string& name : base.FileNames()) {
        first.SetContents(name, *base.Contents(name));
      }
      FreshEngine();
      platform::SetFileSystem(&first);
      {
        RecordSet set;
        set.Open();
        w.prior(set);
        CommitEngineFiles();
        set.Close();
      }
      middle = Reopen(first);
      ASSERT_NE(middle, before);
    }
    FreshEngine();
    platform::SetFileSystem(&clean);
    {
      RecordSet set;
      set.Open();
      if (w.prior) {
        w.prior(set);
        CommitEngineFiles();
      }
      w.command(set);
      CommitEngineFiles();
      set.Close();
    }
    const State after = Reopen(clean);
    ASSERT_NE(before, after);
    ASSERT_NE(middle, after);

    // A failed read stops the command half done: the fatal hook's close must not write it.
    for (FaultOp op : {FaultOp::kRead, FaultOp::kWrite, FaultOp::kSync, FaultOp::kSyncDir,
                       FaultOp::kTruncate, FaultOp::kClose}) {
      int saw_before = 0;
      int saw_after = 0;
      for (int64_t n = 1;; ++n) {
        SCOPED_TRACE("fault op " + std::to_string(static_cast<int>(op)) + " from call " +
                     std::to_string(n));
        platform::MemoryFileSystem disk;
        for (const std::string& name : base.FileNames()) {
          disk.SetContents(name, *base.Contents(name));
        }
        platform::FaultFileSystem faults(&disk);
        faults.TrackDurability();
        faults.FailNth(op, n, platform::kDosGeneralFailure, /*and_after=*/true);
        FreshEngine();
        ScriptKeys("<Enter> <Enter> <Enter>");
        platform::SetFileSystem(&faults);
        RecordSet set;
        hook_set = &set;
        SetEngineFatalHook(CloseSetOnFatal);
        const bool stopped = StopCode([&] {
                               set.Open();
                               if (w.prior) {
                                 w.prior(set);
                                 CommitEngineFiles();
                               }
                               w.command(set);
                               CommitEngineFiles();
                               set.Close();
                             }).has_value();
        const bool injected = faults.InjectedCount() > 0;
        ++runs;
        // The crash: whatever was not synced is gone.
        support::ResetAllModulesForTest();
        platform::SetFileSystem(&disk);
        faults.ClearFaults();
        faults.DropUnsyncedWrites();
        const State state = Reopen(disk);
        if (HasFailure()) return;
        if (state == before || (w.prior && state == middle)) {
          ++saw_before;
        } else if (state == after) {
          ++saw_after;
        } else {
          ADD_FAILURE() << "a state that is neither before nor after the command";
          return;
        }
        EXPECT_EQ(stopped, injected);
        if (!injected) break;  // every call of this kind has had its turn
        ASSERT_LT(n, 10000);
      }
      if (op == FaultOp::kWrite || op == FaultOp::kSync) {
        EXPECT_GT(saw_before, 0);
        EXPECT_GT(saw_after, 0);
      }
    }
  }
  std::printf("crash sweep: %lld runs, every one before or after its command\n",
              static_cast<long long>(runs));
}

}  // namespace
}  // namespace tarno::engine
