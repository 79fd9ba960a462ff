// Text windows: the definition layout, opening and its refusals, frames and titles,
// shadows, what hiding and moving leave behind, the buffer operations and banners.
#include "screen/text_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "platform/video.h"
#include "screen/cells.h"
#include "screen/keyboard.h"
#include "screen/video_setup.h"
#include "support/memory.h"
#include "tests/screen/screen_env.h"

namespace tarno::screen {
namespace {

// Code page 437 codes of the single-line frame. The border bytes in the definition test run
// clockwise from the top edge: 196, 191, 179, 217, 196, 192, 179, 218.
constexpr uint8_t H = 196, V = 179, TL = 218, TR = 191, BL = 192, BR = 217;

// Copies the 4000 bytes of an 80 x 25 screen, character then attribute for each cell. It is a
// copy, so later drawing does not change it, and comparing two snapshots catches a stray write in
// either byte of a cell.
std::vector<uint8_t> Snapshot() {
  const uint8_t* v = platform::VideoMemory();
  return std::vector<uint8_t>(v, v + 80 * 25 * 2);
}

// A desktop pattern and one lower window, so that restoring can be told from blanking.
void BusyBackground() {
  // Outside the lower window each cell is 0xB0 in 0x17, which the tests below look for by value.
  // The window's view covers columns 3-42 and rows 3-17, with its frame one cell further out.
  SetDesktopFill(0xB0, 0x17);
  RedrawScreen();
  TextWindow* low = OpenWindow({.col = 3,
                                .row = 3,
                                .width = 40,
                                .height = 15,
                                .fill_attr = kWhiteOnGreen,
                                .border_attr = kYellowOnGreen,
                                .border = kSingleBorder},
                               "Low");
  // The rows go into the buffer while the window is still hidden and reach the screen together
  // when it is shown. Tests that uncover this window expect its 0x2F cells back.
  for (int r = 1; r <= 15; ++r)
    WindowWrite("low window text " + std::to_string(r), 0x2F, 1, r, low);
  SetWindowShown(true, low);
}

// Opens a window with a frame but leaves it hidden, so the caller must show it. The position and
// size are those of the view; the frame lies one cell outside on each side. Returns null when
// OpenWindow refuses the size or memory runs out.
TextWindow* Framed(int col, int row, int width, int height, uint8_t shadow = 0x08,
                   uint8_t title_pos = 1, const char* title = "") {
  return OpenWindow({.col = col,
                     .row = row,
                     .width = width,
                     .height = height,
                     .fill_attr = kWhiteOnBlue,
                     .border_attr = kYellowOnBlue,
                     .shadow_attr = shadow,
                     .border = kSingleBorder,
                     .title_pos = title_pos},
                    title);
}

using ScreenWindows = ScreenTest;

// The layout is one byte for the number, two each for column and row, then single bytes for width,
// height and three attributes, eight border characters and the title position: 19 in all. The
// column is signed: EC FF is 0xFFEC, or -20, and 34 01 is 0x134, or 308.
TEST_F(ScreenWindows, DefinitionBytesDecodeAndEncodeLittleEndian) {
  const uint8_t bytes[kWindowDefinitionBytes] = {7,    0xEC, 0xFF, 0x34, 0x01, 10,  3,
                                                 0x1F, 0x1E, 0x08, 196,  191,  179, 217,
                                                 196,  192,  179,  218,  4};
  const WindowDefinition d = DecodeWindowDefinition(bytes);
  EXPECT_EQ(d.number, 7);
  EXPECT_EQ(d.col, -20);
  EXPECT_EQ(d.row, 0x134);
  EXPECT_EQ(d.width, 10);
  EXPECT_EQ(d.height, 3);
  EXPECT_EQ(d.fill_attr, 0x1F);
  EXPECT_EQ(d.border_attr, 0x1E);
  EXPECT_EQ(d.shadow_attr, 0x08);
  EXPECT_EQ(d.border, kSingleBorder);
  EXPECT_EQ(d.title_pos, 4);
  // Encoding the decoded definition must give the same 19 bytes, including the out-of-range
  // position: the codec keeps -20 and 308, and only OpenWindow changes them.
  uint8_t back[kWindowDefinitionBytes] = {};
  EncodeWindowDefinition(d, back);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 19), std::vector<uint8_t>(bytes, bytes + 19));

  TextWindow* w = OpenWindow(d, "Title");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->number, 7);
  EXPECT_EQ(w->col, 1);  // -20 would leave nothing on the screen
  EXPECT_EQ(w->row, 1);  // so would row 308
  EXPECT_STREQ(w->title, "Title");
}

