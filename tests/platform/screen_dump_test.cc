/*
 * Checks that a pair of texts, one with the characters of a screen and one with two hex digits for
 * the attribute of each cell, turns into one byte array of alternating characters and attributes.
 * Make builds a good pair, which the tests parse as it stands, damage in one place, or write to
 * disk and read back by base name. A refusal has to return false, name the file and where it can
 * the line, and leave the caller's dump alone.
 */
#include "platform/headless/screen_dump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/cp437.h"

namespace tarno::platform {
namespace {

namespace fs = std::filesystem;

// A screen of `rows` rows: row r is the letter 'a' + r % 26 on attribute 0x1F, with a few
// glyphs that need the code page (a box corner, a smiley, the no-break space) in row 0.
struct Dump {
  // A text row of plain letters is 81 bytes with its newline and an attribute row is 161, which
  // the offsets in the damage cases rely on. Row 0 of the text is longer, since its three special
  // glyphs take several bytes in UTF-8.
  std::string text, attr;
};

Dump Make(int rows) {
  Dump d;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 80; ++c) {
      uint8_t ch = static_cast<uint8_t>('a' + r % 26);
      if (r == 0 && c == 0) ch = 0xC9;
      if (r == 0 && c == 1) ch = 0x01;
      if (r == 0 && c == 2) ch = 0xFF;
      d.text += Cp437ToUtf8(ch);
      d.attr += r == 0 && c == 3 ? "4e" : "1F";
    }
    d.text += '\n';
    d.attr += '\n';
  }
  return d;
}

TEST(ScreenDump, ReadsBackWhatTheDumpHolds) {
  for (int rows : {25, 50}) {
    const Dump d = Make(rows);
    ScreenDump dump;
    std::string error;
    ASSERT_TRUE(ParseScreenDump(d.text, d.attr, "t.txt", "t.attr", &dump, &error)) << error;
    EXPECT_EQ(dump.rows, rows);
    // This has to stop the test on failure, because the indexing below would run past the end of a
    // shorter array.
    ASSERT_EQ(dump.cells.size(), static_cast<size_t>(rows) * 160);
    EXPECT_EQ(dump.cells[0], 0xC9);
    EXPECT_EQ(dump.cells[2], 0x01);
    EXPECT_EQ(dump.cells[4], 0xFF);
    EXPECT_EQ(dump.cells[7], 0x4E) << "lower-case hex";
    // The last cell of 25 rows is at byte 1999 * 2 = 3998 and holds 'a' + 24, a 'y'. With 50 rows
    // the letters have wrapped once and it is 'x'.
    EXPECT_EQ(dump.cells[(static_cast<size_t>(rows) * 80 - 1) * 2], 'a' + (rows - 1) % 26);
    EXPECT_EQ(dump.cells[1], 0x1F);
  }
  // The last line may lack its newline.
  Dump d = Make(25);
  d.text.pop_back();
  d.attr.pop_back();
  ScreenDump dump;
  std::string error;
  EXPECT_TRUE(ParseScreenDump(d.text, d.attr, "t.txt", "t.attr", &dump, &error)) << error;
}

TEST(ScreenDump, RefusesDamageNamingFileAndLine) {
  struct Case {
    const char* name;
    void (*damage)(Dump*);
    const char* want;  // the start of the message
  };
  // Columns and cells in the messages count from 1: digit 10 of an attribute line belongs to cell
  // 10 / 2 + 1 = 6. The overlong pair C1 81 would decode to 'A', which one byte can hold. Cutting
  // the text to 24 / 25 of its size also shortens row 24, so that case expects the row count to be
  // reported ahead of the short row.
  const Case cases[] = {
      {"short row",
       [](Dump* d) { d->text.erase(d->text.find('\n', d->text.find('\n') + 1) - 1, 1); },
       "t.txt:2: short row: 79 characters"},
      {"long row", [](Dump* d) { d->text.insert(d->text.find('\n', d->text.find('\n') + 1), "x"); },
       "t.txt:2: more than 80"},
      {"character code page 437 lacks",
       [](Dump* d) { d->text.replace(d->text.find('\n') + 1, 1, "\xE2\x82\xAC"); },  // euro sign
       "t.txt:2: character U+20AC at column 1 is not in code page 437"},
      {"cut UTF-8", [](Dump* d) { d->text.replace(d->text.find('\n') + 1, 1, "\xE2\x82"); },
       "t.txt:2: bad UTF-8"},
      {"overlong UTF-8", [](Dump* d) { d->text.replace(d->text.find('\n') + 1, 1, "\xC1\x81"); },
       "t.txt:2: bad UTF-8"},
      {"control byte", [](Dump* d) { d->text[d->text.find('\n') + 5] = '\r'; },
       "t.txt:2: control character at column 5"},
      {"odd hex count", [](Dump* d) { d->attr.erase(161 + 7, 1); }, "t.attr:2: 159 hex digits"},
      {"not hex", [](Dump* d) { d->attr[161 * 3 + 10] = 'G'; },
       "t.attr:4: not a hex digit in cell 6"},
      {"too few rows", [](Dump* d) { d->text.resize(d->text.size() / 25 * 24); }, "t.txt: 24 rows"},
      {"rows differ", [](Dump* d) { d->attr.resize(d->attr.size() - 161); },
       "t.attr: 24 rows, but t.txt has 25"},
      {"empty", [](Dump* d) { d->text.clear(); }, "t.txt: 0 rows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dump d = Make(25);
    c.damage(&d);
    ScreenDump dump;
    // No screen has this many rows, so a refused parse that wrote to the result would show.
    dump.rows = -7;
    std::string error;
    EXPECT_FALSE(ParseScreenDump(d.text, d.attr, "t.txt", "t.attr", &dump, &error));
    EXPECT_EQ(error.substr(0, std::string(c.want).size()), c.want) << error;
    EXPECT_EQ(dump.rows, -7) << "untouched";
  }
  // 51 rows are too many.
  const Dump big = Make(51);
  ScreenDump dump;
  std::string error;
  EXPECT_FALSE(ParseScreenDump(big.text, big.attr, "t.txt", "t.attr", &dump, &error));
  EXPECT_EQ(error, "t.txt: 51 rows; a screen has 25 to 50");
}

TEST(ScreenDump, ReadsFilesAndNamesTheMissingOne) {
  const fs::path dir = fs::path(::testing::TempDir()) / "screen_dump_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const Dump d = Make(25);
  // The stream is a temporary, so the file is flushed and closed when this statement ends, before
  // the reader opens it.
  std::ofstream(dir / "a.txt") << d.text;
  ScreenDump dump;
  std::string error;
  EXPECT_FALSE(ReadScreenDump(dir.string(), "a", &dump, &error));
  EXPECT_EQ(error.find((dir / "a.attr").string() + ": cannot be read"), 0u) << error;
  std::ofstream(dir / "a.attr") << d.attr;
  EXPECT_TRUE(ReadScreenDump(dir.string(), "a", &dump, &error)) << error;
  fs::create_directories(dir / "b.txt");
  EXPECT_FALSE(ReadScreenDump(dir.string(), "b", &dump, &error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tarno::platform
