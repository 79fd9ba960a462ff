// The resource languages: decompiling then compiling gives back the same bytes (fixtures
// made with the writers, every byte value in texts, both file kinds); sources with errors
// name their line, column and what was expected; files the decompiler cannot write back
// are refused with a byte offset.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "menu/menu_file.h"
#include "menu/menu_source.h"
#include "menu/window_source.h"
#include "tests/menu/menu_test_env.h"

namespace tarno::menu {
namespace {

// Index and value coincide, so a substr picks a run of byte values directly: substr(200, 40) is
// the bytes 200 to 239, and substr(1, 255) is every value except zero.
std::string AllBytes() {
  std::string s;
  for (int c = 0; c < 256; ++c) s.push_back(static_cast<char>(c));
  return s;
}

// A menu file that uses every field with unusual values.
MenuFileSpec OddMenuFile(const std::string& digits) {
  MenuFileSpec f = BaseFile();
  f.version_digits = digits;
  f.lines_needed = 43;
  f.desktop_fill_char = 0;
  f.desktop_fill_attr = 0xFF;
  f.status = {{{1, 2, 3}, {250, 251, 252}, {0, 0, 0}, {9, 8, 7}}};
  f.header = Window(7, -3, 300, 255, 0, AllBytes().substr(200, 40),
                    {{0, 1, 1, AllBytes().substr(0, 255)}, {0x8F, 255, 0, ""}});
  f.header->def.border = {0, 1, 2, 3, 4, 5, 6, 255};
  f.header->def.title_pos = 200;
  // The prompt holds a quote, a backslash and the line-break bytes, and the parameter holds a zero
  // byte, so both come back whole only if the source text escapes them and no step treats zero as
  // the end of a string.
  MenuItemSpec item = Item(AllBytes().substr(1, 255), 0, AllBytes().substr(0, 100), 0, 255);
  item.text1 = "end";
  item.text2 = "\"quoted\" \\ # not a comment";
  item.flag = '#';
  item.hot_keys = {'\0', '"', '\xFF'};
  // Version-1 files have no place for a second level, so a 10 there would be lost on encoding. The
  // digits "01" and the empty digits therefore get 0, while "02" and "99" get 10.
  item.second_level = digits == "01" || digits.empty() ? 0 : 10;
  item.help = Window(0, 1, 1, 1, 1, "", {});
  item.help->def.title_pos = 0;
  MenuSpec m = Menu(255, true, {item, Item("end", 'E', "end"), Item("", ' ', "")});
  m.unused = 9;
  m.orientation = 1;
  f.menus.push_back(m);
  // This menu has no items, and its number 1 comes after 255. The byte comparison then also
  // requires that menus keep their file order and are not sorted by number.
  f.menus.push_back(Menu(1, false, {}));
  return f;
}

// Window counterpart of OddMenuFile: positions left of and above the screen, a quote as the fill
// character, an all-zero status position, and a last window with neither title nor items.
screen::WindowFileSpec OddWindowFile() {
  screen::WindowFileSpec f;
  f.lines_needed = 0;
  f.desktop_fill_char = '"';
  f.desktop_fill_attr = 0;
  f.background = Window(0, 1, 1, 80, 25, "", {{0x17, 3, 2, "\xFF\x01\x10\xC4 TARNO"}});
  f.status = std::array<screen::StatusPosition, 4>{{{60, 1, 1}, {70, 1, 0}, {2, 25, 0}, {0, 0, 0}}};
  f.windows.push_back(Window(255, -5, -5, 10, 10, "T", {{0, 1, 1, AllBytes().substr(128, 100)}}));
  f.windows.push_back(Window(1, 5, 3, 30, 10));
  return f;
}

TEST(ResourceSourceTest, MenuFilesRoundTripExactly) {
  // The four odd files differ in their version digits, the empty string standing for a file whose
  // source says "version none". BaseFile adds the case of a file without menus.
  std::vector<MenuFileSpec> files = {OddMenuFile("02"), OddMenuFile("01"), OddMenuFile(""),
                                     OddMenuFile("99"), BaseFile()};
  MenuFileSpec full = BaseFile();
  full.menus.push_back(Menu(3, false, {Item("A"), Item("B", kItemMenu, "4")}));
  files.push_back(full);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE("file " + std::to_string(i));
    const std::string bytes = EncodeMenuFile(files[i]);
    std::string text, error, again;
    ASSERT_TRUE(DecompileMenu(bytes, &text, &error)) << error;
    // The generated source is printed on failure because the error's line and column refer to it,
    // and it exists nowhere else.
    ASSERT_TRUE(CompileMenuSource(text, "x.src", &again, &error)) << error << "\n" << text;
    EXPECT_EQ(again, bytes);
    // And the text is stable: decompiling the compiled text prints it again.
    std::string text2;
    ASSERT_TRUE(DecompileMenu(again, &text2, &error));
    EXPECT_EQ(text2, text);
  }
}

TEST(ResourceSourceTest, WindowFilesRoundTripExactly) {
  screen::WindowFileSpec plain;
  screen::WindowFileSpec background_only = OddWindowFile();
  // A background may stand without status positions. The reverse is an error, which the
  // "background block" case among the window errors covers.
  background_only.status.reset();
  for (const screen::WindowFileSpec& f : {OddWindowFile(), plain, background_only}) {
    const std::string bytes = screen::EncodeWindowFile(f);
    std::string text, error, again;
    ASSERT_TRUE(DecompileWindows(bytes, &text, &error)) << error;
    ASSERT_TRUE(CompileWindowSource(text, "x.src", &again, &error)) << error << "\n" << text;
    EXPECT_EQ(again, bytes);
  }
}

TEST(ResourceSourceTest, SourceFormsReadAsDocumented) {
  // Numbers may be decimal or hexadecimal, colours numeric or named, and quoted texts are UTF-8
  // that becomes one code-page-437 byte per character. The border's eight characters run clockwise
  // from the top edge to the top left corner.
  const std::string text =
      "windows   # a comment\n"
      "lines 25\n"
      "desktop 176 yellow/red+blink\n"
      "\n"
      "window 9\n"
      "  at -2 0x10\n"
      "  size 20 3\n"
      "  fill 0x1F\n"
      "  frame white/black\n"
      "  shadow none\n"
      "  border \"─┐│┘─└│┌\"\n"
      "  title \"Grüße\" bottom-right\n"
      "  text 2 1 keep \"a\\\"b\\\\c\\x01 ░\"\n"
      "end\n";
  screen::WindowFileSpec f;
  std::string error;
  ASSERT_TRUE(ParseWindowSource(text, "w.src", &f, &error)) << error;
  EXPECT_EQ(f.lines_needed, 25);
  EXPECT_EQ(f.desktop_fill_char, 176);
  // Yellow is 14 in the low four bits, red is 4 shifted into the background bits, and blink is the
  // top bit: 0x0E + 0x40 + 0x80 = 0xCE.
  EXPECT_EQ(f.desktop_fill_attr, 0x80 | 14 | (4 << 4));
  ASSERT_EQ(f.windows.size(), 1u);
  const screen::WindowSpec& w = f.windows[0];
  EXPECT_EQ(w.def.number, 9);
  EXPECT_EQ(w.def.col, -2);
  EXPECT_EQ(w.def.row, 16);
  EXPECT_EQ(w.def.fill_attr, 0x1F);
  EXPECT_EQ(w.def.border_attr, 0x0F);
  EXPECT_EQ(w.def.border, screen::kSingleBorder);
  // ü becomes 0x81 and ß becomes 0xE1. The final e is written as \x65 because a plain e after \xE1
  // would be read as a further hex digit of that escape.
  EXPECT_EQ(w.title, "Gr\x81\xE1\x65");
  EXPECT_EQ(w.def.title_pos, 5);
  ASSERT_EQ(w.items.size(), 1u);
  // The word keep is stored as attribute 0.
  EXPECT_EQ(w.items[0].attr, 0);
  EXPECT_EQ(w.items[0].text, "a\"b\\c\x01 \xB0");
}

TEST(ResourceSourceTest, SourceErrorsNameLineColumnAndWhatWasExpected) {
  struct Case {
    std::string source;
    std::string error;
  };
  // Lines and columns count from 1. A missing value is reported just past the line's end: "  size
  // 3" has 8 characters, so column 9. A menu without its end is reported where the menu starts.
  // The UTF-8 cases separate a valid character the code page lacks (U+20AC) from malformed input:
  // C0 AF spells U+002F in two bytes instead of one, ED A0 80 gives U+D800, and E2 82 lacks its
  // third byte.
  const Case menu_cases[] = {
      {"", "m.src:1:1: expected menus, found the end of the file"},
      {"windows\n", "m.src:1:1: expected menus alone on the first line, found 'windows'"},
      {"menus\nmenu 0\nend\n", "m.src:2:6: expected a menu number (1 to 255), found '0'"},
      {"menus\nmenu 3\nend\nmenu 3\nend\n",
       "m.src:4:6: expected a menu number not used before (line 2 has it), found '3'"},
      {"menus\nmenu 1\n  size 3\nend\n",
       "m.src:3:9: expected a width and a height, found the end of the line"},
      {"menus\nmenu 1\n  fill white/bleu\nend\n",
       "m.src:3:8: expected a colour (a number, keep, or FOREGROUND/BACKGROUND[+blink] by "
       "name), found 'white/bleu'"},
      {"menus\nmenu 1\n  title \"abc\nend\n", "m.src:3:9: expected the closing '\"' of the text"},
      {"menus\nmenu 1\n  title \"" + std::string(41, 'x') + "\"\nend\n",
       "m.src:3:9: expected a quoted title of at most 40 bytes, found a quoted text"},
      {"menus\nmenu 1\n",
       "m.src:2:1: expected an end for this menu before the end of the file, "
       "found 'menu'"},
      {"menus\nmenu 1\n  item 2 1 P 7\nend\n",
       "m.src:3:15: expected a column, a row, a type, a parameter and a quoted prompt, found the "
       "end of the line"},
      {"menus\nmenu 1\n  item 2 1 P 7 \"A\"\n    colour red/black\n  end\nend\n",
       "m.src:4:5: expected letter, level, second-level, text1, text2, flag, hot-keys, help or "
       "end, found 'colour'"},
      {"menus\nmenu 1\n  text 1 1 keep \"x\"\nend\n",
       "m.src:3:3: expected at, size, fill, frame, shadow, border, title, active, inactive, "
       "letter-colour, highlight, unused, bar, pulldown, item or end, found 'text'"},
      {"menus\nversion none\nmenu 1\n  item 2 1 P 7 \"A\"\n    second-level 2\n  end\nend\n",
       "m.src:5:18: expected 0 (a version-1 file stores no second level), found '2'"},
      {"menus\nversion 2\n", "m.src:2:9: expected two decimal digits or none, found '2'"},
      {"menus\nlines 1\nlines 1\n",
       "m.src:3:1: expected one lines only (line 2 has it), found 'lines'"},
      {"menus\ndesktop \"\xE2\x82\xAC\" 7\n",
       "m.src:2:10: character U+20AC has no code-page-437 form"},
      {"menus\ndesktop \"\xC0\xAF\" 7\n",
       "m.src:2:10: expected UTF-8 text, found an overlong form of U+002F"},
      {"menus\ndesktop \"a\xED\xA0\x80\" 7\n",
       "m.src:2:11: expected UTF-8 text, found the surrogate U+D800"},
      {"menus\nmenu 1\n  title \"ab\xE2\x82\"\nend\n",
       "m.src:3:12: expected UTF-8 text, found a character cut short"},
      {"menus\nmenu 1\n  border \"abc\"\nend\n",
       "m.src:3:10: expected a border (single, double, double-top, joined-bottom, none, or a "
       "quoted text of 8 characters), found a quoted text"},
      {"menus\nmenu 1\n  item 2 1 P 7 \"A\"\n    hot-keys \"ab\"\n  end\nend\n",
       "m.src:4:14: expected a quoted text of three characters, found a quoted text"},
  };
  for (const Case& c : menu_cases) {
    // The output starts with a marker so that a compiler writing partial bytes before it fails is
    // noticed.
    std::string bytes = "untouched", error;
    EXPECT_FALSE(CompileMenuSource(c.source, "m.src", &bytes, &error)) << c.source;
    EXPECT_EQ(error, c.error) << c.source;
    EXPECT_EQ(bytes, "untouched");
  }
  // The status cases show two moments of checking: a missing line is found at the block's end, a
  // missing background is reported at the block's start. In the last case size comes after text,
  // so the fit can be judged only once the size is known, yet the error still points at the text.
  // From column 3 of the last row three cells remain, and "abcd" needs four.
  const Case window_cases[] = {
      {"windows\nwindow 1\n  text 1 1 keep\nend\n",
       "w.src:3:16: expected a column, a row, a colour and a quoted text, found the end of the "
       "line"},
      {"windows\nwindow 1\nend\nwindow 1\nend\n",
       "w.src:4:8: expected a window number not used before (line 2 has it), found '1'"},
      {"windows\nwindow 0\nend\n", "w.src:2:8: expected a window number (1 to 255), found '0'"},
      {"windows\nstatus\n  date 1 1 1\nend\n",
       "w.src:4:1: expected a clock line before end, found 'end'"},
      {"windows\nstatus\n  date 1 1 1\n  clock 1 1 1\n  lock-keys 1 1 1\n  program-name 1 1 "
       "1\nend\n",
       "w.src:2:1: expected a background block, found a status block without one"},
      {"windows\nwindow 2\n  at 1 99999\nend\n",
       "w.src:3:8: expected a row (-32768 to 32767), found '99999'"},
      {"windows\nwindow 2\n  text 1 1 keep \"\\q\"\nend\n",
       "w.src:3:18: expected \\\\, \\\" or \\x and two hex digits"},
      // The program would refuse the file: the text runs past the window's last cell.
      {"windows\nwindow 2\n  text 3 2 keep \"abcd\"\n  size 5 2\nend\n",
       "w.src:3:17: expected a text that ends inside the window (5 x 2), found a quoted text"},
  };
  for (const Case& c : window_cases) {
    std::string bytes, error;
    EXPECT_FALSE(CompileWindowSource(c.source, "w.src", &bytes, &error)) << c.source;
    EXPECT_EQ(error, c.error) << c.source;
  }
}

TEST(ResourceSourceTest, DecompilerRefusesWhatItCannotWriteBackWithTheOffset) {
  MenuFileSpec f = BaseFile();
  f.menus.push_back(Menu(1, false, {Item("A")}));
  const std::string good = EncodeMenuFile(f);
  // Offset of the first menu record, whose first byte is the menu number. It comes to 23 here, and
  // the title's length byte lies at 42, which is where the literal offsets below come from. A
  // change to the head or record layout moves them.
  const size_t record = kVersionRecordBytes + kMenuFileHeadBytes + 2;
  struct Case {
    const char* what;
    std::string bytes;
    std::string error;
  };
  std::string pad = good;
  pad[record + kMenuTitleOffset + 5] = 'x';  // a byte after the title's length
  std::string zero = good;
  zero[record] = 0;
  std::string twice = good + good.substr(record);
  std::string title = good;
  title[record + kMenuTitleOffset] = 41;
  std::string help = good;
  help.back() = 2;  // a help flag of 2 and no definition
  std::string digits = good;
  digits[5] = 'x';
  // For a cut file the offset names the start of the structure that is incomplete, not the place
  // where the bytes run out: 10 bytes give byte 6, where the head begins, and a cut at 26 gives
  // byte 23. Likewise a bad digit at byte 5 is reported at byte 4, where the pair starts.
  const Case cases[] = {
      {"cut in the head", good.substr(0, 10), "byte 6: the file ends inside the file's head"},
      {"cut in the record", good.substr(0, record + 3),
       "byte 23: the file ends inside a menu record"},
      {"title padding", pad,
       "byte 47: not in the form the compiler writes (unused bytes that are not zero, or flags "
       "other than 1)"},
      {"menu 0", zero, "byte 23: menu number 0"},
      {"menu twice", twice,
       "byte " + std::to_string(good.size()) + ": menu 1 defined a second time"},
      {"long title", title, "byte 42: title length above 40"},
      {"help missing", help,
       "byte " + std::to_string(good.size()) + ": the file ends inside a window definition"},
      {"version digits", digits, "byte 4: the version record's digits are not decimal"},
  };
  for (const Case& c : cases) {
    std::string text, error;
    EXPECT_FALSE(DecompileMenu(c.bytes, &text, &error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
  std::string text, error;
  // The explicit length is needed because the literal contains a zero byte, at which a string
  // built from the pointer alone would stop.
  EXPECT_FALSE(DecompileWindows(std::string("\x01\x20\x07\x00\x01", 5), &text, &error));
  EXPECT_EQ(error, "byte 4: the file ends inside a window definition");
  screen::WindowFileSpec over;
  // "abc" fills the three cells exactly and is accepted. "xyz" starts at column 2 and would need
  // column 4, so the expected offset lies beyond the first item.
  over.windows.push_back(Window(1, 1, 1, 3, 1, "", {{0, 1, 1, "abc"}, {0, 2, 1, "xyz"}}));
  const std::string over_bytes = screen::EncodeWindowFile(over);
  EXPECT_FALSE(DecompileWindows(over_bytes, &text, &error));
  EXPECT_EQ(error, "byte " + std::to_string(4 + screen::kWindowHeaderBytes + 5 + 3) +
                       ": a text item runs past the end of its window");
  // Nothing follows the fourth byte here, yet its value 5 calls for a definition, so the end of
  // the file itself is the reported offset.
  EXPECT_FALSE(DecompileWindows(std::string("\x01\x20\x07\x05", 4), &text, &error));
  EXPECT_EQ(error, "byte 4: the file ends inside a window definition");
}

TEST(ResourceSourceTest, RandomBytesAreDecompiledExactlyOrRefused) {
  // Each run uses a new seed. The trace prints it with any failure, and putting that number here
  // replays the same rounds.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  const std::string menu = EncodeMenuFile(OddMenuFile("02"));
  const std::string windows = screen::EncodeWindowFile(OddWindowFile());
  for (int round = 0; round < 400; ++round) {
    const bool is_menu = round % 2 == 0;
    std::string bytes = is_menu ? menu : windows;
    const int flips = 1 + static_cast<int>(rng() % 4);
    // A flip may hit the same place twice or write the value already there. An unchanged file is
    // fine, since it must still round-trip.
    for (int i = 0; i < flips; ++i) bytes[rng() % bytes.size()] = static_cast<char>(rng());
    // Every fifth round also cuts the file, to any length from empty to full. As 5 is odd, these
    // rounds alternate between menu and window files.
    if (round % 5 == 0) bytes.resize(rng() % (bytes.size() + 1));
    std::string text, error, again;
    const bool ok =
        is_menu ? DecompileMenu(bytes, &text, &error) : DecompileWindows(bytes, &text, &error);
    if (!ok) {
      // rfind with position 0 matches only at the start, so this checks that the message begins
      // with an offset.
      EXPECT_EQ(error.rfind("byte ", 0), 0u) << error;
      continue;
    }
    ASSERT_TRUE(is_menu ? CompileMenuSource(text, "r.src", &again, &error)
                        : CompileWindowSource(text, "r.src", &again, &error))
        << error;
    EXPECT_EQ(again, bytes);
  }
}

}  // namespace
}  // namespace tarno::menu