TEST_F(ScreenWindows, OpenRefusesBadSizesAndExhaustedMemoryLeavingNothingBehind) {
  TextWindow* keep = Framed(5, 5, 10, 3);
  const size_t heap = support::HeapBytesInUse();
  struct Case {
    int width, height;
  };
  // Cut to one byte, 300 would be 44 and pass as a valid width, so the size has to be checked
  // before any narrowing.
  for (const Case c :
       {Case{0, 3}, Case{81, 3}, Case{10, 0}, Case{10, 26}, Case{-1, 3}, Case{300, 3}}) {
    EXPECT_EQ(Framed(1, 1, c.width, c.height), nullptr) << c.width << " x " << c.height;
  }
  // The largest size allowed. The frame then lies wholly off the screen, and that is no reason to
  // refuse.
  EXPECT_NE(Framed(1, 1, 80, 25), nullptr);
  TextWindow* big = TopWindow();
  CloseWindow(&big);
  // Room for the record but not the buffer, then not even the record.
  for (size_t room : {sizeof(TextWindow) + 40, size_t{10}}) {
    // The limit is a total, so it is set relative to what is already in use. A 40 x 10 buffer has
    // 400 cells and cannot fit in the 40 bytes left after the record, so the second allocation
    // fails and the record must be given back.
    support::SetHeapLimitForTest(heap + room);
    EXPECT_EQ(Framed(1, 1, 40, 10), nullptr);
    support::SetHeapLimitForTest(0);
  }
  // An unchanged byte count shows that the failed opens gave back what they took. The links show
  // that no failed window was put on the stack: `keep` is still both its top and its bottom.
  EXPECT_EQ(support::HeapBytesInUse(), heap);
  EXPECT_EQ(TopWindow(), keep);
  EXPECT_EQ(BottomWindow(), keep);
  EXPECT_EQ(keep->above, nullptr);
}

// A position stands as long as one cell of the window is on the screen. With width 10, column -8
// puts the last column at -8 + 10 - 1 = 1 and is kept; column -9 puts it at 0 and becomes 1.
// Column and row are judged separately, so a bad column leaves a good row alone.
TEST_F(ScreenWindows, WindowTooFarOutGoesToColumnOrRowOne) {
  struct Case {
    int col, row, width, height;
    int want_col, want_row;
  };
  const Case cases[] = {
      {-20, 5, 10, 3, 1, 5}, {-5, 5, 10, 3, -5, 5},          {-8, 5, 10, 3, -8, 5},
      {-9, 5, 10, 3, 1, 5},  {81, 5, 10, 3, 1, 5},           {80, 5, 10, 3, 80, 5},
      {5, -1, 10, 3, 5, -1}, {5, -2, 10, 3, 5, 1},           {5, 26, 10, 3, 5, 1},
      {5, 25, 10, 3, 5, 25}, {INT_MIN, INT_MAX, 1, 1, 1, 1}, {INT_MAX, INT_MIN, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    // INT_MAX plus a width of 1 overflows an int, so the last two cases need the far edge worked
    // out without that sum.
    TextWindow* w = OpenWindow({.col = c.col,
                                .row = c.row,
                                .width = c.width,
                                .height = c.height,
                                .fill_attr = kWhiteOnBlue,
                                .border_attr = 0,
                                .border = kNoBorder});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->col, c.want_col) << c.col << "," << c.row;
    EXPECT_EQ(w->row, c.want_row) << c.col << "," << c.row;
    CloseWindow(&w);
  }
}

TEST_F(ScreenWindows, WindowAtColumnMinusFiveShowsItsLastFourColumns) {
  BusyBackground();
  const std::vector<uint8_t> before = Snapshot();
  TextWindow* w = OpenWindow({.col = -5,
                              .row = 20,
                              .width = 10,
                              .height = 3,
                              .fill_attr = kWhiteOnRed,
                              .border_attr = 0,
                              .border = kNoBorder});
  // Buffer column n lands on screen column n - 6, so G, the seventh, is on column 1 and J on
  // column 4. Column 5 is already desktop.
  WindowWrite("ABCDEFGHIJ", 0x4F, 1, 2, w);
  SetWindowShown(true, w);
  EXPECT_EQ(ScreenText(1, 21, 5), std::string("GHIJ") + char(0xB0));
  EXPECT_EQ(ScreenAttr(4, 21), 0x4F);
  EXPECT_EQ(ScreenAttr(5, 21), 0x17);
  // Writing into the part off the screen does not wrap onto the row above.
  WindowWrite("xyz", 0x4F, 1, 3, w);
  // The write began at column -5 of row 22. Without clipping, its cell offset would be that of
  // column 75 in row 21, so that is where a wrapped write would show.
  EXPECT_EQ(ScreenText(75, 21, 6), std::string(6, char(0xB0)));
  EXPECT_EQ(ScreenText(1, 22, 4), "    ");
  SetWindowShown(false, w);
  EXPECT_EQ(Snapshot(), before);
}

// One window's frame line: horizontal from (col, row) or vertical downwards.
std::string Line(int col, int row, int len, bool vertical) {
  std::string s;
  for (int i = 0; i < len; ++i) {
    s.push_back(static_cast<char>(vertical ? ScreenChar(col, row + i) : ScreenChar(col + i, row)));
  }
  return s;
}

// Builds the expected frame line. `at` counts from 0 at the corner, so 1 is the first cell after
// it. The title replaces as many cells as it is long, which keeps the line at `len`: with 12 cells
// and "Abc" at 8, the title takes 8-10 and the corner stays at 11. An empty title leaves the line
// plain.
std::string Edge(uint8_t first, uint8_t fill, uint8_t last, int len, const std::string& title,
                 int at) {
  std::string s(len, char(fill));
  s.front() = char(first);
  s.back() = char(last);
  if (!title.empty()) s.replace(at, title.size(), title);
  return s;
}

