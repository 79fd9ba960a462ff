// Fuzz target for the menu file loader: arbitrary bytes as a menu file, loaded both ways
// (help windows loaded, and kept open by file offset), on the in-memory file system with a
// headless screen of 25 rows. Each loaded menu is then opened, its highlight moved and its
// items' help shown.
//
// Besides the sanitizers' checks, the target traps when the loader breaks its contract: a
// failed load leaves only the default header and footer, every loaded menu's items form a
// consistent ring, and freeing the set leaves no window and no open file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_env.h"
#include "menu/menu_file.h"
#include "menu/menu_window.h"
#include "platform/exit.h"
#include "platform/files/file_system.h"
#include "platform/front_end.h"
#include "platform/headless/headless_front_end.h"
#include "platform/testing/memory_file_system.h"
#include "platform/video.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/text_window.h"

namespace {

using namespace tarno;

// Names the broken promise before trapping.
#define Check(ok)                                      \
  do {                                                 \
    if (!(ok)) {                                       \
      std::fprintf(stderr, "check failed: %s\n", #ok); \
      __builtin_trap();                                \
    }                                                  \
  } while (0)

// Help and error displays wait for a key: answer at once.
screen::KeyCode AnyKey() { return 27; }

void Exercise(menu::MenuSet* set) {
  for (int n = 1; n <= menu::kMenuSlots; ++n) {
    menu::MenuRecord* m = set->Menu(n);
    if (m == nullptr) continue;
    Check(m->number() == n);
    size_t walked = 0;
    if (m->first != nullptr) {
      const menu::MenuItem* p = m->first;
      do {
        Check(p->next->prev == p && p->owner == m);
        p = p->next;
        ++walked;
      } while (p != m->first && walked <= m->items.size());
    }
    Check(walked == m->items.size());
    menu::GoToMenu(set, n);
    menu::DrawHighlight(set);
    for (int step = 0; step < 3; ++step) {
      menu::MoveHighlightVertical(set, step != 1);
      menu::MoveHighlightHorizontal(set, step != 2);
      menu::DrawHighlight(set);
    }
    menu::SelectByLetter('A', set);
    menu::ShowItemHelp(set);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::MemoryFileSystem* fs = [] {
    platform::MemoryFileSystem* memory = fuzz::StartScreen(AnyKey);
    menu::MenusModuleWork();
    return memory;
  }();
  fs->SetContents("FUZZ.MEN", std::string(reinterpret_cast<const char*>(data), size));
  for (bool keep_open : {false, true}) {
    menu::MenuSet set;
    set.file_name = "FUZZ.MEN";
    if (menu::LoadMenuSet(&set, 0, 0, keep_open)) {
      Exercise(&set);
    } else {
      Check(set.current_menu == nullptr && !set.file_open);
      Check(fuzz::StackSize() == 2);
    }
    menu::FreeMenuSet(&set);
    Check(fuzz::StackSize() == 0);
    Check(fs->OpenHandleCount() == 0);
  }
  return 0;
}
