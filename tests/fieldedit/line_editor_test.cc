/*
 * Drives the field editor with scripted keys on the headless front end and checks what comes out:
 * the value, the exit key, the field number, the screen cells and the tones. Start begins a fresh
 * process state with a key script, Edit runs one field at a fixed place, and a hook called before
 * each key read stores what the field looked like at that moment. Since Start resets every module,
 * settings such as the current field, extra exit keys or the resume position are made after it and
 * before Edit. One script can feed several edits in a row, and the hook's list runs on across
 * them. The last test replaces the fixed cases with random pictures and keys from a printed seed.
 */
#include "fieldedit/line_editor.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "fieldedit/character_chart.h"
#include "fieldedit/picture.h"
#include "platform/country.h"
#include "platform/headless/headless_front_end.h"
#include "platform/video.h"
#include "screen/field_attributes.h"
#include "screen/keyboard.h"
#include "support/char_set.h"
#include "support/dates.h"
#include "tests/screen/screen_env.h"

namespace tarno::fieldedit {
namespace {

constexpr int kCol = 10, kRow = 5;

// What the field-key hook saw just before each key was read: the field's cells and the
// cursor's column within the field.
struct Seen {
  // Read back from the screen, so literals and a scrolled view appear as the user would see them.
  std::string cells;
  int cursor = 0;
  // Tells the cursor shapes apart: 0 is the block shown in insert mode, and the normal cursor
  // starts on a lower line.
  uint8_t cursor_start_line = 0;
};
// Entry i is the state before key i is read, so the effect of a key shows in the entry after it.
// An edit's last entry is the state before the key that ended it.
std::vector<Seen> g_seen;
// The hook is not told the field's width, so Edit stores it here before EditField reads a key.
int g_seen_width = 0;

// The column is turned into a position within the field that counts from 1: a cursor at column 10
// is position 1, at column 14 position 5.
void RecordField(int col, int row, screen::TextWindow*) {
  EXPECT_EQ(row, kRow);
  g_seen.push_back({screen::ScreenText(kCol, kRow, g_seen_width), col - kCol + 1,
                    platform::GetHardwareCursor().start_line});
}

// Just the frequencies, in the order sounded, so an empty list means the edit was silent.
std::vector<int> ToneHz() {
  std::vector<int> hz;
  for (const auto& t : platform::HeadlessToneLog()) hz.push_back(t.hz);
  return hz;
}

class LineEditorTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(""); }
  // Windows, exit keys, country and dates outlive a test object, so they are put back here. The
  // variable is removed before the country is reset, so that its setting cannot carry over into
  // the next test.
  void TearDown() override {
    screen::ResetWindowsForTest();
    support::ResetExitKeySetForTest();
    unsetenv("FTCOUNTRY");
    platform::ResetCountryForTest();
    support::ResetDatesForTest();
  }
  // A fresh process on the headless front end, with the keys to type.
  void Start(const std::string& keys) {
    unsetenv("FTCOUNTRY");
    screen::StartScreen(25, 3, {}, keys);  // resets every module, country and dates included
    // Added after StartScreen, whose reset would undo them. With these in the set the Tab,
    // Ctrl-Enter and Shift-Tab cases below end the field.
    for (uint8_t k : {9, 10, 143}) support::SetInclude(support::ExitKeySet(), k);
    g_seen.clear();
    SetFieldKeyHook(RecordField);
  }
  // Edits value under picture at (kCol, kRow) of the screen.
  std::string Edit(const std::string& picture, char type, std::string value, int width = 0) {
    // A width of 0 means the whole picture. The hook needs the real number, so it gets the
    // expanded length, 5 for "2X-2X", while EditField is still passed the 0.
    g_seen_width = width > 0 ? width : ExpandedLength(picture);
    EditField(kCol, kRow, &value, type, picture, width, 0, nullptr);
    return value;
  }
};