// Positions 0-2 lie on the top line, 3-5 on the bottom, 6-8 down the left side and 9-11 down the
// right, in the order start, middle, end. Other numbers draw no title.
TEST_F(ScreenWindows, TitlesInEveryPosition) {
  // The view is at (10, 5), 20 x 3: the frame runs from (9, 4) to (30, 8).
  struct Case {
    int pos;
    const char* title;
    int width;
    std::string want;
  };
  const std::string help = "Help";
  // A middle title starts at half the free room: "Help" in 20 columns at (20 - 4) / 2 = 8. "AB" in
  // 3 rows gives 0, which is the corner, so it starts at 1. An end title stops just before the far
  // corner: "Abc" in 10 columns starts at 10 - 3 + 1 = 8. One that is too long starts at 1 and is
  // cut to the width or height of the view.
  const Case cases[] = {
      {1, "Help", 20, Edge(TL, H, TR, 22, "Help", 8)},
      {2, "Abc", 10, Edge(TL, H, TR, 12, "Abc", 8)},
      {0, "Abc", 20, Edge(TL, H, TR, 22, "Abc", 1)},
      {3, "Abc", 20, Edge(BL, H, BR, 22, "Abc", 1)},
      {4, "Help", 20, Edge(BL, H, BR, 22, "Help", 8)},
      {5, "Abc", 20, Edge(BL, H, BR, 22, "Abc", 18)},
      {6, "AB", 20, Edge(TL, V, BL, 5, "AB", 1)},
      {7, "AB", 20, Edge(TL, V, BL, 5, "AB", 1)},
      {8, "A", 20, Edge(TL, V, BL, 5, "A", 3)},
      {9, "A", 20, Edge(TR, V, BR, 5, "A", 1)},
      {10, "A", 20, Edge(TR, V, BR, 5, "A", 1)},
      {11, "AB", 20, Edge(TR, V, BR, 5, "AB", 2)},
      {0, "Too long for the line", 10, Edge(TL, H, TR, 12, "Too long f", 1)},
      {8, "Cut", 20, Edge(TL, V, BL, 5, "Cut", 1)},
      {12, "Help", 20, Edge(TL, H, TR, 22, "", 0)},
      {255, "Help", 20, Edge(TL, H, TR, 22, "", 0)},
  };
  for (const Case& c : cases) {
    TextWindow* w = Framed(10, 5, c.width, 3, 0, static_cast<uint8_t>(c.pos), c.title);
    SetWindowShown(true, w);
    const int len = static_cast<int>(c.want.size());
    std::string got;
    // Picks the frame side that the position belongs to. Numbers from 12 up belong to none, so the
    // top line is read and must be plain.
    if (c.pos <= 2 || c.pos >= 12)
      got = Line(9, 4, len, false);
    else if (c.pos <= 5)
      got = Line(9, 8, len, false);
    else if (c.pos <= 8)
      got = Line(9, 4, len, true);
    else
      got = Line(10 + c.width, 4, len, true);
    EXPECT_EQ(got, c.want) << "position " << c.pos << " title " << c.title;
    EXPECT_EQ(ScreenAttr(9, 4), 0x1E);
    CloseWindow(&w);
  }
}

// A title built in code is not held to the 40 characters of a window file: it is drawn
// whole as long as the frame line has room for it, and only then cut at the frame.
TEST_F(ScreenWindows, LongTitlesAreCutOnlyByTheirFrameLine) {
  const std::string title(60, 'T');
  TextWindow* w = Framed(2, 5, 70, 3, 0, 0, title.c_str());
  EXPECT_EQ(std::string(w->title), title);
  SetWindowShown(true, w);
  EXPECT_EQ(Line(1, 4, 72, false), Edge(TL, H, TR, 72, title, 1));
  CloseWindow(&w);
  // Two cuts apply here. The window keeps 80 of the 90 characters, and the frame line, 80 cells
  // with its corners, has room for 78 of those.
  const std::string longest(90, 'L');
  w = Framed(2, 5, 78, 3, 0, 0, longest.c_str());
  EXPECT_EQ(std::string(w->title), std::string(80, 'L')) << "kept up to an 80-column frame's room";
  SetWindowShown(true, w);
  EXPECT_EQ(Line(1, 4, 80, false), Edge(TL, H, TR, 80, std::string(78, 'L'), 1));
}

