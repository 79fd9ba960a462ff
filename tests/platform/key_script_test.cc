/*
 * Checks that key scripts are parsed into the right items, or refused with a message naming the
 * line, and that script files are read only up to a size limit. The parser tests are tables:
 * accepted scripts pass through Parse and Show so that items compare as short strings, and refused
 * ones are checked for the start of their message and an empty item list. The file test builds its
 * inputs in a temporary folder before looping over its cases.
 */
#include "platform/headless/key_script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tarno::platform {
namespace {

using Kind = ScriptItem::Kind;

// An item in a compact form for comparison: kind, then the fields that kind uses.
std::string Show(const ScriptItem& item) {
  // For <S-F1> the code 212, the extended flag and modifier 2 become "key 212x m2". Zero modifiers
  // add nothing, so an item that wrongly carries one no longer matches a plain "key 13".
  switch (item.kind) {
    case Kind::kKey:
      return "key " + std::to_string(item.key.code) + (item.key.extended ? "x" : "") +
             (item.key.modifiers != 0 ? " m" + std::to_string(item.key.modifiers) : "");
    case Kind::kWait:
      return "wait " + std::to_string(item.ms);
    case Kind::kScreen:
      return "screen " + item.name;
    case Kind::kLock:
      return "lock " + std::to_string(item.lock_bit) + (item.on ? " on" : " off");
    case Kind::kMouse:
      return "mouse b" + std::to_string(item.mouse_buttons) + " " + std::to_string(item.mouse_dx) +
             "," + std::to_string(item.mouse_dy);
  }
  return "?";
}

// EXPECT_TRUE is used because the ASSERT macros return without a value and cannot stand in a
// function that returns one. After a failed parse the function goes on with whatever items there
// are, so the caller's comparison may fail as well.
std::vector<std::string> Parse(const std::string& text) {
  std::vector<ScriptItem> items;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(text, &items, &error)) << text << ": " << error;
  std::vector<std::string> shown;
  for (const ScriptItem& item : items) shown.push_back(Show(item));
  return shown;
}

struct GoodCase {
  const char* script;
  std::vector<std::string> items;
};

TEST(KeyScriptTest, ParsesItems) {
  // Waits are held in milliseconds: 4.5 gives 4500 and .25 gives 250. A repeat is expanded by the
  // parser, so <Down*3> yields three separate items. Quoted text yields one item for a character,
  // not for a UTF-8 byte: the two bytes C3 87 become the single code 128.
  const GoodCase kCases[] = {
      // Text: lower case plain, upper case with the shift bit (2), escapes, CP437 letters.
      {R"("aB 1")", {"key 97", "key 66 m2", "key 32", "key 49"}},
      {R"("\"\\")", {"key 34", "key 92"}},
      {"\"\xC3\x87\xE2\x95\x94\"", {"key 128", "key 201"}},  // Ç, ╔
      {R"("")", {}},
      // Key names, any case; extended keys carry 'x'; modifiers 2 shift, 4 ctrl, 8 alt.
      {"<Enter> <esc> <TAB> <BS> <Space>", {"key 13", "key 27", "key 9", "key 8", "key 32"}},
      {"<F1> <F10> <F11> <F12>", {"key 187x", "key 196x", "key 133x", "key 134x"}},
      {"<S-F1> <C-F2> <A-F1> <A-F12>",
       {"key 212x m2", "key 223x m4", "key 232x m8", "key 140x m8"}},
      {"<S-Tab> <C-PgUp> <C-Left> <C-Enter> <C-BS>",
       {"key 143x m2", "key 132x m4", "key 243x m4", "key 10 m4", "key 127 m4"}},
      {"<Ins> <Del> <Home> <End> <PgUp> <PgDn> <Up> <Down> <Left> <Right>",
       {"key 210x", "key 211x", "key 199x", "key 207x", "key 201x", "key 209x", "key 200x",
        "key 208x", "key 203x", "key 205x"}},
      {"<A-Home> <A-Esc> <A-BS> <A-Enter> <C-Tab>",
       {"key 151x m8", "key 129x m8", "key 142x m8", "key 156x m8", "key 148x m4"}},
      {"<A-x> <A-X> <A-1> <A-0> <C-c> <C-Z>",
       {"key 173x m8", "key 173x m8", "key 248x m8", "key 129x m8", "key 3 m4", "key 26 m4"}},
      {"<key 0> <key 255> <key 71 ext> <KEY 65 EXT>", {"key 0", "key 255", "key 71x", "key 65x"}},
      // Repeats.
      {"<Down*3> <key 7*2> <Mouse:up*2>",
       {"key 208x", "key 208x", "key 208x", "key 7", "key 7", "mouse b0 0,-1", "mouse b0 0,-1"}},
      // Waits in decimal seconds, screens, locks, mouse.
      {"<wait 4.5> <wait 0.001> <wait 86400> <Wait .25> <wait 3.>",
       {"wait 4500", "wait 1", "wait 86400000", "wait 250", "wait 3000"}},
      {"<screen menu-1.a_B>", {"screen menu-1.a_B"}},
      {"<lock caps on> <lock num off> <LOCK Scroll ON>",
       {"lock 64 on", "lock 32 off", "lock 16 on"}},
      {"<Mouse:left> <mouse:RIGHT> <Mouse:both> <Mouse:middle>",
       {"mouse b1 0,0", "mouse b2 0,0", "mouse b3 0,0", "mouse b4 0,0"}},
      {"<Mouse:up> <Mouse:down> <Mouse:move-left> <Mouse:move-right>",
       {"mouse b0 0,-1", "mouse b0 0,1", "mouse b0 -1,0", "mouse b0 1,0"}},
      // Comments, blank lines, CRLF line ends, a byte-order mark, '#' and '<' inside quotes.
      {"# heading\n\n  <Esc>  # why\r\n\"#<x>\" # done",
       {"key 27", "key 35", "key 60", "key 120", "key 62"}},
      {"\xEF\xBB\xBF<Enter>", {"key 13"}},
  };
  for (const GoodCase& c : kCases) EXPECT_EQ(Parse(c.script), c.items) << c.script;
}

