// The shipped TARNO.MEN, TARNO.FTW, TARNO.FTH and TARNO.MAN: each source compiles and
// round-trips exactly, and the content keeps the promises the program relies on: labels
// never on a field's cells, help windows 1-16, the root bar reaching every record
// procedure and curve window with help for every item, a sub-menu beside its pull-down,
// status positions that survive the load checks, and nothing but the desktop on row 1 or
// over a field (header, footer, menu bar, key legend).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ballistics/record_layout.h"
#include "manual/manual_source.h"
#include "menu/menu_file.h"
#include "menu/menu_source.h"
#include "menu/window_source.h"
#include "tests/menu/menu_test_env.h"

namespace tarno::menu {
namespace {

// Compiles the shipped sources from TARNO_RESOURCES_DIR and checks the decoded contents against
// the screen layout and the menu structure. Before each test the fixture compiles and decodes the
// menu file and both window files, and finds window 1, the origin for all field positions. The
// layout tests turn definitions into rectangles of cells and ask whether they overlap. The
// round-trip test reads the sources again and adds the manual, while the status test also loads
// the compiled menu file to see the positions as they stand after loading.
std::string ReadSource(const std::string& name) {
  std::ifstream in(std::string(TARNO_RESOURCES_DIR) + "/" + name, std::ios::binary);
  std::ostringstream s;
  // A file that cannot be opened yields an empty string and no error, which is why the callers
  // check for empty text.
  s << in.rdbuf();
  return s.str();
}

// The name selects the compiler: TARNO.MEN is menu source and any other name is taken as window
// source. Failures are recorded with EXPECT because ASSERT cannot be used in a function that
// returns a value, so the caller still receives whatever bytes there are.
std::string CompileShipped(const std::string& name) {
  std::string bytes, error;
  const std::string text = ReadSource(name + ".src");
  EXPECT_FALSE(text.empty()) << name;
  const bool ok = name == "TARNO.MEN" ? CompileMenuSource(text, name, &bytes, &error)
                                      : CompileWindowSource(text, name, &bytes, &error);
  EXPECT_TRUE(ok) << error;
  return bytes;
}

// A rectangle of screen cells, inclusive.
struct Rect {
  int left, top, right, bottom;
  // Both ends belong to the rectangle, so sharing a single cell counts: columns 1 to 5 overlap 5
  // to 9, but 1 to 4 do not.
  bool Overlaps(const Rect& o) const {
    return left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom;
  }
};

// The cells a window takes on the screen: buffer, frame and shadow.
Rect Outer(const screen::WindowDefinition& d) {
  Rect r{d.col, d.row, d.col + d.width - 1, d.row + d.height - 1};
  // A first border character of 0 means no frame. The frame lies outside the window's own cells,
  // one on each side: columns 10 to 29 become 9 to 30.
  if (d.border[0] != 0) r = {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
  // The shadow is added after the frame because it falls beyond it, to the right and below only.
  // The example's columns then reach 31.
  if (d.shadow_attr != 0) {
    r.right += 1;
    r.bottom += 1;
  }
  return r;
}

// The record form's fields: column, row inside window 1 and width.
struct Field {
  const char* name;
  // The column and row count from 1 at the window's first cell inside the frame.
  int col, row, width;
};
std::vector<Field> FormFields() {
  // The order of the first ten entries matters: help window n belongs to entry n - 1, from NAME
  // for window 1 to SEAT_DEPTH for window 10.
  std::vector<Field> f = {{"NAME", 29, 2, 20},       {"PEAK", 24, 4, 5}, {"M", 24, 5, 5},
                          {"CHARGE", 24, 6, 5},      {"DIAM", 24, 7, 5}, {"FRICTION", 24, 8, 3},
                          {"VEL", 24, 9, 5},         {"X", 24, 10, 5},   {"CASELENGTH", 24, 11, 5},
                          {"SEAT_DEPTH", 24, 12, 5}, {"A", 11, 15, 5},   {"B", 11, 16, 5}};
  // Two columns of fifteen fields share rows 4 to 18: n = 1 and n = 16 both give row 4, n = 15 and
  // n = 30 both give row 18.
  for (int n = 1; n <= 15; ++n) f.push_back({"V1-15", 41, 3 + n, 5});
  for (int n = 16; n <= 30; ++n) f.push_back({"V16-30", 55, n - 12, 5});
  return f;
}

constexpr Rect kKeyLegend = {80 - 36 + 1, 25, 80, 25};  // "Esc - Abort, F10 - Accept, F1 - Help"

class ShippedResourcesTest : public MenuTest {
 protected:
  // A fatal failure here keeps the test body from running, so the tests may use form_ and the
  // decoded files without checking them again.
  void SetUp() override {
    MenuTest::SetUp();
    std::string error;
    ASSERT_TRUE(DecodeMenuFile(CompileShipped("TARNO.MEN"), &men_, &error)) << error;
    ASSERT_TRUE(DecodeWindowFile(CompileShipped("TARNO.FTW"), &ftw_, &error)) << error;
    ASSERT_TRUE(DecodeWindowFile(CompileShipped("TARNO.FTH"), &fth_, &error)) << error;
    for (const screen::WindowSpec& w : ftw_.windows) {
      if (w.def.number == 1) form_ = &w;
    }
    ASSERT_NE(form_, nullptr);
  }

  // The screen cells of form field f.
  Rect FieldRect(const Field& f) const {
    // Both positions count from 1, hence the - 1: a field in column 24 of a window at column 3
    // starts in screen column 26.
    const int left = form_->def.col + f.col - 1, top = form_->def.row + f.row - 1;
    return {left, top, left + f.width - 1, top};
  }

  MenuFileSpec men_;
  screen::WindowFileSpec ftw_, fth_;
  // Points into ftw_.windows, so that vector must not be changed or reassigned while a test uses
  // this pointer.
  const screen::WindowSpec* form_ = nullptr;
};

TEST_F(ShippedResourcesTest, EverySourceRoundTripsExactly) {
  using Compile = bool (*)(std::string_view, std::string_view, std::string*, std::string*);
  using Decompile = bool (*)(std::string_view, std::string*, std::string*);
  struct Shipped {
    const char* source;
    Compile compile;
    Decompile decompile;
  };
  const Shipped shipped[] = {
      {"TARNO.MEN.src", CompileMenuSource, DecompileMenu},
      {"TARNO.FTW.src", CompileWindowSource, DecompileWindows},
      {"TARNO.FTH.src", CompileWindowSource, DecompileWindows},
      {"tarno.man.txt", manual::CompileManualSource, manual::DecompileManual},
  };
  for (const Shipped& s : shipped) {
    SCOPED_TRACE(s.source);
    const std::string source = ReadSource(s.source);
    ASSERT_FALSE(source.empty());
    std::string bytes, text, error, again;
    ASSERT_TRUE(s.compile(source, s.source, &bytes, &error)) << error;
    ASSERT_TRUE(s.decompile(bytes, &text, &error)) << error;
    ASSERT_TRUE(s.compile(text, s.source, &again, &error)) << error;
    EXPECT_EQ(again, bytes);
  }
}

TEST_F(ShippedResourcesTest, FormLabelsLeaveEveryFieldFree) {
  for (const Field& f : FormFields()) {
    EXPECT_LE(f.col + f.width - 1, form_->def.width) << f.name;
    EXPECT_LE(f.row, form_->def.height) << f.name;
    for (const screen::TextItem& item : form_->items) {
      // The rectangle below uses the text's size as its width in cells, which does not hold for a
      // text containing the byte 0xFF.
      ASSERT_EQ(item.text.find('\xFF'), std::string::npos);  // one cell per byte
      // Label and field are both measured inside window 1, so neither needs converting to screen
      // cells.
      const Rect text{item.col, item.row, item.col + static_cast<int>(item.text.size()) - 1,
                      item.row};
      EXPECT_FALSE(text.Overlaps({f.col, f.row, f.col + f.width - 1, f.row}))
          << f.name << " under \"" << item.text << "\"";
    }
  }
}

TEST_F(ShippedResourcesTest, NothingCoversRowOneOrAField) {
  std::vector<std::pair<std::string, Rect>> covers;
  ASSERT_TRUE(men_.header && men_.footer);
  covers.push_back({"header", Outer(men_.header->def)});
  covers.push_back({"footer", Outer(men_.footer->def)});
  covers.push_back({"key legend", kKeyLegend});
  // The root is the menu with the lowest number, wherever it stands in the file.
  const MenuSpec* root = &men_.menus.front();
  for (const MenuSpec& m : men_.menus) {
    if (m.def.number < root->def.number) root = &m;
  }
  covers.push_back({"menu bar", Outer(root->def)});
  // Only these four are held clear of the fields. Pull-downs and item help are checked further
  // down, against row 1 and the screen's edges.
  for (const auto& [what, rect] : covers) {
    for (const Field& f : FormFields()) {
      EXPECT_FALSE(rect.Overlaps(FieldRect(f))) << what << " covers " << f.name;
    }
  }
  // Row 1 holds only the desktop: no window of any file reaches it.
  std::vector<std::pair<std::string, screen::WindowDefinition>> all = {
      {"header", men_.header->def}, {"footer", men_.footer->def}};
  for (const MenuSpec& m : men_.menus) {
    all.push_back({"menu " + std::to_string(m.def.number), m.def});
    for (const MenuItemSpec& item : m.items) {
      if (item.help) all.push_back({"help of " + item.prompt, item.help->def});
    }
  }
  if (ftw_.background) all.push_back({"background", ftw_.background->def});
  for (const auto* file : {&ftw_, &fth_}) {
    for (const screen::WindowSpec& w : file->windows) {
      all.push_back({"window " + std::to_string(w.def.number), w.def});
    }
  }
  for (const auto& [what, def] : all) {
    const Rect r = Outer(def);
    // The frame counts too, so a framed window has to start at row 3 or lower: its frame then
    // takes row 2.
    EXPECT_GE(r.top, 2) << what;
    EXPECT_GE(r.left, 1) << what;
    EXPECT_LE(r.right, 80) << what;
    EXPECT_LE(r.bottom, 25) << what;
  }
  EXPECT_EQ(ftw_.desktop_fill_char, men_.desktop_fill_char);
  EXPECT_EQ(fth_.desktop_fill_char, men_.desktop_fill_char);
  EXPECT_EQ(ftw_.desktop_fill_attr, men_.desktop_fill_attr);
  EXPECT_EQ(fth_.desktop_fill_attr, men_.desktop_fill_attr);
}

// Help 1 ... 10 are the form's fields' and stand clear of their field; 11 ... 16 are the
// curve windows'.
TEST_F(ShippedResourcesTest, HelpWindowsOneToTenStandClearOfTheirField) {
  std::set<int> numbers;
  const std::vector<Field> fields = FormFields();
  for (const screen::WindowSpec& w : fth_.windows) {
    numbers.insert(w.def.number);
    ASSERT_GE(w.def.number, 1);
    ASSERT_LE(w.def.number, 16);
    EXPECT_FALSE(w.items.empty());
    if (w.def.number > 10) continue;
    EXPECT_FALSE(Outer(w.def).Overlaps(FieldRect(fields[w.def.number - 1])))
        << "help " << int{w.def.number} << " covers " << fields[w.def.number - 1].name;
  }
  EXPECT_EQ(numbers.size(), 16u);
}

TEST_F(ShippedResourcesTest, RootBarReachesEveryProcedureWithHelpForEveryItem) {
  const MenuSpec* root = &men_.menus.front();
  for (const MenuSpec& m : men_.menus) {
    if (m.def.number < root->def.number) root = &m;
  }
  EXPECT_NE(root->orientation, 0);
  std::set<int> procedures;
  bool quit = false;
  std::vector<const MenuSpec*> todo = {root};
  std::set<int> visited;
  while (!todo.empty()) {
    const MenuSpec* m = todo.back();
    todo.pop_back();
    if (!visited.insert(m->def.number).second) continue;
    for (const MenuItemSpec& item : m->items) {
      EXPECT_TRUE(item.help.has_value()) << item.prompt;
      EXPECT_GE(item.letter_pos, 1) << item.prompt;
      EXPECT_LE(item.letter_pos, item.prompt.size()) << item.prompt;
      EXPECT_EQ(item.level, 0) << item.prompt;
      if (item.type == kItemProcedure) procedures.insert(std::stoi(item.parameter));
      if (item.type == kItemQuit) quit = quit || item.prompt[item.letter_pos - 1] == 'Q';
      if (item.type == kItemMenu) {
        for (const MenuSpec& sub : men_.menus) {
          if (sub.def.number != std::stoi(item.parameter)) continue;
          todo.push_back(&sub);
          // A pull-down opened from a pull-down stands beside it, leaving its items in sight.
          if (m->orientation == 0) {
            EXPECT_FALSE(Outer(sub.def).Overlaps(Outer(m->def))) << item.prompt;
          }
        }
      }
    }
  }
  EXPECT_EQ(procedures,
            (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 20, 21, 22, 23, 24, 25}));
  EXPECT_TRUE(quit);
  EXPECT_EQ(visited.size(), men_.menus.size());  // no menu is out of reach
}

TEST_F(ShippedResourcesTest, StatusPositionsSurviveTheLoadChecks) {
  ASSERT_TRUE(Load(CompileShipped("TARNO.MEN")));
  // Column 0 marks a position that is not in use, so a nonzero column shows that loading kept it.
  EXPECT_NE(set_.program_name_pos.col, 0);
  EXPECT_NE(set_.date_pos.col, 0);
  EXPECT_NE(set_.clock_pos.col, 0);
  EXPECT_NE(set_.lock_keys_pos.col, 0);
  // The window file's positions (which replace these) name the same screen cells.
  ASSERT_TRUE(ftw_.status && ftw_.background);
  const auto& bg = ftw_.background->def;
  // The names follow the order in which the window file stores the four positions.
  const auto& [date, clock, lock, program] = *ftw_.status;
  // Each file counts its positions from its own window, the background in one and the header or
  // footer in the other, so the window's origin is added on both sides before comparing.
  EXPECT_EQ(bg.col + date.col - 1, set_.header->col + set_.date_pos.col - 1);
  EXPECT_EQ(bg.row + date.row - 1, set_.header->row + set_.date_pos.row - 1);
  EXPECT_EQ(bg.row + program.row - 1, set_.footer->row + set_.program_name_pos.row - 1);
  EXPECT_EQ(clock.col, set_.clock_pos.col);
  EXPECT_EQ(lock.row, set_.lock_keys_pos.row);
  // The texts fit: a 30-character long date, an 11-character clock, the 15-character
  // lock-key text, all within 80 columns.
  EXPECT_LE(set_.header->col + set_.date_pos.col - 1 + 30 - 1, set_.clock_pos.col - 1);
  // The last cell is start + length - 1, so the clock may start no further right than column 70
  // and the lock-key text no further than 66.
  EXPECT_LE(set_.clock_pos.col + 11 - 1, 80);
  EXPECT_LE(set_.lock_keys_pos.col + 15 - 1, 80);
}

// A field's usual range as a text gives it: "20.0 to 70.0" read as its two ends.
struct Range {
  std::string low, high;
  bool operator==(const Range&) const = default;
};

// The places of a numeric picture such as "3#.1#": whole digits and decimals.
std::pair<int, int> PicturePlaces(std::string_view picture) {
  const size_t point = picture.find('.');
  const int whole = std::stoi(std::string(picture.substr(0, picture.find('#'))));
  return {whole,
          point == std::string_view::npos ? 0 : std::stoi(std::string(picture.substr(point + 1)))};
}

int Decimals(const std::string& number) {
  const size_t point = number.find('.');
  return point == std::string::npos ? 0 : static_cast<int>(number.size() - point - 1);
}

// What the help window of each input field and the manual's table of the fields say of
// its usual range agree, the range is one the field's picture can hold, written with its
// decimals, and the table's places are the picture's.
TEST_F(ShippedResourcesTest, HelpAndManualGiveEveryFieldTheSameUsualRange) {
  const char* fields[] = {"PEAK", "M", "CHARGE",     "DIAM",      "FRICTION",
                          "VEL",  "X", "CASELENGTH", "SEAT_DEPTH"};
  const std::regex range("([0-9.]+) to ([0-9.]+)");
  const std::regex places(" (#+(\\.#+)?) ");
  std::istringstream manual(ReadSource("tarno.man.txt"));
  std::vector<std::string> manual_lines;
  for (std::string line; std::getline(manual, line);) manual_lines.push_back(line);
  ballistics::BuildGlobalVarTable();
  for (int k = 2; k <= 10; ++k) {
    const std::string field = fields[k - 2];
    SCOPED_TRACE(field);
    std::string help;
    for (const screen::WindowSpec& w : fth_.windows) {
      if (w.def.number != k) continue;
      for (const screen::TextItem& item : w.items) help += item.text + " ";
    }
    std::smatch m;
    const std::regex usual("Usual range ([0-9.]+) to ([0-9.]+)");
    ASSERT_TRUE(std::regex_search(help, m, usual)) << help;
    const Range from_help{m[1], m[2]};
    const auto [whole, decimals] =
        PicturePlaces(ballistics::VarEntry(ballistics::FindVar(field)).picture);
    int rows = 0;
    Range from_manual;
    for (const std::string& line : manual_lines) {
      if (line.rfind("  " + field + " ", 0) != 0) continue;
      ++rows;
      ASSERT_TRUE(std::regex_search(line, m, range)) << line;
      from_manual = {m[1], m[2]};
      ASSERT_TRUE(std::regex_search(line, m, places)) << line;
      EXPECT_EQ(m[1].str(), std::string(whole, '#') +
                                (decimals > 0 ? "." + std::string(decimals, '#') : ""))
          << "the manual's places against the picture";
    }
    ASSERT_EQ(rows, 1) << "the manual's table has one row for the field";
    EXPECT_EQ(from_help, from_manual)
        << "help " << from_help.low << " to " << from_help.high << ", manual " << from_manual.low
        << " to " << from_manual.high;
    for (const std::string& end : {from_help.low, from_help.high}) {
      EXPECT_EQ(Decimals(end), decimals) << end;
      EXPECT_LE(static_cast<int>(end.find('.') == std::string::npos ? end.size() : end.find('.')),
                whole)
          << end;
    }
    EXPECT_LT(std::stod(from_help.low), std::stod(from_help.high));
  }
}

// Every index entry of the manual lists its pages in ascending order.
TEST_F(ShippedResourcesTest, ManualIndexListsEachTopicsPagesInOrder) {
  std::string bytes, text, error;
  ASSERT_TRUE(
      manual::CompileManualSource(ReadSource("tarno.man.txt"), "tarno.man.txt", &bytes, &error))
      << error;
  ASSERT_TRUE(manual::DecompileManual(bytes, &text, &error)) << error;
  std::istringstream lines(text);
  int entries = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(".index ", 0) != 0) continue;
    ++entries;
    std::vector<int> pages;
    for (size_t comma = line.find(','); comma != std::string::npos;
         comma = line.find(',', comma + 1)) {
      pages.push_back(std::atoi(line.c_str() + comma + 1));
    }
    EXPECT_TRUE(std::is_sorted(pages.begin(), pages.end())) << line;
  }
  EXPECT_GT(entries, 0);
}

}  // namespace
}  // namespace tarno::menu
