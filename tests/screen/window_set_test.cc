// Window-definition files: loading a whole file, the result codes with the fixtures that
// cause them, replaced window numbers, and damaged files of every kind leaving no window.
#include "screen/window_set.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/files/file_system.h"
#include "platform/testing/fault_file_system.h"
#include "platform/testing/memory_file_system.h"
#include "screen/text_window.h"
#include "support/process_env.h"
#include "tests/screen/screen_env.h"

namespace tarno::screen {
namespace {

constexpr char kFile[] = "TEST.FTW";

// Follows the above links from the bottom, so hidden windows and windows that no longer sit in a
// slot of set_ count too. The tests use it to prove that no window outlives a failed load or a
// FreeWindowSet.
int StackSize() {
  int n = 0;
  for (TextWindow* w = BottomWindow(); w != nullptr; w = w->above) ++n;
  return n;
}

// Width and height are narrowed to one byte, so the sizes used below that must be refused (0, 26,
// 81) reach the file unchanged, while anything above 255 would wrap. The fixed fill attribute 0x1F
// is what the attribute checks further down compare with.
WindowSpec Spec(uint8_t number, int col, int row, int width, int height, std::string title = "",
                std::vector<TextItem> items = {}) {
  WindowSpec s;
  s.def.number = number;
  s.def.col = static_cast<int16_t>(col);
  s.def.row = static_cast<int16_t>(row);
  s.def.width = static_cast<uint8_t>(width);
  s.def.height = static_cast<uint8_t>(height);
  s.def.fill_attr = 0x1F;
  s.def.border_attr = 0x1E;
  s.def.border = kSingleBorder;
  s.def.title_pos = 1;
  s.title = std::move(title);
  s.items = std::move(items);
  return s;
}

// The characters of one buffer row.
std::string Row(TextWindow* w, int row) {
  // Rows and columns count from 1. The read goes to the window's own buffer, which is why it also
  // works for the hidden windows a load produces. The attributes are fetched because the call
  // delivers both strings, and are then dropped.
  std::string chars, attrs;
  WindowReadCells(1, row, w->width, &chars, &attrs, w);
  return chars;
}

class WindowSetTest : public ScreenTest {
 protected:
  // The screen is set up first, then the in-memory file system takes the place of the current one,
  // which is kept so that TearDown can put it back.
  void SetUp() override {
    ScreenTest::SetUp();
    previous_ = platform::SetFileSystem(&fs_);
  }
  void TearDown() override {
    // Windows are closed while the screen is still up, and the file system is put back before fs_
    // is destroyed with the fixture. Tests that have already freed set_ pass through here again,
    // so freeing an empty set has to do nothing.
    FreeWindowSet(&set_);
    platform::SetFileSystem(previous_);
    ScreenTest::TearDown();
  }

  // The name is assigned again on each call because a successful load may replace it with the path
  // where the file was found. set_ is not freed here: after a successful load the caller must do
  // that before loading again.
  int Load(const std::string& bytes) {
    fs_.SetContents(kFile, bytes);
    set_.file_name = kFile;
    return LoadWindowSet(&set_);
  }

