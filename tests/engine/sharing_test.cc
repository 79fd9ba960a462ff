// Two programs on one data folder, on the POSIX file system: the sharing modes the engine
// asks for hold across processes. While one program has the set open single-user, a
// second one can neither open it (in either mode) nor empty it by creating it; two
// programs in shared mode work side by side; within one program opens do not conflict.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/data_file.h"
#include "engine/errors.h"
#include "engine/journal.h"
#include "engine/verify.h"
#include "platform/files/dos_errors.h"
#include "tests/engine/engine_test_env.h"
#include "tests/engine/journal_test_env.h"

namespace tarno::engine {
namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SharingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/tarno-share-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = std::string(dir) + "/";
    FreshEngine();
    platform::SetFileSystem(nullptr);
    RecordSet set;
    set.dir = dir_;
    set.Open();
    for (int n = 1; n <= 40; ++n) ASSERT_TRUE(set.Add(SetKey(n), "v"));
    set.Close();
  }
  void TearDown() override {
    if (child_ > 0) Release();
    support::ResetAllModulesForTest();
    const std::string cmd = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }

  // A second program that opens the set (shared mode or not), says so, and holds it until
  // told to end.
  void HoldInChild(bool shared) {
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    child_ = fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      close(ready[0]);
      close(done[1]);
      SetEngineMultiUser(shared);
      RecordSet set;
      set.dir = dir_;
      set.Open();
      const char ok = EngineOk() ? 'y' : 'n';
      if (write(ready[1], &ok, 1) != 1) _exit(2);
      char c = 0;
      if (read(done[0], &c, 1) < 0) _exit(2);
      set.Close();
      _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    done_ = done[1];
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    ASSERT_EQ(ok, 'y') << "the holding program could not open the set";
  }

  void Release() {
    const char c = 'x';
    EXPECT_EQ(write(done_, &c, 1), 1);
    close(done_);
    int status = 0;
    EXPECT_EQ(waitpid(child_, &status, 0), child_);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    child_ = -1;
  }

  std::string DataName() const { return dir_ + "SET.DAT"; }

  std::string dir_;
  pid_t child_ = -1;
  int done_ = -1;
};

TEST_F(SharingTest, ASetHeldSingleUserIsNeitherOpenedNorEmptiedByAnotherProgram) {
  HoldInChild(/*shared=*/false);
  const std::string before = FileBytes(DataName());
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared mode" : "single-user");
    FreshEngine();
    SetEngineMultiUser(shared);
    DataFile f;
    OpenDataFile(f, DataName().c_str(), kSetRecordSize);
    EXPECT_FALSE(EngineOk());
    EXPECT_EQ(EngineError(), platform::kDosAccessDenied);
    EXPECT_EQ(EngineErrorLatched(), 0) << "a refused open is not an error";
    // The application creates the file when it cannot open it: refused too, and the file
    // another program holds keeps every byte.
    CreateDataFile(f, DataName().c_str(), kSetRecordSize);
    EXPECT_FALSE(EngineOk());
    EXPECT_EQ(EngineErrorLatched(), 0);
    EXPECT_EQ(FileBytes(DataName()), before);
  }
  SetEngineMultiUser(false);
  Release();
  FreshEngine();
  RecordSet set;
  set.dir = dir_;
  set.Open();
  ASSERT_TRUE(EngineOk()) << "free again once the other program has closed it";
  EXPECT_EQ(set.Contents().size(), 40u);
  set.Close();
}

TEST_F(SharingTest, ProgramsInSharedModeWorkSideBySide) {
  HoldInChild(/*shared=*/true);
  FreshEngine();
  SetEngineMultiUser(true);
  RecordSet set;
  set.dir = dir_;
  set.Open();
  ASSERT_TRUE(EngineOk());
  ASSERT_TRUE(set.Add("BOTH", "here"));
  EXPECT_EQ(set.Contents().size(), 41u);
  set.Close();
  FreshEngine();  // single-user while the other shares: refused
  DataFile f;
  OpenDataFile(f, DataName().c_str(), kSetRecordSize);
  EXPECT_FALSE(EngineOk());
  Release();
}

TEST_F(SharingTest, OpensWithinOneProgramDoNotConflict) {
  FreshEngine();
  RecordSet set;
  set.dir = dir_;
  set.Open();
  ASSERT_TRUE(EngineOk());
  DataFile again;
  OpenDataFile(again, DataName().c_str(), kSetRecordSize);
  EXPECT_TRUE(EngineOk());
  CloseDataFile(again);
  ASSERT_TRUE(set.Add("MORE", "x"));
  CommitEngineFiles();
  EXPECT_TRUE(set.Verify().Ok()) << "the verifier reads the open files";
  set.Close();
}

}  // namespace
}  // namespace tarno::engine
