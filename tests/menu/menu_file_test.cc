// The menu file loader: what a whole file gives, both item-header sizes, skipped and
// repeated menus, the status-position checks, keep-open help offsets, and damaged files of
// every kind loading nothing and leaving only the default frame behind.
#include "menu/menu_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "screen/text_window.h"
#include "tests/menu/menu_test_env.h"

namespace tarno::menu {
namespace {

using screen::StatusPosition;
using screen::TextItem;

MenuFileSpec FullFile() {
  MenuFileSpec f = BaseFile();
  f.status = {{{3, 2, 0}, {60, 1, 1}, {70, 2, 2}, {50, 23, 0}}};
  f.header = Window(0, 1, 2, 80, 3, "", {{0, 2, 1, "Header"}});
  f.footer = Window(0, 1, 22, 80, 3);
  MenuItemSpec add = Item("Add", kItemProcedure, "7");
  add.text1 = "one";
  add.text2 = "two";
  add.flag = 'Y';
  add.hot_keys = {'a', 'b', 'c'};
  add.second_level = 3;
  add.help = Window(0, 20, 10, 30, 2, "Add", {{0, 2, 1, "Adds a record"}});
  f.menus.push_back(Menu(4, false, {add, Item("Quit", kItemQuit, "")}));
  f.menus.push_back(Menu(2, true, {Item("Records", kItemMenu, "4"), Item("Exit", kItemQuit, "")}));
  return f;
}

TEST_F(MenuTest, LoadsFrameStatusMenusAndItems) {
  ASSERT_TRUE(Load(EncodeMenuFile(FullFile())));
  EXPECT_EQ(set_.file_name, kMenuFile);
  EXPECT_EQ(set_.version, 2);
  EXPECT_EQ(set_.lines_needed, 25);
  EXPECT_EQ(set_.desktop_fill_char, 176);
  EXPECT_EQ(set_.desktop_fill_attr, 0x17);
  EXPECT_FALSE(set_.file_open);
  EXPECT_EQ(set_.program_name_pos.col, 3);
  EXPECT_EQ(set_.date_pos.extra, 1);
  EXPECT_EQ(set_.clock_pos.extra, 2);
  EXPECT_EQ(set_.lock_keys_pos.row, 23);

  ASSERT_NE(set_.header, nullptr);
  EXPECT_TRUE(set_.header->shown);
  EXPECT_EQ(set_.header->row, 2);
  ASSERT_NE(set_.footer, nullptr);
  EXPECT_EQ(set_.footer->row, 22);

  // The lowest number is current; slots hold the menus by number.
  ASSERT_EQ(set_.current_menu, set_.Menu(2));
  EXPECT_EQ(set_.Menu(1), nullptr);
  EXPECT_EQ(set_.current_item, set_.Menu(2)->first);
  MenuRecord* m = set_.Menu(4);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->parent, 0);
  EXPECT_EQ(m->window, nullptr);
  ASSERT_EQ(m->items.size(), 2u);
  const MenuItem& a = *m->first;
  EXPECT_EQ(a.prompt, "Add");
  EXPECT_EQ(a.parameter, "7");
  EXPECT_EQ(a.text1, "one");
  EXPECT_EQ(a.text2, "two");
  EXPECT_EQ(a.flag, 'Y');
  EXPECT_STREQ(a.hot_keys, "abc");
  EXPECT_EQ(a.second_level, 3);
  EXPECT_EQ(a.owner, m);
  ASSERT_NE(a.help, nullptr);
  EXPECT_FALSE(a.help->shown);
  EXPECT_EQ(a.help_offset, 0);
  // A ring in file order.
  EXPECT_EQ(a.next->prompt, "Quit");
  EXPECT_EQ(a.next->next, &a);
  EXPECT_EQ(a.prev, a.next);
  EXPECT_EQ(a.next->help, nullptr);
  EXPECT_EQ(StackSize(), 3);  // header, footer, one help window