  platform::MemoryFileSystem fs_;
  platform::FileSystem* previous_ = nullptr;
  WindowSet set_;
};

// A file that uses each part of the format: background, status positions, and windows with and
// without title and items. The sparse numbers 1, 2 and 200 show that a window is stored under its
// own number and not in file order. The cut and random-byte tests reuse it as their sound starting
// point.
WindowFileSpec FullFile() {
  WindowFileSpec f;
  // The loaded set reports 25 lines for this 1, which the first test checks.
  f.lines_needed = 1;
  f.desktop_fill_char = 176;
  f.desktop_fill_attr = 0x17;
  f.background = Spec(0, 1, 1, 80, 25, "", {{0x1E, 3, 2, "TARNO"}});
  // Four triples of column, row and extra, in the order date, clock, lock keys, program name. They
  // take 12 bytes in the file, a number the header offset in a later test depends on.
  f.status = std::array<StatusPosition, 4>{{{60, 1, 1}, {70, 1, 0}, {2, 25, 0}, {30, 25, 0}}};
  // The last item is a repeat escape: 0xFF, 0x01, a count and a character. The count 0x1E is 30,
  // so the dashes fill row 10 of this 30-column window exactly.
  f.windows.push_back(Spec(1, 5, 3, 30, 10, "Form",
                           {{0, 2, 1, "NAME"}, {0x4F, 2, 3, "PEAK"}, {0, 1, 10, "\xFF\x01\x1E-"}}));
  f.windows.push_back(Spec(2, 10, 5, 20, 4));  // no title, no items
  f.windows.push_back(Spec(200, 40, 8, 12, 2, "Help", {{0, 1, 1, "text"}}));
  return f;
}

TEST_F(WindowSetTest, LoadsBackgroundStatusPositionsAndDefinitions) {
  ASSERT_EQ(Load(EncodeWindowFile(FullFile())), kWindowSetLoaded);
  EXPECT_EQ(set_.file_name, kFile);
  EXPECT_EQ(set_.lines_needed, 25);
  EXPECT_EQ(set_.desktop_fill_char, 176);
  EXPECT_EQ(set_.desktop_fill_attr, 0x17);

  ASSERT_NE(set_.background, nullptr);
  EXPECT_FALSE(set_.background->shown);
  // The item was placed at column 3 of row 2, which is index 2 in the zero-based string.
  EXPECT_EQ(Row(set_.background, 2).substr(2, 5), "TARNO");
  ASSERT_TRUE(set_.has_status_positions);
  EXPECT_EQ(set_.date_pos.col, 60);
  EXPECT_EQ(set_.date_pos.extra, 1);
  EXPECT_EQ(set_.clock_pos.col, 70);
  EXPECT_EQ(set_.lock_keys_pos.row, 25);
  EXPECT_EQ(set_.program_name_pos.col, 30);

  TextWindow* form = set_.windows[1];
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->shown);
  EXPECT_EQ(form->col, 5);
  EXPECT_EQ(form->width, 30);
  EXPECT_STREQ(form->title, "Form");
  EXPECT_EQ(Row(form, 1).substr(0, 6), " NAME ");
  EXPECT_EQ(Row(form, 10), std::string(30, '-'));
  std::string chars, attrs;
  // The PEAK item carries its own attribute 0x4F, so the four cells from column 2 of row 3 must
  // have it instead of the window's fill.
  WindowReadCells(2, 3, 4, &chars, &attrs, form);
  EXPECT_EQ(attrs, std::string(4, '\x4F'));
  WindowReadCells(1, 1, 1, &chars, &attrs, form);
  EXPECT_EQ(attrs, "\x1F");  // attribute 0 writes characters only

  TextWindow* empty = set_.windows[2];
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty->title, "");
  // Without items the buffer must hold blanks in the fill attribute in all four rows, so nothing
  // from the window loaded before may show up here.
  for (int r = 1; r <= 4; ++r) {
    WindowReadCells(1, r, 20, &chars, &attrs, empty);
    EXPECT_EQ(chars, std::string(20, ' '));
    EXPECT_EQ(attrs, std::string(20, '\x1F'));
  }
  ASSERT_NE(set_.windows[200], nullptr);
  EXPECT_EQ(Row(set_.windows[200], 1).substr(0, 4), "text");
  // The background counts as a window too: it and numbers 1, 2 and 200 make 4.
  EXPECT_EQ(StackSize(), 4);

  FreeWindowSet(&set_);
  EXPECT_EQ(StackSize(), 0);
  EXPECT_EQ(set_.background, nullptr);
  EXPECT_EQ(set_.windows[1], nullptr);
}

TEST_F(WindowSetTest, HeaderWithoutSectionsLoadsNoBackground) {
  // The explicit length 4 keeps the closing 0 byte, which a plain conversion from the literal
  // would take for the end of the string. The bytes are the line count, the fill character, the
  // fill attribute and the 0 that ends the header.
  ASSERT_EQ(Load(std::string("\x01\xB0\x07\x00", 4)), kWindowSetLoaded);
  EXPECT_EQ(set_.lines_needed, 25);
  EXPECT_EQ(set_.desktop_fill_char, 0xB0);
  EXPECT_EQ(set_.desktop_fill_attr, 7);
  EXPECT_EQ(set_.background, nullptr);
  EXPECT_FALSE(set_.has_status_positions);
  EXPECT_EQ(StackSize(), 0);
  RedrawScreen();
  EXPECT_EQ(ScreenChar(40, 12), 0xB0);  // the desktop fill went to the window manager
}

