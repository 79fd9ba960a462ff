// The manual viewer, headless: its windows and status line, every key of the page view,
// P(n) and C(n), the overview and the index with Esc putting their positions back, index
// search by typing, Tab and Left/Right over references, the cross references, the
// commands help, and golden screens of what the reader sees.
#include "manual/manual_viewer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/exit.h"
#include "tests/fieldedit/golden_screens.h"
#include "tests/manual/manual_env.h"

namespace tarno::manual {
namespace {

using app::ScreenRow;

// The shipped manual, compiled by the build.
std::string ShippedManual() {
  std::ifstream in(TARNO_MANUAL_FILE, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class ViewerTest : public ManualTest {
 protected:
  // Runs the viewer over the keys; screens go to a scratch folder.
  void View(const std::string& keys) {
    scratch_ =
        testing_golden::ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    Keys(keys + " <screen final_view>", scratch_);
    try {
      ShowManual();
    } catch (const platform::ProgramExit&) {
    }
  }
  std::string scratch_;
};

// Row `row` (from 1) of a dumped screen, trailing blanks dropped.
std::string DumpRow(const std::string& dir, const std::string& name, int row) {
  std::istringstream in(testing_golden::ReadWhole(dir + "/" + name + ".txt"));
  std::string line;
  for (int r = 1; r <= row && std::getline(in, line); ++r) {
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// A manual for the key tests: 50 pages in chapters starting at 1, 5 and 9; page 2 has 30
// lines, page 3 cross references; an overview and an index.
ManualContent KeyManual() {
  std::vector<int> lines(50, 3);
  lines[1] = 30;
  ManualContent c = SmallManual(lines, {1, 5, 9}, {"", "", "Peak | Printing"});
  c.overview = {
      {"1", "First", "1"}, {"1.1", "Second", "2"}, {"2", "Third", "5"}, {"3", "Fourth", "9"}};
  c.index = {"Pages, 1, 2", "Peak, 4, 5", "Printing, 6, 7, 8", "Quit, 9", "Zero, 10"};
  return c;
}

TEST_F(ViewerTest, StatusLineOfASmallManual) {
  ASSERT_TRUE(Install(Encode(SmallManual({2, 1, 1}, {1, 3}))));
  View("<screen status> <Esc>");
  testing_golden::ExpectGolden(scratch_, "status");
  EXPECT_NE(DumpRow(scratch_, "status", 23).find("Chapter   1, [2]"), std::string::npos);
  EXPECT_NE(DumpRow(scratch_, "status", 23).find("Page   1, [3]"), std::string::npos);
}

TEST_F(ViewerTest, PageKeysMoveWhereTheyMayAndNoFurther) {
  struct Case {
    const char* keys;
    int page;
  };
  const std::vector<Case> cases = {
      {"<PgUp>", 1},  // nothing before page 1
      {"<PgDn> <PgDn>", 3},
      {"<C-End> <PgDn> <PgDn>", 11},
      {"\"P\" \"999\" <Enter>", 1},  // no page 999: unchanged
      {"\"p\" \"17\" <Enter>", 17},
      {"\"P\" \"17\" <Esc>", 1},
      {"\"C\" \"2\" <Enter>", 5},
      {"\"C\" \"4\" <Enter>", 1},         // no chapter 4
      {"<C-PgUp>", 1},                    // chapter 1 has no chapter before it
      {"<C-PgDn> <C-PgDn> <C-PgDn>", 9},  // stops at the last chapter
      {"\"P\" \"7\" <Enter> <C-PgUp>", 1},
      {"<C-End>", 9},
      {"<C-End> <C-Home>", 1},
      {"\"x\" <F12> <Ins>", 1},  // other keys are ignored
  };
  for (const Case& c : cases) {
    ResetManualForTest();
    ResetViewerForTest();
    ASSERT_TRUE(Install(Encode(KeyManual())));
    View(std::string(c.keys) + " <Esc>");
    EXPECT_EQ(CurrentPage(), c.page) << c.keys;
    EXPECT_EQ(screen::TopWindow(), nullptr) << c.keys << ": the viewer closes its windows";
  }
}

TEST_F(ViewerTest, ScrollingALongPageAndTheMoreTextArrows) {
  ASSERT_TRUE(Install(Encode(KeyManual())));
  View(
      "<PgDn> <screen long_top> <End> <screen long_end> <Down> <screen long_end_down>"
      " <Up> <screen long_up> <Home> <screen long_home> <Esc>");
  testing_golden::ExpectGolden(scratch_, "long_top");
  testing_golden::ExpectGolden(scratch_, "long_end");
  const std::string more = "  More Text On This Page  ";
  auto status = [&](const char* name) { return DumpRow(scratch_, name, 23); };
  EXPECT_NE(status("long_top").find("  More Text On This Page ↓"), std::string::npos);
  EXPECT_NE(status("long_end").find("↑ More Text On This Page  "), std::string::npos);
  EXPECT_EQ(status("long_end_down"), status("long_end"));  // nothing below the end
  EXPECT_NE(DumpRow(scratch_, "long_end", 2).find("Page 2 line 11"), std::string::npos);
  EXPECT_NE(DumpRow(scratch_, "long_end", 21).find("Page 2 line 30"), std::string::npos);
  EXPECT_NE(DumpRow(scratch_, "long_up", 2).find("Page 2 line 10"), std::string::npos);
  EXPECT_NE(DumpRow(scratch_, "long_up", 21).find("Page 2 line 29"), std::string::npos);
  EXPECT_NE(DumpRow(scratch_, "long_up", 23).find("↑ More Text On This Page ↓"), std::string::npos);
  EXPECT_NE(DumpRow(scratch_, "long_home", 2).find("Page 2 line 1"), std::string::npos);
  // A short page: blanks where the words were.
  EXPECT_EQ(status("long_top").find(more), std::string::npos);
}

TEST_F(ViewerTest, CrossReferencesWithAndWithoutThem) {
  ASSERT_TRUE(Install(Encode(KeyManual())));
  View(
      "<F7> <screen no_cross_refs> <Enter> <PgDn> <PgDn> <F7> <screen cross_refs> \"B\""
      " <screen cross_ref_index> <Enter> <Esc>");
  testing_golden::ExpectGolden(scratch_, "no_cross_refs");
  testing_golden::ExpectGolden(scratch_, "cross_refs");
  EXPECT_NE(testing_golden::ReadWhole(scratch_ + "/no_cross_refs.txt")
                .find("Sorry, No Cross References on this Page"),
            std::string::npos);
  EXPECT_EQ(CurrentPage(), 6);  // Printing's first page
  bool error_tone = false;
  for (const auto& t : platform::HeadlessToneLog()) error_tone |= t.hz == 897;
  EXPECT_TRUE(error_tone);
}

TEST_F(ViewerTest, PopUpMenuAnswersItsKeysAndLeavesTheScreenAsItWas) {
  const std::vector<std::string> five = {"One", "Two", "Three", "Four", "Five"};
  std::vector<std::string> thirty;
  for (int i = 1; i <= 30; ++i) {
    thirty.push_back("Item " + std::to_string(i) + std::string(90, '.'));
  }
  struct Case {
    const std::vector<std::string>* items;
    const char* keys;
    int chosen;
  };
  const std::vector<Case> cases = {
      {&five, "<Enter>", 1},
      {&five, "<Down> <Down> <Enter>", 3},
      {&five, "<Up> <Enter>", 5},  // the bar goes round
      {&five, "<Down> <Down> <Down> <Down> <Down> <Enter>", 1},
      {&five, "\"c\"", 3},        // a letter chooses at once
      {&five, "\"Z\" <Esc>", 0},  // no item Z
      {&five, "<Down> <Esc>", 0},
      {&thirty, "<Up> <Enter>", 23},  // only A to W are offered
      {&thirty, "\"X\" \"W\"", 23},
  };
  for (const Case& c : cases) {
    Keys(c.keys);
    EXPECT_EQ(PopUpMenu(*c.items), c.chosen) << c.keys;
    EXPECT_EQ(screen::TopWindow(), nullptr) << c.keys << ": the menu closes its window";
  }
  EXPECT_EQ(PopUpMenu({}), 0);
  // Long items are cut so that the frame and the shadow stay on the screen.
  const std::string scratch = testing_golden::ScratchDir("popup_long");
  Keys("<screen popup> <Esc>", scratch);
  PopUpMenu(thirty);
  std::string top = " ┌";
  for (int i = 0; i < 76; ++i) top += "─";
  EXPECT_EQ(DumpRow(scratch, "popup", 1), top + "┐");
  EXPECT_EQ(DumpRow(scratch, "popup", 24).rfind(" │ W - Item 23...", 0), 0u);
}

TEST_F(ViewerTest, OverviewPicksAPageAndEscPutsItsPositionBack) {
  struct Case {
    const char* keys;
    int page;
  };
  const std::vector<Case> cases = {
      {"<F8> <Down> <Down> <Enter>", 5},
      {"<F8> <Down> <Down> <Down> <Down> <Down> <Enter>", 9},  // stays on the last entry
      {"<F8> <Up> <Enter>", 1},
      {"<F8> <Down> <Esc>", 1},
      {"<F8> <Down> <Enter> <F8> <Down> <Esc> <F8> <Enter>", 2},  // Esc restored row 2
      {"<PgDn> <PgDn> <F8> <Esc>", 3},
      {"<F8> <PgDn> <PgUp> <Enter>", 1},
  };
  for (const Case& c : cases) {
    ResetManualForTest();
    ResetViewerForTest();
    ASSERT_TRUE(Install(Encode(KeyManual())));
    View(std::string(c.keys) + " <Esc>");
    EXPECT_EQ(CurrentPage(), c.page) << c.keys;
  }
}

TEST_F(ViewerTest, IndexSearchTabAndReferences) {
  struct Case {
    const char* keys;
    int page;
  };
  const std::vector<Case> cases = {
      // The first F9 highlights nothing: Enter, Up, Left, Right and Tab choose nothing and
      // the page stays; the first Down goes to the first reference.
      {"<PgDn> <PgDn> <F9> <Enter>", 3},
      {"<PgDn> <PgDn> <F9> <Up> <Right> <Left> <Tab> <Enter>", 3},
      {"<PgDn> <PgDn> <F9> <Down> <Enter>", 1},
      {"<F9> <Down> <Right> <Enter>", 2},
      {"<F9> <Down> <Right> <Right> <Enter>", 2},  // the entry's last number
      {"<F9> <Down> <Down> <Enter>", 4},
      {"<F9> <Down> <Down> <Left> <Enter>", 4},
      {"<F9> <Down> <Up> <Enter>", 1},
      {"<F9> \"P\" \"R\" <Enter>", 6},  // the first entry not below PR
      {"<F9> \"PR\" <BS> <Enter>", 1},  // P again
      {"<F9> \"Q\" <Enter>", 9},
      {"<F9> \"Y\" <Enter>", 10},
      {"<F9> \"PR\" <Right> <Right> <Enter>", 8},
      {"<F9> <Down> <Down> <Esc>", 1},
      {"<F9> <Down*7> <Enter>", 10},
      {"<F9> <Down> <Tab> <Enter>", 10},  // the right column is empty: the left column's last
      {"<F9> <Down*2> <Enter> <F9> <Enter>", 4},  // the position survives a selection
      {"<F9> <Down*2> <Enter> <F9> <Down> <Esc> <F9> <Enter>", 4},
  };
  for (const Case& c : cases) {
    ResetManualForTest();
    ResetViewerForTest();
    ASSERT_TRUE(Install(Encode(KeyManual())));
    View(std::string(c.keys) + " <Esc>");
    EXPECT_EQ(CurrentPage(), c.page) << c.keys;
  }
}

// A topic too long for its row without a comma near the end: its page numbers are all on
// the continuation row, and the entry is still reached by Up and Down.
TEST_F(ViewerTest, IndexEntryWhoseNumbersAreAllOnTheNextRow) {
  struct Case {
    const char* keys;
    int page;
  };
  const std::vector<Case> cases = {
      {"<F9> <Down*2> <Enter>", 2},      {"<F9> <Down*3> <Enter>", 3},
      {"<F9> <Down*3> <Up> <Enter>", 2}, {"<F9> <Down*2> <Up> <Enter>", 1},
      {"<F9> \"N\" <Enter>", 2},
  };
  for (const Case& c : cases) {
    ResetManualForTest();
    ResetViewerForTest();
    ManualContent m = KeyManual();
    m.index = {"Alpha, 1", "No comma near the end of this long entry's column, 2", "Omega, 3"};
    ASSERT_TRUE(Install(Encode(m)));
    View(std::string(c.keys) + " <Esc>");
    EXPECT_EQ(CurrentPage(), c.page) << c.keys;
  }
}

TEST_F(ViewerTest, IndexScreensSearchAndStatus) {
  ManualContent c = KeyManual();
  c.index.clear();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (letter == 'Z') c.index.push_back("Zebra crossing in a long entry, 11, 12, 13, 14, 15");
    for (int i = 1; i <= 4; ++i) {
      c.index.push_back(std::string(1, letter) + "topic " + std::to_string(i) + ", " +
                        std::to_string(i));
    }
  }
  ASSERT_TRUE(Install(Encode(c)));
  EXPECT_EQ(IndexScreenCount(), 4);
  View(
      "<F9> <screen index_first> \"P\" <screen index_search_p> \"R\" <screen index_search_pr>"
      " <BS> <screen index_search_back> <Esc> <F9> \"Z\" <Right> <Right> <Right>"
      " <screen index_continued> <Enter> <Esc>");
  testing_golden::ExpectGolden(scratch_, "index_first");
  testing_golden::ExpectGolden(scratch_, "index_search_pr");
  // The text, a quote, the search, a quote and a blank: no blank before the quote.
  EXPECT_NE(DumpRow(scratch_, "index_search_p", 23).find("\u2502 Search For\"P\" "),
            std::string::npos);
  EXPECT_NE(DumpRow(scratch_, "index_search_pr", 23).find("\u2502 Search For\"PR\" "),
            std::string::npos);
  EXPECT_EQ(testing_golden::ReadWhole(scratch_ + "/index_search_back.attr"),
            testing_golden::ReadWhole(scratch_ + "/index_search_p.attr"));
  testing_golden::ExpectGolden(scratch_, "index_continued");
  EXPECT_EQ(CurrentPage(), 14);
  struct Case {
    const char* keys;
    int page;
  };
  const std::vector<Case> cases = {
      {"<F9> \"Z\" <Right> <Right> <Left> <Enter>", 12},  // back across the two rows
      {"<F9> <Down> <Tab> <Enter>", 2},                   // right column, then up into the left
      {"<F9> <Down> <Tab> <Tab> <Enter>", 3},
      {"<F9> <PgDn> <PgDn> <PgDn> <PgDn> <PgUp> <PgUp> <PgUp> <PgUp> <Enter>", 1},
      {"<F9> <PgDn> <PgDn> <PgDn> <PgDn> \"ZE\" <Enter>", 11},  // from the last screen
      {"<F9> \"ZE\" <Enter>", 11},                              // and onwards from the first
  };
  for (const Case& k : cases) {
    ResetViewerForTest();
    View(std::string(k.keys) + " <Esc>");
    EXPECT_EQ(CurrentPage(), k.page) << k.keys;
  }
}

// The commands help is shown as every built-in help window is, with the manual's F1 mark
// in its frame; F1 there finds the viewer already running, so the window simply comes
// back. The first F9 highlights nothing; Down goes to the index's first reference.
TEST_F(ViewerTest, CommandsHelpAndShippedManual) {
  ASSERT_TRUE(Install(ShippedManual()));
  screen::SetManualHook(ShowManual);
  View(
      "<F1> <screen commands_help> <F1> <screen commands_help_again> <Esc> <screen shipped_1>"
      " <F8> <screen shipped_overview> <Esc> <F9> <screen shipped_index> <Down>"
      " <screen shipped_index_down> <Esc> <Esc>");
  testing_golden::ExpectGolden(scratch_, "commands_help");
  for (const char* ext : {".txt", ".attr"}) {
    EXPECT_EQ(testing_golden::ReadWhole(scratch_ + "/commands_help_again" + ext),
              testing_golden::ReadWhole(scratch_ + "/commands_help" + ext));
  }
  testing_golden::ExpectGolden(scratch_, "shipped_1");
  testing_golden::ExpectGolden(scratch_, "shipped_overview");
  testing_golden::ExpectGolden(scratch_, "shipped_index");
  testing_golden::ExpectGolden(scratch_, "shipped_index_down");
}

// A form field's help window, as the form shows it on F1: F1 there opens the manual, and
// Esc in the manual brings the help back exactly; Esc then ends the help.
TEST_F(ViewerTest, F1InFieldHelpOpensTheManualAndEscGoesBack) {
  ASSERT_TRUE(Install(Encode(KeyManual())));
  screen::SetManualHook(ShowManual);
  screen::RedrawScreen();  // the desktop as the program has it
  screen::TextWindow* help = screen::OpenWindow({.number = 1,
                                                 .col = 20,
                                                 .row = 8,
                                                 .width = 40,
                                                 .height = 3,
                                                 .fill_attr = screen::kWhiteOnGreen,
                                                 .border_attr = screen::kYellowOnGreen,
                                                 .shadow_attr = screen::kShadowColour,
                                                 .border = screen::kSingleBorder,
                                                 .title_pos = screen::kTitleTopCentre},
                                                "PEAK");
  screen::WindowWrite("Peak chamber pressure, 1000 psi", 0, 2, 2, help);
  scratch_ = testing_golden::ScratchDir("field_help");
  Keys("<screen field_help> <F1> <screen help_manual> <PgDn> <Esc> <screen field_help_again> <Esc>",
       scratch_);
  EXPECT_EQ(screen::ShowContextHelp(help), platform::key::kEsc);
  testing_golden::ExpectGolden(scratch_, "field_help");
  EXPECT_EQ(testing_golden::ReadWhole(scratch_ + "/field_help_again.txt"),
            testing_golden::ReadWhole(scratch_ + "/field_help.txt"));
  EXPECT_EQ(testing_golden::ReadWhole(scratch_ + "/field_help_again.attr"),
            testing_golden::ReadWhole(scratch_ + "/field_help.attr"));
  const std::string manual = testing_golden::ReadWhole(scratch_ + "/help_manual.txt");
  EXPECT_NE(manual.find("Page 1 line 1"), std::string::npos);
  EXPECT_EQ(manual.find("Peak chamber pressure"), std::string::npos);
  EXPECT_EQ(CurrentPage(), 2);  // kept for the next time
  screen::CloseWindow(&help);
}

TEST_F(ViewerTest, NoManualOrNoRoomShowsNothing) {
  LoadManual("NOSUCH.MAN");
  View("<Esc>");
  EXPECT_EQ(screen::TopWindow(), nullptr);
  // A manual without overview, index or cross references: F7, F8 and F9 leave the page.
  ASSERT_TRUE(Install(Encode(SmallManual({2, 2}, {1}))));
  View("<PgDn> <F8> <F9> <F7> <Enter> <Esc>");
  EXPECT_EQ(CurrentPage(), 2);
  ResetManualForTest();
  ResetViewerForTest();
  ASSERT_TRUE(Install(Encode(KeyManual())));
  support::SetHeapLimitForTest(support::HeapBytesInUse() + 100);
  View("<Esc>");
  EXPECT_EQ(screen::TopWindow(), nullptr);
  support::SetHeapLimitForTest(0);
}

}  // namespace
}  // namespace tarno::manual