// With the restore switch off, the frame and the view go blank in attribute 15 and the
// shadow cells keep their characters in attribute 15.
TEST_F(ScreenWindows, HidingTheTopWindowRestoresOrBlanksFrameAndShadowCells) {
  struct Case {
    int col, row, width, height;
    bool restore = true;
  };
  // On the screen, cut on the left, cut at the bottom right; with the restore switch off,
  // the shadow on the desktop pattern and, cut on the left, on the lower window's text.
  for (const Case c : {Case{20, 6, 30, 8}, Case{-3, 10, 12, 4}, Case{70, 22, 20, 6},
                       Case{50, 19, 20, 3, false}, Case{-3, 10, 12, 4, false}}) {
    StartScreen();
    BusyBackground();
    // With the restore switch on, the expected screen is simply the one from before the window
    // opened. With it off, the loops below rework this copy cell by cell.
    std::vector<uint8_t> expected = Snapshot();
    const std::vector<uint8_t> before = expected;
    if (!c.restore) {
      auto cell = [&expected](int x, int y) { return &expected[((y - 1) * 80 + (x - 1)) * 2]; };
      // The view ends at col + width - 1, so the frame's right side is at col + width and the
      // shadow one further. For the window at (50, 19), 20 x 3, the frame runs to (70, 22) and the
      // shadow is column 71, rows 19-23, and row 23, columns 50-71.
      const int right = c.col + c.width, bottom = c.row + c.height;  // the frame's far edges
      // The ranges are clipped to the screen because two of the windows hang over an edge; without
      // that, `cell` would index outside the copy.
      for (int y = std::max(c.row - 1, 1); y <= std::min(bottom, 25); ++y) {
        for (int x = std::max(c.col - 1, 1); x <= std::min(right, 80); ++x) {
          cell(x, y)[0] = ' ';
          cell(x, y)[1] = 15;
        }
      }
      for (int y = std::max(c.row, 1); y <= std::min(bottom + 1, 25); ++y) {
        if (right + 1 <= 80) cell(right + 1, y)[1] = 15;
      }
      for (int x = std::max(c.col, 1); x <= std::min(right + 1, 80); ++x) {
        if (bottom + 1 <= 25) cell(x, bottom + 1)[1] = 15;
      }
    }
    TextWindow* w = Framed(c.col, c.row, c.width, c.height, 0x08, 1, "Top");
    WindowWrite("some text", 0x1F, 2, 2, w);
    SetWindowShown(true, w);
    // Without this check, a window that was never drawn would pass the comparison after hiding.
    EXPECT_NE(Snapshot(), before);
    // Bit 5 of the start line switches the hardware cursor off. It must be off while the window is
    // up and still off after it is hidden.
    EXPECT_EQ(platform::GetHardwareCursor().start_line & 0x20, 0x20);
    // The switch changes only once the window is up, so the case tests hiding alone, and it goes
    // back on before the next case.
    SetRestoreFromUnderImage(c.restore);
    SetWindowShown(false, w);
    SetRestoreFromUnderImage(true);
    EXPECT_EQ(Snapshot(), expected) << "window at " << c.col << "," << c.row;
    EXPECT_TRUE(platform::CursorHidden(platform::GetHardwareCursor()));
  }
}

TEST_F(ScreenWindows, ShadowDarkensTheCellsRightOfAndBelowTheFrame) {
  BusyBackground();
  TextWindow* w = Framed(50, 20, 10, 2, 0x08);
  SetWindowShown(true, w);
  // Frame (49, 19)-(60, 22); shadow column 61 rows 20-23, shadow row 23 columns 50-61.
  for (int r = 20; r <= 23; ++r) EXPECT_EQ(ScreenAttr(61, r), 0x08) << r;
  for (int c = 50; c <= 61; ++c) EXPECT_EQ(ScreenAttr(c, 23), 0x08) << c;
  EXPECT_EQ(ScreenChar(61, 20), 0xB0);  // the character underneath stays
  // The shadow is the frame's outline moved one cell right and down. The cell beside the frame's
  // top line, the one below its left side and the one past the shadow column therefore keep the
  // desktop's 0x17.
  EXPECT_EQ(ScreenAttr(61, 19), 0x17);
  EXPECT_EQ(ScreenAttr(49, 23), 0x17);
  EXPECT_EQ(ScreenAttr(62, 21), 0x17);
}

TEST_F(ScreenWindows, HiddenWindowChangesOnlyItsBufferUntilShown) {
  BusyBackground();
  const std::vector<uint8_t> before = Snapshot();
  TextWindow* w = Framed(30, 10, 20, 3);
  WindowWrite("hello", 0x1E, 2, 2, w);
  WindowPaintAttr(3, 0x4E, 1, 1, w);
  ClearWindow(w);
  // ClearWindow has wiped the first "hello" from the buffer, so it is written again. Buffer cell
  // (2, 2) of a window at (30, 10) is screen cell (31, 11).
  WindowWrite("hello", 0x1E, 2, 2, w);
  EXPECT_EQ(Snapshot(), before);
  SetWindowShown(true, w);
  EXPECT_EQ(ScreenText(31, 11, 5), "hello");
  EXPECT_EQ(ScreenAttr(31, 11), 0x1E);
  EXPECT_EQ(ScreenAttr(30, 11), 0x1F);
}

TEST_F(ScreenWindows, StackLinksWhenClosing) {
  TextWindow* a = Framed(1, 1, 5, 1);
  CloseWindow(&a);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(TopWindow(), nullptr);
  EXPECT_EQ(BottomWindow(), nullptr);
  // CloseWindow set `a` to null above, so a second close through the same pointer is refused
  // instead of freeing the record again.
  EXPECT_EQ(CloseWindow(&a), kNullWindow);

  // Each opened window goes on top, giving a, b, c from the bottom. Closing a leaves b, c, and
  // bringing b to the front gives c, b. That step moves the bottom window, so both end pointers
  // change as well as the links between the two.
  a = Framed(1, 1, 5, 1);
  TextWindow* b = Framed(3, 3, 5, 1);
  TextWindow* c = Framed(5, 5, 5, 1);
  CloseWindow(&a);
  EXPECT_EQ(BottomWindow(), b);
  EXPECT_EQ(b->below, nullptr);
  EXPECT_EQ(TopWindow(), c);
  BringToFront(b);
  EXPECT_EQ(TopWindow(), b);
  EXPECT_EQ(BottomWindow(), c);
  EXPECT_EQ(c->above, b);
  EXPECT_EQ(b->below, c);
  CloseWindow(&b);
  EXPECT_EQ(TopWindow(), c);
  EXPECT_EQ(c->above, nullptr);
  CloseAllWindows();
  EXPECT_EQ(TopWindow(), nullptr);
  EXPECT_EQ(BottomWindow(), nullptr);
}

