/*
 * Tests fixed-size record files down to their bytes. Record 0 holds the file's status, data
 * records follow from number 1, and deleted ones are chained through their first four bytes and
 * handed out again by later adds. A case either builds a file with the engine and reads the raw
 * bytes, or plants raw bytes and lets the engine open them. Refused opens leave an error code to
 * inspect, while damage and misuse stop the program and are checked through the exit code, the
 * screen and the error log. The stopping cases set up a fresh engine and a scripted key first.
 */
#include "engine/data_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/journal.h"
#include "platform/files/dos_errors.h"
#include "platform/testing/fault_file_system.h"
#include "tests/engine/engine_test_env.h"

namespace tarno::engine {
namespace {

// Four bytes more than the 20 of an encoded status record, so the byte comparisons also cover the
// zero padding after it in record 0.
constexpr uint16_t kSize = 24;

// A record image of `size` bytes: status field 0, then `fill` repeated.
std::string Record(char fill, uint16_t size = kSize) {
  std::string r(size, fill);
  // Zero in these four bytes means the record is in use; a free record holds the next free number,
  // or -1 at the end of the chain. Left as fill, they would read as a link.
  std::memset(r.data(), 0, 4);
  return r;
}

// Record n starts at n times the record size, so that offset gives its status field. The four
// bytes from the offset on must lie inside the string.
int32_t Int32At(const std::string& bytes, size_t offset) {
  return DecodeInt32(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}

StatusRecord StatusOf(const std::string& bytes) {
  return StatusRecord::DecodeFrom(reinterpret_cast<const uint8_t*>(bytes.data()));
}

// Builds record 0 as it lies in the file, with root_page 0. The size is both the stored record
// size and the length of the result, so it must be at least 20 for the encoding to fit.
std::string StatusBytes(int32_t free_head, int32_t free_count, int32_t stored, int32_t size) {
  std::string s(size, '\0');
  StatusRecord h{free_head, free_count, 0, stored, size};
  h.EncodeTo(reinterpret_cast<uint8_t*>(s.data()));
  return s;
}

using DataFileTest = EngineTest;

TEST_F(DataFileTest, StatusRecordEncodesLittleEndianInFieldOrder) {
  // Each field has a different value, so two fields swapped in the encoding would show. The last,
  // 269, is 0x010D and so becomes 0D 01 00 00.
  StatusRecord h{-1, 0x01020304, 7, 0x7FFFFFFF, 269};
  uint8_t bytes[StatusRecord::kEncodedSize];
  h.EncodeTo(bytes);
  const uint8_t expected[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 7, 0,
                              0,    0,    0xFF, 0xFF, 0xFF, 0x7F, 0x0D, 0x01, 0, 0};
  EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof expected));
  const StatusRecord back = StatusRecord::DecodeFrom(bytes);
  EXPECT_EQ(back.free_head, -1);
  EXPECT_EQ(back.free_count, 0x01020304);
  EXPECT_EQ(back.root_page, 7);
  EXPECT_EQ(back.stored_count, 0x7FFFFFFF);
  EXPECT_EQ(back.record_size, 269);
}

TEST_F(DataFileTest, NewFileIsOneStatusRecordAndSurvivesReopen) {
  DataFile f;
  CreateDataFile(f, "T.DAT", kSize);
  ASSERT_TRUE(EngineOk());
  EXPECT_EQ(FileRecordCount(f), 1);
  // The used count leaves out the status record and the free records: here 1 - 1 - 0 = 0.
  EXPECT_EQ(UsedRecordCount(f), 0);
  EXPECT_EQ(Bytes("T.DAT"), StatusBytes(-1, 0, 0, kSize)) << "stored_count is 0 when created";
  CloseDataFile(f);
  // The close brings stored_count up to the real number of records, the status record included.
  EXPECT_EQ(Bytes("T.DAT"), StatusBytes(-1, 0, 1, kSize));
  EXPECT_EQ(fs_.OpenHandleCount(), 0);

  DataFile g;
  OpenDataFile(g, "T.DAT", kSize);
  ASSERT_TRUE(EngineOk());
  EXPECT_EQ(FileRecordCount(g), 1);
  EXPECT_STREQ(g.file_name, "T.DAT");
  CloseDataFile(g);
}

TEST_F(DataFileTest, FreeChainIsLastInFirstOut) {
  DataFile f;
  CreateDataFile(f, "T.DAT", kSize);
  int32_t n[3];
  for (int i = 0; i < 3; ++i) AddRecord(f, &n[i], Record(static_cast<char>('a' + i)).data());
  EXPECT_EQ(n[0], 1);
  EXPECT_EQ(n[1], 2);
  EXPECT_EQ(n[2], 3);
  DeleteRecord(f, 2);
  DeleteRecord(f, 3);
  // The links are checked in the file itself, so the deletes are flushed to it first.
  FlushDataFile(f);
  const std::string bytes = Bytes("T.DAT");
  EXPECT_EQ(Int32At(bytes, 2 * kSize), -1) << "the first deleted record ends the chain";
  EXPECT_EQ(Int32At(bytes, 3 * kSize), 2) << "the next deleted record points at it";
  EXPECT_EQ(f.header.free_head, 3);
  EXPECT_EQ(f.header.free_count, 2);
  // Four records in the file, less the status record and two free ones, leave one in use.
  EXPECT_EQ(UsedRecordCount(f), 1);

  int32_t again[3];
  for (int i = 0; i < 3; ++i) AddRecord(f, &again[i], Record('z').data());
  EXPECT_EQ(again[0], 3);
  EXPECT_EQ(again[1], 2);
  EXPECT_EQ(again[2], 4) << "the file grows once the chain is empty";
  EXPECT_EQ(f.header.free_head, -1);
  EXPECT_EQ(UsedRecordCount(f), 4);
  EXPECT_EQ(FileRecordCount(f), 5);
  CloseDataFile(f);
}

// Sizes are forced into 20 to 4096: the lower bound is the encoded status record, which has to fit
// in record 0.
TEST_F(DataFileTest, RecordSizeIsClampedAtCreateAndOpen) {
  struct Case {
    uint16_t asked;
    uint16_t used;
  };
  for (const Case c : {Case{5000, 4096}, Case{4097, 4096}, Case{4096, 4096}, Case{10, 20},
                       Case{0, 20}, Case{20, 20}, Case{269, 269}}) {
    SCOPED_TRACE(c.asked);
    DataFile f;
    CreateDataFile(f, "C.DAT", c.asked);
    EXPECT_EQ(f.record_size, c.used);
    int32_t n = 0;
    // The buffer has the clamped size because that is how much the engine takes: asked for 10, it
    // still works with 20 bytes.
    AddRecord(f, &n, std::string(c.used, '\0').data());
    CloseDataFile(f);
    EXPECT_EQ(Bytes("C.DAT").size(), 2u * c.used);
    DataFile g;
    // The reopen passes the size as asked, so the open has to clamp exactly as the create did.
    // Otherwise 5000 would be compared with a stored 4096 and be refused as a different record
    // size.
    OpenDataFile(g, "C.DAT", c.asked);
    ASSERT_TRUE(EngineOk()) << "the clamped size matches the file";
    EXPECT_EQ(FileRecordCount(g), 2);
    CloseDataFile(g);
  }
}

TEST_F(DataFileTest, ExpectedRefusalsAreNotErrors) {
  DataFile f;
  OpenDataFile(f, "MISSING.DAT", kSize);
  EXPECT_FALSE(EngineOk());
  EXPECT_EQ(EngineError(), 2);
  // The plain error code tells the caller why the open was refused; the latched one stays 0
  // because a missing file is not a fatal error.
  EXPECT_EQ(EngineErrorLatched(), 0);
  // The application's path: the open failed, so it creates the file.
  CreateDataFile(f, "MISSING.DAT", kSize);
  EXPECT_TRUE(EngineOk());
  EXPECT_EQ(EngineError(), 0);
  EXPECT_EQ(EngineErrorLatched(), 0);
  CloseDataFile(f);

  platform::FaultFileSystem faults(&fs_);
  platform::SetFileSystem(&faults);
  faults.FailOpenOf("RO.DAT", platform::kDosAccessDenied);
  CreateDataFile(f, "RO.DAT", kSize);
  EXPECT_FALSE(EngineOk());
  EXPECT_EQ(EngineErrorLatched(), 0);
  // The wrapper is local to this test, so the fixture's file system goes back in before the
  // wrapper is destroyed.
  platform::SetFileSystem(&fs_);

  // A name longer than the engine keeps is refused, never cut to another name.
  const std::string long_name(kFileNameMax + 1, 'n');
  CreateDataFile(f, long_name.c_str(), kSize);
  EXPECT_FALSE(EngineOk());
  EXPECT_EQ(EngineErrorLatched(), 0);
  // Neither the refused RO.DAT nor a shortened form of the long name has been created.
  EXPECT_EQ(fs_.FileNames(), std::vector<std::string>{"MISSING.DAT"});
  EXPECT_FALSE(fs_.Contents(kErrorLogName).has_value()) << "nothing was reported";
}

// The open compares the file with its status record: a file cut short, one with a partial
// record at its end, a free chain or a count outside the file is the fatal report 1006
// naming the file, before anything is read or written.
TEST_F(DataFileTest, AFileThatDisagreesWithItsStatusRecordIsRefusedAtOpen) {
  // With the status record in front this makes three records, 72 bytes, so a stored count of 3
  // agrees with the file and each case below spoils one thing.
  const std::string two = Record('a') + Record('b');
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"a partial record at the end", StatusBytes(-1, 0, 3, kSize) + two + std::string(7, 'x')},
      {"cut short: fewer records than the last commit left", StatusBytes(-1, 0, 5, kSize) + two},
      {"free chain head names the status record", StatusBytes(0, 1, 3, kSize) + two},
      {"free chain head beyond the file", StatusBytes(9, 1, 3, kSize) + two},
      {"free chain head negative", StatusBytes(-7, 1, 3, kSize) + two},
      {"more free records than records", StatusBytes(1, 4, 3, kSize) + two},
      {"a negative record count", StatusBytes(-1, 0, -2, kSize) + two},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshEngine();
    // Supplies the key press for the fatal screen.
    ScriptKeys("<enter>");
    fs_.SetContents("S.DAT", c.bytes);
    DataFile f;
    EXPECT_EQ(StopCode([&] { OpenDataFile(f, "S.DAT", kSize); }), platform::kExitFatal);
    EXPECT_EQ(ScreenRow(1), "Database I/O Fatal Error generated at  1006");
    EXPECT_EQ(ScreenRow(2), "File does not match its status record");
    EXPECT_NE(Bytes(kErrorLogName).find("File: S.DAT\r\nRecord: 0"), std::string::npos);
    EXPECT_EQ(Bytes("S.DAT"), c.bytes) << "nothing written";
  }
  // Record 1 is named as free although its status field says it is in use. The open accepts this:
  // it checks the head and the counts against the file's length, not the records on the chain.
  // That check comes when an add wants to take the record, as the next test shows.
  fs_.SetContents("S.DAT", StatusBytes(1, 1, 3, kSize) + two);
  FreshEngine();
  DataFile f;
  OpenDataFile(f, "S.DAT", kSize);
  EXPECT_TRUE(EngineOk()) << "a file that agrees opens";
  CloseDataFile(f);
}