TEST_F(WindowSetTest, FurtherHeaderSectionsCarryNothing) {
  WindowFileSpec f = FullFile();
  std::string bytes = EncodeWindowFile(f);
  // Insert two extra non-zero flags before the header's closing 0.
  const size_t header_end = 3 + 1 + EncodeWindowSpec(*f.background).size() + 1 + 12;
  // The offset adds up the 3 fixed bytes, a flag and the background definition, a flag and the 12
  // bytes of status positions. If the layout changes, this stops the test before the bytes are
  // inserted in the wrong place.
  ASSERT_EQ(bytes[header_end], '\0');
  bytes.insert(header_end, "\x05\x07");
  ASSERT_EQ(Load(bytes), kWindowSetLoaded);
  // Finding the first and the last window shows that the loader skipped just the two flags. Had it
  // taken data for them, the definitions would start at the wrong byte.
  EXPECT_NE(set_.windows[1], nullptr);
  EXPECT_NE(set_.windows[200], nullptr);
}

// The later definition gets slot 5 and the earlier window moves to the replaced list, still open,
// so the stack holds 2. FreeWindowSet therefore has to close the windows in that list as well as
// those in the slots.
TEST_F(WindowSetTest, RepeatedNumberTakesTheSlotAndKeepsTheEarlierWindowOpen) {
  WindowFileSpec f;
  f.windows = {Spec(5, 1, 1, 10, 2, "first"), Spec(5, 3, 3, 12, 2, "second")};
  ASSERT_EQ(Load(EncodeWindowFile(f)), kWindowSetLoaded);
  ASSERT_NE(set_.windows[5], nullptr);
  EXPECT_STREQ(set_.windows[5]->title, "second");
  EXPECT_EQ(StackSize(), 2);
  ASSERT_EQ(set_.replaced.size(), 1u);
  EXPECT_STREQ(set_.replaced[0]->title, "first");
  FreeWindowSet(&set_);
  EXPECT_EQ(StackSize(), 0);
}

TEST_F(WindowSetTest, ReadingOverAShownWindowShowsTheNewOne) {
  TextWindow* w = OpenWindow({.col = 1,
                              .row = 1,
                              .width = 5,
                              .height = 5,
                              .fill_attr = kGreyOnBlack,
                              .border_attr = kGreyOnBlack,
                              .border = kSingleBorder},
                             "old");
  SetWindowShown(true, w);
  fs_.SetContents("DEF", EncodeWindowSpec(Spec(9, 20, 5, 8, 2, "new")));
  platform::FileHandle h = platform::kNoHandle;
  ASSERT_EQ(fs_.Open("DEF", platform::FileAccess::kRead, platform::FileSharing::kDenyNone, &h), 0);
  WindowFileReader in(h);
  // The pointer is passed by address because the window behind it is exchanged. The new window
  // takes over the shown state of the old one, whereas windows loaded into empty slots stay
  // hidden. A stack of 1 afterwards proves that the old window was closed.
  ASSERT_TRUE(ReadWindowDefinition(&in, &w));
  fs_.Close(h);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->title, "new");
  EXPECT_TRUE(w->shown);
  EXPECT_EQ(StackSize(), 1);
  // This window belongs to no slot of set_, so freeing the set in TearDown would not reach it.
  CloseWindow(&w);
}