TEST_F(ScreenWindows, NullWindowIsRefusedOrWritesOnTheScreen) {
  // The strings start non-empty so that the refused read can be seen to clear its output.
  std::string chars = "x", attrs = "y";
  EXPECT_EQ(SetWindowShown(true, nullptr), kNullWindow);
  EXPECT_EQ(MoveWindowTo(1, 1, nullptr), kNullWindow);
  EXPECT_EQ(ScrollWindow(1, nullptr), kNullWindow);
  EXPECT_EQ(WindowReadCells(1, 1, 1, &chars, &attrs, nullptr), kNullWindow);
  EXPECT_TRUE(chars.empty());
  // With rows this large, (row - 1) * 80 overflows an int, so clipping has to come before the cell
  // offset is worked out.
  WindowWrite("far", 0x4E, INT_MAX, INT_MAX, nullptr);
  WindowWrite("far", 0x4E, INT_MIN, 2, nullptr);
  WindowPaintAttr(INT_MAX, 0x4E, INT_MAX, INT_MIN, nullptr);
  WindowWrite("direct", 0x4E, 3, 7, nullptr);
  EXPECT_EQ(ScreenText(3, 7, 6), "direct");
  EXPECT_EQ(ScreenAttr(3, 7), 0x4E);
}

TEST_F(ScreenWindows, ScrollKeepsColoursOfTheVacatedRow) {
  TextWindow* w = OpenWindow({.col = 10,
                              .row = 10,
                              .width = 3,
                              .height = 3,
                              .fill_attr = kGreyOnBlack,
                              .border_attr = 0,
                              .border = kNoBorder});
  WindowWrite("aaa", 0x11, 1, 1, w);
  WindowWrite("bbb", 0x22, 1, 2, w);
  WindowWrite("ccc", 0x33, 1, 3, w);
  SetWindowShown(true, w);
  // 1 scrolls up and 0 scrolls down. Characters and colours move together, but the vacated row is
  // blanked in the colours it already had. After scrolling up the rows are 0x22, 0x33, 0x33, the
  // last one blank; scrolling down then leaves row 1 blank in 0x22.
  ScrollWindow(1, w);
  EXPECT_EQ(ScreenText(10, 10, 3), "bbb");
  EXPECT_EQ(ScreenText(10, 11, 3), "ccc");
  EXPECT_EQ(ScreenText(10, 12, 3), "   ");
  EXPECT_EQ(ScreenAttr(10, 10), 0x22);
  EXPECT_EQ(ScreenAttr(12, 12), 0x33);
  ScrollWindow(0, w);
  EXPECT_EQ(ScreenText(10, 10, 3), "   ");
  EXPECT_EQ(ScreenAttr(10, 10), 0x22);
  EXPECT_EQ(ScreenText(10, 11, 3), "bbb");
  EXPECT_EQ(ScreenText(10, 12, 3), "ccc");
}

TEST_F(ScreenWindows, CellsReadAndWriteWithinOneRow) {
  TextWindow* w = OpenWindow({.col = 10,
                              .row = 10,
                              .width = 6,
                              .height = 2,
                              .fill_attr = kGreyOnBlack,
                              .border_attr = 0,
                              .border = kNoBorder});
  WindowWrite("abcdef", 0x1E, 1, 1, w);
  std::string chars, attrs;
  WindowReadCells(4, 1, 10, &chars, &attrs, w);
  EXPECT_EQ(chars, "def");
  EXPECT_EQ(attrs, "\x1E\x1E\x1E");
  // Just past the width, before column 1, just past the height and above row 1. On the first pass
  // the strings still hold the three cells read above, so a read that starts outside must clear
  // them.
  for (auto [col, row] : {std::pair{7, 1}, {0, 1}, {1, 3}, {1, 0}}) {
    WindowReadCells(col, row, 2, &chars, &attrs, w);
    EXPECT_TRUE(chars.empty() && attrs.empty()) << col << "," << row;
    WindowWriteCells(col, row, 2, "zz", "zz", w);
  }
  SetWindowShown(true, w);
  // Nine cells are asked for from column 5 of 6, so only X and Y are stored, at screen columns 14
  // and 15.
  WindowWriteCells(5, 2, 9, "XYZW", "\x4F\x4F\x4F\x4F", w);
  EXPECT_EQ(ScreenText(10, 11, 6), "    XY");
  EXPECT_EQ(ScreenAttr(15, 11), 0x4F);
  EXPECT_EQ(ScreenChar(16, 11), ' ');  // past the buffer's row
  EXPECT_EQ(ScreenChar(10, 12), ' ');  // not carried onto the next row
}

