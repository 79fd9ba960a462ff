// Menu windows: how items and the highlight are drawn, the highlight's moves by keyboard
// and mouse with inaccessible items skipped, the pull-down counter along a bar, the chain
// of menus GoToMenu opens, first-letter selection and item help.
#include "menu/menu_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/context_help.h"
#include "screen/keyboard.h"
#include "screen/text_window.h"
#include "tests/menu/menu_test_env.h"

namespace tarno::menu {
namespace {

using screen::ScreenAttr;
using screen::ScreenChar;
using screen::ScreenText;

// Set by an idle hook that watches the screen while help waits for its key.
bool g_help_seen = false;

// Prompts of the menu's ring from its first item.
std::string CurrentPrompt(const MenuSet& set) {
  return set.current_item == nullptr ? "" : set.current_item->prompt;
}

class MenuWindowTest : public MenuTest {
 protected:
  // Loads the file and opens its lowest menu with its highlight.
  void LoadAndOpen(const MenuFileSpec& f) {
    ASSERT_TRUE(Load(EncodeMenuFile(f)));
    OpenMenuWindow(&set_, set_.current_menu);
    DrawHighlight(&set_);
  }
  // Pull-down 1 at (10, 5): A, B, an I item, C, a level-5 item D.
  static MenuFileSpec PullDown() {
    MenuFileSpec f = BaseFile();
    f.menus.push_back(
        Menu(1, false,
             {Item("Alpha"), Item("Bravo"), Item("Info", kItemInactive),
              Item("Charlie", kItemMenu, "2"), Item("Delta", kItemProcedure, "1", 1, 5)}));
    f.menus.push_back(Menu(2, false, {Item("Sub")}, 30, 8));
    return f;
  }
  // Bar 1 on row 1 with two pull-downs and a plain item; pull-downs 2 and 3.
  static MenuFileSpec BarFile() {
    MenuFileSpec f = BaseFile();
    f.menus.push_back(Menu(
        1, true,
        {Item("File", kItemMenu, "2"), Item("Edit", kItemMenu, "3"), Item("Quit", kItemQuit, "")},
        1, 1));
    f.menus.push_back(Menu(2, false, {Item("Open"), Item("Save")}, 2, 3));
    f.menus.push_back(Menu(3, false, {Item("Cut"), Item("Copy"), Item("Paste")}, 8, 3));
    f.menus.push_back(Menu(4, false, {Item("Deep")}, 20, 10));
    f.menus[2].items[1] = Item("Copy", kItemMenu, "4");
    f.menus[2].items[1].col = 2;
    f.menus[2].items[1].row = 2;
    return f;
  }
};

TEST_F(MenuWindowTest, ItemsAndHighlightAreDrawnInTheirColours) {
  LoadAndOpen(PullDown());
  const MenuRecord* m = set_.Menu(1);
  ASSERT_NE(m->window, nullptr);
  EXPECT_TRUE(m->window->shown);
  // Window at (10, 5): item rows 5..9, text from the window's first column.
  EXPECT_EQ(ScreenText(10, 6, 7), " Bravo ");
  EXPECT_EQ(ScreenAttr(11, 6), 0x74);                   // active letter
  EXPECT_EQ(ScreenAttr(12, 6), 0x70);                   // active prompt colour
  EXPECT_EQ(ScreenAttr(11, 7), 0x78);                   // the I item: inactive, no letter colour
  EXPECT_EQ(ScreenAttr(11, 9), 0x78);                   // above the operator's level
  EXPECT_EQ(ScreenChar(10 + m->def.width - 1, 8), 16);  // submenu mark of the M item
  // The highlight on the first item, its letter in the letter colour on the bar's background.
  EXPECT_EQ(ScreenAttr(12, 5), 0x1F);
  EXPECT_EQ(ScreenAttr(11, 5), 0x14);
  MoveHighlightVertical(&set_, true);
  DrawHighlight(&set_);
  EXPECT_EQ(ScreenAttr(12, 5), 0x70);
  EXPECT_EQ(ScreenAttr(11, 5), 0x74);
  EXPECT_EQ(ScreenAttr(12, 6), 0x1F);
}

TEST_F(MenuWindowTest, BarItemsEndInTheDownMark) {
  LoadAndOpen(BarFile());
  // " File" + mark at column 6, " Edit" + mark.
  EXPECT_EQ(ScreenText(1, 1, 5), " File");
  EXPECT_EQ(ScreenChar(6, 1), 25);
  EXPECT_EQ(ScreenChar(12, 1), 25);
  EXPECT_EQ(ScreenText(13, 1, 6), " Quit ");
}

TEST_F(MenuWindowTest, VerticalMovesSkipInaccessibleItemsAndWrapByKeyboard) {
  struct Step {
    bool down;
    const char* expected;
  };
  const Step steps[] = {
      {true, "Bravo"},    {true, "Charlie"}, {false, "Bravo"},
      {true, "Charlie"},  {true, "Alpha"},  // wraps past the level-5 item
      {false, "Charlie"},
  };
  LoadAndOpen(PullDown());
  for (const Step& s : steps) {
    MoveHighlightVertical(&set_, s.down);
    EXPECT_EQ(CurrentPrompt(set_), s.expected);
    EXPECT_EQ(set_.current_menu->current, set_.current_item);
  }
  // With level 5 the item is reached.
  SetLevel(5);
  MoveHighlightVertical(&set_, true);
  EXPECT_EQ(CurrentPrompt(set_), "Delta");
}

TEST_F(MenuWindowTest, MouseMovesStopAtTheEnds) {
  // Two mouse moves down, then a typed Down.
  Start("<Mouse:down> <Mouse:down> <Down>", true);
  MenuFileSpec f = BaseFile();
  f.menus.push_back(Menu(1, false, {Item("A"), Item("B"), Item("C")}));
  LoadAndOpen(f);
  MoveHighlightVertical(&set_, false);  // keyboard state: wraps to C
  EXPECT_EQ(CurrentPrompt(set_), "C");
  screen::GetKey();
  ASSERT_TRUE(screen::WaitingForKey());
  MoveHighlightVertical(&set_, true);  // from the mouse: stays on C
  EXPECT_EQ(CurrentPrompt(set_), "C");
  MoveHighlightVertical(&set_, false);  // no wrap: moves
  EXPECT_EQ(CurrentPrompt(set_), "B");
  screen::GetKey();
  screen::GetKey();
  ASSERT_FALSE(screen::WaitingForKey());
  MoveHighlightVertical(&set_, true);
  MoveHighlightVertical(&set_, true);  // typed: wraps
  EXPECT_EQ(CurrentPrompt(set_), "A");
}

TEST_F(MenuWindowTest, VerticalMoveDoesNothingInABar) {
  LoadAndOpen(BarFile());
  MoveHighlightVertical(&set_, true);
  EXPECT_EQ(CurrentPrompt(set_), "File");
}

TEST_F(MenuWindowTest, PullDownCounterOpensTheNeighbouringPullDown) {
  LoadAndOpen(BarFile());
  MenuRecord* bar = set_.Menu(1);
  // Without the counter the bar only moves.
  MoveHighlightHorizontal(&set_, true);
  EXPECT_EQ(CurrentPrompt(set_), "Edit");
  EXPECT_EQ(set_.Menu(3)->window, nullptr);
  MoveHighlightHorizontal(&set_, false);
  // With it, the new item's pull-down opens and becomes current.
  set_.pulldown_count = 1;
  MoveHighlightHorizontal(&set_, true);
  EXPECT_EQ(set_.current_menu, set_.Menu(3));
  EXPECT_NE(set_.Menu(3)->window, nullptr);
  EXPECT_EQ(set_.Menu(3)->parent, 1);
  EXPECT_EQ(CurrentPrompt(set_), "Cut");
  EXPECT_EQ(set_.pulldown_count, 0);
  // Right in the pull-down: it closes, the bar moves on to Quit, which opens nothing.
  MoveHighlightHorizontal(&set_, true);
  EXPECT_EQ(set_.Menu(3)->window, nullptr);
  EXPECT_EQ(set_.current_menu, bar);
  EXPECT_EQ(CurrentPrompt(set_), "Quit");
  EXPECT_EQ(set_.pulldown_count, 1);
  // And on round the bar to File, whose pull-down opens.
  MoveHighlightHorizontal(&set_, true);
  EXPECT_EQ(set_.current_menu, set_.Menu(2));
  EXPECT_EQ(set_.pulldown_count, 0);
  // Left from File's pull-down wraps to Quit.
  MoveHighlightHorizontal(&set_, false);
  EXPECT_EQ(set_.current_menu, bar);
  EXPECT_EQ(CurrentPrompt(set_), "Quit");
}

TEST_F(MenuWindowTest, GoToMenuOpensTheChainFromTheRoot) {
  LoadAndOpen(BarFile());
  GoToMenu(&set_, 4);
  // Menu 4 is reached through Copy in menu 3, and menu 3 through Edit in the bar.
  EXPECT_EQ(set_.current_menu, set_.Menu(4));
  EXPECT_EQ(set_.Menu(4)->parent, 3);
  EXPECT_EQ(set_.Menu(3)->parent, 1);
  for (int n : {1, 3, 4}) EXPECT_NE(set_.Menu(n)->window, nullptr) << n;
  EXPECT_EQ(set_.Menu(2)->window, nullptr);
  EXPECT_EQ(set_.Menu(1)->current->prompt, "Edit");
  EXPECT_EQ(set_.Menu(3)->current->prompt, "Copy");
  // The windows are stacked root first.
  EXPECT_EQ(screen::TopWindow(), set_.Menu(4)->window);
  EXPECT_EQ(set_.Menu(4)->window->below, set_.Menu(3)->window);
  // Going to menu 2 closes the others' windows.
  GoToMenu(&set_, 2);
  EXPECT_EQ(set_.Menu(3)->window, nullptr);
  EXPECT_EQ(set_.Menu(4)->window, nullptr);
  EXPECT_NE(set_.Menu(2)->window, nullptr);
  EXPECT_EQ(set_.Menu(1)->current->prompt, "File");
  GoToMenu(&set_, 99);  // no such menu: nothing changes
  EXPECT_EQ(set_.current_menu, set_.Menu(2));
}

TEST_F(MenuWindowTest, GoToMenuStopsAtACycle) {
  MenuFileSpec f = BaseFile();
  f.menus.push_back(Menu(5, false, {Item("To six", kItemMenu, "6")}));
  f.menus.push_back(Menu(6, false, {Item("To five", kItemMenu, "5")}, 30, 5));
  LoadAndOpen(f);
  GoToMenu(&set_, 6);
  EXPECT_EQ(set_.current_menu, set_.Menu(6));
  EXPECT_NE(set_.Menu(5)->window, nullptr);
}

TEST_F(MenuWindowTest, FirstLetterSelection) {
  MenuFileSpec f = BaseFile();
  f.menus.push_back(
      Menu(1, false,
           {Item("Add"), Item("Browse"), Item("Alter"), Item("aXe", kItemInactive),
            Item("Copy", kItemProcedure, "1", 2), Item("high", kItemProcedure, "1", 1, 3),
            Item("", kItemProcedure, "1", 1), Item("Zap", kItemProcedure, "1", 9)}));
  LoadAndOpen(f);
  struct Case {
    screen::KeyCode key;
    bool result;
    const char* current;
  };
  const Case cases[] = {
      {'A', false, "Alter"},  // two accessible A items: the next after the current
      {'A', false, "Add"},    // and on round the ring
      {'B', true, "Browse"}, {'O', true, "Copy"},  // the active letter is the second character
      {'C', false, "Copy"},                        // not its first
      {'H', false, "Copy"},                        // above the operator's level
      {'Z', false, "Copy"},                        // letter position past the prompt
      {'X', false, "Copy"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SelectByLetter(c.key, &set_), c.result) << c.key;
    EXPECT_EQ(CurrentPrompt(set_), c.current) << c.key;
  }
  EXPECT_EQ(set_.current_menu->highlighted, set_.current_item);
  SetLevel(3);
  EXPECT_TRUE(SelectByLetter('H', &set_));
}

TEST_F(MenuWindowTest, ItemHelpAndTheNoHelpBox) {
  MenuFileSpec f = BaseFile();
  MenuItemSpec helped = Item("Helped");
  helped.help = Window(0, 20, 10, 30, 2, "Help", {{0, 2, 1, "What this item does"}});
  f.menus.push_back(Menu(1, false, {helped, Item("Bare")}));
  for (bool keep_open : {false, true}) {
    SCOPED_TRACE(keep_open ? "keep-open" : "loaded");
    Start("<Esc> <Enter>");
    ASSERT_TRUE(Load(EncodeMenuFile(f), 0, 0, keep_open));
    OpenMenuWindow(&set_, set_.current_menu);
    const int stack = StackSize();
    EXPECT_EQ(ShowItemHelp(&set_), 27);
    EXPECT_EQ(StackSize(), stack);
    MoveHighlightVertical(&set_, true);
    EXPECT_EQ(ShowItemHelp(&set_), 13);  // the no-help box, closed again
    EXPECT_EQ(StackSize(), stack);
  }
  set_.current_item = nullptr;
  EXPECT_EQ(ShowItemHelp(&set_), 0);
}

TEST_F(MenuWindowTest, KeepOpenHelpIsReadFromItsOffset) {
  // The help text is on the screen while the help waits for its key.
  Start("<Esc>");
  MenuFileSpec f = BaseFile();
  MenuItemSpec helped = Item("Helped");
  helped.help = Window(0, 20, 10, 30, 2, "Help", {{0, 2, 1, "Read from the file"}});
  f.menus.push_back(Menu(1, false, {helped}));
  ASSERT_TRUE(Load(EncodeMenuFile(f), 0, 0, true));
  g_help_seen = false;
  screen::SetIdleHook([] { g_help_seen |= ScreenText(21, 10, 18) == "Read from the file"; });
  ShowItemHelp(&set_);
  screen::SetIdleHook(nullptr);
  EXPECT_TRUE(g_help_seen);
  // The window was shown at its place, then closed: the screen shows the desktop again.
  EXPECT_NE(ScreenText(21, 10, 18), "Read from the file");
  EXPECT_EQ(StackSize(), 2);
}

TEST_F(MenuWindowTest, CloseMenuWindowForgetsTheHighlight) {
  LoadAndOpen(PullDown());
  MenuRecord* m = set_.Menu(1);
  CloseMenuWindow(&set_, m);
  EXPECT_EQ(m->window, nullptr);
  EXPECT_EQ(m->highlighted, nullptr);
  DrawHighlight(&set_);  // no window: nothing
  EXPECT_EQ(m->highlighted, nullptr);
  OpenMenuWindow(&set_, m);
  OpenMenuWindow(&set_, m);  // already open: to the front, no second window
  EXPECT_EQ(StackSize(), 3);
}

}  // namespace
}  // namespace tarno::menu
