// Shared set-up for the administration tests: the modules tarno-admin brings up, on the
// batch front end, with data folders in a temporary folder on the disk; sets made through
// the application's own file set and record routines, as the program makes them.
#ifndef TARNO_TESTS_ADMIN_ADMIN_TEST_ENV_H_
#define TARNO_TESTS_ADMIN_ADMIN_TEST_ENV_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "admin/batch_front_end.h"
#include "admin/commands.h"
#include "admin/load_rows.h"
#include "admin/text_io.h"
#include "app/startup.h"
#include "ballistics/calculation.h"
#include "ballistics/file_set.h"
#include "ballistics/record_layout.h"
#include "engine/data_file_internal.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/journal.h"
#include "fieldedit/picture.h"
#include "platform/country.h"
#include "platform/exit.h"
#include "platform/video.h"
#include "support/modules.h"
#include "support/numbers.h"
#include "support/process_env.h"
#include "support/settings_block.h"

namespace tarno::admin {

// A load as the form holds it: the ten inputs as numbers (NAME as code page 437 text).
struct Load {
  std::string name;
  double peak, m, charge, diam, friction, vel, x, case_length, seat_depth;
};

inline Load TypicalLoad(const std::string& name, int variant = 0) {
  const double v = variant % 7;
  return Load{name, 50.0 + v, 140.0 + 3 * v, 42.0 + v / 2, 0.308, v, 2700 + 10 * v,
              24.0,  2.0,       0.3};
}

// What a command wrote.
struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

class AdminTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("FTCOUNTRY");
    StartModules();
    root_ = std::filesystem::temp_directory_path() /
            ("tarno-admin-test-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override {
    ballistics::CloseFileSet();
    support::ResetAllModulesForTest();
    std::filesystem::remove_all(root_);
    unsetenv("FTCOUNTRY");
  }

  // The process as tarno-admin starts it (again, after a country change).
  void StartModules() {
    support::ResetAllModulesForTest();
    platform::ResetCountryForTest();
    platform::SetExitTestMode(true);
    app::BindStartupTable();
    StartBatchRun("tarno-admin", kExitFailed);
    support::SetSettingsFileForTest("/nonexistent/tarno-admin-test-settings");
    // Every set made gets the same identity, so that a set made again from its export
    // can be compared with the first byte for byte.
    engine::SetIdentitySourceForTest([] { return uint64_t{0x7E571D0000000001}; });
  }

  void UseCountry(const char* ftcountry) {
    setenv("FTCOUNTRY", ftcountry, 1);
    StartModules();
  }

  std::string Folder(const std::string& name) const { return (root_ / name).string(); }

  // The text a variable holds for a value, as the form stores it.
  static std::string FormText(int var, double value) {
    const ballistics::GlobalVarEntry& e = ballistics::VarEntry(var);
    return support::RealToText(value, e.width, FieldDecimals(var));
  }

  static void PutLoad(const Load& l) {
    using namespace ballistics;
    ClearRecordVariables();
    SetVarText(kVarName, l.name);
    const std::pair<int, double> numbers[] = {
        {kVarPeak, l.peak}, {kVarM, l.m},       {kVarCharge, l.charge},
        {kVarDiam, l.diam}, {kVarFriction, l.friction}, {kVarVel, l.vel},
        {kVarX, l.x},       {kVarCaseLength, l.case_length}, {kVarSeatDepth, l.seat_depth}};
    for (const auto& [var, value] : numbers) SetVarText(var, FormText(var, value));
    CalculateVelocities();
  }

  static void InsertKeyOfVariables(int32_t record) {
    char key[ballistics::kKeyBufferChars + 1] = {};
    ballistics::BuildIndexKey(1, 1).copy(key, ballistics::kKeyBufferChars);
    engine::InsertKey(*ballistics::IndexOf(1, 1), record, key);
    ASSERT_TRUE(engine::EngineOk());
  }

  // A set made as the program makes it: each load added and keyed by the add command's
  // routines, one commit a load.
  void MakeSet(const std::string& folder, const std::vector<Load>& loads) {
    std::filesystem::create_directories(folder);
    OpenSet(folder);
    for (const Load& l : loads) {
      PutLoad(l);
      ballistics::AppendNewRecord(1);
      InsertKeyOfVariables(ballistics::FileStateOf(1).current_record);
      ballistics::CommitFileSet();
    }
    ballistics::CloseFileSet();
  }

