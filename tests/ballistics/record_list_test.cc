// The list of records: where it opens, scrolling and paging with their ends, type-ahead
// with Backspace, the key-only view, sideways shifting, zoom, resize and move, what Enter
// and Esc return, the line builder's line, and a golden screen of the list.
#include "ballistics/record_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ballistics/record_commands.h"
#include "ballistics/record_layout.h"
#include "tests/ballistics/app_test_env.h"
#include "tests/fieldedit/golden_screens.h"

namespace tarno::ballistics {
namespace {

// At each key read: the list window's place and size and the text of its lines.
struct Seen {
  // They stay 0, and lines stays empty, when the list window is not open at that key.
  int col = 0, row = 0, width = 0, height = 0;
  std::vector<std::string> lines;  // the view's rows, header first
};
// Entry k is taken before key k is handled, so it shows the effect of keys 0 to k - 1. With one
// script of "<Down> <Enter>", entry 1 shows the list after Down.
std::vector<Seen> g_seen;

// Strips trailing blanks only. Leading ones are kept because the sideways-shift test compares the
// exact column where the text starts.
std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Looks for the list by title down the window stack, since another window may lie on top of it,
// then reads its cells from the screen itself. The cast keeps the character byte of a cell and
// drops its attribute.
screen::KeyCode RecordingGetKey() {
  Seen s;
  const screen::TextWindow* w = screen::TopWindow();
  while (w != nullptr && std::string(w->title) != kListTitle) w = w->below;
  if (w != nullptr) {
    s.col = w->view_col;
    s.row = w->view_row;
    s.width = w->view_width;
    s.height = w->view_height;
    for (int r = 0; r < w->view_height; ++r) {
      std::string text;
      for (int c = 0; c < w->view_width; ++c) {
        text.push_back(static_cast<char>(*platform::CellAt(w->view_col + c, w->view_row + r)));
      }
      s.lines.push_back(Trim(text));
    }
  }
  g_seen.push_back(s);
  return screen::StandardGetKey();
}

class RecordListTest : public AppTest {
 protected:
  // The list is tested with a line builder that puts the name first, so that a record is
  // known by its line whatever the width; the application's own line is tested below.
  void SetUp() override {
    AppTest::SetUp();
    LoadForms();
    OpenFiles();
    // The hooks are shared by the whole program, so a test that replaces them puts its saved copy
    // back.
    ListHooks h = GetListHooks();
    // Puts " \xB3 NAME" before the application's line and leaves the header alone. The name is
    // taken from the record variables, so the record must be loaded in them when the list asks for
    // its line.
    h.line_builder = [](char kind, int file, int index) -> std::string {
      if (kind == 'H') return BuildListLine(kind, file, index);
      return " \xB3 " + support::TrimRight(VarText(kVarName)) + BuildListLine(kind, file, index);
    };
    SetListHooks(h);
  }
  void Names(std::initializer_list<const char*> names) {
    for (const char* n : names) AddRaw(n);
  }
  // Runs the list over file 1, index 1, with the default geometry, and returns the chosen record
  // number, or 0 when none was chosen. It does not set the index position, so tests call
  // PositionOn() first.
  int32_t List(const std::string& keys, const std::string& start = "",
               const std::string& screen_out = "") {
    Keys(keys + " <wait 1>", screen_out);
    g_seen.clear();
    screen::KeyHooks().get_key = RecordingGetKey;
    const int32_t r = ListRecords(1, 1, start, IndexOf(1, 1), ListGeometry());
    screen::KeyHooks().get_key = screen::StandardGetKey;
    return r;
  }
  // The name on the middle (highlighted) line at key k: line 1 is the header.
  std::string Middle(size_t k) const {
    const Seen& s = g_seen.at(k);
    // The window height counts the header and the help line. At height 13 that leaves 11 lines,
    // and (13 - 2) / 2 + 1 = 6 is the middle one, with five above and five below.
    const std::string& line = s.lines.at(static_cast<size_t>((s.height - 2) / 2 + 1));
    // "  | NAME..." in brief view the key itself.
    return NameIn(line);
  }
  // The first field of a record line (the name); a line without separators is a key.
  static std::string NameIn(const std::string& line) {
    // Takes the text between the first two separators, so " \xB3 ADAMS \xB3 ..." gives ADAMS. With
    // one separator the field runs to the end of the line.
    const size_t at = line.find('\xB3');
    if (at == std::string::npos) return Trim(line);
    const size_t end = line.find('\xB3', at + 1);
    std::string field =
        Trim(line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
    // For a blank field the search finds nothing and returns npos; min() turns that into the
    // field's size, so substr() gives an empty string instead of throwing.
    return field.substr(std::min(field.find_first_not_of(' '), field.size()));
  }
  // The search is made for its side effect: it leaves the index on the key, and the list opens
  // there. The record number is dropped. The zeroed buffer terminates the copied name, which must
  // fit in kKeyBufferChars.
  void PositionOn(const std::string& name) {
    engine::IndexFile* ix = IndexOf(1, 1);
    char buf[kKeyBufferChars + 1] = {};
    name.copy(buf, name.size());
    int32_t ref = 0;
    engine::FindKeyAtOrAfter(*ix, &ref, buf);
  }
  // Uses the same search and so moves the index position as well. Tests therefore call it before
  // PositionOn(), not after. A name that is not stored would give the record of the next key.
  int32_t RecordOf(const std::string& name) {
    char buf[kKeyBufferChars + 1] = {};
    name.copy(buf, name.size());
    int32_t ref = 0;
    engine::FindKeyAtOrAfter(*IndexOf(1, 1), &ref, buf);
    return ref;
  }
};

// The list keeps its highlight on the middle line instead of filling from the top, so the first
// key of the file has five empty lines above it.
TEST_F(RecordListTest, OpensOnTheKeyUnderThePositionWithEmptyLinesAbove) {
  Names({"ADAMS", "BAKER", "CLARK"});
  PositionOn("ADAMS");
  EXPECT_EQ(List("<Esc>"), 0);
  ASSERT_EQ(g_seen.size(), 1u);
  const Seen& s = g_seen[0];
  EXPECT_EQ(s.col, 20);
  EXPECT_EQ(s.row, 10);
  EXPECT_EQ(s.width, 44) << "at least as wide as the help line";
  EXPECT_EQ(s.height, 13) << "header, 11 lines, help";
  EXPECT_EQ(s.lines[0], "Displayed in Sequence : NAME");
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(NameIn(s.lines[k]), "") << "empty line " << k;
  EXPECT_EQ(NameIn(s.lines[6]), "ADAMS");
  EXPECT_EQ(NameIn(s.lines[7]), "BAKER");
  EXPECT_EQ(NameIn(s.lines[8]), "CLARK");
  EXPECT_EQ(NameIn(s.lines[9]), "");
  EXPECT_EQ(s.lines[12], Trim(ListHelpLine()));
}

TEST_F(RecordListTest, ScrollingStopsWithTheShortToneAtEitherEnd) {
  Names({"ADAMS", "BAKER", "CLARK"});
  const int32_t baker = RecordOf("BAKER");
  PositionOn("ADAMS");
  // From ADAMS: BAKER, CLARK, the refused Down, back to BAKER, then Enter returns its record
  // number. That makes five key reads.
  EXPECT_EQ(List("<Down> <Down> <Down> <Up> <Enter>"), baker);
  ASSERT_EQ(g_seen.size(), 5u);
  EXPECT_EQ(Middle(1), "BAKER");
  EXPECT_EQ(Middle(2), "CLARK");
  EXPECT_EQ(Middle(3), "CLARK") << "a third Down only sounds the tone";
  EXPECT_EQ(Middle(4), "BAKER");
  EXPECT_EQ(Tones(200), 1);
  EXPECT_EQ(NameIn(g_seen[2].lines[5]), "BAKER") << "the lines above fill as it scrolls";
}

TEST_F(RecordListTest, PagesTenLinesAndStopsAtTheEnd) {
  std::vector<std::string> names;
  for (char c = 'A'; c <= 'O'; ++c) names.push_back(std::string("NAME") + c);
  for (const std::string& n : names) AddRaw(n);
  PositionOn("NAMEA");
  // The 15 names run from A to O. A page takes A to K; the next would pass the end, so it stops at
  // O with the tone. Ten lines back from O, the 15th, is E, the 5th.
  List("<PgDn> <PgDn> <PgUp> <Esc>");
  EXPECT_EQ(Middle(1), "NAMEK");
  EXPECT_EQ(Middle(2), "NAMEO") << "stopped at the last record";
  EXPECT_EQ(Middle(3), "NAMEE");
  EXPECT_EQ(Tones(200), 1);
}

TEST_F(RecordListTest, TypingJumpsToTheFirstKeyThatBeginsWithThePattern) {
  Names({"ADAMS", "SANDS", "SMITH", "SMYTHE", "TAYLOR"});
  const int32_t taylor = RecordOf("TAYLOR");
  PositionOn("ADAMS");
  // The pattern grows to "smy", shrinks to "s" and becomes "sX"; letter case does not matter. When
  // no key begins with the pattern, the list goes to the first key after it, TAYLOR.
  EXPECT_EQ(List("\"s\" \"m\" \"y\" <BS> <BS> \"X\" <Enter>"), taylor);
  EXPECT_EQ(Middle(1), "SANDS");
  EXPECT_EQ(Middle(2), "SMITH");
  EXPECT_EQ(Middle(3), "SMYTHE");
  EXPECT_EQ(Middle(4), "SMITH");
  EXPECT_EQ(Middle(5), "SANDS") << "Backspace goes back to the first key beginning with S";
  EXPECT_EQ(Middle(6), "TAYLOR") << "SX: the first key after it";
  EXPECT_NE(g_seen[3].lines.size(), 0u);
}

TEST_F(RecordListTest, PatternPastTheLastKeyShowsTheLastKey) {
  Names({"ADAMS", "BAKER"});
  const int32_t baker = RecordOf("BAKER");
  PositionOn("ADAMS");
  // No key follows Z, so the list falls back to the last one, and F10 chooses it just as Enter
  // would.
  EXPECT_EQ(List("\"Z\" <F10>"), baker);
}

TEST_F(RecordListTest, EnterOnAnEmptyLineReturnsZeroAndMissingHooksRefuse) {
  EXPECT_EQ(List("<Enter>"), 0) << "an empty file has only empty lines";
  ListHooks h = GetListHooks();
  ListHooks none = h;
  none.line_builder = nullptr;
  SetListHooks(none);
  // The refusal is -1, which keeps it apart from the 0 of a list that was left without a choice.
  EXPECT_EQ(ListRecords(1, 1, "", IndexOf(1, 1), ListGeometry()), -1);
  SetListHooks(h);
}

TEST_F(RecordListTest, BriefViewShowsKeysAndAnEmptyLineBuilderStartsInIt) {
  Names({"ADAMS", "BAKER"});
  PositionOn("ADAMS");
  // Key 0 turns the brief view on, Right is refused there with the tone, and the second Alt-B
  // turns it off, so entry 1 shows keys and entry 3 record lines.
  List("<A-b> <Right> <A-b> <Esc>");
  EXPECT_EQ(Trim(g_seen[1].lines[6]), "ADAMS");
  EXPECT_EQ(Trim(g_seen[1].lines[7]), "BAKER");
  EXPECT_EQ(Tones(200), 1) << "no shifting in brief view";
  EXPECT_NE(g_seen[3].lines[6].find('\xB3'), std::string::npos) << "record lines again";

  ListHooks h = GetListHooks();
  ListHooks empty_lines = h;
  // A header but no text for records: the list must fall back to the keys by itself, visible at
  // the first key read.
  empty_lines.line_builder = [](char kind, int, int) -> std::string {
    return kind == 'H' ? "Keys" : "";
  };
  SetListHooks(empty_lines);
  PositionOn("ADAMS");
  List("<Esc>");
  EXPECT_EQ(Trim(g_seen[0].lines[6]), "ADAMS");
  SetListHooks(h);
}

TEST_F(RecordListTest, TextShiftsSidewaysWithinItsLimits) {
  Names({"ADAMS"});
  PositionOn("ADAMS");
  // The first column shown goes 1, 1, 2, 12, 2, 1, 11: Left is refused at 1, Tab and Ctrl-Right
  // add ten, and Ctrl-Left takes ten off but stops at 1 without a tone.
  List("<Left> <Right> <Tab> <C-Left> <C-Left> <C-Right> <Esc>");
  // The line as BuildListLine makes it, shown from a column for the width.
  const std::string line = " \xB3 ADAMS" + BuildListLine('D', 1, 1);
  // Columns count from 1 and 44 is the window's width. The result is trimmed because the captured
  // lines are.
  auto from = [&](size_t column) { return Trim(line.substr(column - 1, 44)); };
  EXPECT_EQ(g_seen[0].lines[6], from(1));
  EXPECT_EQ(Tones(200), 1) << "Left at column 1";
  EXPECT_EQ(g_seen[2].lines[6], from(2));
  EXPECT_EQ(g_seen[3].lines[6], from(12));
  EXPECT_EQ(g_seen[5].lines[6], from(1)) << "Ctrl-Left stops at column 1";
  EXPECT_EQ(g_seen[6].lines[6], from(11));
}

TEST_F(RecordListTest, ZoomResizeAndMoveChangeTheWindow) {
  Names({"ADAMS", "BAKER"});
  PositionOn("ADAMS");
  // In resize mode Right adds one column but Down adds two lines, which keeps the number of lines
  // odd so that there is a middle one. The first Esc ends the resize and Enter ends the move; the
  // last Esc closes the list.
  List("<A-z> <A-z> <A-r> <Right> <Right> <Down> <Esc> <A-m> <Left> <Up> <Enter> <Esc>");
  auto place = [&](size_t k) {
    const Seen& s = g_seen.at(k);
    return std::to_string(s.col) + "," + std::to_string(s.row) + " " + std::to_string(s.width) +
           "x" + std::to_string(s.height);
  };
  // Key k is read with the window as the keys before it left it.
  EXPECT_EQ(place(0), "20,10 44x13");
  EXPECT_EQ(place(1), "2,2 78x23") << "zoomed: full size";
  EXPECT_EQ(place(2), "20,10 44x13") << "and back";
  EXPECT_EQ(place(5), "20,10 46x13") << "two wider";
  EXPECT_EQ(place(6), "20,10 46x15") << "two more lines";
  EXPECT_EQ(place(9), "19,10 46x15") << "moved left";
  EXPECT_EQ(place(10), "19,9 46x15") << "and up";
  EXPECT_EQ(NameIn(g_seen[10].lines[7]), "ADAMS") << "13 lines: the middle is line 7";
}

// The window is two rows higher than its line count. On 25 rows the limit of 21 lines gives 23
// rows, which fit from row 2 to row 24, so row 10 becomes 2. Column 60 with width 44 would pass
// the edge, so the column falls back to 2.
TEST_F(RecordListTest, GeometryRules) {
  struct Case {
    ListGeometry in;
    int rows;
    ListGeometry out;
  };
  const Case cases[] = {
      {{20, 10, 40, 11}, 25, {20, 10, 44, 11}},
      {{20, 10, 40, 12}, 25, {20, 10, 44, 11}},  // even: one less
      {{20, 10, 40, 3}, 25, {20, 10, 44, 5}},    // at least 5
      {{20, 10, 40, 30}, 25, {20, 2, 44, 21}},   // too many: 21, and the row moves up
      {{0, 0, 90, 11}, 25, {2, 2, 78, 11}},
      {{60, 10, 40, 11}, 25, {2, 10, 44, 11}},  // past the right edge: column 2
  };
  for (const Case& c : cases) {
    const ListGeometry g = ClampListGeometry(c.in, c.rows);
    EXPECT_EQ(g.col, c.out.col);
    EXPECT_EQ(g.row, c.out.row);
    EXPECT_EQ(g.width, c.out.width);
    EXPECT_EQ(g.lines, c.out.lines);
  }
}

TEST_F(RecordListTest, LineOfARecordStopsAt252Characters) {
  AddRaw("SMITH");
  const std::string line = BuildListLine('D', 1, 1);
  EXPECT_EQ(line.size(), 252u);
  EXPECT_EQ(line.substr(0, 3), " \xB3 ");
  EXPECT_EQ(line.substr(0, 24), " \xB3     0 \xB3  0.00 \xB3   2.0") << "A, B, CASELENGTH first";
  EXPECT_NE(line.find("\xB3 SMITH                \xB3"), std::string::npos);
  EXPECT_EQ(BuildListLine('H', 1, 1), "Displayed in Sequence : NAME");
  // A variable above the operator's level (0 here) is left out.
  VarTable().entries[kVarA].level = 1;
  EXPECT_EQ(BuildListLine('D', 1, 1).substr(0, 16), " \xB3  0.00 \xB3   2.0");
  VarTable().entries[kVarA].level = 0;
}

TEST_F(RecordListTest, ListAsTheOperatorSeesIt) {
  Names({"ADAMS", "BAKER", "CLARK", "DAVIS"});
  PositionOn("BAKER");
  // Replaces the name-first builder from SetUp(), so that the golden screen shows the
  // application's own lines.
  InstallRecordListHooks();
  const std::string dir = testing_golden::ScratchDir("list");
  List("\"C\" <screen list_typed> <Esc>", "", dir);
  testing_golden::ExpectGolden(dir, "list_typed");
}

}  // namespace
}  // namespace tarno::ballistics