// The free chain is outside input: a stale or damaged chain must never hand out the
// status record or a record in use.
TEST_F(DataFileTest, UnusableFreeChainIsDroppedInsteadOfOverwritingRecords) {
  // The head is 1 in each case and passes the open; what record 1 holds makes the chain unusable.
  // The file has two records, so a successor of 40 lies outside it.
  struct Case {
    const char* what;
    int32_t free_head;
    int32_t record1_status;
  };
  for (const Case c :
       {Case{"head is a record in use (stale chain)", 1, 0},
        Case{"successor beyond the file", 1, 40}, Case{"successor negative", 1, -7}}) {
    SCOPED_TRACE(c.what);
    std::string rec1 = Record('a');
    EncodeInt32(reinterpret_cast<uint8_t*>(rec1.data()), c.record1_status);
    fs_.SetContents("S.DAT", StatusBytes(c.free_head, 1, 2, kSize) + rec1);
    DataFile f;
    OpenDataFile(f, "S.DAT", kSize);
    int32_t n = 0;
    AddRecord(f, &n, Record('b').data());
    // The add goes to the end of the file instead of taking record 1.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(f.header.free_head, -1);
    // Three records less the status record give 2, so the free count was dropped to 0 along with
    // the head.
    EXPECT_EQ(UsedRecordCount(f), 2);
    CloseDataFile(f);
    EXPECT_EQ(Bytes("S.DAT").substr(kSize, kSize), rec1) << "record 1 is untouched";
  }
}

