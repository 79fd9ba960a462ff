// Shared set-up for the menu tests: a clean screen on the headless front end with the menu
// module up, an in-memory file system holding the menu file, an operator of a chosen level,
// and small menu files made with the writer.
#ifndef TARNO_TESTS_MENU_MENU_TEST_ENV_H_
#define TARNO_TESTS_MENU_MENU_TEST_ENV_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "menu/menu_file.h"
#include "platform/files/file_system.h"
#include "platform/headless/headless_front_end.h"
#include "platform/headless/key_script.h"
#include "platform/testing/memory_file_system.h"
#include "screen/keyboard.h"
#include "screen/text_window.h"
#include "support/process_env.h"
#include "tests/screen/screen_env.h"

namespace tarno::menu {

inline constexpr char kMenuFile[] = "TEST.MEN";

inline screen::WindowSpec Window(uint8_t number, int col, int row, int width, int height,
                                 std::string title = "", std::vector<screen::TextItem> items = {}) {
  screen::WindowSpec s;
  s.def.number = number;
  s.def.col = static_cast<int16_t>(col);
  s.def.row = static_cast<int16_t>(row);
  s.def.width = static_cast<uint8_t>(width);
  s.def.height = static_cast<uint8_t>(height);
  s.def.fill_attr = 0x2F;
  s.def.border_attr = 0x2E;
  s.def.shadow_attr = 0x08;
  s.def.border = screen::kSingleBorder;
  s.def.title_pos = 1;
  s.title = std::move(title);
  s.items = std::move(items);
  return s;
}

inline MenuItemSpec Item(std::string prompt, char type = kItemProcedure, std::string param = "1",
                         uint8_t letter_pos = 1, uint8_t level = 0) {
  MenuItemSpec i;
  i.prompt = std::move(prompt);
  i.type = type;
  i.parameter = std::move(param);
  i.letter_pos = letter_pos;
  i.level = level;
  return i;
}

// A menu at (col, row) whose items are laid out as a pull-down (one per row from column 2)
// or a bar (two blanks apart on row 1), sized to fit.
inline MenuSpec Menu(uint8_t number, bool bar, std::vector<MenuItemSpec> items, int col = 10,
                     int row = 5) {
  MenuSpec m;
  m.def.number = number;
  m.def.col = static_cast<int16_t>(col);
  m.def.row = static_cast<int16_t>(row);
  m.def.fill_attr = 0x70;
  m.def.border_attr = 0x70;
  m.def.border = bar ? screen::kNoBorder : screen::kSingleBorder;
  m.def.title_pos = 1;
  m.active_colour = 0x70;
  m.inactive_colour = 0x78;
  m.letter_colour = 0x74;
  m.highlight_colour = 0x1F;
  m.orientation = bar ? 2 : 0;
  int widest = 1;
  int pos = 0;
  int n = 0;
  for (MenuItemSpec& item : items) {
    ++n;
    if (bar) {
      pos += 2;
      item.col = static_cast<uint8_t>(pos);
      item.row = 1;
    } else {
      item.col = 2;
      item.row = static_cast<uint8_t>(n);
    }
    pos += static_cast<int>(item.prompt.size());
    widest = std::max(widest, static_cast<int>(item.prompt.size()));
  }
  m.def.width = static_cast<uint8_t>(bar ? pos + 1 : widest + 2);
  m.def.height = static_cast<uint8_t>(bar ? 1 : std::max(n, 1));
  m.items = std::move(items);
  return m;
}

inline MenuFileSpec BaseFile() {
  MenuFileSpec f;
  f.desktop_fill_char = 176;
  f.desktop_fill_attr = 0x17;
  return f;
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(""); }
  void TearDown() override {
    FreeMenuSet(&set_);
    platform::SetFileSystem(previous_);
    previous_ = nullptr;
    screen::ResetWindowsForTest();
    ResetMenusForTest();
    support::SetSharedSpace(nullptr);
  }

  // A fresh screen whose keys come from `script`; with `mouse` the mouse driver is present.
  void Start(const std::string& script, bool mouse = false) {
    if (previous_ != nullptr) {
      FreeMenuSet(&set_);
      platform::SetFileSystem(previous_);
    }
    screen::StartScreen();
    platform::HeadlessOptions o;
    std::string error;
    ASSERT_TRUE(platform::ParseKeyScript(script, &o.script, &error)) << error;
    o.mouse = mouse;
    platform::InstallFrontEnd(platform::MakeHeadlessFrontEnd(std::move(o)));
    screen::KeyboardModuleWork();
    MenusModuleWork();
    previous_ = platform::SetFileSystem(&fs_);
    support::SetSharedSpace(space_.data());
    SetLevel(0);
  }

  void SetLevel(uint8_t level) { space_[support::kSpaceAccessLevel] = level; }

  bool Load(const std::string& bytes, int first = 0, int count = 0, bool keep_open = false) {
    fs_.SetContents(kMenuFile, bytes);
    set_.file_name = kMenuFile;
    return LoadMenuSet(&set_, first, count, keep_open);
  }

  static int StackSize() {
    int n = 0;
    for (screen::TextWindow* w = screen::BottomWindow(); w != nullptr; w = w->above) ++n;
    return n;
  }

  platform::MemoryFileSystem fs_;
  platform::FileSystem* previous_ = nullptr;
  std::array<uint8_t, support::kSharedSpaceSize> space_{};
  MenuSet set_;
};

}  // namespace tarno::menu

#endif  // TARNO_TESTS_MENU_MENU_TEST_ENV_H_
