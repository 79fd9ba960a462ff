// Shared set-up for the manual tests: the screen and dialogue modules up on the headless
// front end, an in-memory file system holding the manual, and small manuals to load.
#ifndef TARNO_TESTS_MANUAL_MANUAL_ENV_H_
#define TARNO_TESTS_MANUAL_MANUAL_ENV_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/field_attributes.h"
#include "fieldedit/line_editor.h"
#include "fieldedit/picture.h"
#include "manual/manual_file.h"
#include "manual/manual_viewer.h"
#include "manual/manual_writer.h"
#include "platform/files/file_system.h"
#include "platform/testing/memory_file_system.h"
#include "screen/choose_box.h"
#include "screen/context_help.h"
#include "support/char_set.h"
#include "support/dates.h"
#include "support/strings.h"
#include "tests/screen/screen_env.h"

namespace tarno::manual {

// A manual of `pages` pages whose page k has `lines[k-1]` display lines "Page k line i",
// chapters starting at the pages given, and the cross references given per page.
inline ManualContent SmallManual(std::vector<int> lines, std::vector<uint16_t> chapters,
                                 std::vector<std::string> cross = {}) {
  ManualContent c;
  c.title = "Test Manual";
  for (size_t k = 0; k < lines.size(); ++k) {
    ManualPage p;
    for (int i = 1; i <= lines[k]; ++i) {
      p.lines.push_back("Page " + std::to_string(k + 1) + " line " + std::to_string(i));
    }
    if (k < cross.size()) p.cross_references = cross[k];
    c.pages.push_back(p);
  }
  c.chapter_starts = std::move(chapters);
  return c;
}

inline std::string Encode(const ManualContent& c) {
  std::string bytes, error;
  EXPECT_TRUE(EncodeManualFile(c, &bytes, &error)) << error;
  return bytes;
}

class ManualTest : public screen::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();  // every module reset, the manual's and the viewer's among them
    support::DatesModuleWork();
    support::StringsModuleWork();
    previous_fs_ = platform::SetFileSystem(&fs_);
  }
  void TearDown() override {
    ResetManualForTest();
    ResetViewerForTest();
    platform::SetFileSystem(previous_fs_);
    ScreenTest::TearDown();
  }
  // Puts the bytes in place of TARNO.MAN and takes the manual through both loading steps.
  bool Install(const std::string& bytes) {
    fs_.SetContents(kManualFileName, bytes);
    LoadManual(kManualFileName);
    return LoadManual(kManualFileName);
  }
  void Keys(const std::string& keys, const std::string& screen_out = "") {
    app::UseScript(keys, screen_out);
    screen::KeyboardModuleWork();
  }
  platform::MemoryFileSystem fs_;
  platform::FileSystem* previous_fs_ = nullptr;
};

}  // namespace tarno::manual

#endif  // TARNO_TESTS_MANUAL_MANUAL_ENV_H_
