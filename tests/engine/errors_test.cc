/*
 * Follows an engine error from the call that sets it to the end of the program, and checks the
 * text, report, screen and exit code it leaves. A test sets a code with SetEngineError,
 * CheckEngineError latches it and writes the report, and RetryOrFail takes the fatal path, whose
 * stop StopCode turns into a value. Tests that reach the fatal screen script their keys first,
 * because the screen waits for one. Tests that wrap the file system put the fixture's own back
 * before their local wrapper is destroyed.
 */
#include "engine/errors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/data_file.h"
#include "platform/files/dos_errors.h"
#include "platform/testing/fault_file_system.h"
#include "tests/engine/engine_test_env.h"

namespace tarno::engine {
namespace {

using ErrorsTest = EngineTest;

// Every code the engine and the file system raise reads as a text of its own on the
// fatal screen; the codes the platform keeps for failures without one (31, 33) and
// anything else read "UnRecognized".
TEST_F(ErrorsTest, EveryCodeRaisedHasItsOwnTextAndOthersAreUnrecognized) {
  const int raised[] = {platform::kDosFileNotFound,
                        platform::kDosPathNotFound,
                        platform::kDosTooManyOpenFiles,
                        platform::kDosAccessDenied,
                        platform::kDosInvalidHandle,
                        platform::kDosNotEnoughMemory,
                        platform::kDosDiskFull,
                        kErrDiskRead,
                        kErrDiskWrite,
                        kErrRecordSizeTooLarge,
                        kErrRecordSizeTooSmall,
                        kErrKeyLengthTooLarge,
                        kErrDataRecordSize,
                        kErrIndexPageSize,
                        kErrPageStackMemory,
                        kErrStatusRecordMismatch,
                        kErrDiskFullCommandKept,
                        kErrStatusRecordChange};
  // A set refuses a text it already holds, so insert(...).second turns false as soon as two codes
  // read alike.
  std::set<std::string> texts;
  for (const int code : raised) {
    // One byte more than the longest text, for the closing NUL.
    char buffer[kErrorTextMax + 1];
    EXPECT_EQ(EngineErrorText(buffer, code), buffer);
    EXPECT_EQ(std::string(buffer), EngineErrorText(code));
    EXPECT_NE(std::string(buffer), "UnRecognized") << code;
    EXPECT_TRUE(texts.insert(buffer).second) << code << " shares its text";
  }
  // Values around the known ones: zero, a negative, 2001 just past the 2000 used further down, and
  // the largest 16-bit integer.
  for (const int code :
       {0, 7, platform::kDosGeneralFailure, platform::kDosLockViolation, -1, 2001, 32767}) {
    EXPECT_EQ(EngineErrorText(code), "UnRecognized") << code;
  }
  // A position of 0 means the text begins with these words; more may follow them.
  EXPECT_EQ(EngineErrorText(platform::kDosDiskFull).find("Disk full"), 0u);
}

TEST_F(ErrorsTest, ReportHoldsTheExactLines) {
  struct Case {
    platform::LocalTime clock;
    int code;
    const char* file;
    int32_t record;
    const char* expected;
  };
  // The cases fix the layout byte for byte: a one-digit day is padded with a blank ("Mar  5"),
  // hours with a zero ("09"), and an empty file name drops both the File and the Record line, even
  // though record 5 is passed.
  const Case cases[] = {
      {{2026, 12, 21, 13, 5, 7, 0},
       1003,
       "TARNO1.DAT",
       0,
       "Database I/O Fatal Error generated at Mon Dec 21 13:05:07 2026\r\n\r\n"
       "Error 1003 Data File created with different record size\r\n\r\n"
       "File: TARNO1.DAT\r\nRecord: 0\r\n"},
      {{2027, 3, 5, 9, 0, 59, 0},
       101,
       "/data/TARNO1.K1",
       1234567,
       "Database I/O Fatal Error generated at Fri Mar  5 09:00:59 2027\r\n\r\n"
       "Error 101 Disk write error\r\n\r\n"
       "File: /data/TARNO1.K1\r\nRecord: 1234567\r\n"},
      {{2024, 2, 29, 23, 59, 0, 0},
       33,
       "",
       5,
       "Database I/O Fatal Error generated at Thu Feb 29 23:59:00 2024\r\n\r\n"
       "Error 33 UnRecognized\r\n\r\n"},
  };
  for (const Case& c : cases) {
    // No keys are needed here; the call is made for its clock, which sets the time printed in the
    // report.
    ScriptKeys("", c.clock);
    SetEngineError(c.code);
    WriteErrorLog(c.file, c.record);
    EXPECT_EQ(Bytes(kErrorLogName), c.expected);
  }
  EXPECT_EQ(fs_.OpenHandleCount(), 0);
}

// The second report is the shorter one on purpose: written over the first without cutting the
// file, it would keep the old tail and the old size.
TEST_F(ErrorsTest, SecondReportReplacesTheFirst) {
  SetEngineError(1003);
  WriteErrorLog("A-RATHER-LONG-FILE-NAME.DAT", 99999);
  const size_t first = Bytes(kErrorLogName).size();
  SetEngineError(100);
  WriteErrorLog("", 0);
  const std::string second = Bytes(kErrorLogName);
  EXPECT_LT(second.size(), first);
  EXPECT_EQ(second.find("1003"), std::string::npos);
  EXPECT_NE(second.find("Error 100 Disk read error"), std::string::npos);
}

TEST_F(ErrorsTest, CheckLatchesTheFirstCodeOnly) {
  // With no error latched, RetryOrFail returns false instead of stopping, even when handed the
  // engine's own retry count.
  EXPECT_FALSE(RetryOrFail(EngineRetryCount(), true)) << "nothing latched: done";
  SetEngineError(101);
  CheckEngineError("X.DAT", 3);
  SetEngineError(100);
  // The latch already holds 101, so this check changes neither the latched code nor the report,
  // which still names X.DAT and record 3.
  CheckEngineError("Y.DAT", 4);
  EXPECT_EQ(EngineErrorLatched(), 101);
  EXPECT_NE(Bytes(kErrorLogName).find("File: X.DAT\r\nRecord: 3"), std::string::npos);
}

TEST_F(ErrorsTest, FatalScreenWaitsForOneKeyAndEndsWithTheFatalCode) {
  // Two keys are scripted so that the count can be checked: the screen takes "k", and "j" must
  // still be there for GetKey.
  ScriptKeys("\"k\" \"j\"");
  platform::GotoXY(1, 4);
  platform::ConsoleWrite("row four stays");
  platform::GotoXY(1, 1);
  // Fills row 1 first. ScreenRow drops only trailing blanks, so the exact match below fails if any
  // x survives behind the message.
  platform::ConsoleWrite(std::string(80, 'x'));
  SetEngineError(2000);
  CheckEngineError("Z.DAT", 0);
  EXPECT_EQ(StopCode([] { RetryOrFail(EngineRetryCount(), true); }), platform::kExitFatal);
  EXPECT_EQ(ScreenRow(1), "Database I/O Fatal Error generated at  2000");
  EXPECT_EQ(ScreenRow(2), "Illegal attempt to alter STATUS record");
  EXPECT_EQ(ScreenRow(3), "Press Any Key to Continue");
  EXPECT_EQ(ScreenRow(4), "row four stays");
  EXPECT_EQ(screen::GetKey(), 'j') << "exactly one key was read";
}

TEST_F(ErrorsTest, NoReportWhenTheFileCannotBeMadeButTheScreenStillComes) {
  platform::FaultFileSystem faults(&fs_);
  faults.FailOpenOf(kErrorLogName, platform::kDosAccessDenied);
  platform::SetFileSystem(&faults);
  ScriptKeys("<enter>");
  DataFile f;
  CreateDataFile(f, "D.DAT", 30);
  // Record 0 is the status record, so writing it raises error 2000 without any fault in the data
  // file itself.
  EXPECT_EQ(StopCode([&] { WriteRecord(f, 0, std::string(30, '\0').data()); }),
            platform::kExitFatal);
  EXPECT_EQ(ScreenRow(1), "Database I/O Fatal Error generated at  2000");
  EXPECT_FALSE(fs_.Exists(kErrorLogName));
  // The wrapper dies with this body, so the current file system must stop pointing at it first.
  platform::SetFileSystem(&fs_);
}

TEST_F(ErrorsTest, AReportTheDiskHasNoRoomForIsNotLeftEmptyOrCut) {
  platform::FaultFileSystem faults(&fs_);
  platform::SetFileSystem(&faults);
  fs_.SetContents(kErrorLogName, "an earlier report");
  // The new report's first line alone takes 62 characters, so it fits neither in 40 bytes nor in
  // 40 plus the 17 of the earlier report.
  faults.SetFreeSpace(40);  // the earlier report's room and a little
  SetEngineError(101);
  WriteErrorLog("FULL.DAT", 1);
  // The earlier report is gone as well: a failed report leaves no file at all.
  EXPECT_FALSE(fs_.Exists(kErrorLogName));
  // A negative value lifts the limit, and the same call now succeeds.
  faults.SetFreeSpace(-1);
  WriteErrorLog("FULL.DAT", 1);
  EXPECT_NE(Bytes(kErrorLogName).find("File: FULL.DAT"), std::string::npos);
  platform::SetFileSystem(&fs_);
}

// The hook runs once. A data-file error stays latched while it runs, so the hook's own
// engine calls do nothing and the first of them ends the program. An error met by an
// index-class operation is cleared first, so the hook's close runs, but in single-user
// mode the command in progress is dropped and nothing more is written: either way the
// file stays as last committed.
struct HookState {
  DataFile* file = nullptr;
  int calls = 0;
};
// The hook takes no arguments, so its file and its call count travel through this global; a test
// sets it before installing the hook.
HookState hook_state;

void CloseOnFatal() {
  // Counted before the close, because with a data-class error the close does not return.
  ++hook_state.calls;
  CloseDataFile(*hook_state.file);
}

TEST_F(ErrorsTest, FatalHookRunsOnceAndSeesTheErrorAccordingToTheClass) {
  for (const OpClass op_class : {OpClass::kData, OpClass::kIndex}) {
    FreshEngine();
    ScriptKeys("<enter> <enter>");
    DataFile f;
    CreateDataFile(f, "H.DAT", 30);
    int32_t n = 0;
    AddRecord(f, &n, std::string(30, '\0').data());
    hook_state = HookState{&f, 0};
    SetEngineFatalHook(CloseOnFatal);
    const auto stop = StopCode([&] {
      RunEngineStep(op_class, [&] {
        SetEngineError(kErrIndexPageSize);
        CheckEngineError(f, 0);
      });
    });
    EXPECT_EQ(stop, platform::kExitFatal);
    EXPECT_EQ(hook_state.calls, 1);
    EXPECT_EQ(ScreenRow(1), "Database I/O Fatal Error generated at  1004");
    // Bytes returns a temporary that lives only to the end of this statement, so the record is
    // decoded within it.
    const StatusRecord on_disk =
        StatusRecord::DecodeFrom(reinterpret_cast<const uint8_t*>(Bytes("H.DAT").data()));
    EXPECT_EQ(on_disk.stored_count, 0) << "the uncommitted add never reached the file";
    // 30 bytes is one record, the status record alone.
    EXPECT_EQ(Bytes("H.DAT").size(), 30u);
    if (op_class == OpClass::kIndex) {
      EXPECT_EQ(f.handle, platform::kNoHandle) << "the hook's close ran and closed the file";
    }
  }
}

// Raises a second error while the first is being handled, and takes the fatal path again from
// inside the hook.
void FailAgainInHook() {
  ++hook_state.calls;
  SetEngineError(101);
  CheckEngineError("AGAIN.DAT", 7);
  RetryOrFail(EngineRetryCount(), true);
}

TEST_F(ErrorsTest, FatalErrorInsideTheHookShowsTheLaterError) {
  ScriptKeys("<enter> <enter>");
  hook_state = HookState{};
  SetEngineFatalHook(FailAgainInHook);
  // Sets the retry count as an index operation would, so the first error is cleared before the
  // hook runs and 101 can be latched in its place.
  EngineRetryCount() = IndexRetryStart();
  SetEngineError(1003);
  CheckEngineError("FIRST.DAT", 0);
  EXPECT_EQ(StopCode([] { RetryOrFail(EngineRetryCount(), true); }), platform::kExitFatal);
  // The nested fatal stop does not call the hook a second time.
  EXPECT_EQ(hook_state.calls, 1);
  EXPECT_EQ(ScreenRow(1), "Database I/O Fatal Error generated at  101");
  EXPECT_EQ(ScreenRow(2), "Disk write error");
}

}  // namespace
}  // namespace tarno::engine