  FreeMenuSet(&set_);
  EXPECT_EQ(StackSize(), 0);
  EXPECT_EQ(set_.Menu(4), nullptr);
  EXPECT_EQ(set_.current_menu, nullptr);
}

TEST_F(MenuTest, VersionRecordDecidesTheItemHeaderSize) {
  struct Case {
    std::string digits;
    int version;
    uint8_t second_level;  // read back from a written 5
  };
  const Case cases[] = {{"", 1, 0}, {"01", 1, 0}, {"02", 2, 5}, {"17", 17, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE("digits '" + c.digits + "'");
    MenuFileSpec f = BaseFile();
    f.version_digits = c.digits;
    MenuItemSpec item = Item("Go");
    item.second_level = 5;
    f.menus.push_back(Menu(1, false, {item, Item("Stop")}));
    ASSERT_TRUE(Load(EncodeMenuFile(f)));
    EXPECT_EQ(set_.version, c.version);
    const MenuRecord* m = set_.Menu(1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->first->second_level, c.second_level);
    EXPECT_EQ(m->first->next->prompt, "Stop");
  }
}

TEST_F(MenuTest, MenusBelowTheFirstNumberAreSkippedWithTheirHelp) {
  MenuFileSpec f = BaseFile();
  MenuItemSpec helped = Item("Help me");
  helped.help = Window(0, 10, 10, 20, 3, "H");
  f.menus.push_back(Menu(3, false, {helped, helped}));
  f.menus.push_back(Menu(0, false, {helped}));  // number 0 is always below the first
  f.menus.push_back(Menu(5, false, {Item("Five")}));
  f.menus.push_back(Menu(7, false, {helped}));
  f.menus.push_back(Menu(9, false, {Item("Nine")}));
  struct Case {
    int first, count;
    std::vector<int> loaded;
    int help_windows;
  };
  const Case cases[] = {
      {0, 0, {3, 5, 7, 9}, 3}, {5, 0, {5, 7, 9}, 1},
      {5, 2, {5, 7}, 1},  // skipped menus do not count
      {8, 0, {9}, 0},          {10, 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("first " + std::to_string(c.first) + " count " + std::to_string(c.count));
    EXPECT_EQ(Load(EncodeMenuFile(f), c.first, c.count), !c.loaded.empty());
    std::vector<int> got;
    for (int n = 0; n <= 255; ++n) {
      if (set_.Menu(n) != nullptr) got.push_back(n);
    }
    EXPECT_EQ(got, c.loaded);
    EXPECT_EQ(StackSize(), 2 + c.help_windows);  // the default header and footer
    if (!c.loaded.empty()) {
      EXPECT_EQ(set_.current_menu, set_.Menu(c.loaded.front()));
    }
    // Keep-open mode holds the file only while there is a menu to read help for.
    Load(EncodeMenuFile(f), c.first, c.count, true);
    EXPECT_EQ(set_.file_open, !c.loaded.empty());
    EXPECT_EQ(StackSize(), 2);
  }
}

TEST_F(MenuTest, RepeatedMenuNumberTakesTheSlotAndFreesTheEarlierMenu) {
  MenuFileSpec f = BaseFile();
  MenuItemSpec helped = Item("Old");
  helped.help = Window(0, 10, 10, 20, 3);
  f.menus.push_back(Menu(6, false, {helped}));
  f.menus.push_back(Menu(6, false, {Item("New")}));
  ASSERT_TRUE(Load(EncodeMenuFile(f)));
  EXPECT_EQ(set_.Menu(6)->first->prompt, "New");
  EXPECT_EQ(StackSize(), 2);
}

TEST_F(MenuTest, StatusPositionsOutsideTheirWindowsAreSwitchedOff) {
  // Header at (2, 2) 78 x 3 and footer at (2, 22) 78 x 3: the defaults.
  struct Case {
    std::array<StatusPosition, 4> in;   // program name, date, clock, lock keys
    std::array<uint8_t, 4> cols_after;  // the same order
  };
  const Case cases[] = {
      {{{{5, 1, 0}, {60, 2, 1}, {70, 3, 0}, {60, 23, 0}}}, {5, 60, 70, 60}},
      {{{{5, 1, 0}, {90, 2, 1}, {70, 3, 0}, {60, 23, 0}}}, {5, 0, 70, 60}},     // date column 90
      {{{{79, 1, 0}, {78, 4, 1}, {80, 3, 0}, {1, 23, 0}}}, {0, 0, 0, 0}},       // just outside
      {{{{78, 3, 0}, {78, 3, 1}, {79, 4, 0}, {79, 24, 0}}}, {78, 78, 79, 79}},  // last cells
      {{{{5, 0, 0}, {5, 0, 1}, {70, 1, 0}, {60, 25, 0}}}, {0, 0, 0, 0}},        // on the frames
      // Off every window: the clock among the footer's cells, the indicator in the header's.
      {{{{5, 1, 0}, {5, 1, 0}, {10, 22, 0}, {10, 2, 0}}}, {5, 5, 0, 0}},
      {{{{0, 9, 0}, {0, 9, 0}, {0, 9, 0}, {0, 9, 0}}}, {0, 0, 0, 0}},  // already off
  };
  for (const Case& c : cases) {
    MenuFileSpec f = BaseFile();
    f.status = c.in;
    f.menus.push_back(Menu(1, false, {Item("A")}));
    ASSERT_TRUE(Load(EncodeMenuFile(f)));
    const std::array<uint8_t, 4> got = {set_.program_name_pos.col, set_.date_pos.col,
                                        set_.clock_pos.col, set_.lock_keys_pos.col};
    EXPECT_EQ(got, c.cols_after) << "date col " << int{c.in[1].col};
  }
}

TEST_F(MenuTest, DefaultFrameWhenTheFileHasNone) {
  MenuFileSpec f = BaseFile();
  f.menus.push_back(Menu(1, false, {Item("A")}));
  ASSERT_TRUE(Load(EncodeMenuFile(f)));
  for (screen::TextWindow* w : {set_.header, set_.footer}) {
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->col, 2);
    EXPECT_EQ(w->width, 78);
    EXPECT_EQ(w->height, 3);
    EXPECT_EQ(w->fill_attr, 31);
    EXPECT_EQ(w->border, screen::kDoubleTopBorder);
    EXPECT_FALSE(w->shown);
  }
  EXPECT_EQ(set_.header->row, 2);
  EXPECT_EQ(set_.footer->row, 22);
}

TEST_F(MenuTest, HelpWindowThatCannotBeCreatedLeavesTheItemWithoutHelp) {
  MenuFileSpec f = BaseFile();
  MenuItemSpec wide = Item("Wide");
  wide.help = Window(0, 1, 1, 90, 3, "", {{0, 1, 1, "never shown"}});  // wider than the screen
  f.menus.push_back(Menu(1, false, {wide, Item("Next")}));
  ASSERT_TRUE(Load(EncodeMenuFile(f)));
  EXPECT_EQ(set_.Menu(1)->first->help, nullptr);
  EXPECT_EQ(set_.Menu(1)->first->next->prompt, "Next");
}

TEST_F(MenuTest, KeepOpenStoresHelpOffsetsAndKeepsTheFile) {
  MenuFileSpec f = FullFile();
  const std::string bytes = EncodeMenuFile(f);
  ASSERT_TRUE(Load(bytes, 0, 0, true));
  EXPECT_TRUE(set_.file_open);
  EXPECT_TRUE(set_.keep_open);
  const MenuItem& a = *set_.Menu(4)->first;
  EXPECT_EQ(a.help, nullptr);
  // The offset names the definition's first byte: its encoding starts there.
  const std::string def = screen::EncodeWindowSpec(*f.menus[0].items[0].help);
  ASSERT_GT(a.help_offset, 0);
  EXPECT_EQ(bytes.substr(a.help_offset, def.size()), def);
  EXPECT_EQ(a.next->help_offset, 0);
  EXPECT_EQ(StackSize(), 2);
  FreeMenuSet(&set_);
  EXPECT_FALSE(set_.file_open);
}

TEST_F(MenuTest, MissingOrShortFiles) {
  set_.file_name = "NOWHERE.MEN";
  EXPECT_FALSE(LoadMenuSet(&set_, 0, 0, true));
  EXPECT_EQ(set_.header, nullptr);  // not on the search path: nothing at all
  EXPECT_EQ(StackSize(), 0);
  for (const std::string& bytes : {std::string(), std::string("\x01\x20\x07", 3)}) {
    EXPECT_FALSE(Load(bytes, 0, 0, true));
    EXPECT_NE(set_.header, nullptr);
    EXPECT_NE(set_.footer, nullptr);
    EXPECT_FALSE(set_.file_open);
    EXPECT_EQ(StackSize(), 2);
  }
}

TEST_F(MenuTest, TooFewScreenLinesLoadsNothing) {
  MenuFileSpec f = BaseFile();
  f.lines_needed = 43;
  f.menus.push_back(Menu(1, false, {Item("A")}));
  EXPECT_FALSE(Load(EncodeMenuFile(f)));
  EXPECT_EQ(set_.Menu(1), nullptr);
}

// A damaged file loads no menu and leaves only the default header and footer.
void ExpectNothingLoaded(const MenuSet& set, int stack) {
  for (int n = 1; n <= 255; ++n) ASSERT_EQ(set.Menu(n), nullptr) << n;
  EXPECT_EQ(set.current_menu, nullptr);
  EXPECT_FALSE(set.file_open);
  EXPECT_EQ(stack, 2);
}

TEST_F(MenuTest, DamagedFilesLoadNothing) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  MenuFileSpec f = BaseFile();
  f.menus.push_back(Menu(1, false, {Item("A")}));
  const std::string one = EncodeMenuFile(f);
  // The menu record follows the version record, the head and the two frame flags.
  const size_t record = kVersionRecordBytes + kMenuFileHeadBytes + 2;
  std::string title = one;
  title[record + kMenuTitleOffset] = 41;
  std::string count = one;
  count[record + kMenuColoursOffset + 4] = 2;  // one item more than the file holds
  std::string digits = one;
  digits[4] = 'x';
  std::string text = one;
  text[record + kMenuRecordBytes + kItemHeaderBytes] = '\xC8';  // a text of 200 bytes past the end
  const Case cases[] = {
      {"title longer than 40", title},
      {"item count overruns", count},
      {"version without digits", digits},
      {"text overruns", text},
      {"menu record cut", one.substr(0, record + 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Load(c.bytes));
    ExpectNothingLoaded(set_, StackSize());
  }
}

TEST_F(MenuTest, TruncatedAnywhereNeverReadsPastTheFile) {
  const std::string good = EncodeMenuFile(FullFile());
  for (size_t cut = 0; cut < good.size(); ++cut) {
    SCOPED_TRACE(cut);
    const bool loaded = Load(good.substr(0, cut));
    if (loaded) {
      // Only a cut just after a whole menu leaves a readable file: the first menu is there.
      EXPECT_NE(set_.Menu(4), nullptr);
      EXPECT_EQ(set_.Menu(2), nullptr);
    } else {
      ExpectNothingLoaded(set_, StackSize());
    }
  }
}

TEST_F(MenuTest, RandomBytesNeverCrash) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  const std::string good = EncodeMenuFile(FullFile());
  for (int round = 0; round < 300; ++round) {
    std::string bytes = good;
    const int flips = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < flips; ++i) bytes[rng() % bytes.size()] = static_cast<char>(rng());
    if (round % 3 == 0) bytes.resize(rng() % (bytes.size() + 1));
    Load(bytes, 0, 0, round % 2 == 0);
    // Whatever loaded is a consistent set of rings.
    for (int n = 1; n <= 255; ++n) {
      const MenuRecord* m = set_.Menu(n);
      if (m == nullptr || m->first == nullptr) continue;
      EXPECT_EQ(m->number(), n);
      size_t walked = 0;
      const MenuItem* p = m->first;
      do {
        ASSERT_EQ(p->next->prev, p);
        p = p->next;
        ++walked;
      } while (p != m->first && walked <= m->items.size());
      EXPECT_EQ(walked, m->items.size());
    }
  }
  FreeMenuSet(&set_);
  EXPECT_EQ(StackSize(), 0);
}

}  // namespace
}  // namespace tarno::menu