// One edit through the real key path: the keys are scripted and read with GetKey.
TEST_F(LineEditorTest, EditCases) {
  constexpr int kReject = kRejectBeepHz, kClick = kEdgeClickHz;
  // One row is one whole edit. With "2X-2X" and ABCD, Ins and Z push the text right across the
  // dash: D falls off the end, the value is ZABC and the cells show ZA-BC. Left and Del then take
  // the Z out again and leave "ABC " with a blank at the end.
  struct Case {
    const char* name;
    // A count repeats the code after it: "3#.1#" is three digits, a point and one digit, 5 cells
    // in all. Other characters are literals that the cursor steps over.
    const char* picture;
    char type;
    const char* start;
    const char* keys;
    // Literals of a character field are not part of its value: "2X-2X" gives 4 characters on 5
    // cells. A numeric value keeps its point and is as long as the picture.
    const char* value;
    // The field number follows from this key: 13 and 208 step on to 6, 200 steps back to 4, and
    // 27, 188 and 196 leave it at 5.
    int exit_key;
    int field_after;      // CurrentField, starting from 5
    // Differs from `shown` where leaving the field redraws it. Typing 12 over 5.0 shows "12   "
    // from the left, and Enter then lines it up as " 12.0". An empty "3X-2X" shows its dash while
    // edited and six blanks afterwards.
    const char* editing;  // the field's cells before the last key was read
    int cursor;           // cursor column within the field then
    const char* shown;    // the field's cells afterwards
    // The full list, so a missing tone fails as well as an extra one. In "3#.1#" the keys 1234
    // give one click, for the digit that fills the last cell, and "7.." gives one reject beep, for
    // the second point.
    std::vector<int> tones;
  };
  // clang-format off
  const Case cases[] = {
      // name, picture, type, start value, keys
      //   -> value, EditExitKey, CurrentField, cells while editing, cursor, cells after, tones
      {"first digit clears", "3#.1#", 'N', "  5.0", "\"12\" <Enter>",
       " 12.0", 13, 6, "12   ", 3, " 12.0", {}},
      {"digits pass the point", "3#.1#", 'N', "  5.0", "\"1234\" <Enter>",
       "123.4", 13, 6, "123.4", 5, "123.4", {kClick}},
      {"point after one digit", "3#.1#", 'N', "  5.0", "\"7.\" <Enter>",
       "  7.0", 13, 6, "  7.0", 5, "  7.0", {}},
      {"second point beeps", "3#.1#", 'N', "  5.0", "\"7..\" <Enter>",
       "  7.0", 13, 6, "  7.0", 5, "  7.0", {kReject}},
      {"fraction digit", "3#.1#", 'N', "  5.0", "\"7.3\" <Enter>",
       "  7.3", 13, 6, "  7.3", 5, "  7.3", {kClick}},
      {"escape gives zero", "3#.1#", 'N', "  5.0", "\"12\" <Esc>",
       "  0.0", 27, 5, "12   ", 3, "  0.0", {}},
      {"minus zero", "3#.1#", 'N', "  5.0", "\"-.\" <Enter>",
       " -0.0", 13, 6, " -0.0", 5, " -0.0", {}},
      {"letter in a numeric field", "3#.1#", 'N', "  5.0", "\"a\" <Enter>",
       "  5.0", 13, 6, "  5.0", 1, "  5.0", {kReject}},
      {"blank in a numeric field", "3#.1#", 'N', "  5.0", "<Space> <Enter>",
       "  5.0", 13, 6, "  5.0", 1, "  5.0", {kReject}},
      {"del in the integer part", "3#.1#", 'N', "123.4", "<Del> <Enter>",
       " 23.4", 13, 6, " 23.4", 1, " 23.4", {}},
      {"del in the fraction", "3#.1#", 'N', "123.4", "<Right*3> <Del> <Enter>",
       "123.0", 13, 6, "123.0", 5, "123.0", {}},
      {"F5 clears a number", "3#.1#", 'N', "123.4", "<F5> <Enter>",
       "  0.0", 13, 6, "   . ", 1, "  0.0", {}},
      {"insert pushes across a literal", "2X-2X", 'C', "ABCD", "<Ins> \"Z\" <Enter>",
       "ZABC", 13, 6, "ZA-BC", 2, "ZA-BC", {}},
      {"delete pulls back across it", "2X-2X", 'C', "ABCD", "<Ins> \"Z\" <Left> <Del> <Enter>",
       "ABC ", 13, 6, "AB-C ", 1, "AB-C ", {}},
      {"overwrite", "2X-2X", 'C', "ABCD", "\"xyz\" <Enter>",
       "xyzD", 13, 6, "xy-zD", 5, "xy-zD", {}},
      {"backspace at the start blanks", "3X", 'C', "abc", "<BS> <Enter>",
       " bc", 13, 6, " bc", 1, " bc", {kClick}},
      {"backspace in insert mode", "3X", 'C', "abc", "<Right*2> <Ins> <BS> <Enter>",
       "ac ", 13, 6, "ac ", 2, "ac ", {}},
      {"blank in a character # field", "3#", 'C', "123", "<Space> <Enter>",
       " 23", 13, 6, " 23", 2, " 23", {}},
      {"A refuses digits", "3A", 'C', "xyz", "\"1b\" <Enter>",
       "byz", 13, 6, "byz", 2, "byz", {kReject}},
      {"S capitalises words", "10S", 'C', "", "\"john smith\" <Enter>",
       "John Smith", 13, 6, "John Smith", 10, "John Smith", {kClick}},
      {"U upper-cases", "10U", 'C', "", "\"john smith\" <Enter>",
       "JOHN SMITH", 13, 6, "JOHN SMITH", 10, "JOHN SMITH", {kClick}},
      {"L lower-cases", "3L", 'C', "", "\"ABC\" <Enter>",
       "abc", 13, 6, "abc", 3, "abc", {kClick}},
      {"blank field while edited", "3X-2X", 'C', "", "<Enter>",
       "     ", 13, 6, "   -  ", 1, "      ", {}},
      {"F5 clears a text", "2X-2X", 'C', "ABCD", "<Right> <F5> <Enter>",
       "    ", 13, 6, "  -  ", 1, "     ", {}},
      {"tab steps on", "5X", 'C', "abcde", "<Tab>",
       "abcde", 208, 6, "abcde", 1, "abcde", {}},
      {"shift-tab steps back", "5X", 'C', "abcde", "<S-Tab>",
       "abcde", 200, 4, "abcde", 1, "abcde", {}},
      {"ctrl-enter saves", "5X", 'C', "abcde", "<C-Enter>",
       "abcde", 196, 5, "abcde", 1, "abcde", {}},
      {"alt-x is no exit key yet", "5X", 'C', "abcde", "<A-x> <Enter>",
       "abcde", 13, 6, "abcde", 1, "abcde", {}},
      {"F2 ends the field", "5X", 'C', "abcde", "<F2>",
       "abcde", 188, 5, "abcde", 1, "abcde", {}},
      {"F5 is no exit key", "5X", 'C', "abcde", "<F5> \"q\" <Enter>",
       "q    ", 13, 6, "q    ", 2, "q    ", {}},
      {"home", "6X", 'C', "abcdef", "<Right*3> <Home> \"z\" <Enter>",
       "zbcdef", 13, 6, "zbcdef", 2, "zbcdef", {}},
      {"end after the text", "6X", 'C', "ab    ", "<End> \"c\" <Enter>",
       "abc   ", 13, 6, "abc   ", 4, "abc   ", {}},
      {"end of a full field", "6X", 'C', "abcdef", "<End> \"z\" <Enter>",
       "abcdez", 13, 6, "abcdez", 6, "abcdez", {kClick}},
      {"right at the end clicks", "3X", 'C', "abc", "<Right*3> <Enter>",
       "abc", 13, 6, "abc", 3, "abc", {kClick}},
      {"no click in a one-character field", "1X", 'C', "a", "<Right> <Left> <Enter>",
       "a", 13, 6, "a", 1, "a", {}},
      {"ctrl-left to the word start", "11X", 'C', "hello world", "<End> <C-Left> \"X\" <Enter>",
       "hello Xorld", 13, 6, "hello Xorld", 8, "hello Xorld", {}},
      {"ctrl-right to the next word", "11X", 'C', "hello world", "<C-Right> \"X\" <Enter>",
       "hello Xorld", 13, 6, "hello Xorld", 8, "hello Xorld", {}},
      {"ctrl-left from a word start to the previous word", "11X", 'C', "ABC DEF GHI",
       "<C-Right*2> <C-Left> \"x\" <Enter>",
       "ABC xEF GHI", 13, 6, "ABC xEF GHI", 6, "ABC xEF GHI", {}},
      {"ctrl-left back to the first word", "11X", 'C', "ABC DEF GHI",
       "<C-Right> <C-Left> \"x\" <Enter>",
       "xBC DEF GHI", 13, 6, "xBC DEF GHI", 2, "xBC DEF GHI", {}},
      {"ctrl-left at position 1 clicks", "5X", 'C', "ab cd", "<C-Left> \"x\" <Enter>",
       "xb cd", 13, 6, "xb cd", 2, "xb cd", {kClick}},
      {"ctrl-left in blanks stops at 1", "5X", 'C', "     ", "<Right*3> <C-Left*2> \"a\" <Enter>",
       "a    ", 13, 6, "a    ", 2, "a    ", {kClick}},
      {"ctrl-left over a literal", "(3X)3X", 'C', "ABCDEF", "<C-Right> <C-Left> \"x\" <Enter>",
       "xBCDEF", 13, 6, "(xBC)DEF", 3, "(xBC)DEF", {}},
      {"ctrl-left after a leading literal", "(3X)", 'C', "abc", "<C-Left> \"x\" <Enter>",
       "xbc", 13, 6, "(xbc)", 3, "(xbc)", {kClick}},
      {"ctrl-left over the point", "3#.2#", 'N', " 12.50", "<Right*3> <C-Left> \"9\" <Enter>",
       " 92.50", 13, 6, " 92.50", 3, " 92.50", {}},
      {"ctrl-right in blanks stops at 1", "5X", 'C', "     ", "<C-Right> \"a\" <Enter>",
       "a    ", 13, 6, "a    ", 2, "a    ", {}},
      {"ctrl-right in blanks after a literal", "(3X)", 'C', "   ", "<C-Right> \"a\" <Enter>",
       "a  ", 13, 6, "(a  )", 3, "(a  )", {kClick, kClick}},
      {"leading literal", "(3#)", 'C', "123", "<Left> \"9\" <Enter>",
       "923", 13, 6, "(923)", 3, "(923)", {kClick}},
      {"hidden field", "4B", 'C', "abcd", "\"xy\" <Enter>",
       "xycd", 13, 6, "    ", 3, "    ", {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.keys);
    // Has to follow Start, which resets the editor. Starting at 5 leaves room to see a step in
    // either direction.
    SetCurrentField(5);
    EXPECT_EQ(Edit(c.picture, c.type, c.start), c.value);
    EXPECT_EQ(EditExitKey(), c.exit_key);
    EXPECT_EQ(CurrentField(), c.field_after);
    EXPECT_EQ(BackwardExit(), c.exit_key == 200);
    // Stops here when the hook was never called, since back() on an empty vector is undefined.
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen.back().cells, c.editing);
    EXPECT_EQ(g_seen.back().cursor, c.cursor);
    // The length is in cells, not in characters of the value: "(3X)3X" has a value of 6 characters
    // and takes 8 cells.
    EXPECT_EQ(screen::ScreenText(kCol, kRow, ExpandedLength(c.picture)), c.shown);
    EXPECT_EQ(ToneHz(), c.tones);
  }
}