// A fixed sequence of operations gives exactly the checked-in bytes, on every file system.
TEST_F(DataFileTest, OperationSequenceGivesGoldenBytes) {
  const std::string golden_path = std::string(TARNO_GOLDEN_DIR) + "/data_file_ops.bin";
  // With `commit_each`, every operation is committed on its own, as the application
  // commits each command: the bytes at the close are the same.
  auto run = [](const std::string& name, bool commit_each = false) {
    auto commit = [commit_each] {
      if (commit_each) CommitEngineFiles();
    };
    DataFile f;
    CreateDataFile(f, name.c_str(), kSize);
    int32_t n = 0;
    for (char c : std::string("ABCD")) {
      AddRecord(f, &n, Record(c).data());
      commit();
    }
    // From here the chain goes 2, then 4 to 2, then back to 2 when F takes record 4, then 3 to 2.
    // The file ends with head 3, two free records and five records in all.
    DeleteRecord(f, 2);
    commit();
    std::string changed = Record('E');
    // Starts at byte 4 to leave the status field zero; text written over it would make record 1
    // look free.
    changed.replace(4, 5, "hello");
    WriteRecord(f, 1, changed.data());
    commit();
    DeleteRecord(f, 4);
    FlushDataFile(f);
    AddRecord(f, &n, Record('F').data());  // takes 4 from the chain
    commit();
    DeleteRecord(f, 3);
    CloseDataFile(f);
  };

  run("G.DAT");
  const std::string bytes = Bytes("G.DAT");
  // When the variable is set, the golden file is rewritten before it is read, so the comparison
  // below cannot fail in that run. The field checks further down still can.
  if (getenv("TARNO_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden_path, std::ios::binary) << bytes;
  }
  std::ifstream in(golden_path, std::ios::binary);
  ASSERT_TRUE(in) << golden_path;
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(bytes, golden.str());
  run("C.DAT", /*commit_each=*/true);
  EXPECT_EQ(Bytes("C.DAT"), bytes) << "a commit after every operation";
  // What the golden file must say, independently of how it was made.
  const StatusRecord h = StatusOf(bytes);
  EXPECT_EQ(h.free_head, 3);
  EXPECT_EQ(h.free_count, 2);
  EXPECT_EQ(h.stored_count, 5);
  EXPECT_EQ(h.record_size, kSize);
  EXPECT_EQ(Int32At(bytes, 3 * kSize), 2);
  EXPECT_EQ(Int32At(bytes, 2 * kSize), -1);
  EXPECT_EQ(bytes.substr(4 * kSize), Record('F'));
  EXPECT_EQ(bytes.substr(kSize + 4, 5), "hello");

  // The same through the fault-injecting wrapper (no faults armed) and on a real disk.
  platform::MemoryFileSystem other;
  platform::FaultFileSystem clean(&other);
  platform::SetFileSystem(&clean);
  run("G.DAT");
  EXPECT_EQ(other.Contents("G.DAT").value_or(""), golden.str());

  // A writable array, because mkdtemp puts the directory's real name in place of the X characters.
  char dir_template[] = "/tmp/tarno-data-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string disk_path = std::string(dir_template) + "/G.DAT";
  // Null selects the platform's own file system. The whole path is then the file name the engine
  // keeps, so it has to fit in kFileNameMax.
  platform::SetFileSystem(nullptr);
  run(disk_path);
  std::ifstream disk(disk_path, std::ios::binary);
  std::stringstream disk_bytes;
  disk_bytes << disk.rdbuf();
  EXPECT_EQ(disk_bytes.str(), golden.str());
  // The file goes first, since rmdir removes only an empty directory.
  unlink(disk_path.c_str());
  rmdir(dir_template);
}

TEST_F(DataFileTest, EraseRemovesTheFile) {
  DataFile f;
  CreateDataFile(f, "E.DAT", kSize);
  // The file is still open here; erasing it also closes its handle, as the count below shows.
  EraseDataFile(f);
  EXPECT_FALSE(fs_.Exists("E.DAT"));
  EXPECT_EQ(fs_.OpenHandleCount(), 0);
}

// Each of these ends the program: the code and its text on the fatal screen, exit 0.
TEST_F(DataFileTest, FatalErrorsShowTheirCode) {
  struct Case {
    const char* what;
    std::function<void(DataFile&)> body;
    int code;
    const char* text;
    const char* file_lines;
  };
  const std::vector<Case> cases = {
      {"different record size", [](DataFile& f) { OpenDataFile(f, "W.DAT", 100); }, 1003,
       "Data File created with different record size", "File: W.DAT\r\nRecord: 0\r\n"},
      {"write of the status record",
       [](DataFile& f) {
         OpenDataFile(f, "W.DAT", 120);
         WriteRecord(f, 0, std::string(120, '\0').data());
       },
       2000, "Illegal attempt to alter STATUS record", "File: W.DAT\r\nRecord: 0\r\n"},
      {"delete of the status record",
       [](DataFile& f) {
         OpenDataFile(f, "W.DAT", 120);
         DeleteRecord(f, 0);
       },
       2000, "Illegal attempt to alter STATUS record", "File: W.DAT\r\nRecord: 0\r\n"},
      {"read at record_count",
       [](DataFile& f) {
         OpenDataFile(f, "W.DAT", 120);
         std::string buf(120, '\0');
         // Records 0 and 1 exist, so 2 is the first number past the end.
         ReadRecord(f, 2, buf.data());
       },
       100, "Disk read error", "File: W.DAT\r\nRecord: 2\r\n"},
      {"open of an empty file", [](DataFile& f) { OpenDataFile(f, "EMPTY.DAT", 120); }, 100,
       "Disk read error", "File: EMPTY.DAT\r\nRecord: 0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshEngine();
    ScriptKeys("<enter>");
    fs_.SetContents("W.DAT", StatusBytes(-1, 0, 2, 120) + Record('r', 120));
    fs_.SetContents("EMPTY.DAT", "");
    DataFile f;
    EXPECT_EQ(StopCode([&] { c.body(f); }), platform::kExitFatal);
    EXPECT_EQ(ScreenRow(1), "Database I/O Fatal Error generated at  " + std::to_string(c.code));
    EXPECT_EQ(ScreenRow(2), c.text);
    const std::string report = Bytes(kErrorLogName);
    // Only the end of the report is compared, from the error line on; whatever precedes it is left
    // unchecked.
    const std::string tail =
        "Error " + std::to_string(c.code) + " " + c.text + "\r\n\r\n" + c.file_lines;
    // Must stop the test when the report is too short: the unsigned subtraction below would wrap
    // around and substr would throw.
    ASSERT_GE(report.size(), tail.size()) << report;
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
  }
}

}  // namespace
}  // namespace tarno::engine