TEST_F(WindowSetTest, ResultCodesLeaveNoWindowBehind) {
  // Three good windows come first, so a failure has something to clean up.
  WindowFileSpec good;
  good.background = Spec(0, 1, 1, 80, 25);
  for (uint8_t n = 1; n <= 3; ++n) good.windows.push_back(Spec(n, n, n, 20, 5));

  // Each broken variant is a copy of the good file with one fault: width 81 is one above the 80
  // columns, and height 26 is one above the 25 rows.
  WindowFileSpec too_wide = good;
  too_wide.windows.push_back(Spec(4, 1, 1, 81, 2));
  WindowFileSpec zero_height = good;
  zero_height.windows.push_back(Spec(4, 1, 1, 10, 0));
  WindowFileSpec too_tall = good;
  too_tall.windows.push_back(Spec(4, 1, 1, 10, 26));
  WindowFileSpec bad_background = good;
  bad_background.background->def.width = 0;
  WindowFileSpec fifty_lines = good;
  fifty_lines.lines_needed = 50;

  struct Case {
    const char* name;
    std::string bytes;
    int result;
  };
  const std::vector<Case> cases = {
      {"width above the screen", EncodeWindowFile(too_wide), kWindowSetNoWindow},
      {"height 0", EncodeWindowFile(zero_height), kWindowSetNoWindow},
      {"height above the screen", EncodeWindowFile(too_tall), kWindowSetNoWindow},
      {"background not creatable", EncodeWindowFile(bad_background), kWindowSetNoWindow},
      {"50 lines on 25", EncodeWindowFile(fifty_lines), kWindowSetTooFewLines},
  };
  // The cases run one after another without FreeWindowSet in between, so each failed load has to
  // leave set_ empty by itself: no background, no slot, nothing in the replaced list.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(c.bytes), c.result);
    EXPECT_EQ(StackSize(), 0);
    EXPECT_EQ(set_.background, nullptr);
    EXPECT_TRUE(set_.replaced.empty());
    for (TextWindow* w : set_.windows) EXPECT_EQ(w, nullptr);
  }

  set_.file_name = "MISSING.FTW";
  EXPECT_EQ(LoadWindowSet(&set_), kWindowSetNotFound);

  // The fault layer wraps fs_, so contents are still set directly on fs_ while the loader's calls
  // pass through the wrapper.
  platform::FaultFileSystem faults(&fs_);
  platform::SetFileSystem(&faults);
  fs_.SetContents(kFile, EncodeWindowFile(good));
  set_.file_name = kFile;
  // The file exists this time and just the open fails, which must give a different code from a
  // missing file.
  faults.FailOpenOf(kFile, 5);
  EXPECT_EQ(LoadWindowSet(&set_), kWindowSetCannotOpen);
  faults.ClearFaults();

  // A file longer than the read-ahead buffer, failing on its second read: the windows of
  // the first buffer are open by then and must be closed again.
  WindowFileSpec big = good;
  // Numbers 10 to 59 add 50 windows to the good file. The size check below guards the premise that
  // loading needs a second read. If the buffer grows past the file, that check fails instead of
  // the fault silently not happening.
  for (uint8_t n = 10; n < 60; ++n) big.windows.push_back(Spec(n, 1, 1, 10, 2));
  fs_.SetContents(kFile, EncodeWindowFile(big));
  ASSERT_GT(fs_.Contents(kFile)->size(), kWindowFileBufferBytes);
  // Counting restarts here so that the second read is the second one of this load.
  faults.ResetCounters();
  faults.FailNth(platform::FaultOp::kRead, 2, 5);
  EXPECT_EQ(LoadWindowSet(&set_), kWindowSetReadError);
  // One injected fault confirms that the error came from the planned read. The handle count then
  // shows that the file is closed on the error path too.
  EXPECT_EQ(faults.InjectedCount(), 1);
  EXPECT_EQ(StackSize(), 0);
  EXPECT_EQ(fs_.OpenHandleCount(), 0);
  // The wrapper is a local object, so it must be taken out before the test body ends and TearDown
  // runs.
  platform::SetFileSystem(&fs_);
}

TEST_F(WindowSetTest, FoundAlongTheSearchPath) {
  // The path has an empty entry, one without a trailing slash and one with it. The file is in the
  // last, so the search has to pass the first two, and the joined name must not get a doubled
  // slash.
  support::SetFileSearchPath(";/opt/ft;/srv/data/");
  fs_.SetContents("/srv/data/TEST.FTW", std::string("\x01 \x07\x00", 4));
  set_.file_name = kFile;
  ASSERT_EQ(LoadWindowSet(&set_), kWindowSetLoaded);
  EXPECT_EQ(set_.file_name, "/srv/data/TEST.FTW");
}

TEST_F(WindowSetTest, FileCutAnywhereLoadsOnlyWhatIsWhole) {
  const WindowFileSpec f = FullFile();
  const std::string bytes = EncodeWindowFile(f);
  // Cuts that end exactly after a definition leave a shorter, sound file.
  std::vector<size_t> whole;
  // Walks back from the end of the file, taking off one encoded definition at a time. This yields
  // the full length, the ends of the second and first definitions, and finally the end of the
  // header.
  size_t at = bytes.size();
  for (auto it = f.windows.rbegin(); it != f.windows.rend(); ++it) {
    whole.push_back(at);
    at -= EncodeWindowSpec(*it).size();
  }
  whole.push_back(at);  // the header alone
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const bool sound = std::find(whole.begin(), whole.end(), cut) != whole.end();
    const int result = Load(bytes.substr(0, cut));
    // An empty file, cut 0, is among the read errors because even the header is missing.
    EXPECT_EQ(result, sound ? kWindowSetLoaded : kWindowSetReadError);
    if (!sound) {
      EXPECT_EQ(StackSize(), 0);
    }
    FreeWindowSet(&set_);
    EXPECT_EQ(StackSize(), 0);
  }
}

