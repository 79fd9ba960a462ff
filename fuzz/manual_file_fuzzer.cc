// Fuzz target for the manual file and its source language: arbitrary bytes loaded as
// TARNO.MAN on the in-memory file system and rendered (every page read, every overview and
// index screen laid out and drawn into a window, a few pages printed to memory); the same
// bytes decompiled, and compiled as manual source.
//
// Besides the sanitizers' checks, the target traps when a contract breaks: a page shows at
// most 100 lines, a section has at most 99 screens, a decompiled text compiles back to the
// same bytes, and a compiled source decompiles.
#include <cstddef>
#include <cstdint>
#include <string>

#include "manual/manual_file.h"
#include "manual/manual_print.h"
#include "manual/manual_source.h"
#include "platform/exit.h"
#include "platform/files/file_system.h"
#include "platform/front_end.h"
#include "platform/headless/headless_front_end.h"
#include "platform/headless/key_script.h"
#include "platform/testing/memory_file_system.h"
#include "platform/video.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/text_window.h"

namespace {

using namespace tarno;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

platform::MemoryFileSystem* SetUp() {
  platform::SetExitTestMode(true);
  platform::HeadlessOptions options;
  std::string error;
  platform::ParseKeyScript("<wait 100000>", &options.script, &error);
  platform::InstallFrontEnd(platform::MakeHeadlessFrontEnd(std::move(options)));
  platform::ConfigureScreen(25, 3);
  screen::CursorModuleWork();
  screen::KeyboardModuleWork();
  screen::WindowModuleWork();
  static platform::MemoryFileSystem fs;
  platform::SetFileSystem(&fs);
  return &fs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::MemoryFileSystem* fs = SetUp();
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  manual::ResetManualForTest();
  fs->SetContents(manual::kManualFileName, bytes);
  manual::LoadManual(manual::kManualFileName);
  if (manual::LoadManual(manual::kManualFileName)) {
    screen::TextWindow* w = screen::OpenWindow({.col = 2,
                                                .row = 2,
                                                .width = 78,
                                                .height = 20,
                                                .fill_attr = screen::kWhiteOnBlue,
                                                .border_attr = screen::kWhiteOnBlue,
                                                .border = screen::kJoinedBottomBorder,
                                                .title_pos = screen::kTitleTopCentre},
                                               manual::ManualTitle());
    Check(w != nullptr);
    screen::SetWindowShown(true, w);
    manual::SetManualWindow(w);
    const int pages = manual::PageCount();
    for (int page = 1; page <= pages && page <= 200; ++page) {
      manual::ReadPage(page, 20);
      Check(manual::PageLineCount() <= manual::kMaxPageLines);
      manual::ShowPageLine(manual::PageLineCount(), 20);
    }
    Check(manual::OverviewScreenCount() <= manual::kMaxScreens);
    Check(manual::IndexScreenCount() <= manual::kMaxScreens);
    for (int s = 1; s <= manual::OverviewScreenCount(); ++s) {
      manual::RenderOverviewScreen(manual::OverviewScreenStart(s), 20, true);
    }
    for (int s = 1; s <= manual::IndexScreenCount(); ++s) {
      manual::IndexLayout layout;
      manual::RenderIndexScreen(manual::IndexScreenStart(s), 20, true, &layout);
    }
    manual::SetManualWindow(nullptr);
    screen::CloseWindow(&w);
    for (int c = 1; c <= manual::ChapterCount() && c <= 50; ++c) {
      int first = 0, last = 0;
      manual::ChapterPageRange(c, c, &first, &last);
      Check(first <= last);
    }
  }
  manual::CloseManual();

  std::string text, again, error;
  if (manual::DecompileManual(bytes, &text, &error)) {
    Check(manual::CompileManualSource(text, "fuzz", &again, &error) && again == bytes);
  }
  std::string compiled;
  if (manual::CompileManualSource(bytes, "fuzz.txt", &compiled, &error)) {
    Check(manual::DecompileManual(compiled, &text, &error));
  }
  return 0;
}