TEST_F(LineEditorTest, ChangedFlagAndFieldNumberFloor) {
  // One script for three edits: Enter alone, then x and Enter, then Shift-Tab. An edit reads up to
  // its exit key and leaves the rest for the next.
  Start("<Enter> \"x\" <Enter> <S-Tab>");
  SetCurrentField(1);
  Edit("3X", 'C', "abc");
  EXPECT_FALSE(FieldChanged());
  Edit("3X", 'C', "abc");
  EXPECT_TRUE(FieldChanged());
  // Two exits by Enter, from 1 to 2 and from 2 to 3.
  EXPECT_EQ(CurrentField(), 3);
  SetCurrentField(1);
  Edit("3X", 'C', "abc");
  EXPECT_EQ(EditExitKey(), 200);
  EXPECT_TRUE(BackwardExit());
  // A backward exit from field 1 stays at 1; it does not go to 0.
  EXPECT_EQ(CurrentField(), 1);
}

TEST_F(LineEditorTest, AltXEndsTheFieldOnceAnExitKey) {
  Start("<A-x>");
  // Without this the key is ignored and the field goes on, as the case "alt-x is no exit key yet"
  // shows. It comes after Start, which sets the exit keys anew.
  support::SetInclude(support::ExitKeySet(), 173);
  EXPECT_EQ(Edit("5X", 'C', "abcde"), "abcde");
  EXPECT_EQ(EditExitKey(), 173);
}

