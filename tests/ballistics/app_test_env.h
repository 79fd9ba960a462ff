// Shared set-up for the application tests: the whole start-up table brought up on the
// headless front end, the record files on an in-memory file system, and a form window set
// built with the window-file writer (window 1 the record form, help windows 1 to 10).
#ifndef TARNO_TESTS_BALLISTICS_APP_TEST_ENV_H_
#define TARNO_TESTS_BALLISTICS_APP_TEST_ENV_H_

#include <gtest/gtest.h>

#include <string>

#include "app/startup.h"
#include "ballistics/file_set.h"
#include "ballistics/record_commands.h"
#include "ballistics/record_form.h"
#include "ballistics/record_layout.h"
#include "engine/engine.h"
#include "engine/verify.h"
#include "fieldedit/character_chart.h"
#include "screen/field_attributes.h"
#include "fieldedit/field_edit.h"
#include "fieldedit/line_editor.h"
#include "fieldedit/picture.h"
#include "platform/headless/headless_front_end.h"
#include "platform/testing/memory_file_system.h"
#include "platform/video.h"
#include "screen/choose_box.h"
#include "screen/context_help.h"
#include "screen/cursor.h"
#include "screen/text_window.h"
#include "screen/video_setup.h"
#include "screen/window_set.h"
#include "support/char_set.h"
#include "support/dates.h"
#include "support/memory.h"
#include "support/modules.h"
#include "support/numbers.h"
#include "support/process_env.h"
#include "support/settings_block.h"
#include "support/strings.h"
#include "tests/app/test_env.h"
#include "tests/ballistics/form_files.h"
#include "tests/ballistics/reset_everything.h"

namespace tarno::ballistics {

// A fixture with every module up, the files in memory and the form windows loaded.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEverything();
    app::UseArguments({});
    app::UseScript("");
    platform::ConfigureScreen(25, 3);
    app::BindStartupTable();
    app::StartModules();
    engine::SetEngineMultiUser(false);
    previous_ = platform::SetFileSystem(&fs_);
    support::SetDataPath("");
    support::SetFileSearchPath("");
    InstallRecordListHooks();
  }
  void TearDown() override {
    SetFormWindow(nullptr);
    SetFormHelpSet(nullptr);
    screen::FreeWindowSet(&forms_);
    screen::FreeWindowSet(&help_);
    CloseFileSet();
    platform::SetFileSystem(previous_ == platform::PosixFileSystem() ? nullptr : previous_);
    ResetEverything();
  }

  // Keys from now on; screens go to screen_out when given.
  void Keys(const std::string& keys, const std::string& screen_out = "") {
    app::UseScript(keys, screen_out);
  }

  // Writes TARNO.FTW and TARNO.FTH, loads them and shows the form.
  void LoadForms() {
    WriteFile("TARNO.FTW", testing_forms::FormWindowFile());
    WriteFile("TARNO.FTH", testing_forms::HelpWindowFile());
    forms_.file_name = "TARNO.FTW";
    ASSERT_EQ(screen::LoadWindowSet(&forms_), screen::kWindowSetLoaded);
    help_.file_name = "TARNO.FTH";
    ASSERT_EQ(screen::LoadWindowSet(&help_), screen::kWindowSetLoaded);
    screen::SetWindowShown(true, forms_.background);
    SetFormWindow(forms_.windows[1]);
    SetFormHelpSet(&help_);
    SetStatusPositions(forms_.clock_pos, forms_.lock_keys_pos);
    screen::SetWindowShown(true, forms_.windows[1]);
  }

  void WriteFile(const std::string& name, const std::string& bytes) {
    platform::FileHandle h = platform::kNoHandle;
    ASSERT_EQ(fs_.Create(name, &h), 0);
    size_t moved = 0;
    ASSERT_EQ(fs_.Write(h, bytes.data(), bytes.size(), &moved), 0);
    ASSERT_EQ(fs_.Close(h), 0);
  }

  std::string ReadWholeFile(const std::string& name) {
    platform::FileHandle h = platform::kNoHandle;
    if (fs_.Open(name, platform::FileAccess::kRead, platform::FileSharing::kDenyNone, &h) != 0) {
      return "";
    }
    int64_t size = 0;
    fs_.Size(h, &size);
    std::string bytes(static_cast<size_t>(size), '\0');
    size_t moved = 0;
    fs_.Read(h, bytes.data(), bytes.size(), &moved);
    fs_.Close(h);
    return bytes;
  }

  // Opens the set and positions on the first record, as the start-up does.
  void OpenFiles() {
    OpenFileSet();
    ASSERT_TRUE(FilesOpen());
    InitApplicationState();
  }

  // The verifier on the files as they stand (after a commit).
  void ExpectFilesSound() {
    engine::VerifyOptions o;
    o.data_name = "TARNO1.DAT";
    o.data_record_size = kRecordLength;
    o.index_name = "TARNO1.K1";
    o.key_length = 20;
    o.every_record_indexed = true;
    const engine::VerifyResult r = engine::VerifyFiles(o);
    EXPECT_TRUE(r.Ok()) << r.Report();
  }

  // Stores a record with the given name and a valid load through the engine, as another
  // program would have left it.
  void AddRaw(const std::string& name, double peak = 62.0) {
    ClearRecordVariables();
    SetVarText(kVarName, name);
    SetVarText(kVarPeak, support::RealToText(peak, 5, 1));
    SetVarText(kVarM, "  168");
    SetVarText(kVarCharge, " 44.0");
    SetVarText(kVarDiam, "0.308");
    SetVarText(kVarVel, " 2650");
    SetVarText(kVarX, " 24.0");
    SetVarText(kVarCaseLength, "  2.0");
    SetVarText(kVarSeatDepth, "  0.3");
    AppendNewRecord(1);
    FileState& f = FileStateOf(1);
    std::string key = BuildIndexKey(1, 1);
    char buf[kKeyBufferChars + 1] = {};
    key.copy(buf, key.size());
    engine::InsertKey(*f.indexes[0], f.current_record, buf);
    ASSERT_TRUE(engine::EngineOk()) << name;
    CommitFileSet();
  }

  // The names in key order.
  std::string KeysInOrder() {
    std::string out;
    engine::IndexFile* ix = IndexOf(1, 1);
    engine::ResetKeyPosition(*ix);
    for (;;) {
      char buf[kKeyBufferChars + 1] = {};
      int32_t ref = 0;
      engine::ReadNextKey(*ix, &ref, buf);
      if (!engine::EngineOk()) break;
      std::string k = support::TrimRight(buf);
      out += (out.empty() ? "" : ",") + k;
    }
    // The walk moved the index position: put it back on the current record.
    const FileState& f = FileStateOf(1);
    if (f.has_record) PositionIndex(1, f.current_record, BuildIndexKey(1, 1));
    return out;
  }

  std::string CurrentName() { return support::TrimRight(VarText(kVarName)); }

  static int Tones(int hz) {
    int n = 0;
    for (const auto& t : platform::HeadlessToneLog()) n += t.hz == hz;
    return n;
  }

  platform::MemoryFileSystem fs_;
  platform::FileSystem* previous_ = nullptr;
  screen::WindowSet forms_;
  screen::WindowSet help_;
};

}  // namespace tarno::ballistics

#endif  // TARNO_TESTS_BALLISTICS_APP_TEST_ENV_H_