TEST(KeyScriptTest, ItemsRememberTheirLine) {
  std::vector<ScriptItem> items;
  std::string error;
  ASSERT_TRUE(ParseKeyScript("<Esc>\n\n# c\n\"ab\" <wait 1>\n", &items, &error)) << error;
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].line, 1);
  EXPECT_EQ(items[1].line, 4);
  EXPECT_EQ(items[3].line, 4);
}

struct BadCase {
  const char* script;
  const char* error_start;  // the error begins with this
};

TEST(KeyScriptTest, RejectsBadScriptsNamingTheLine) {
  // Some rows sit one step past a value accepted above: <key 256> against 255, and <wait
  // 86400.001> against 86400. <wait 1.0005> would be 1000.5 milliseconds and is refused, while
  // 0.001, a single millisecond, is accepted.
  const BadCase kCases[] = {
      {"<NoSuchKey>", "line 1: unknown key name <NoSuchKey>"},
      {"<Esc>\n<F13>", "line 2: unknown key name"},
      {"<F0>", "line 1: unknown key name"},
      {"<A-!>", "line 1: unknown key name"},
      {"<C-1>", "line 1: unknown key name"},
      {"\n\n\"abc", "line 3: unterminated quote"},
      {"\"abc\n\"", "line 1: unterminated quote"},
      {"\"a\\n\"", "line 1: in quotes a backslash"},
      {"\"\xE2\x82\xAC\"", "line 1: '\xE2\x82\xAC' is not in code page 437"},  // €
      {"\"\xC3\"", "line 1: invalid UTF-8"},
      {"\"\xC0\xAF\"", "line 1: invalid UTF-8"},      // overlong '/'
      {"\"\xED\xA0\x80\"", "line 1: invalid UTF-8"},  // a surrogate
      {"\"a\tb\"", "line 1: control character"},
      {"abc", "line 1: unexpected 'a'"},
      {"\n>", "line 2: '>' without '<'"},
      {"<Enter\n>", "line 1: '<' without '>'"},
      {"<>", "line 1: empty <>"},
      {"< >", "line 1: empty <>"},
      {"<wait>", "line 1: <wait S> wants"},
      {"<wait 0>", "line 1: <wait S> wants"},
      {"<wait -1>", "line 1: <wait S> wants"},
      {"<wait 86400.001>", "line 1: <wait S> wants"},
      {"<wait 1.0005>", "line 1: <wait S> wants"},
      {"<wait 1e3>", "line 1: <wait S> wants"},
      {"<wait .>", "line 1: <wait S> wants"},
      {"<wait 99999999999999999999>", "line 1: <wait S> wants"},
      {"<screen>", "line 1: <screen NAME> wants"},
      {"<screen a/b>", "line 1: <screen NAME> wants"},
      {"<screen ../x>", "line 1: <screen NAME> wants"},
      {"<screen .hidden>", "line 1: <screen NAME> wants"},
      {"<screen a b>", "line 1: <screen NAME> wants"},
      {"<lock caps>", "line 1: <lock> wants"},
      {"<lock shift on>", "line 1: <lock> wants"},
      {"<lock num maybe>", "line 1: <lock> wants"},
      {"<key 256>", "line 1: <key N> wants"},
      {"<key -1>", "line 1: <key N> wants"},
      {"<key 12 extended>", "line 1: <key N> wants"},
      {"<key>", "line 1: <key N> wants"},
      {"<Mouse:wheel>", "line 1: unknown mouse action"},
      {"<Down*0>", "line 1: a repeat count"},
      {"<Down*1001>", "line 1: a repeat count"},
      {"<Down*>", "line 1: a repeat count"},
      {"<*5>", "line 1: nothing to repeat"},
      {"<wait 1*2>", "line 1: a repeat count goes only"},
      {"<screen x*2>", "line 1: a repeat count goes only"},
      {"<Enter Esc>", "line 1: unknown item"},
  };
  for (const BadCase& c : kCases) {
    std::vector<ScriptItem> items;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.script, &items, &error)) << c.script;
    // rfind with position 0 can only match at the start, so it gives 0 when the message begins
    // with error_start and npos otherwise.
    EXPECT_EQ(error.rfind(c.error_start, 0), 0u) << c.script << " gave: " << error;
    EXPECT_TRUE(items.empty()) << c.script;
  }
}