// Ctrl-Enter leaves as F10 and reads as the extended key F10 is; Enter stays a character.
TEST_F(LineEditorTest, CtrlEnterLeavesAsAnExtendedF10) {
  Start("<C-Enter> <Enter>");
  Edit("5X", 'C', "abcde");
  EXPECT_EQ(EditExitKey(), 196);
  EXPECT_TRUE(screen::LastKeyExtended());
  Edit("5X", 'C', "abcde");
  EXPECT_EQ(EditExitKey(), 13);
  // The flag belongs to the last key read, so the plain Enter clears what Ctrl-Enter set.
  EXPECT_FALSE(screen::LastKeyExtended());
}

TEST_F(LineEditorTest, InsertModeShowsABlockCursorAndPersists) {
  Start("<Ins> <Enter> \"Z\" <Enter>");
  const uint8_t normal = screen::NormalCursor().start_line;
  ASSERT_NE(normal, 0);
  Edit("2X", 'C', "ab");
  // Entry 0 is before Ins is read, entry 1 before the first Enter, and entry 2 before the Z of the
  // second edit, because the list is not cleared between the two.
  EXPECT_EQ(g_seen[0].cursor_start_line, normal);
  EXPECT_EQ(g_seen[1].cursor_start_line, 0);
  EXPECT_TRUE(InsertMode());
  EXPECT_EQ(platform::GetHardwareCursor().start_line, normal);  // put back on exit
  EXPECT_EQ(Edit("2X", 'C', "ab"), "Za");                       // still inserting in the next field
  EXPECT_EQ(g_seen[2].cursor_start_line, 0);
}