TEST_F(ScreenWindows, RecolourChangesOnlyCellsInTheFillAttribute) {
  TextWindow* w = OpenWindow({.col = 10,
                              .row = 10,
                              .width = 6,
                              .height = 1,
                              .fill_attr = 0x17,
                              .border_attr = 0,
                              .border = kNoBorder});
  WindowWrite("ab", 0x4E, 1, 1, w);
  SetWindowShown(true, w);
  // A cell is recoloured when it has the old fill attribute, so "ab" in 0x4E stays. The window's
  // own fill changes too, which is why ClearWindow then blanks in 0x30.
  RecolourWindow(0x30, w);
  EXPECT_EQ(ScreenAttr(10, 10), 0x4E);
  EXPECT_EQ(ScreenAttr(12, 10), 0x30);
  EXPECT_EQ(w->fill_attr, 0x30);
  ClearWindow(w);
  EXPECT_EQ(ScreenText(10, 10, 2), "  ");
  EXPECT_EQ(ScreenAttr(10, 10), 0x30);
}

TEST_F(ScreenWindows, ViewShowsPartOfALargerBuffer) {
  BusyBackground();
  TextWindow* w = OpenWindow({.col = 50,
                              .row = 5,
                              .width = 10,
                              .height = 6,
                              .fill_attr = kWhiteOnBlue,
                              .border_attr = kYellowOnBlue,
                              .border = kSingleBorder});
  // Each buffer row is filled with its own number, so a digit on the screen tells which row is
  // showing there.
  for (int r = 1; r <= 6; ++r) WindowWrite(std::string(10, char('0' + r)), 0x1F, 1, r, w);
  SetWindowShown(true, w);
  // The arguments move the left, top, right and bottom edges; a negative one pulls its edge
  // inwards. Here the top drops by 2 (row 5 to 7), the right comes in by 5 (width 10 to 5) and the
  // bottom by 1 (height 6 - 2 - 1 = 3).
  EXPECT_EQ(SetWindowView(0, -2, -5, -1, w), kWindowOk);
  EXPECT_EQ(w->view_col, 50);
  EXPECT_EQ(w->view_row, 7);
  EXPECT_EQ(w->view_width, 5);
  EXPECT_EQ(w->view_height, 3);
  EXPECT_EQ(w->cursor.row, 7);
  EXPECT_EQ(ScreenText(49, 6, 7), Edge(TL, H, TR, 7, "", 0));
  EXPECT_EQ(ScreenText(50, 7, 6), std::string("33333") + char(V));
  EXPECT_EQ(ScreenText(50, 9, 5), "55555");
  // Nothing of the buffer outside the view, and no frame left where it was.
  EXPECT_EQ(ScreenChar(55, 8), V);
  EXPECT_EQ(ScreenChar(56, 8), 0xB0);
  EXPECT_EQ(ScreenChar(49, 4), 0xB0);
  EXPECT_EQ(ScreenChar(60, 11), 0xB0);
  // Writes outside the view stay in the buffer.
  WindowWrite("!!!!!!!!!!", 0x1F, 1, 1, w);
  WindowWrite("??????????", 0x1F, 1, 2, w);
  WindowWrite("##########", 0x1F, 1, 3, w);
  EXPECT_EQ(ScreenChar(52, 5), 0xB0);
  EXPECT_EQ(ScreenChar(52, 6), H);
  EXPECT_EQ(ScreenText(49, 7, 8), std::string(1, char(V)) + "#####" + char(V) + char(0xB0));
  // Refused: outside the buffer, or empty.
  for (auto [l, t, r, b] : {std::array{1, 0, 0, 0},
                            {0, 3, 0, 0},
                            {0, 0, 6, 0},
                            {0, 0, 0, 2},
                            {0, 0, -5, 0},
                            {-3, 0, -3, 0}}) {
    // The amounts count from the current view, not the whole buffer: moving the top out by 3 goes
    // from row 7 to row 4, above the buffer's first row 5. The last two cases would leave a width
    // of 0 and of -1. A refused call leaves the view as it was.
    SetWindowView(l, t, r, b, w);
    EXPECT_EQ(w->view_col, 50);
    EXPECT_EQ(w->view_width, 5);
    EXPECT_EQ(w->view_height, 3);
  }
}

TEST_F(ScreenWindows, StepMovesStopWhileTheViewIsStillOnTheScreen) {
  TextWindow* w = OpenWindow({.col = 1,
                              .row = 1,
                              .width = 3,
                              .height = 2,
                              .fill_attr = kWhiteOnBlue,
                              .border_attr = 0,
                              .border = kNoBorder});
  SetWindowShown(true, w);
  // Directions are 0 up, 1 down, 2 left and 3 right. Two steps left put this 3-wide window at
  // column -1, and the remaining three do nothing.
  for (int i = 0; i < 5; ++i) MoveWindowStep(2, w);
  EXPECT_EQ(w->view_col, -1);  // its last column stays on column 1
  for (int i = 0; i < 5; ++i) MoveWindowStep(0, w);
  EXPECT_EQ(w->view_row, 0);
  for (int i = 0; i < 200; ++i) MoveWindowStep(3, w);
  EXPECT_EQ(w->view_col, 80);
  for (int i = 0; i < 200; ++i) MoveWindowStep(1, w);
  EXPECT_EQ(w->view_row, 25);
  MoveWindowTo(200, 1, w);  // off the screen: refused
  EXPECT_EQ(w->view_col, 80);
  // The move is refused whole: column -1 alone would be allowed, but the row is not, so neither
  // changes. This differs from OpenWindow, which puts a bad coordinate at 1.
  MoveWindowTo(-1, -2, w);  // last column on column 1, nothing on row 1: refused
  EXPECT_EQ(w->view_col, 80);
  MoveWindowTo(-1, 0, w);
  EXPECT_EQ(w->view_col, -1);
  EXPECT_EQ(w->view_row, 0);
  EXPECT_EQ(w->col, -1);
}

