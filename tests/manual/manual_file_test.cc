// The manual file: the writer's layout, the two loading steps, damaged files that leave
// the manual unavailable or show what they can, page reading with its line table, colours
// and cross-reference line, line padding, and the overview and index layouts.
#include "manual/manual_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/manual/manual_env.h"

namespace tarno::manual {
namespace {

using screen::ScreenText;

// The counts in the header include a closing entry for each table, so 3 pages give 4 page entries
// and 2 chapters give 3 chapter entries.
TEST_F(ManualTest, WriterLaysOutHeaderTablesAndCounts) {
  const std::string bytes = Encode(SmallManual({2, 1, 1}, {1, 3}));
  const ManualHeader h = DecodeManualHeader(reinterpret_cast<const uint8_t*>(bytes.data()));
  EXPECT_EQ(h.page_entries, 4);
  EXPECT_EQ(h.chapter_entries, 3);
  EXPECT_EQ(h.overview_pos, h.index_pos);  // no overview
  EXPECT_EQ(h.index_pos, bytes.size());    // no index
  ASSERT_TRUE(Install(bytes));
  EXPECT_EQ(ManualState(), kManualLoaded);
  EXPECT_EQ(PageCount(), 3);
  EXPECT_EQ(ChapterCount(), 2);
  EXPECT_EQ(ManualTitle(), "Test Manual");
  EXPECT_EQ(ChapterFirstPage(3), 4);  // the closing entry: the page after the last
  // Chapters start at pages 1 and 3, so a page belongs to the last chapter that starts at or
  // before it: page 2 is still in chapter 1.
  EXPECT_EQ(ChapterOfPage(1), 1);
  EXPECT_EQ(ChapterOfPage(2), 1);
  EXPECT_EQ(ChapterOfPage(3), 2);
}

TEST_F(ManualTest, WriterRefusesWhatTheFormatCannotHold) {
  struct Case {
    const char* what;
    ManualContent content;
  };
  ManualContent long_line = SmallManual({1}, {1});
  // A line is stored behind a single length byte, so 255 bytes is the longest it can describe.
  long_line.pages[0].lines[0] = std::string(256, 'x');
  ManualContent many_lines = SmallManual({100}, {1});
  ManualContent falling = SmallManual({1, 1}, {2, 1});
  // The last case has one page and a chapter starting at page 2. That number equals the closing
  // entry, so it must not pass as a real chapter start.
  const std::vector<Case> cases = {{"no pages", SmallManual({}, {})},
                                   {"256-byte line", long_line},
                                   {"100 display lines", many_lines},
                                   {"falling chapters", falling},
                                   {"chapter past the end", SmallManual({1}, {2})}};
  for (const Case& c : cases) {
    std::string bytes, error;
    EXPECT_FALSE(EncodeManualFile(c.content, &bytes, &error)) << c.what;
    // A refusal has to come with a message as well as the false result, since callers such as
    // Encode print it.
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST_F(ManualTest, OpeningThenLoadingAndMissingFile) {
  fs_.SetContents(kManualFileName, Encode(SmallManual({1}, {1})));
  // The first call stops once the file is open. ManualAvailable is already true in that state,
  // before the second call brings in the tables.
  EXPECT_TRUE(LoadManual(kManualFileName));
  EXPECT_EQ(ManualState(), kManualOpenNotLoaded);
  EXPECT_TRUE(screen::ManualAvailable());
  EXPECT_TRUE(LoadManual(""));
  EXPECT_EQ(ManualState(), kManualLoaded);
  // Loading again while loaded starts over: closed, then opened.
  EXPECT_TRUE(LoadManual(kManualFileName));
  EXPECT_EQ(ManualState(), kManualOpenNotLoaded);
  CloseManual();
  EXPECT_EQ(ManualState(), kManualNotOpen);

  // A failed open has a state of its own, apart from the kManualNotOpen that CloseManual leaves
  // behind.
  EXPECT_FALSE(LoadManual("NOSUCH.MAN"));
  EXPECT_EQ(ManualState(), kManualOpenFailed);
  EXPECT_FALSE(screen::ManualAvailable());
}

// Damaged files: every one either loads what it can or leaves the manual unavailable.
TEST_F(ManualTest, DamagedFilesNeverReadPastTheirEnd) {
  // Two pages and two chapters give 3 entries in both tables. The cases below change one thing at
  // a time in a copy of these bytes.
  const std::string good = Encode(SmallManual({3, 2}, {1, 2}, {"A|B", ""}));
  const ManualHeader h = DecodeManualHeader(reinterpret_cast<const uint8_t*>(good.data()));
  // The header is taken by value and written over the first bytes of a copy. The rest of the file
  // keeps its layout, so the changed field alone disagrees with it.
  auto with_header = [&](ManualHeader changed) {
    std::string bytes = good;
    EncodeManualHeader(changed, reinterpret_cast<uint8_t*>(bytes.data()));
    return bytes;
  };
  // Overwrites entry k of the page table, counted from 1, as four bytes with the lowest first.
  // Entry 3 is the closing one and marks the end of page 2.
  auto page_entry = [&](int k, uint32_t value) {
    std::string bytes = good;
    for (int i = 0; i < 4; ++i)
      bytes[h.table_pos + 4 * (k - 1) + i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  ManualHeader no_pages = h, tables_past = h, too_many = h, index_past = h, backwards = h;
  // One entry is the closing one alone, which means a manual of no pages.
  no_pages.page_entries = 1;
  // Four bytes are left after this position, room for one page entry where the header promises
  // three.
  tables_past.table_pos = static_cast<uint32_t>(good.size() - 4);
  // 60000 entries of 4 bytes would take 240000 bytes, far beyond the end of this small file.
  too_many.page_entries = 60000;
  // Positions this close to the top of 32 bits wrap when a length is added: 0xFFFFFFF0 plus 16 is
  // 0. A bounds check done with such a sum would let them through.
  index_past.index_pos = 0xFFFFFFF0u;
  index_past.overview_pos = 0xFFFFFFF0u;
  backwards.overview_pos = h.index_pos + 1;
  // Keeps the page table (3 entries of 4 bytes), the chapter table (3 of 2 bytes) and then 3 bytes
  // of the title: its length byte and "Te". The title promises 11 characters, and the overview and
  // index positions now lie past the end as well.
  std::string cut_title = good.substr(0, h.table_pos + 4 * 3 + 2 * 3 + 3);
  struct Case {
    const char* what;
    std::string bytes;
    bool loads;
  };
  const std::vector<Case> cases = {
      {"empty file", "", false},
      {"half a header", good.substr(0, 9), false},
      {"no pages", with_header(no_pages), false},
      {"tables past the end", with_header(tables_past), false},
      {"more pages than the file holds", with_header(too_many), false},
      {"title cut short", cut_title, true},
      {"sections past the end", with_header(index_past), true},
      {"overview after the index", with_header(backwards), true},
      {"page starting past the end", page_entry(2, 0x7FFFFFFF), true},
      {"page running backwards", page_entry(2, 16), true},
      {"last page ending past the file", page_entry(3, 0xFFFFFFFF), true},
  };
  for (const Case& c : cases) {
    // LoadManual acts on the state it finds, opening or loading, so each case has to start from a
    // reset state for the two calls in Install to mean the same.
    ResetManualForTest();
    EXPECT_EQ(Install(c.bytes), c.loads) << c.what;
    EXPECT_EQ(ManualState(), c.loads ? kManualLoaded : kManualOpenFailed) << c.what;
    if (!c.loads) continue;
    // Page 0 and the page after the last are asked for too, so numbers outside the manual go
    // through the same reading code as damaged entries.
    for (int page = 0; page <= PageCount() + 1; ++page) {
      ReadPage(page, 20);
      EXPECT_LE(PageLineCount(), kMaxPageLines) << c.what;
    }
  }
}

TEST_F(ManualTest, PageLinesCrossReferencesAndLineTable) {
  ASSERT_TRUE(Install(Encode(SmallManual({3, 0}, {1}, {"Loading | Printing", ""}))));
  ReadPage(1, 20);
  EXPECT_EQ(PageLineCount(), 3);
  EXPECT_NE(LinePosition(3), 0u);
  EXPECT_EQ(LinePosition(4), 0u);
  EXPECT_EQ(CrossReferenceLine(), "Loading | Printing");
  // An empty page has to replace what page 1 left behind, both the line count and the
  // cross-reference line.
  ReadPage(2, 20);
  EXPECT_EQ(PageLineCount(), 0);
  EXPECT_EQ(CrossReferenceLine(), "");
  // The lines are asked for by page number, although page 2 was read last, and the cross
  // references are not among them.
  EXPECT_EQ(PageLines(1),
            (std::vector<std::string>{"Page 1 line 1", "Page 1 line 2", "Page 1 line 3"}));
}

TEST_F(ManualTest, PageOfMoreThanAHundredLinesShowsTheFirstHundred) {
  // Written by hand: the writer refuses such a page.
  std::string bytes = Encode(SmallManual({1}, {1}));
  const ManualHeader h0 = DecodeManualHeader(reinterpret_cast<const uint8_t*>(bytes.data()));
  std::string page;
  // Each line is a length byte of 3 and three characters, 4 bytes in all, so the 120 lines take
  // 480 bytes.
  for (int i = 1; i <= 120; ++i)
    page += std::string(1, '\x03') + "L" + std::to_string(i % 10) + "x";
  // Sixteen bytes are held free for the header, which can be encoded only when the positions of
  // the later parts are known.
  std::string file(16, '\0');
  file += page;
  ManualHeader h = h0;
  h.table_pos = static_cast<uint32_t>(file.size());
  // The page table holds the start of page 1 and the closing entry, 16 and 16 + 480 = 496. Both
  // values are fixed before the loop body runs, so the bytes appended by it do not shift the
  // second one.
  for (uint32_t v : {16u, static_cast<uint32_t>(file.size())}) {
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<char>(v >> (8 * i)));
  }
  // Two chapter entries of two bytes, lowest first: chapter 1 starts at page 1 and the closing
  // entry is 2. The length 4 is given because the literal contains zero bytes, which would
  // otherwise end the string.
  file += std::string("\x01\x00\x02\x00", 4);
  file += "\x01T";
  // Both sections start at the end of the file, which makes them empty.
  h.overview_pos = h.index_pos = static_cast<uint32_t>(file.size());
  h.page_entries = 2;
  h.chapter_entries = 2;
  EncodeManualHeader(h, reinterpret_cast<uint8_t*>(file.data()));
  ASSERT_TRUE(Install(file));
  ReadPage(1, 20);
  EXPECT_EQ(PageLineCount(), 100);
  // The 20 lines beyond the limit must not be taken for cross references.
  EXPECT_EQ(CrossReferenceLine(), "");
}

TEST_F(ManualTest, DisplayLinesPadCutAndDropBrokenEscapes) {
  struct Case {
    std::string line;
    int width;
    std::string shown;
  };
  // In these strings FF 01 n c shows character c n times, and FF 02 a switches to colour a without
  // taking a column. Padding is itself written as a repeat of blanks: "ABC" in 76 columns needs 73
  // of them, which is 0x49.
  const std::vector<Case> cases = {
      {"ABC", 76, "ABC\xFF\x01\x49 "},                      // 73 blanks
      {"\xFF\x01\x0A-", 76, "\xFF\x01\x0A-\xFF\x01\x42 "},  // 10 columns, 66 blanks
      {"abcdef", 4, "abcd"},                                // cut to the width
      {"\xFF\x01\xC8=", 5, "\xFF\x01\x05="},                // a repeat cut to the width
      {"x\xFF\x02\x1E", 4, "x\xFF\x02\x1E \xFF\x01\x02 "},  // colour kept on a blank
      {"x\xFF\x01\x05", 3, "x\xFF\x01\x02 "},               // a repeat cut short is dropped
      {"x\xFF", 3, "x\xFF\x01\x02 "},
      {std::string("a\0b", 3), 3, "a b"},  // NUL shows as a blank
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DisplayLine(c.line, c.width), c.shown) << c.line;
  }
  // Width counts columns and not bytes: the four-byte repeat gives 10 and the two letters give 2.
  EXPECT_EQ(VisibleWidth("\xFF\x01\x0A-ab"), 12);
  // The later of two colours wins. The literal is split because "b" is a hex digit and would be
  // read as part of the escape before it.
  EXPECT_EQ(LastColourEscape("a\xFF\x02\x1E"
                             "b\xFF\x02\x4F"),
            0x4F);
  EXPECT_EQ(LastColourEscape("\xFF\x01\x02\x02"), -1);  // a repeat of character 2
}

TEST_F(ManualTest, ColourEscapeHoldsForTheFollowingLines) {
  ManualContent c = SmallManual({3}, {1});
  c.pages[0].lines[0] = "red\xFF\x02\x1E";
  ASSERT_TRUE(Install(Encode(c)));
  screen::TextWindow* w = screen::OpenWindow({.col = 2,
                                              .row = 2,
                                              .width = 76,
                                              .height = 20,
                                              .fill_attr = screen::kWhiteOnBlue,
                                              .border_attr = screen::kWhiteOnBlue,
                                              .border = screen::kSingleBorder,
                                              .title_pos = screen::kTitleTopCentre});
  screen::SetWindowShown(true, w);
  // ReadPage draws into the window set here, so this has to come before the page is read.
  SetManualWindow(w);
  ReadPage(1, 20);
  screen::RefreshWindow(w);
  EXPECT_EQ(screen::ScreenText(2, 2, 4), "red ");
  EXPECT_EQ(screen::ScreenAttr(2, 2), 0x1F);
  // "red" fills columns 2 to 4, so the new colour first shows on the blank in column 5.
  EXPECT_EQ(screen::ScreenAttr(5, 2), 0x1E);
  EXPECT_EQ(screen::ScreenAttr(2, 3), 0x1E);  // the next line starts yellow
  // Column 77 is the window's last (2 + 76 - 1) and row 4 holds the third line, so the padding
  // carries the colour too.
  EXPECT_EQ(screen::ScreenAttr(77, 4), 0x1E);
  EXPECT_EQ(screen::ScreenAttr(2, 5), 0x1F);  // past the page: blank rows in the window colour
  // The manual lets go of the window before it is closed, or it would keep a pointer to a window
  // that is gone.
  SetManualWindow(nullptr);
  screen::CloseWindow(&w);
}

TEST_F(ManualTest, OverviewLinesAndGroupsAcrossScreens) {
  // The last 6 columns are 5 for the page number, set to the right, and one blank. Of 20 columns
  // 14 remain for the title, filled up with dots; "Intro" gets 9.
  EXPECT_EQ(OverviewLine("Intro", "3", 20), "Intro.........    3 ");
  // In 12 columns the title is cut to 6 characters and the page number to its 5 columns, losing
  // the final digit.
  EXPECT_EQ(OverviewLine(std::string(30, 'T'), "123456", 12), "TTTTTT12345 ");
  ManualContent c = SmallManual({1, 1, 1}, {1});
  // Integer division sets the first number of the key: 1 for entries 1 to 9, 2 from entry 10, 3
  // from entry 20 and 4 for entry 30.
  for (int i = 1; i <= 30; ++i) {
    c.overview.push_back(
        {std::to_string(1 + i / 10) + "." + std::to_string(i), "Entry " + std::to_string(i), "1"});
  }
  ASSERT_TRUE(Install(Encode(c)));
  // 20-row screens; groups change at entries 10 and 20, each with a blank line before.
  EXPECT_EQ(OverviewScreenCount(), 2);
  EXPECT_EQ(OverviewScreenStart(3), 0u);
}

TEST_F(ManualTest, IndexLayoutHeadingsBreaksAndColumns) {
  ManualContent c = SmallManual({1}, {1});
  // The long topic with one page number is 37 columns wide, and a second number would make it 40,
  // over the 39 available. It therefore breaks before that comma and goes on two blanks in. The
  // entry without a comma near the edge is cut at 39 columns, inside a word. An entry that begins
  // with a blank gets no heading.
  c.index = {"Alpha, 1",
             "Apple, 1, 1",
             "Banana, 1",
             "Long topic name that fills the row, 1, 1, 1, 1",
             "No comma near the end of this long entry's column, 1",
             " continued, 1"};
  ASSERT_TRUE(Install(Encode(c)));
  IndexLayout layout;
  RenderIndexScreen(IndexScreenStart(1), 20, false, &layout);
  // Two columns of 20 rows.
  ASSERT_EQ(layout.cells.size(), 40u);
  EXPECT_EQ(layout.column_width, 39);
  std::vector<std::string> left;
  // Cells run down the left column before the right one, so the first 13 are rows of the left
  // column.
  for (int r = 0; r < 13; ++r) left.push_back(layout.cells[r].text);
  // The heading literals are split after "\xAE" because a following A or B would be read as
  // further hex digits.
  EXPECT_EQ(left, (std::vector<std::string>{"\xAE"
                                            "A\xAF",
                                            "Alpha, 1", "Apple, 1, 1",
                                            "\xAE"
                                            "B\xAF",
                                            "Banana, 1",
                                            "\xAE"
                                            "L\xAF",
                                            "Long topic name that fills the row, 1", "  , 1, 1, 1",
                                            "\xAE"
                                            "N\xAF",
                                            "No comma near the end of this long entr",
                                            "  y's column, 1", " continued, 1", ""}));
  EXPECT_TRUE(layout.cells[0].heading);
  EXPECT_EQ(IndexScreenCount(), 1);
}

TEST_F(ManualTest, HugeIndexStopsAtNinetyNineScreens) {
  ManualContent c = SmallManual({1}, {1});
  // Counting from 100000 gives all topics six digits, which keeps them in alphabetical order. At
  // 40 cells a screen, 5000 entries would need at least 125 screens.
  for (int i = 0; i < 5000; ++i) c.index.push_back("Topic " + std::to_string(100000 + i) + ", 1");
  ASSERT_TRUE(Install(Encode(c)));
  EXPECT_EQ(IndexScreenCount(), kMaxScreens);
  // The start is 0, the value for no screen, even when the count has reached its limit.
  EXPECT_EQ(IndexScreenStart(kScreenTableEntries), 0u);
}

}  // namespace
}  // namespace tarno::manual
