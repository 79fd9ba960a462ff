// Set-ups the fuzz targets share: a fresh engine whose questions are answered at once, and a
// headless screen with the windows up and an in-memory file system.
#ifndef TARNO_FUZZ_FUZZ_ENV_H_
#define TARNO_FUZZ_FUZZ_ENV_H_

#include "engine/engine.h"
#include "platform/exit.h"
#include "platform/files/file_system.h"
#include "platform/front_end.h"
#include "platform/headless/headless_front_end.h"
#include "platform/testing/memory_file_system.h"
#include "platform/video.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/text_window.h"
#include "support/modules.h"

namespace tarno::fuzz {

// The whole process as before start-up, then the keyboard and the engine; every question
// and every "press any key" gets 'A' (abort at the lock question).
inline void FreshEngine() {
  support::ResetAllModulesForTest();
  platform::SetExitTestMode(true);
  screen::KeyboardModuleWork();
  screen::KeyHooks().key_available = [] { return true; };
  screen::KeyHooks().get_key = []() -> screen::KeyCode { return 'A'; };
  engine::EngineInit();
}

// A 25-row headless screen with the cursor, keyboard and window modules up, every key read
// answered with `answer`, and an in-memory file system installed (one for the process).
inline platform::MemoryFileSystem* StartScreen(screen::KeyCode (*answer)()) {
  platform::SetExitTestMode(true);
  platform::InstallFrontEnd(platform::MakeHeadlessFrontEnd(platform::HeadlessOptions{}));
  platform::ConfigureScreen(25, 3);
  screen::CursorModuleWork();
  screen::KeyboardModuleWork();
  screen::WindowModuleWork();
  screen::KeyHooks().get_key = answer;
  static platform::MemoryFileSystem fs;
  platform::SetFileSystem(&fs);
  return &fs;
}

// How many windows stand on the stack.
inline int StackSize() {
  int n = 0;
  for (screen::TextWindow* w = screen::BottomWindow(); w != nullptr; w = w->above) ++n;
  return n;
}

}  // namespace tarno::fuzz

#endif  // TARNO_FUZZ_FUZZ_ENV_H_