TEST_F(LineEditorTest, DisplayWidthScrollsTheView) {
  // Five Rights, the Z and Enter are 7 key reads, hence 7 entries in g_seen.
  Start("<Right*5> \"Z\" <Enter>");
  EXPECT_EQ(Edit("10X", 'C', "abcdefghij", 4), "abcdeZghij");
  ASSERT_EQ(g_seen.size(), 7u);
  EXPECT_EQ(g_seen[0].cells, "abcd");
  EXPECT_EQ(g_seen[3].cells, "abcd");  // position 4: still in view
  EXPECT_EQ(g_seen[3].cursor, 4);
  EXPECT_EQ(g_seen[4].cells, "bcde");  // position 5: the view moved, the cursor did not
  EXPECT_EQ(g_seen[4].cursor, 4);
  // The Z went into position 6 and the cursor moved on to 7, so the 4 cells show positions 4 to 7
  // of abcdeZghij.
  EXPECT_EQ(g_seen[6].cells, "deZg");
  // Five cells are read for a field 4 wide: the blank at the end shows that nothing was drawn past
  // the display width.
  EXPECT_EQ(screen::ScreenText(kCol, kRow, 5), "abcd ");  // shown again from the start
}

TEST_F(LineEditorTest, ResumePositionStartsAndIsStoredBack) {
  Start("\"q\" <Enter>");
  SetResumePosition(3);
  // The dash takes no place in the value, so the cell after it holds the third character and q
  // replaces the C.
  EXPECT_EQ(Edit("2X-2X", 'C', "ABCD"), "ABqD");
  // Starts on the third placeholder (position 4, past the literal); stores the position
  // the cursor ended on.
  EXPECT_EQ(ResumePosition(), 5);
}