TEST_F(WindowSetTest, DamagedDefinitionsAreReadErrors) {
  // Puts a good window in front of the one under test, so a rejected definition has an open window
  // to clean up.
  auto file_with = [](WindowSpec spec) {
    WindowFileSpec f;
    f.windows = {Spec(1, 1, 1, 10, 2), std::move(spec)};
    return EncodeWindowFile(f);
  };
  std::string long_title = file_with(Spec(2, 1, 1, 10, 2, "x"));
  // The byte is changed after encoding, so the rest of the file still belongs to the one-character
  // title and just the length is out of range.
  long_title[3 + 1 + 60 + 1 + kWindowDefinitionBytes] = 41;  // second window's title length

  struct Case {
    const char* name;
    std::string bytes;
    int result;
  };
  // A 10 by 2 window has 20 cells. An item at column 5 of row 2 starts at cell 15 and has room for
  // 6 characters, so 7 fail; so does a repeat of 0x15, which is 21. Ten characters from column 5
  // of row 1 end at cell 14 and may wrap. The escaped item has 16 bytes but fills 10 cells. Its
  // literal is split because the c after \x4F would otherwise be read as another hex digit.
  const std::vector<Case> cases = {
      {"title length 41", long_title, kWindowSetReadError},
      {"item runs past the last cell", file_with(Spec(2, 1, 1, 10, 2, "", {{0, 5, 2, "1234567"}})),
       kWindowSetReadError},
      {"repeat escape runs past the last cell",
       file_with(Spec(2, 1, 1, 10, 2, "", {{0, 1, 1, "\xFF\x01\x15*"}})), kWindowSetReadError},
      // Escapes make an item longer in bytes than in cells; it fits exactly.
      {"escaped item that fits",
       file_with(Spec(2, 1, 1, 10, 1, "",
                      {{0, 1, 1,
                        "ab\xFF\x02\x4F"
                        "cdefghi\xFF\x02\x1Fj"}})),
       kWindowSetLoaded},
      {"item that wraps onto the next row",
       file_with(Spec(2, 1, 1, 10, 2, "", {{0, 5, 1, "1234567890"}})), kWindowSetLoaded},
      {"item placed outside the window is ignored",
       file_with(Spec(2, 1, 1, 10, 2, "", {{0, 12, 1, "abc"}})), kWindowSetLoaded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(c.bytes), c.result);
    if (c.result != kWindowSetLoaded) {
      EXPECT_EQ(StackSize(), 0);
    }
    FreeWindowSet(&set_);
  }
}

TEST_F(WindowSetTest, RandomBytesNeverLeaveAWindowBehind) {
  // The seed differs in each run and is put in the trace, so a failing run can be reproduced by
  // fixing it here.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  const std::string base = EncodeWindowFile(FullFile());
  for (int round = 0; round < 300; ++round) {
    std::string bytes = base;
    // Flip a few bytes of a sound file, so that loading gets past the header often.
    const int flips = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < flips; ++i) bytes[rng() % bytes.size()] = static_cast<char>(rng());
    // A third of the rounds are also cut short, to anything from 0 bytes to one less than the full
    // length.
    if (round % 3 == 0) bytes.resize(rng() % bytes.size());
    const int result = Load(bytes);
    // The codes for a missing or unopenable file are left out on purpose of the check: the file
    // exists, so damage to its bytes must not produce them.
    EXPECT_TRUE(result == kWindowSetLoaded || result == kWindowSetNoWindow ||
                result == kWindowSetTooFewLines || result == kWindowSetReadError)
        << result;
    if (result != kWindowSetLoaded) {
      EXPECT_EQ(StackSize(), 0);
    }
    FreeWindowSet(&set_);
    // An assert, because windows left over from this round would falsify the counts of the
    // following ones.
    ASSERT_EQ(StackSize(), 0);
  }
}

}  // namespace
}  // namespace tarno::screen
