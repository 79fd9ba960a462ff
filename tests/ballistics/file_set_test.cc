// The record layout and the file set: where every variable lives in the record, what a
// cleared record holds, that no text is written outside its slot or read past it, and how
// the file set opens, creates, refuses and closes its files.
#include "ballistics/file_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ballistics/calculation.h"
#include "ballistics/record_layout.h"
#include "engine/errors.h"
#include "platform/files/dos_errors.h"
#include "platform/testing/fault_file_system.h"
#include "support/process_env.h"
#include "tests/ballistics/app_test_env.h"
#include "tests/ballistics/curve_check.h"

namespace tarno::ballistics {
namespace {

TEST(RecordLayout, EntriesStandInTheBindingOrderAtTheirOffsets) {
  struct Case {
    const char* name;
    int entry;
    uint16_t offset;
    uint8_t width;
    char type;
  };
  const Case cases[] = {
      {"A", 0, 4, 5, 'N'},           {"B", 1, 10, 5, 'N'},     {"CASELENGTH", 2, 16, 5, 'N'},
      {"CHARGE", 3, 22, 5, 'N'},     {"DIAM", 4, 28, 5, 'N'},  {"FRICTION", 5, 34, 3, 'N'},
      {"M", 6, 38, 5, 'N'},          {"NAME", 7, 44, 20, 'C'}, {"PEAK", 8, 65, 5, 'N'},
      {"SEAT_DEPTH", 9, 71, 5, 'N'}, {"V10", 10, 77, 5, 'N'},  {"V19", 19, 131, 5, 'N'},
      {"V1", 20, 137, 5, 'N'},       {"V20", 21, 143, 5, 'N'}, {"V29", 30, 197, 5, 'N'},
      {"V2", 31, 203, 5, 'N'},       {"V30", 32, 209, 5, 'N'}, {"V3", 33, 215, 5, 'N'},
      {"V9", 39, 251, 5, 'N'},       {"VEL", 40, 257, 5, 'N'}, {"X", 41, 263, 5, 'N'},
  };
  BuildGlobalVarTable();
  EXPECT_EQ(VarTable().record_length, 269);
  EXPECT_EQ(VarTable().count, 42);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(FindVar(c.name), c.entry);
    const GlobalVarEntry& e = VarEntry(c.entry);
    EXPECT_EQ(e.offset, c.offset);
    EXPECT_EQ(e.width, c.width);
    EXPECT_EQ(e.type, c.type);
    EXPECT_EQ(e.level, 0);
    EXPECT_EQ(e.storage, RecordBuffer() + c.offset);
  }
  for (int n = 1; n <= 30; ++n)
    EXPECT_STREQ(VarEntry(VelocityVar(n)).name, ("V" + std::to_string(n)).c_str());
}

TEST(RecordLayout, ClearedRecordShowsEmptyValuesAndKeepsTheLink) {
  std::memset(RecordBuffer(), 0x55, kRecordLength);
  ClearRecordVariables();
  EXPECT_EQ(VarText(kVarName), std::string(20, ' '));
  EXPECT_EQ(VarText(kVarPeak), "  0.0");
  EXPECT_EQ(VarText(kVarVel), "    0");
  EXPECT_EQ(VarText(kVarDiam), "0.000");
  EXPECT_EQ(VarText(kVarFriction), "  0");
  EXPECT_EQ(VarText(kVarB), " 0.00");
  for (int i = 0; i < kVarCount; ++i) {
    const GlobalVarEntry& e = VarEntry(i);
    EXPECT_EQ(e.storage[e.width], 0) << e.name << " ends with its zero byte";
  }
  EXPECT_EQ(RecordBuffer()[0], 0x55) << "the link is not touched";
}

TEST(RecordLayout, TextsStayInsideTheirSlots) {
  ClearRecordVariables();
  SetVarText(kVarFriction, "123456789");  // FRICTION: 3 characters, then M
  EXPECT_EQ(VarText(kVarFriction), "123");
  EXPECT_EQ(VarText(kVarM), "    0");
  SetVarText(kVarName, "SMITH");
  EXPECT_EQ(VarText(kVarName), "SMITH               ");
  // A slot from elsewhere without its zero byte is read up to its width only.
  std::memset(VarEntry(kVarPeak).storage, 'Z', 6);
  EXPECT_EQ(VarText(kVarPeak), "ZZZZZ");
  EXPECT_EQ(VarNumber(kVarPeak), 0.0);
}

TEST(DataPath, BlanksGoAndASlashIsAppended) {
  struct Case {
    const char* path;
    const char* prefix;
  };
  for (const Case& c : {Case{"", ""}, Case{"/data", "/data/"}, Case{"/data/", "/data/"},
                        Case{" /my data ", "/mydata/"}, Case{"   ", ""}}) {
    EXPECT_EQ(DataPathPrefix(c.path), c.prefix) << "'" << c.path << "'";
  }
}

class FileSetTest : public AppTest {};

TEST_F(FileSetTest, NeitherFileExistsBothAreCreatedInTheDataPath) {
  support::SetDataPath("/data");
  OpenFileSet();
  ASSERT_TRUE(FilesOpen());
  EXPECT_TRUE(fs_.Exists("/data/TARNO1.DAT"));
  EXPECT_TRUE(fs_.Exists("/data/TARNO1.K1"));
  EXPECT_EQ(FileStateOf(1).data->record_size, 269);
  EXPECT_EQ(FileStateOf(1).indexes[0]->key_length, 20);
  EXPECT_FALSE(RecordsExist(1));
  CloseFileSet();
  EXPECT_FALSE(FilesOpen());
  EXPECT_EQ(FileStateOf(1).data, nullptr);
  EXPECT_EQ(FileStateOf(1).indexes[0], nullptr);
  // Opening again finds both files.
  OpenFileSet();
  EXPECT_TRUE(FilesOpen());
}

TEST_F(FileSetTest, MissingIndexBesideAnExistingDataFileIsAFailureAndCreatesNothing) {
  OpenFileSet();
  ASSERT_TRUE(FilesOpen());
  AddRaw("SMITH");
  CloseFileSet();
  ASSERT_EQ(fs_.Delete("TARNO1.K1"), 0);
  OpenFileSet();
  EXPECT_FALSE(FilesOpen());
  EXPECT_FALSE(fs_.Exists("TARNO1.K1")) << "no index is created beside an existing data file";
  EXPECT_EQ(FileStateOf(1).data, nullptr) << "the data file was closed again";
  EXPECT_EQ(engine::EngineErrorLatched(), 0);
}

// A set whose files do not belong together (a data file gone, emptied or cut below one
// record beside an index with keys, an index gone or cut beside a data file, a file that
// cannot be read) is refused, naming the file and why; nothing is created or changed, and
// once the file is back the records open with their keys.
TEST_F(FileSetTest, FilesThatDoNotBelongTogetherAreRefusedNamingTheFileAndNothingChanges) {
  OpenFileSet();
  ASSERT_TRUE(FilesOpen());
  AddRaw("SMITH");
  AddRaw("JONES");
  CloseFileSet();
  const std::string data = *fs_.Contents("TARNO1.DAT");
  const std::string index = *fs_.Contents("TARNO1.K1");
  struct Case {
    const char* file;
    std::optional<std::string> bytes;  // none: the file is missing
    bool unreadable;
    const char* reason;
  };
  const Case cases[] = {
      {"TARNO1.DAT", std::nullopt, false,
       "TARNO1.DAT is missing, but its index TARNO1.K1 holds keys"},
      {"TARNO1.DAT", "", false, "TARNO1.DAT is empty, but its index TARNO1.K1 holds keys"},
      {"TARNO1.DAT", data.substr(0, 200), false,
       "TARNO1.DAT is shorter than one record, but its index TARNO1.K1 holds keys"},
      {"TARNO1.DAT", data, true, "TARNO1.DAT cannot be read (File access denied)"},
      {"TARNO1.K1", std::nullopt, false, "TARNO1.K1, the index of TARNO1.DAT, is missing"},
      {"TARNO1.K1", "", false, "TARNO1.K1, the index of TARNO1.DAT, is empty"},
      {"TARNO1.K1", index.substr(0, 1000), false,
       "TARNO1.K1, the index of TARNO1.DAT, is shorter than one page"},
      {"TARNO1.K1", index, true, "TARNO1.K1 cannot be read (File access denied)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    platform::FaultFileSystem faults(&fs_);
    platform::SetFileSystem(&faults);
    if (c.unreadable) faults.FailOpenOf(c.file, platform::kDosAccessDenied);
    if (c.bytes) {
      fs_.SetContents(c.file, *c.bytes);
    } else {
      fs_.Delete(c.file);
    }
    const std::vector<std::string> names = fs_.FileNames();
    OpenFileSet();
    EXPECT_FALSE(FilesOpen());
    EXPECT_EQ(FileSetRefusal(), c.reason);
    EXPECT_EQ(fs_.FileNames(), names) << "a file was made or removed";
    const bool other_is_data = std::string(c.file) != "TARNO1.DAT";
    EXPECT_EQ(fs_.Contents(other_is_data ? "TARNO1.DAT" : "TARNO1.K1"),
              other_is_data ? data : index);
    EXPECT_EQ(fs_.Contents(c.file), c.bytes);
    EXPECT_EQ(engine::EngineErrorLatched(), 0);
    EXPECT_EQ(fs_.OpenHandleCount(), 0);

    platform::SetFileSystem(&fs_);
    fs_.SetContents("TARNO1.DAT", data);
    fs_.SetContents("TARNO1.K1", index);
    OpenFileSet();
    ASSERT_TRUE(FilesOpen());
    EXPECT_EQ(FileSetRefusal(), "");
    EXPECT_EQ(KeysInOrder(), "JONES,SMITH");
    CloseFileSet();
  }
}

// A file of the set that cannot be made (a folder this program may not write in) is the
// start-up failure, never the engine's fatal path: nothing latched, no report, no data
// file, and the box keeps its standard text; the set is made once the folder takes it.
TEST_F(FileSetTest, AFileThatCannotBeCreatedIsAFailureNotAFatalStop) {
  platform::FaultFileSystem fault(&fs_);
  platform::SetFileSystem(&fault);
  for (const char* refused : {"TARNO1.K1", "TARNO1.DAT"}) {
    SCOPED_TRACE(refused);
    fault.ClearFaults();
    fault.FailOpenOf(refused, platform::kDosAccessDenied);
    OpenFileSet();
    EXPECT_FALSE(FilesOpen());
    EXPECT_EQ(engine::EngineErrorLatched(), 0);
    EXPECT_EQ(FileSetRefusal(), "");
    for (const char* name : {"TARNO1.DAT", engine::kErrorLogName}) {
      EXPECT_FALSE(fs_.Exists(name)) << name;
    }
    EXPECT_EQ(FileStateOf(1).data, nullptr);
    EXPECT_EQ(FileStateOf(1).indexes[0], nullptr);
  }
  fault.ClearFaults();
  OpenFileSet();
  EXPECT_TRUE(FilesOpen()) << "made once the folder takes it";
  CloseFileSet();
  platform::SetFileSystem(&fs_);
}

TEST_F(FileSetTest, ADataFileThatNeverGotItsStatusRecordIsCreatedAgain) {
  // As a program stopped in the middle of creating the set leaves it: the indexes made,
  // the data file created but not yet written.
  for (const char* left : {"", "0123456789"}) {
    fs_.SetContents("TARNO1.DAT", left);
    fs_.SetContents("TARNO1.K1", "");
    OpenFileSet();
    ASSERT_TRUE(FilesOpen()) << "data file of " << std::string(left).size() << " bytes";
    EXPECT_EQ(engine::EngineErrorLatched(), 0);
    EXPECT_FALSE(RecordsExist(1));
    AddRaw("SMITH");
    CloseFileSet();
    EXPECT_EQ(fs_.Contents("TARNO1.DAT")->size(), 2u * 269);
  }
}

// The set is made index first, data file last: an index left without its data file (a
// program killed while it made the set) is made again with the data file at the next start.
TEST_F(FileSetTest, AnIndexWithoutItsDataFileIsMadeAgainWithIt) {
  fs_.SetContents("TARNO1.K1", "left by a program killed while it made the set");
  OpenFileSet();
  ASSERT_TRUE(FilesOpen());
  EXPECT_FALSE(RecordsExist(1));
  AddRaw("SMITH");
  CloseFileSet();
  OpenFileSet();
  ASSERT_TRUE(FilesOpen());
  EXPECT_TRUE(RecordsExist(1));
}

TEST_F(FileSetTest, RecordsMoveBetweenFileAndVariables) {
  OpenFileSet();
  ASSERT_TRUE(FilesOpen());
  AddRaw("SMITH", 55.5);
  AddRaw("JONES", 44.4);
  FileState& f = FileStateOf(1);
  EXPECT_TRUE(RecordsExist(1));
  const int32_t jones = f.current_record;
  SetVarText(kVarPeak, " 12.3");
  StoreCurrentRecord(1);
  ClearRecordVariables();
  LoadCurrentRecord(1);
  EXPECT_EQ(CurrentName(), "JONES");
  EXPECT_EQ(VarText(kVarPeak), " 12.3");
  EXPECT_EQ(BuildIndexKey(1, 1), "JONES               ");
  // A record number from outside the file is a failed load, not a read past the end.
  f.current_record = 9999;
  LoadCurrentRecord(1);
  EXPECT_FALSE(f.has_record);
  EXPECT_EQ(VarText(kVarName), std::string(20, ' '));
  f.current_record = jones;
  f.has_record = true;
  LoadCurrentRecord(1);
  EXPECT_EQ(CurrentName(), "JONES");
  CommitFileSet();
  ExpectFilesSound();
}

// What a tool without a screen does (an import, say): load records, check the fields and
// compute the curve. With the form on the screen none of it draws or sounds.
TEST_F(FileSetTest, LoadCheckAndCalculateDrawNothing) {
  LoadForms();
  OpenFileSet();
  ASSERT_TRUE(FilesOpen());
  AddRaw("SMITH");
  const std::string screen_before(reinterpret_cast<const char*>(platform::VideoMemory()),
                                  platform::kVideoBytes);
  FileState& f = FileStateOf(1);
  const int32_t smith = f.current_record;
  f.has_record = true;
  EXPECT_TRUE(LoadCurrentRecord(1));
  EXPECT_EQ(CurrentName(), "SMITH");
  for (int field = 1; field <= 10; ++field) EXPECT_TRUE(CheckInputField(field).passed) << field;
  CalculateVelocities();
  EXPECT_EQ(VarText(kVarA), Independent(Load308()).a);
  // A failed load clears the variables and answers false; a cleared load fails its checks.
  f.current_record = smith + 1;
  EXPECT_FALSE(LoadCurrentRecord(1));
  EXPECT_EQ(CheckInputField(1).message, "enter a name for the calculation");
  EXPECT_FALSE(CheckInputField(2).passed);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(platform::VideoMemory()),
                        platform::kVideoBytes),
            screen_before);
  EXPECT_EQ(screen::BannerWindow(), nullptr);
  EXPECT_TRUE(platform::HeadlessToneLog().empty());
}

TEST_F(FileSetTest, NamesDifferingOnlyInTrailingBlanksAreOneKey) {
  OpenFileSet();
  ASSERT_TRUE(FilesOpen());
  AddRaw("SMITH");
  ClearRecordVariables();
  SetVarText(kVarName, "SMITH   ");
  std::string key = BuildIndexKey(1, 1);
  EXPECT_EQ(key.size(), 20u);
  char buf[kKeyBufferChars + 1] = {};
  key.copy(buf, key.size());
  engine::InsertKey(*FileStateOf(1).indexes[0], 2, buf);
  EXPECT_FALSE(engine::EngineOk());
}

}  // namespace
}  // namespace tarno::ballistics