TEST_F(LineEditorTest, DecimalCommaInANumericField) {
  setenv("FTCOUNTRY", "1,.:", 1);
  platform::ResetCountryForTest();
  support::ResetDatesForTest();
  // StartScreen is called directly because Start would remove FTCOUNTRY again. The hook and the
  // empty list that Start normally provides are therefore set up by hand below.
  screen::StartScreen(25, 3, {}, "\"3,\" <Enter> \"4\" <Enter>");
  support::ResetExitKeySetForTest();
  ResetPicturesForTest();
  ResetLineEditorForTest();
  SetFieldKeyHook(RecordField);
  g_seen.clear();
  // The comma works as the decimal point here: 3 clears the old 12,5, the comma moves on to the
  // fraction, and the fraction is left at 0.
  EXPECT_EQ(Edit("2#,1#", 'N', "12,5"), " 3,0");
  // The value the first edit returned is taken as input again, so a number written with a comma is
  // read back as well. Typing 4 clears it and gives 4,0.
  EXPECT_EQ(Edit("2#,1#", 'N', " 3,0"), " 4,0");
}

TEST_F(LineEditorTest, FieldInAWindowIsWindowRelative) {
  Start("\"xy\" <Enter>");
  screen::TextWindow* form = screen::OpenWindow({.number = 1,
                                                 .col = 20,
                                                 .row = 10,
                                                 .width = 30,
                                                 .height = 5,
                                                 .fill_attr = screen::kWhiteOnBlue,
                                                 .border_attr = screen::kWhiteOnBlue,
                                                 .border = screen::kNoBorder});
  screen::SetWindowShown(true, form);
  // A second window on top, clear of the form's columns 20 to 49, so that the field is edited in a
  // window that is not the top one.
  screen::TextWindow* top = screen::OpenWindow({.number = 2,
                                                .col = 60,
                                                .row = 20,
                                                .width = 10,
                                                .height = 3,
                                                .fill_attr = screen::kWhiteOnRed,
                                                .border_attr = screen::kWhiteOnRed,
                                                .border = screen::kNoBorder});
  screen::SetWindowShown(true, top);
  std::string value = "abcd";
  // RecordField expects the row kRow and would report a failure for a field on another row.
  SetFieldKeyHook(nullptr);
  EditField(3, 2, &value, 'C', "4X", 0, 0x1E, form);
  EXPECT_EQ(value, "xycd");
  // Position (3, 2) in a window at (20, 10) is column 20 + 3 - 1 = 22 and row 10 + 2 - 1 = 11 of
  // the screen.
  EXPECT_EQ(screen::ScreenText(22, 11, 4), "xycd");
  EXPECT_EQ(screen::ScreenAttr(22, 11), 0x1E);
  // The form keeps the new text when the window above it closes.
  screen::CloseWindow(&top);
  EXPECT_EQ(screen::ScreenText(22, 11, 4), "xycd");
  EXPECT_EQ(screen::ScreenAttr(22, 11), 0x1E);
  screen::CloseWindow(&form);
}

TEST_F(LineEditorTest, EmptyPictureEndsAtTheFirstTypedKey) {
  Start("<Left> \"a\"");
  // The picture "5" has a count but no code, so it expands to nothing and there is no cell to type
  // into. Left is read and passed over, then the letter ends the edit with exit key 0. That makes
  // the 2 key reads checked below.
  EXPECT_EQ(Edit("5", 'C', ""), "");
  EXPECT_EQ(EditExitKey(), 0);
  EXPECT_EQ(g_seen.size(), 2u);
}