TEST_F(ScreenWindows, RestoreSwitchOffBlanksUncoveredCells) {
  BusyBackground();
  TextWindow* w = Framed(20, 6, 10, 2, 0x08);
  SetWindowShown(true, w);
  SetRestoreFromUnderImage(false);
  SetWindowShown(false, w);
  SetRestoreFromUnderImage(true);
  for (int c = 19; c <= 30; ++c) {
    EXPECT_EQ(ScreenChar(c, 5), ' ') << c;
    EXPECT_EQ(ScreenAttr(c, 5), 15) << c;
  }
  EXPECT_EQ(ScreenAttr(31, 9), 15);    // the shadow's corner
  EXPECT_EQ(ScreenAttr(32, 6), 0x2F);  // beyond the shadow: untouched
}

TEST_F(ScreenWindows, FlashCellsHighlightsUntilAKeyWaits) {
  TextWindow* w = OpenWindow({.col = 10,
                              .row = 10,
                              .width = 8,
                              .height = 1,
                              .fill_attr = kGreyOnBlack,
                              .border_attr = 0,
                              .border = kNoBorder});
  WindowWrite("abcdefgh", 0x1E, 1, 1, w);
  SetWindowShown(true, w);
  static std::string seen;
  static int polls;
  seen.clear();
  polls = 0;
  // The lambda captures nothing, so it leaves what it sees in statics. It takes its picture of the
  // row during the poll, while the highlight is up; the third poll reports a key and ends the
  // flash.
  KeyHooks().key_available = [] {
    seen = ScreenText(10, 10, 8) + char(ScreenAttr(12, 10)) + char(ScreenAttr(16, 10));
    return ++polls >= 3;
  };
  FlashCells(3, 1, 3, 0x70, '*', w);
  EXPECT_EQ(seen, std::string("ab***fgh") + "\x70\x1E");
  EXPECT_EQ(polls, 3);
  EXPECT_EQ(ScreenText(10, 10, 8), "abcdefgh");
  EXPECT_EQ(ScreenAttr(12, 10), 0x1E);
  EXPECT_EQ(platform::GetHardwareCursor().col, 11);  // (12, 10), 0-based
  // `polls` is already 3, so the first poll reports a key, and the highlight must be drawn before
  // that poll to be seen. Character 0 keeps the text and changes only the attribute. The length 9
  // is cut to the two cells left in the row.
  FlashCells(7, 1, 9, 0x70, 0, w);
  EXPECT_EQ(seen, std::string("abcdefgh") + "\x1E\x70");
  EXPECT_EQ(ScreenAttr(16, 10), 0x1E);
}

