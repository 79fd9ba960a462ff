// The video layer: attribute tables and their choice, the cell primitives, the cursor
// shapes and the exit routine.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/exit.h"
#include "platform/front_end.h"
#include "platform/video.h"
#include "screen/cells.h"
#include "screen/cursor.h"
#include "screen/video_setup.h"
#include "support/memory.h"
#include "tests/screen/screen_env.h"

namespace tarno::screen {
namespace {

TEST(AttrTables, MonochromeFoldsColoursOntoNormalBrightReverseAndBlink) {
  struct Case {
    uint8_t in, out;
  };
  // Bit 0x80 comes through in each case: 0x1E gives 0x0F and 0x9E gives 0x8F. The table must be
  // applied only once, since 0x11 becomes 0x08 and 0x08 would then become 0x0F.
  const Case cases[] = {
      {0x1E, 0x0F},  // yellow on blue: bright
      {0x11, 0x08},  // foreground = background: dark
      {0x70, 0x70},  // reverse
      {0x9E, 0x8F},  // blinking yellow on blue: blinking bright
      {0x77, 0x77}, {0xF7, 0xF7}, {0x71, 0x70}, {0x7F, 0x70}, {0x00, 0x00},
      {0x80, 0x88}, {0x07, 0x07}, {0x08, 0x0F}, {0x8C, 0x8F}, {0x10, 0x70},
      {0x90, 0xF0}, {0x27, 0x07}, {0x2A, 0x0F}, {0xA2, 0x88},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MonoAttrTable()[c.in], c.out) << std::hex << "attribute 0x" << int(c.in);
  }
  // Colour attributes pass unchanged, so the same drawing code can always go through a table.
  for (int a = 0; a < 256; ++a) ASSERT_EQ(ColourAttrTable()[a], a);
}

TEST(VideoSetup, ModeAndOptionsChooseTableSegmentAndSnowCheck) {
  struct Case {
    uint8_t mode;
    std::vector<std::string> args;
    bool mono;
    uint16_t segment;
    bool snow;
  };
  // Modes 0, 2 and 7 or the LCD option choose the monochrome table, but only mode 7 moves the
  // segment to 0xB000. Options match in either case and with one or two dashes, yet only as a
  // whole word: "-lcdx" and a path ending in LCD do not count.
  const Case cases[] = {
      {3, {}, false, 0xB800, false},      {7, {}, true, 0xB000, false},
      {2, {}, true, 0xB800, false},       {0, {}, true, 0xB800, false},
      {3, {"-lcd"}, true, 0xB800, false}, {3, {"--LCD", "-Cs"}, true, 0xB800, true},
      {7, {"-CS"}, true, 0xB000, true},   {3, {"/data/LCD", "-lcdx"}, false, 0xB800, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " args " + std::to_string(c.args.size()));
    StartScreen(25, c.mode, c.args);
    EXPECT_EQ(AttrMap(), c.mono ? MonoAttrTable() : ColourAttrTable());
    EXPECT_EQ(VideoSegment(), c.segment);
    EXPECT_EQ(SnowCheck(), c.snow);
    EXPECT_EQ(ScreenCols(), 80);
    EXPECT_EQ(platform::TextAttribute(), 0x0F);  // bright white on black while running
  }
  ResetWindowsForTest();
}

// A 10-cell row of '.' in 0x07, with guard cells behind it.
struct Row10 {
  // Ten cells take bytes 0 to 19; the two guard cells behind them take 20 to 23.
  std::array<uint8_t, 24> cells{};
  Row10() {
    for (size_t i = 0; i < cells.size(); i += 2) cells[i] = '.', cells[i + 1] = 0x07;
  }
  std::string chars() const {
    std::string s;
    for (int i = 0; i < 10; ++i) s.push_back(static_cast<char>(cells[i * 2]));
    return s;
  }
  std::vector<int> attrs(int n) const {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(cells[i * 2 + 1]);
    return v;
  }
  // Looks at the guards' characters only, so a test that paints attributes has to check those
  // itself.
  bool guards_intact() const { return cells[20] == '.' && cells[22] == '.'; }
};

TEST(WriteText, EscapesAttributesAndEnds) {
  struct Case {
    const char* name;
    std::string text;
    uint8_t attr;
    std::string chars;
    std::vector<int> attrs;  // of the first cells
  };
  using namespace std::string_literals;
  // After 0xFF, byte 2 sets a new attribute and byte 1 repeats a character by a count; another
  // byte is plain text. Fewer than three bytes after 0xFF end the text, which is why a change of
  // attribute at the very end stops. The s suffix keeps NULs inside the strings, and "C" stands
  // apart because "\x4FC" would be read as one escape.
  const Case cases[] = {
      {"attribute change",
       "AB\xFF\x02\x4F"
       "C"s,
       0x1E,
       "ABC.......",
       {0x1E, 0x1E, 0x4F, 0x07}},
      {"attribute change at the end stops",
       "AB\xFF\x02\x4F"s,
       0x1E,
       "AB........",
       {0x1E, 0x1E, 0x07}},
      {"repeat", "\xFF\x01\x05-x"s, 0x1E, "-----x....", {0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x07}},
      {"repeat of character 0 sets attributes only",
       "\xFF\x01\x03\x00"s,
       0x4F,
       "..........",
       {0x4F, 0x4F, 0x4F, 0x07}},
      {"attribute 0 keeps colours", "XY"s, 0, "XY........", {0x07, 0x07}},
      {"other byte after 0xFF is a character",
       "\xFF"
       "xyz"s,
       0x1E,
       "xyz.......",
       {0x1E, 0x1E, 0x1E, 0x07}},
      {"0xFF with too little after it ends", "A\xFFxy"s, 0x1E, "A.........", {0x1E, 0x07}},
      {"NUL ends the text", "AB\0CD"s, 0x1E, "AB........", {0x1E, 0x1E, 0x07}},
      {"limit stops the run", "0123456789ABCDEF"s, 0x1E, "0123456789", {0x1E}},
      {"repeat stops at the limit", "\xFF\x01\xC8*"s, 0x1E, "**********", {0x1E}},
  };
  for (const Case& c : cases) {
    Row10 row;
    // The row is 10 cells wide and the limit is a byte offset: 10 * 2 = 20, where the guards
    // begin.
    WriteText(1, 1, c.attr, kAlongRow, 10, 20, row.cells.data(), c.text);
    EXPECT_EQ(row.chars(), c.chars) << c.name;
    EXPECT_EQ(row.attrs(static_cast<int>(c.attrs.size())), c.attrs) << c.name;
    EXPECT_TRUE(row.guards_intact()) << c.name;
  }
}

TEST(WriteText, DownwardsStopsBeforeTheCellAtTheLimit) {
  // A 3 x 4 buffer; the limit is the offset of cell (2, 4).
  std::array<uint8_t, 24> buf{};
  buf.fill('.');
  // Each step down adds 3 * 2 = 6 bytes, so the offsets are 2, 8, 14 and 20. The last equals the
  // limit: "d" is not written, and 20 comes back as the end.
  const int end = WriteText(2, 1, 0x1E, kDownColumn, 3, 20, buf.data(), "abcd");
  EXPECT_EQ(buf[(0 * 3 + 1) * 2], 'a');
  EXPECT_EQ(buf[(1 * 3 + 1) * 2], 'b');
  EXPECT_EQ(buf[(2 * 3 + 1) * 2], 'c');
  EXPECT_EQ(buf[(3 * 3 + 1) * 2], '.');
  EXPECT_EQ(end, 20);
  // Starting at or past the limit, or before the buffer, writes nothing.
  WriteText(2, 4, 0x1E, kAlongRow, 3, 20, buf.data(), "z");
  // Row 0 gives the offset -6, in front of the buffer.
  WriteText(1, 0, 0x1E, kAlongRow, 3, 20, buf.data(), "z");
  EXPECT_EQ(std::count(buf.begin(), buf.end(), 'z'), 0);
}

TEST(PaintAttr, KeepsCharactersAndStopsAtTheLimit) {
  Row10 row;
  // From column 8 only 10 - 8 + 1 = 3 cells are left of the 50 asked for.
  PaintAttr(8, 1, 0x4F, kAlongRow, 10, 20, row.cells.data(), 50);
  EXPECT_EQ(row.chars(), "..........");
  EXPECT_EQ(row.attrs(10), (std::vector<int>{7, 7, 7, 7, 7, 7, 7, 0x4F, 0x4F, 0x4F}));
  EXPECT_EQ(row.cells[21], 0x07);  // guard
}

// PutRect and CopyRun on the screen: mapping through the table, the source skip, and
// snow-safe copies to colour video memory that skip the table.
TEST(CellCopies, MapThroughTheTableUnlessSnowSafeOnColourMemory) {
  struct Case {
    uint8_t mode;
    std::vector<std::string> args;
    bool put_mapped;  // PutRect onto the screen
    bool run_mapped;  // CopyRun onto the screen
  };
  // With -CS both calls skip the table on colour memory. In mode 7 they differ: PutRect still
  // maps, while CopyRun does not.
  const Case cases[] = {
      {7, {}, true, true},
      {3, {"-LCD"}, true, true},
      {3, {"-LCD", "-CS"}, false, false},
      {7, {"-CS"}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " args " + std::to_string(c.args.size()));
    StartScreen(25, c.mode, c.args);
    const uint8_t* v = platform::VideoMemory();
    // A 3 x 2 block out of a source 4 cells wide.
    const uint8_t src[] = {'a', 0x1E, 'b', 0x11, 'c', 0x1E, 'X', 0x4F,
                           'd', 0x11, 'e', 0x1E, 'f', 0x11, 'Y', 0x4F};
    // A copy of the screen, while v keeps showing the live one.
    std::vector<uint8_t> before(v, v + kFullScreenBytes);
    // Copies 3 x 2 cells and skips one source cell after each row, so "X" and "Y" must not appear.
    PutRect(5, 3, 3, 2, 1, platform::VideoMemory(), src);
    const uint8_t yellow = c.put_mapped ? 0x0F : 0x1E, dark = c.put_mapped ? 0x08 : 0x11;
    EXPECT_EQ(ScreenText(5, 3, 3), "abc");
    EXPECT_EQ(ScreenText(5, 4, 3), "def");
    EXPECT_EQ(ScreenAttr(5, 3), yellow);
    EXPECT_EQ(ScreenAttr(6, 3), dark);
    EXPECT_EQ(ScreenAttr(5, 4), dark);
    EXPECT_EQ(ScreenAttr(6, 4), yellow);
    // The block has 3 * 2 cells of 2 bytes, so at most 12 bytes may differ. Fewer is possible
    // where a byte already had the new value.
    int changed = 0;
    for (int i = 0; i < kFullScreenBytes; ++i) changed += v[i] != before[i];
    EXPECT_LE(changed, 12) << "PutRect wrote outside its block";

    // Into an ordinary buffer the table applies whatever the snow switch says.
    std::vector<uint8_t> buf(kFullScreenBytes, 0);
    PutRect(1, 1, 1, 1, 0, buf.data(), src);
    EXPECT_EQ(buf[1], 0x0F);

    // CopyRun takes each cell from the same place in the source as it has on the screen, so the
    // source is a whole screen with "k" in column 10 of rows 1 to 3.
    std::vector<uint8_t> from(kFullScreenBytes, 0);
    for (int r = 1; r <= 3; ++r)
      from[((r - 1) * 80 + 9) * 2] = 'k', from[((r - 1) * 80 + 9) * 2 + 1] = 0x1E;
    CopyRun(10, 1, 3, kDownColumn, platform::VideoMemory(), from.data());
    EXPECT_EQ(ScreenChar(10, 3), 'k');
    EXPECT_EQ(ScreenAttr(10, 3), c.run_mapped ? 0x0F : 0x1E);
    // The run is three cells long, and row 4 must stay as it was.
    EXPECT_NE(ScreenChar(10, 4), 'k');
  }
  ResetWindowsForTest();
}

TEST(RequireLines, ReportsTheNeedAndWaitsFourSeconds) {
  StartScreen(25);
  EXPECT_TRUE(RequireLines(1));
  EXPECT_TRUE(RequireLines(25));
  const int64_t start = platform::CurrentFrontEnd().MonotonicMs();
  // The message goes on the row after the cursor's: from row 5 it lands on row 6 and leaves the
  // cursor on row 7.
  platform::GotoXY(1, 5);
  EXPECT_FALSE(RequireLines(43));
  // Measured as a difference, since the clock need not stand at 0 here.
  EXPECT_GE(platform::CurrentFrontEnd().MonotonicMs() - start, 4000);
  EXPECT_EQ(app::ScreenRow(6), "Unsupported Video Mode, Not Enough Lines Available.  Needs :43");
  EXPECT_EQ(platform::WhereY(), 7);

  StartScreen(50);
  EXPECT_TRUE(RequireLines(43));
  EXPECT_FALSE(RequireLines(51));
  ResetWindowsForTest();
}

TEST(Cursor, FourShapesToggleAndTheExitRoutines) {
  // Set up by hand instead of with StartScreen, because the cursor shape, position and colours
  // have to be in place before CursorModuleWork records them as the start-up state.
  app::ResetProcess();
  ResetWindowsForTest();
  ResetVideoSetupForTest();
  ResetCursorForTest();
  app::UseScript("");
  platform::SetCursorShape(6, 7);
  platform::SetCursorPosition(4, 9);
  platform::SetTextAttribute(0x1E);
  CursorModuleWork();
  KeyboardModuleWork();
  WindowModuleWork();
  const CursorState s = StartupCursor();
  EXPECT_EQ(s.start_line, 6);
  EXPECT_EQ(s.end_line, 7);
  // The hardware position (4, 9) counts from 0, CursorState from 1.
  EXPECT_EQ(s.row, 5);
  EXPECT_EQ(s.col, 10);
  EXPECT_EQ(NormalCursor().start_line, 6);
  EXPECT_EQ(BlockCursor().start_line, 0);
  EXPECT_EQ(BlockCursor().end_line, 7);
  // 0x36 contains bit 0x20, which turns the cursor off.
  EXPECT_EQ(HiddenCursor().start_line, 0x36);
  EXPECT_EQ(StartupColours(), 0x1E);

  CursorState mine{1, 2, 3, 4};
  ToggleInsertCursor(&mine);
  EXPECT_EQ(mine.start_line, 0);
  EXPECT_EQ(platform::GetHardwareCursor().start_line, 0);
  EXPECT_EQ(mine.row, 3);  // the position stays
  ToggleInsertCursor(&mine);
  EXPECT_EQ(mine.start_line, 6);

  SetCursorShape(HiddenCursor());
  CursorState at{0, 0, 12, 30};
  SetCursorPosition(at);
  EXPECT_EQ(platform::GetHardwareCursor().row, 11);
  EXPECT_EQ(platform::GetHardwareCursor().col, 29);
  EXPECT_GT(support::HeapBytesInUse(), 0u);  // the under-image
  // At exit: the start-up shape and colours come back and the under-image is released.
  try {
    // Here the call ends in a ProgramExit exception. It is caught so that the state the exit
    // routines leave can be checked.
    platform::ExitProgram(0);
  } catch (const platform::ProgramExit&) {
  }
  EXPECT_EQ(platform::GetHardwareCursor().start_line, 6);
  EXPECT_EQ(platform::TextAttribute(), 0x1E);
  EXPECT_EQ(support::HeapBytesInUse(), 0u);
  ResetWindowsForTest();
}

}  // namespace
}  // namespace tarno::screen