TEST_F(LineEditorTest, CharacterChartFeedsTheField) {
  struct Case {
    const char* keys;
    // The field starts as three blanks, so a character stored from the chart shows up in the first
    // place and a cancelled chart leaves no trace.
    std::string value;
    int exit_key;
  };
  const Case cases[] = {
      {"<A-F1> <Right> <Enter> <Enter>", "\xB3  ", 13},  // picked from the grid
      {"<A-F1> \"q\" <Enter>", "q  ", 13},               // a typed key picks itself
      {"<A-F1> <Esc> \"z\" <Enter>", "z  ", 13},         // cancelled: nothing stored
      {"<A-F1> <F2>", "   ", 188},                       // F2 ends the field
      {"<A-F1> <Down*4> <Right*9> <Enter>", "   ", 13},  // character 13 ends it too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Start(c.keys);
    EXPECT_EQ(Edit("3X", 'C', "   "), c.value);
    EXPECT_EQ(EditExitKey(), c.exit_key);
    // Checked for each way out of the chart, including those that end the field at the same time.
    EXPECT_EQ(screen::TopWindow(), nullptr);  // the chart is closed
  }
}

// Random pictures and keys: every edit ends on its Enter (no key loop that never reads
// a key again), and the value keeps the length its picture gives it. The seed is
// printed; TARNO_SEED=n repeats a run.
TEST_F(LineEditorTest, RandomEditsEndWithWellFormedValues) {
  const char* fixed = std::getenv("TARNO_SEED");
  const uint32_t seed = fixed != nullptr ? static_cast<uint32_t>(std::strtoul(fixed, nullptr, 10))
                                         : std::random_device{}();
  std::printf("line editor random test: seed %u (TARNO_SEED=%u repeats it)\n", seed, seed);
  std::mt19937 rng(seed);
  // Gives 0 to n - 1. The remainder is taken on unsigned values, so it cannot be negative. All
  // choices draw from the one generator, which is what lets a seed repeat the whole run.
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  const char* pieces[] = {"3X", "2#", ".", "-", "(", ")", "1Z", "2A", "U", "L", "S", "2B", " "};
  const char* keys[] = {"\"a\"",  "\"1\"",   "\"-\"",    "\".\"",    "<Space>", "\"Q\"",
                        "<Left>", "<Right>", "<Home>",   "<End>",    "<Del>",   "<BS>",
                        "<Ins>",  "<F5>",    "<C-Left>", "<C-Right>"};
  for (int round = 0; round < 300; ++round) {
    std::string picture;
    // One to four pieces. The 13 here and the 16 for the keys are the lengths of the two arrays
    // and must change with them, or entries are never picked or read past the end.
    for (int i = pick(4) + 1; i > 0; --i) picture += pieces[pick(13)];
    const char type = pick(3) == 0 ? 'N' : 'C';
    std::string script;
    // Up to 11 keys, possibly none. None of them is an exit key, so the Enter added after them is
    // what should end the edit.
    for (int i = pick(12); i > 0; --i) script += std::string(keys[pick(16)]) + " ";
    script += "<Enter>";
    SCOPED_TRACE(std::string(1, type) + " '" + picture + "' keys " + script);
    Start(script);
    const std::string expanded = ExpandPicture(picture);
    std::string start;
    // The start value must already have the length its picture asks for: a number is as long as
    // the expanded picture, while a text counts the data positions without literals, 4 for
    // "2X-2X".
    if (type == 'N') {
      start = FormatNumber("0", static_cast<int>(expanded.size()), PictureDecimals(expanded));
    } else {
      start.assign(PictureDataLength(picture, 'C'), 'x');
    }
    const std::string value = Edit(picture, type, start);
    // The edit has still been run, so a hang would be noticed. The exit key and length are not
    // checked because a typed key may have ended it with exit key 0.
    if (expanded.empty()) continue;  // an empty picture may end at the first typed key
    EXPECT_EQ(EditExitKey(), 13);
    EXPECT_EQ(value.size(), type == 'N' ? expanded.size() : PictureDataLength(picture, 'C'));
    // Stops at the first failing round, so the trace with its picture and keys is not buried under
    // later ones.
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace tarno::fieldedit