TEST_F(ScreenWindows, BannerPlacesItselfAwayFromAWindow) {
  struct Case {
    const char* name;
    int col, row, width, height;  // the window to avoid; width 0 for none
    int want_col, want_row;       // 0 for no banner
  };
  // "Hello" is 5 long: the banner is 9 wide, top-right at column 72.
  const Case cases[] = {
      {"no window", 0, 0, 0, 0, 72, 1},
      {"window elsewhere", 10, 5, 20, 5, 72, 1},
      {"window in the top-right corner", 60, 1, 20, 5, 1, 1},
      {"window across the top", 5, 1, 76, 5, 1, 25},
      {"window over the whole screen", 1, 1, 80, 25, 0, 0},
  };
  for (const Case& c : cases) {
    StartScreen();
    TextWindow* avoid = nullptr;
    // The window to avoid is opened but not shown: its position and size count even while it is
    // hidden.
    if (c.width > 0)
      avoid = OpenWindow({.col = c.col,
                          .row = c.row,
                          .width = c.width,
                          .height = c.height,
                          .fill_attr = kGreyOnBlack,
                          .border_attr = 0,
                          .border = kNoBorder});
    ShowBanner(avoid, "Hello");
    TextWindow* b = BannerWindow();
    if (c.want_col == 0) {
      EXPECT_EQ(b, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(b->col, c.want_col) << c.name;
    EXPECT_EQ(b->row, c.want_row) << c.name;
    EXPECT_EQ(ScreenText(c.want_col, c.want_row, 9), "\x10 Hello \x11") << c.name;
    // 207 is 79 with bit 7 set, the blink bit of a text-mode attribute: the arrow at each end
    // blinks and the text between them does not.
    EXPECT_EQ(ScreenAttr(c.want_col, c.want_row), 207);
    EXPECT_EQ(ScreenAttr(c.want_col + 2, c.want_row), 79);
    EXPECT_EQ(ScreenAttr(c.want_col + 8, c.want_row), 207);
  }
}

TEST_F(ScreenWindows, BannerIsReplacedRemovedAndCut) {
  BusyBackground();
  const std::vector<uint8_t> before = Snapshot();
  ShowBanner(nullptr, "First");
  ShowBanner(nullptr, std::string(90, 'x'));
  ASSERT_NE(BannerWindow(), nullptr);
  EXPECT_EQ(BannerWindow()->width, 80);
  EXPECT_EQ(ScreenText(1, 1, 3), "\x10 x");
  ShowBanner(nullptr, "");
  EXPECT_EQ(BannerWindow(), nullptr);
  EXPECT_EQ(Snapshot(), before);
  // The old banner as the window to avoid: the new one keeps away from where it was.
  ShowBanner(nullptr, "Top right");
  // The window to avoid is the very banner being replaced, so its place must be read before it is
  // closed. "Next" would take columns 73-80, inside the old banner's 68-80, and so goes to the top
  // left.
  ShowBanner(BannerWindow(), "Next");
  ASSERT_NE(BannerWindow(), nullptr);
  EXPECT_EQ(BannerWindow()->col, 1);
  EXPECT_EQ(BannerWindow()->row, 1);
  // A banner closed with every window is forgotten, not closed twice.
  ShowBanner(nullptr, "Again");
  CloseAllWindows();
  EXPECT_EQ(BannerWindow(), nullptr);
  ShowBanner(nullptr, "");
}

TEST_F(ScreenWindows, PleaseWaitBoxIsCentredFramedAndShadowed) {
  BusyBackground();
  const std::vector<uint8_t> before = Snapshot();
  const std::string text = "*** Closing Files - Please Wait ***";  // 35 long
  ASSERT_TRUE(OpenPleaseWait(text));
  // (80 - 35) / 2 rounds down to 22, the text's column. The frame then runs from column 21 to 57
  // and the shadow falls on column 58 and row 14.
  EXPECT_EQ(ScreenText(22, 12, 35), text);
  EXPECT_EQ(ScreenAttr(22, 12), 31);
  EXPECT_EQ(ScreenText(21, 11, 37), Edge(TL, H, TR, 37, "", 0));
  EXPECT_EQ(ScreenText(21, 13, 37), Edge(BL, H, BR, 37, "", 0));
  EXPECT_EQ(ScreenAttr(58, 12), 8);
  EXPECT_EQ(ScreenAttr(30, 14), 8);
  ClosePleaseWait();
  EXPECT_EQ(Snapshot(), before);
  EXPECT_FALSE(OpenPleaseWait(std::string(81, '.')));
}

TEST_F(ScreenWindows, CloseAllKeepsTheCursorPosition) {
  TextWindow* a = Framed(10, 10, 5, 2);
  SetWindowShown(true, a);
  // The window's cursor is in 1-based screen coordinates and the hardware cursor counts from 0, so
  // (12, 11) becomes (11, 10). RefreshWindow passes it on to the hardware.
  a->cursor.col = 12;
  a->cursor.row = 11;
  RefreshWindow(a);
  Framed(30, 10, 5, 2);
  CloseAllWindows();
  EXPECT_EQ(TopWindow(), nullptr);
  EXPECT_EQ(platform::GetHardwareCursor().col, 11);
  EXPECT_EQ(platform::GetHardwareCursor().row, 10);
}

// On a monochrome screen a window below the top one must look as it did on top: the
// under-image holds logical attributes, mapped once on the way to the screen.
TEST(MonoWindows, LowerWindowsKeepTheirMappedColours) {
  // Mode 7 has to be set when the screen is started, so this test does without the fixture, which
  // starts in mode 3, and resets the windows itself at the end.
  StartScreen(25, 7);
  TextWindow* a = OpenWindow({.col = 5,
                              .row = 5,
                              .width = 10,
                              .height = 3,
                              .fill_attr = 0x11,
                              .border_attr = kYellowOnBlue,
                              .shadow_attr = kShadowColour,
                              .border = kSingleBorder});
  SetWindowShown(true, a);
  EXPECT_EQ(ScreenAttr(6, 6), 0x08);
  EXPECT_EQ(ScreenAttr(4, 4), 0x0F);
  TextWindow* b = OpenWindow({.col = 40,
                              .row = 5,
                              .width = 10,
                              .height = 3,
                              .fill_attr = kBlackOnGrey,
                              .border_attr = 0,
                              .border = kNoBorder});
  SetWindowShown(true, b);
  // Redraws the whole stack with `a` now below `b`. Its cells must come out with the same mapped
  // values as when it was on top, and again once `b` is hidden.
  RedrawScreen();
  EXPECT_EQ(ScreenAttr(6, 6), 0x08);
  EXPECT_EQ(ScreenAttr(4, 4), 0x0F);
  EXPECT_EQ(ScreenAttr(40, 5), 0x70);
  SetWindowShown(false, b);
  EXPECT_EQ(ScreenAttr(6, 6), 0x08);
  ResetWindowsForTest();
}

}  // namespace
}  // namespace tarno::screen
