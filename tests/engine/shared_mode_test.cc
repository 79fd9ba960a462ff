// Shared mode against a second, real process: a forked child holds open-file-description
// locks on a record file the way another program on the network would, or changes the
// file through its own copy of the engine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/data_file.h"
#include "engine/data_file_internal.h"
#include "engine/errors.h"
#include "platform/files/dos_errors.h"
#include "platform/testing/fault_file_system.h"
#include "tests/engine/engine_test_env.h"

namespace tarno::engine {
namespace {

// Record n starts at byte n * 40, and record 0 is the file's status record. The byte ranges given
// to LockHolder are worked out from this.
constexpr uint16_t kSize = 40;

// A child process that holds write locks on byte ranges of a file until destroyed.
class LockHolder {
 public:
  // Two pipes keep the processes in step. The child takes its locks and sends one byte on `ready`,
  // and the constructor waits for it, so the locks stand before the test goes on. If a pipe, the
  // fork, the open or a lock fails, holding() stays false, which is why the tests assert it first.
  LockHolder(const std::string& path, std::vector<std::pair<off_t, off_t>> ranges) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // The child must drop its own copy of the write end. With it open, the read below would
      // never see end of file and the child would never leave.
      close(release[1]);
      const int fd = open(path.c_str(), O_RDWR);
      char ok = fd >= 0 ? 'y' : 'n';
      for (const auto& [offset, length] : ranges) {
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = offset;
        fl.l_len = length;
        // The locks belong to the open file description behind fd, so they last until the child
        // exits and conflict with other descriptions of the same file.
        if (fcntl(fd, F_OFD_SETLK, &fl) != 0) ok = 'n';
      }
      if (write(ready[1], &ok, 1) != 1) _exit(2);
      char c;
      // Nothing is ever written to this pipe. The read blocks until the parent closes its end,
      // then returns 0 and ends the loop.
      while (read(release[0], &c, 1) > 0) {
      }
      // _exit skips the exit handlers and stream buffers copied from the test process, which would
      // otherwise run or be flushed twice.
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char ok = 'n';
    // With the parent's write end closed above, a child that dies before writing gives a read of 0
    // bytes, not a hang, and holding_ becomes false.
    holding_ = read(ready[0], &ok, 1) == 1 && ok == 'y';
    close(ready[0]);
  }
  ~LockHolder() { Release(); }
  // Closing the pipe lets the child go, and waitpid returns once it has exited, so its locks are
  // gone when this returns. Setting pid_ to -1 makes a second call, such as the destructor's after
  // an explicit Release, do nothing.
  void Release() {
    if (pid_ <= 0) return;
    close(release_);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  bool holding() const { return holding_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool holding_ = false;
};

// Runs `body` in a child process with its own copy of the engine, as a second program
// sharing the file would; waits for it.
template <typename Body>
bool InOtherProgram(Body body) {
  const pid_t pid = fork();
  if (pid == 0) {
    // fork copies the parent's engine with its open files and mode, so the modules are reset and
    // started anew before the body runs.
    support::ResetAllModulesForTest();
    EngineInit();
    SetEngineMultiUser(true);
    body();
    _exit(EngineErrorLatched() == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A latched engine error gives exit code 1, and a child killed by a signal fails WIFEXITED; both
  // come back as false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A record image of 4 zero bytes, the status field, followed by 36 bytes of `fill`. The tests
// compare from byte 4 on where the status may differ.
std::string Record(char fill) {
  std::string r(kSize, fill);
  std::memset(r.data(), 0, 4);
  return r;
}

class SharedModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/tarno-shared-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0) << "the report file goes to the current directory";
    FreshEngine();
    platform::SetFileSystem(nullptr);
    // Three records, 'a' 'b' 'c', made in single-user mode.
    CreateDataFile(file_, "S.DAT", kSize);
    int32_t n = 0;
    // The records become numbers 1, 2 and 3 after status record 0, so the file has 4 records, 3 of
    // them used.
    for (char c : std::string("abc")) AddRecord(file_, &n, Record(c).data());
    // The file is closed before the mode changes and opened again afterwards, so file_ is a
    // shared-mode open in the tests.
    CloseDataFile(file_);
    SetEngineMultiUser(true);
    OpenDataFile(file_, "S.DAT", kSize);
    ASSERT_TRUE(EngineOk());
  }
  void TearDown() override {
    // The descriptor is closed directly, since a test may end with the engine stopped or an error
    // latched.
    if (file_.handle >= 0) close(file_.handle);
    support::ResetAllModulesForTest();
    platform::ResetFrontEndForTest();
    unlink((dir_ + "/S.DAT").c_str());
    unlink((dir_ + "/" + kErrorLogName).c_str());
    // The process leaves the folder before it is removed, and rmdir needs the folder empty, so
    // both files are unlinked first. The report file is often absent, and that failed unlink is
    // ignored.
    if (chdir(old_cwd_) != 0) ADD_FAILURE() << "cannot go back to " << old_cwd_;
    rmdir(dir_.c_str());
  }

  static bool ReportExists() { return access(kErrorLogName, F_OK) == 0; }
  off_t At(int32_t record) const { return off_t{record} * kSize; }

  std::string dir_;
  char old_cwd_[4096] = "";
  DataFile file_;
};

TEST_F(SharedModeTest, LockedStatusFieldIsReadAroundAndMarked) {
  // Bytes 80 to 83 are locked, just the status field of record 2. Its data, bytes 84 to 119, stays
  // readable, and the read gives -100 in place of the status it could not get.
  LockHolder other("S.DAT", {{At(2), 4}});
  ASSERT_TRUE(other.holding());
  std::string buf(kSize, '?');
  ReadRecord(file_, 2, buf.data());
  EXPECT_EQ(EngineErrorLatched(), 0);
  EXPECT_TRUE(EngineRecordLocked());
  EXPECT_EQ(DecodeInt32(reinterpret_cast<const uint8_t*>(buf.data())), -100);
  EXPECT_EQ(buf.substr(4), Record('b').substr(4)) << "the data bytes are still read";

  ReadRecord(file_, 1, buf.data());
  EXPECT_FALSE(EngineRecordLocked()) << "a normal read clears the flag";
  EXPECT_EQ(buf, Record('a'));
  other.Release();
  ReadRecord(file_, 2, buf.data());
  EXPECT_FALSE(EngineRecordLocked());
  EXPECT_EQ(buf, Record('b'));
  EXPECT_FALSE(ReportExists()) << "lock conflicts are not reported";
}

TEST_F(SharedModeTest, AddMeetingALockedStatusRecordAddsNothingAndStaysLatched) {
  // The whole of status record 0 is locked. AddRecord has to read it first, so the conflict arises
  // before anything is written.
  LockHolder other("S.DAT", {{0, kSize}});
  ASSERT_TRUE(other.holding());
  // The value is one AddRecord would not return, so the 0 checked below was stored by the failed
  // call.
  int32_t n = -5;
  AddRecord(file_, &n, Record('d').data());
  EXPECT_EQ(EngineErrorLatched(), kErrDiskRead);
  EXPECT_FALSE(EngineOk());
  EXPECT_EQ(n, 0);
  other.Release();
  // Still latched: the next data-file operations do nothing.
  DeleteRecord(file_, 1);
  // The lock is gone by now, so it is the latched error alone that stops this call.
  AddRecord(file_, &n, Record('d').data());
  EXPECT_EQ(EngineErrorLatched(), kErrDiskRead);
  std::string buf(kSize, '\0');
  ReadRecord(file_, 1, buf.data());
  EXPECT_EQ(EngineErrorLatched(), 0) << "a ReadRecord clears the conflict";
  EXPECT_EQ(buf.substr(4), Record('a').substr(4));
  EXPECT_EQ(FileRecordCount(file_), 4) << "nothing was added or deleted meanwhile";
  EXPECT_EQ(UsedRecordCount(file_), 3);
  AddRecord(file_, &n, Record('d').data());
  EXPECT_EQ(n, 4);
  EXPECT_FALSE(ReportExists());
}

TEST_F(SharedModeTest, StatusRecordIsReadAgainSoOtherProgramsChangesAreSeen) {
  ASSERT_TRUE(InOtherProgram([] {
    DataFile other;
    OpenDataFile(other, "S.DAT", kSize);
    int32_t n = 0;
    AddRecord(other, &n, Record('x').data());
    AddRecord(other, &n, Record('y').data());
    DeleteRecord(other, 2);
    // No close: in shared mode each change is already on disk.
    close(other.handle);
  }));
  // The file had 4 records and the other program appended 4 and 5, which makes 6. Used records
  // went from 3 to 5 and back to 4 with the delete of record 2.
  EXPECT_EQ(FileRecordCount(file_), 6);
  EXPECT_EQ(UsedRecordCount(file_), 4);
  int32_t n = 0;
  AddRecord(file_, &n, Record('z').data());
  EXPECT_EQ(n, 2) << "the record the other program freed is reused";
  AddRecord(file_, &n, Record('z').data());
  // The freed record 2 has been taken by the add before, so this one extends the file: records 0
  // to 5 exist and the new one is 6.
  EXPECT_EQ(n, 6);
  CloseDataFile(file_);
  EXPECT_EQ(EngineErrorLatched(), 0);
}

TEST_F(SharedModeTest, WriteMeetingALockIsFatalAndReported) {
  // The lock is on bytes 40 to 43, the status field of record 1. A read is carried around such a
  // lock, but a write that meets it stops the program.
  LockHolder other("S.DAT", {{At(1), 4}});
  ASSERT_TRUE(other.holding());
  // The fatal screen waits for a key, so one is scripted before the call that leads to it.
  ScriptKeys("<enter>");
  EXPECT_EQ(StopCode([&] { WriteRecord(file_, 1, Record('w').data()); }), platform::kExitFatal);
  EXPECT_EQ(ScreenRow(1), "Database I/O Fatal Error generated at  101");
  EXPECT_TRUE(ReportExists());
}

// An index-class operation whose read keeps meeting a lock: 1000 attempts, the question,
// R for 1000 more, the question again, A for the fatal screen with 100.
std::vector<std::string> question_rows;
std::string answers;
// Stands in for the keyboard: it notes screen row 1 each time a key is wanted, then hands out
// `answers` from the front. Once they are used up it returns 13, which dismisses the fatal screen.
screen::KeyCode AnswerFromList() {
  question_rows.push_back(ScreenRow(1));
  if (answers.empty()) return 13;
  const char c = answers.front();
  answers.erase(0, 1);
  return static_cast<screen::KeyCode>(c);
}

TEST_F(SharedModeTest, IndexClassRetriesAskAndAbortOnRequest) {
  LockHolder other("S.DAT", {{At(3), 4}});
  ASSERT_TRUE(other.holding());
  question_rows.clear();
  // 'x' and 'q' are not answers, so the question is asked again without new attempts. 'r' starts
  // the second 1000 and 'A' aborts, which makes 2000 attempts; lower case is accepted as well.
  answers = "xrqA";
  screen::KeyHooks().get_key = AnswerFromList;
  int attempts = 0;
  std::string buf(kSize, '\0');
  const auto stop = StopCode([&] {
    RunEngineStep(OpClass::kIndex, [&] {
      ++attempts;
      ReadRecordAt(file_, 3, buf.data());
    });
  });
  EXPECT_EQ(stop, platform::kExitFatal);
  EXPECT_EQ(attempts, 2000);
  const std::string question = "Unexpected Locked Index ?? 'R'etry or 'A'bort Program [R/A] :";
  ASSERT_EQ(question_rows.size(), 5u) << "x r, then q A, then the key of the fatal screen";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(question_rows[i], question) << i;
  EXPECT_EQ(question_rows[4], "Database I/O Fatal Error generated at  100");
  EXPECT_EQ(ScreenRow(2), "Disk read error");
  EXPECT_FALSE(ReportExists());
}

TEST_F(SharedModeTest, IndexClassRetryThatSucceedsGoesOn) {
  auto other =
      std::make_unique<LockHolder>("S.DAT", std::vector<std::pair<off_t, off_t>>{{At(3), 4}});
  ASSERT_TRUE(other->holding());
  int attempts = 0;
  std::string buf(kSize, '\0');
  RunEngineStep(OpClass::kIndex, [&] {
    // Release waits for the child to exit, so the tenth read is sure to find the bytes free.
    // Attempts 1 to 9 met the lock.
    if (++attempts == 10) other->Release();
    ReadRecordAt(file_, 3, buf.data());
  });
  EXPECT_EQ(attempts, 10) << "nine conflicts, then the read succeeds";
  EXPECT_EQ(EngineErrorLatched(), 0);
  EXPECT_EQ(buf, Record('c'));
}

// A read that fails in single-user mode is fatal at once: it is not taken for a lock
// conflict and not read around.
TEST_F(SharedModeTest, SingleUserReadFailureIsFatalAtOnce) {
  CloseDataFile(file_);
  SetEngineMultiUser(false);
  OpenDataFile(file_, "S.DAT", kSize);
  platform::FaultFileSystem faults(platform::PosixFileSystem());
  // The file is reopened before the faults are installed, so the first read counted here is the
  // one ReadRecord makes.
  faults.FailNth(platform::FaultOp::kRead, 1, platform::kDosGeneralFailure);
  platform::SetFileSystem(&faults);
  ScriptKeys("<enter>");
  std::string buf(kSize, '\0');
  EXPECT_EQ(StopCode([&] { ReadRecord(file_, 2, buf.data()); }), platform::kExitFatal);
  // The engine is put back on the default file system before `faults` goes out of scope; otherwise
  // it would keep a pointer to a destroyed object.
  platform::SetFileSystem(nullptr);
  EXPECT_EQ(ScreenRow(1), "Database I/O Fatal Error generated at  100");
  EXPECT_FALSE(EngineRecordLocked());
  EXPECT_TRUE(ReportExists());
}

}  // namespace
}  // namespace tarno::engine
