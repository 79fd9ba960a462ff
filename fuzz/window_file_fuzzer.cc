// Fuzz target for the window-definition file loader and the parameter setup file reader:
// arbitrary bytes as a window file and as "FTATTR.SET", on the in-memory file system with a
// headless screen of 25 rows.
//
// Besides the sanitizers' checks, the target traps when the loader breaks its contract: the
// result is one of the loader's codes, a failed load leaves no window on the stack, and
// freeing a loaded set leaves none either.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fieldedit/parameter_file.h"
#include "fuzz/fuzz_env.h"
#include "platform/exit.h"
#include "platform/files/file_system.h"
#include "platform/front_end.h"
#include "platform/headless/headless_front_end.h"
#include "platform/testing/memory_file_system.h"
#include "platform/video.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/text_window.h"
#include "screen/window_set.h"

namespace {

using namespace tarno;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Every error display waits for a key: answer at once.
screen::KeyCode AnyKey() { return 13; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::MemoryFileSystem* fs = fuzz::StartScreen(AnyKey);
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  fs->SetContents("FUZZ.FTW", bytes);
  screen::WindowSet set;
  set.file_name = "FUZZ.FTW";
  const int result = screen::LoadWindowSet(&set);
  Check(result == screen::kWindowSetLoaded || result == screen::kWindowSetNoWindow ||
        result == screen::kWindowSetTooFewLines || result == screen::kWindowSetReadError);
  if (result != screen::kWindowSetLoaded) Check(fuzz::StackSize() == 0);
  screen::FreeWindowSet(&set);
  Check(fuzz::StackSize() == 0);
  Check(fs->OpenHandleCount() == 0);

  fs->SetContents(fieldedit::kParameterFileName, bytes);
  fieldedit::ReadParameterFile(fieldedit::kParameterFileName);
  Check(fs->OpenHandleCount() == 0);
  return 0;
}