  void OpenSet(const std::string& folder) {
    support::SetDataPath(folder);
    ballistics::OpenFileSet();
    ASSERT_TRUE(ballistics::FilesOpen());
  }

  // Deletes the record of `name` as the delete command does.
  void DeleteLoad(const std::string& folder, const std::string& name) {
    OpenSet(folder);
    std::string key = name;
    key.resize(20, ' ');
    char buffer[ballistics::kKeyBufferChars + 1] = {};
    key.copy(buffer, 20);
    int32_t ref = 0;
    engine::RemoveKey(*ballistics::IndexOf(1, 1), &ref, buffer);
    ASSERT_TRUE(engine::EngineOk()) << name;
    engine::DeleteRecord(*ballistics::FileStateOf(1).data, ref);
    ballistics::CommitFileSet();
    ballistics::CloseFileSet();
  }

  // Every key in order with the record it names: key, then the record's 265 bytes after
  // the link.
  std::vector<std::string> RecordsInKeyOrder(const std::string& folder) {
    std::vector<std::string> out;
    OpenSet(folder);
    engine::IndexFile& index = *ballistics::IndexOf(1, 1);
    engine::ResetKeyPosition(index);
    for (;;) {
      char key[ballistics::kKeyBufferChars + 1] = {};
      int32_t ref = 0;
      engine::ReadNextKey(index, &ref, key);
      if (!engine::EngineOk()) break;
      uint8_t record[ballistics::kRecordLength];
      engine::ReadRecord(*ballistics::FileStateOf(1).data, ref, record);
      out.push_back(std::string(key) + "|" +
                    std::string(reinterpret_cast<char*>(record) + 4, sizeof record - 4));
    }
    ballistics::CloseFileSet();
    return out;
  }

  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

  // Every file of a folder with its bytes, to see that nothing changed.
  static std::string Snapshot(const std::string& folder) {
    if (!std::filesystem::exists(folder)) return "(no folder)";
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names) out += n + "=" + ReadBytes(folder + "/" + n) + "\n";
    return out;
  }

  // The commands, run as tarno-admin runs them, with what they wrote.
  // A run that ends the program leaves the process as the end of a process would: the
  // modules are started again.
  template <typename Command>
  Outcome RunCommand(Command&& command) {
    Outcome o;
    StringSink out, err;
    bool ended = false;
    try {
      o.code = command(out, err);
    } catch (const platform::ProgramExit& e) {
      o.code = e.code;
      o.err = ScreenText();
      ended = true;
    }
    o.out += out.text();
    o.err = err.text() + o.err;
    if (ended) {
      StartModules();
    } else {
      ballistics::CloseFileSet();
    }
    return o;
  }
  Outcome Verify(const std::string& folder) {
    return RunCommand([&](TextSink& out, TextSink& err) { return VerifyCommand(folder, out, err); });
  }
  Outcome Rebuild(const std::string& folder) {
    return RunCommand(
        [&](TextSink& out, TextSink& err) { return RebuildIndexCommand(folder, out, err); });
  }
  Outcome Info(const std::string& folder) {
    return RunCommand([&](TextSink& out, TextSink& err) { return InfoCommand(folder, out, err); });
  }
  Outcome Export(const std::string& folder, bool json = false) {
    return RunCommand([&](TextSink& out, TextSink& err) {
      ExportOptions o;
      o.json = json;
      return ExportCommand(folder, o, out, err);
    });
  }
  Outcome Import(const std::string& text, const std::string& folder,
                        ImportOptions options = {}) {
    return RunCommand([&](TextSink& out, TextSink& err) {
      StringSource source(text);
      return ImportCommand(source, "in.csv", folder, options, out, err);
    });
  }
  Outcome ImportFrom(ByteSource& source, const std::string& folder,
                            ImportOptions options = {}) {
    return RunCommand([&](TextSink& out, TextSink& err) {
      return ImportCommand(source, "in.csv", folder, options, out, err);
    });
  }

  std::filesystem::path root_;
};

// Whether `text` holds `part`, showing the text when it does not.
inline ::testing::AssertionResult Holds(const std::string& text, const std::string& part) {
  if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << part << "\" is not in:\n" << text;
}

inline const std::string kHeader =
    "NAME,PEAK,M,CHARGE,DIAM,FRICTION,VEL,X,CASELENGTH,SEAT_DEPTH\n";

}  // namespace tarno::admin

#endif  // TARNO_TESTS_ADMIN_ADMIN_TEST_ENV_H_