TEST(KeyScriptTest, BoundsTheNumberOfItems) {
  // 1001 repeats of a full count would expand to a little over a million keys.
  std::string script;
  for (int i = 0; i < 1001; ++i) script += "<Down*1000>";
  std::vector<ScriptItem> items;
  std::string error;
  EXPECT_FALSE(ParseKeyScript(script, &items, &error));
  EXPECT_EQ(error.rfind("line 1: the script is too long", 0), 0u) << error;
}

// Reading a script: the limit holds while reading, so an endless source ends in a refusal
// rather than in memory exhaustion; a folder is refused rather than read as empty.
TEST(KeyScriptFile, ReadsFilesWithinTheLimitAndRefusesTheRest) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "key_script_file";
  // Clears what an interrupted earlier run may have left, so that the path called missing is
  // really absent.
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The stream is a temporary, destroyed at the end of its statement, so the file is flushed and
  // closed before its path is returned. The calls run while the table below is being built, so the
  // files exist before the loop starts.
  auto write = [&](const char* name, size_t bytes) {
    std::ofstream(dir / name, std::ios::binary) << std::string(bytes, ' ');
    return (dir / name).string();
  };
  const size_t limit = 100 * 1024;  // above one read chunk, so the limit spans reads
  // 102400 bytes pass and 102401 do not. The wording follows the size of the limit: 16 * 1024 *
  // 1024 is named as 16 MiB, while 102400, which is no whole number of MiB, is named in bytes.
  const struct {
    std::string path;
    size_t max_bytes;
    const char* error;  // null: read whole
  } cases[] = {
      {write("fits", limit), limit, nullptr},
      {write("empty", 0), limit, nullptr},
      {write("over", limit + 1), limit, "is larger than 102400 bytes"},
      {"/dev/zero", 16 * 1024 * 1024, "is larger than 16 MiB"},
      {"/dev/zero", limit, "is larger than 102400 bytes"},
      {dir.string(), limit, "is a folder, not a file"},
      {(dir / "missing").string(), limit, "cannot be read: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // A marker that tells the outcomes apart: success has to replace it, even with nothing for the
    // empty file, and a refusal has to leave it as it was.
    std::string text = "untouched", error;
    const bool ok = ReadKeyScriptFile(c.path, c.max_bytes, &text, &error);
    if (c.error == nullptr) {
      EXPECT_TRUE(ok) << error;
      EXPECT_EQ(text.size(), fs::file_size(c.path));
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(error, "the key script " + c.path + " " + c.error);
      EXPECT_EQ(text, "untouched");
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tarno::platform
