/*
 * Checks how a terminal's abilities are worked out from environment variables and compiled
 * terminfo entries. BuildEntry makes the bytes of an entry from an EntrySpec, TempTerminfo stores
 * them in a scratch directory tree, and FakeEnv points detection at that tree without touching the
 * real environment. The first groups of tests go through DetectTermCapsIn, whose second argument
 * lists the system directories; an empty list keeps the machine's own entries out. The last tests
 * hand bytes straight to ParseTerminfo, including damaged ones.
 */
#include "platform/terminal/term_caps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tarno::platform {
namespace {

namespace fs = std::filesystem;

using Env = std::map<std::string, std::string>;

// A getenv over a fixed table; names not in it are unset.
std::function<const char*(const char*)> FakeEnv(const Env& env) {
  // The map is captured by reference and the returned pointers point into it, so the function must
  // not outlive the map. A braced map passed inside a DetectTermCapsIn call lives until that whole
  // expression ends, which is long enough; storing the function first would leave it dangling.
  return [&env](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
}

// Low byte first, as terminfo files are laid out. The absent value -1 becomes FF FF.
void Put16(std::string* b, int v) {
  b->push_back(static_cast<char>(v & 0xff));
  b->push_back(static_cast<char>((v >> 8) & 0xff));
}

void Put32(std::string* b, int32_t v) {
  for (int i = 0; i < 4; ++i)
    b->push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff));
}

// A compiled entry: max_colors at number 13 (-1 leaves it absent), cursor_address at
// string 10 (null leaves it absent), a few other capabilities around them.
struct EntrySpec {
  bool extended = false;
  int max_colors = 8;
  const char* cup = "\x1b[%i%p1%d;%p2%dH";
  // Counts, not indexes: 15 numbers reach index 14 and so include number 13, and 12 strings
  // include string 10. A smaller count drops a capability even when its value is set here.
  int numbers = 15;
  int strings = 12;
  bool bce = false;                                // 29 booleans, the last one set
  std::vector<std::pair<int, std::string>> extra;  // more strings at their indexes
};

std::string BuildEntry(const EntrySpec& e) {
  const std::string names = "myterm|a test terminal";
  const std::string clear = "\x1b[H\x1b[2J";
  std::string table = clear + '\0';
  // The clear sequence takes 7 bytes and its NUL one, so the cursor string starts at offset 8.
  const int cup_at = static_cast<int>(table.size());
  if (e.cup != nullptr) table += std::string(e.cup) + '\0';
  std::map<int, int> extra_at;
  int strings = e.strings;
  for (const auto& [index, value] : e.extra) {
    extra_at[index] = static_cast<int>(table.size());
    table += value + '\0';
    // The offset array has to reach the highest extra index: string 121 makes it 122 long.
    strings = std::max(strings, index + 1);
  }

  std::string b;
  // The magic number selects the width of the numbers section: octal 0432 means 16 bits, octal
  // 01036 means 32. String offsets stay at 16 bits in both.
  Put16(&b, e.extended ? 01036 : 0432);
  Put16(&b, static_cast<int>(names.size()) + 1);
  // The explicit length keeps the zero byte in the middle, where a plain literal would end.
  const std::string bools = e.bce ? std::string(28, '\0') + '\1' : std::string("\1\0\1", 3);
  Put16(&b, static_cast<int>(bools.size()));
  Put16(&b, e.numbers);
  Put16(&b, strings);
  Put16(&b, static_cast<int>(table.size()));
  b += names + '\0';
  b += bools;
  // The numbers must start at an even offset. The names and booleans may end on an odd one, and
  // the padding byte is counted in no header field.
  if (b.size() % 2 != 0) b.push_back('\0');
  for (int i = 0; i < e.numbers; ++i) {
    const int v = i == 0 ? 80 : i == 2 ? 24 : i == 13 ? e.max_colors : -1;
    if (e.extended) {
      Put32(&b, v);
    } else {
      Put16(&b, v);
    }
  }
  for (int i = 0; i < strings; ++i) {
    const auto it = extra_at.find(i);
    // Extra strings take precedence over the built-in ones. String 5 points at the clear sequence
    // at offset 0, and -1 marks an absent string.
    Put16(&b, it != extra_at.end()          ? it->second
              : i == 5                      ? 0
              : i == 10 && e.cup != nullptr ? cup_at
                                            : -1);
  }
  return b + table;
}

// Owns a uniquely named directory and deletes it with everything in it at the end of the test, so
// the paths it hands out are good only while the object lives.
class TempTerminfo {
 public:
  TempTerminfo() {
    std::string templ = testing::TempDir() + "/term_caps_test_XXXXXX";
    // mkdtemp replaces the X characters in place, so afterwards the string holds the real path.
    const char* made = mkdtemp(templ.data());
    EXPECT_NE(made, nullptr);
    root_ = templ;
  }
  ~TempTerminfo() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Writes `bytes` as <root>/<dir>/<sub>/<name>; returns <root>/<dir>.
  std::string Write(const std::string& dir, const std::string& sub, const std::string& name,
                    const std::string& bytes) {
    const fs::path d = fs::path(root_) / dir / sub;
    fs::create_directories(d);
    std::ofstream(d / name, std::ios::binary) << bytes;
    return (fs::path(root_) / dir).string();
  }
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

struct EnvCase {
  Env env;
  int colors;
  bool addressable;
  bool linux_console = false;
  bool sync = false;
};

// Without any terminfo entry: the name decides.
TEST(TermCaps, NamesAndVariablesWithoutEntries) {
  // Colour counts come out as 2, 8 or 16, however many the name promises. FTBRIGHT moves a colour
  // terminal between 8 and 16, and COLORTERM=truecolor raises one to 16, but neither gives colour
  // to a vt100. NO_COLOR wins over both, even when set to nothing, and leaves cursor addressing
  // alone.
  const EnvCase cases[] = {
      {{}, 2, false},
      {{{"TERM", ""}}, 2, false},
      {{{"TERM", "dumb"}}, 2, false},
      {{{"TERM", "dumb"}, {"COLORTERM", "truecolor"}}, 2, false},
      {{{"TERM", "xterm"}}, 16, true},  // bright colours, not bold, for the xterm family
      {{{"TERM", "xterm"}, {"FTBRIGHT", "0"}}, 8, true},
      {{{"TERM", "screen"}, {"FTBRIGHT", "1"}}, 16, true},
      {{{"TERM", "vt100"}, {"FTBRIGHT", "1"}}, 2, true},
      {{{"TERM", "xterm"}, {"FTBRIGHT", "1"}, {"NO_COLOR", ""}}, 2, true},
      {{{"TERM", "xterm-256color"}}, 16, true},
      {{{"TERM", "xterm-direct"}}, 16, true},
      {{{"TERM", "xterm"}, {"COLORTERM", "truecolor"}}, 16, true},
      {{{"TERM", "xterm"}, {"COLORTERM", "24bit"}}, 16, true},
      {{{"TERM", "xterm"}, {"COLORTERM", "yes"}}, 16, true},
      {{{"TERM", "rxvt"}, {"COLORTERM", "yes"}}, 8, true},
      {{{"TERM", "xterm-256color"}, {"NO_COLOR", ""}}, 2, true},
      {{{"TERM", "xterm-256color"}, {"NO_COLOR", "1"}, {"COLORTERM", "truecolor"}}, 2, true},
      {{{"TERM", "vt100"}}, 2, true},
      {{{"TERM", "vt220"}}, 2, true},
      {{{"TERM", "vt100"}, {"COLORTERM", "truecolor"}}, 2, true},
      {{{"TERM", "linux"}}, 8, true, true, false},
      {{{"TERM", "screen"}}, 8, true},
      {{{"TERM", "screen.xterm-256color"}}, 16, true},
      {{{"TERM", "tmux-256color"}}, 16, true, false, true},
      {{{"TERM", "rxvt-unicode-256color"}}, 16, true},
      {{{"TERM", "foot"}}, 8, true, false, true},
      {{{"TERM", "xterm-kitty"}}, 16, true, false, true},
      {{{"TERM", "alacritty"}}, 8, true, false, true},
      {{{"TERM", "wezterm"}}, 8, true, false, true},
      {{{"TERM", "xterm-ghostty"}}, 16, true, false, true},
      {{{"TERM", "contour"}}, 8, true, false, true},
      {{{"TERM", "st-256color"}}, 16, true},
      {{{"TERM", "stv52"}}, 2, false},
      {{{"TERM", "putty"}}, 8, true},
      {{{"TERM", "ansi"}}, 8, true},
      {{{"TERM", "wyse50"}}, 2, false},
      {{{"TERM", "../../etc/passwd"}}, 2, false},
  };
  for (const EnvCase& c : cases) {
    const auto term = c.env.find("TERM");
    SCOPED_TRACE(term == c.env.end() ? std::string("TERM unset") : "TERM=" + term->second);
    const TermCaps caps = DetectTermCapsIn(FakeEnv(c.env), {});
    EXPECT_EQ(caps.colors, c.colors);
    EXPECT_EQ(caps.cursor_addressable, c.addressable);
    EXPECT_EQ(caps.linux_console, c.linux_console);
    EXPECT_EQ(caps.sync_update, c.sync);
    EXPECT_FALSE(caps.blink_as_bright_bg);
  }
}

// Only a name with neither an entry nor a known family is unknown, so that the message can
// say so rather than blame cursor addressing.
TEST(TermCaps, UnknownNamesAreToldApartFromIncapableOnes) {
  TempTerminfo tmp;
  // This entry has no cursor string, so the terminal cannot be used for full-screen output and yet
  // counts as known.
  const std::string dir = tmp.Write("db", "n", "nocup", BuildEntry({false, 8, nullptr}));
  const struct {
    const char* term;
    bool known;
  } cases[] = {
      {"wyse50", false}, {"stv52", false}, {"xterm", true}, {"dumb", true}, {"nocup", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    const TermCaps caps = DetectTermCapsIn(FakeEnv({{"TERM", c.term}, {"TERMINFO", dir}}), {});
    EXPECT_EQ(caps.known, c.known);
  }
}

// An entry, where found, decides over the name.
TEST(TermCaps, CompiledEntryDecides) {
  TempTerminfo tmp;
  struct Case {
    const char* term;
    EntrySpec spec;
    const char* colorterm;  // null: unset
    int colors;
    bool addressable;
  };
  // Counts above 16 are cut to 16. A name from the xterm family can raise the colours of its entry
  // from 8 to 16, but it does not make up for a missing cursor string. With 13 numbers the last
  // index is 12, so the colour count at 13 is absent and the result is 2; with 10 strings the
  // cursor string at 10 is lost in the same way.
  const Case cases[] = {
      {"myterm", {false, 256}, nullptr, 16, true},
      {"myterm", {true, 0x1000000}, nullptr, 16, true},
      {"myterm", {false, 8}, nullptr, 8, true},
      {"myterm", {false, 8}, "truecolor", 16, true},
      {"myterm", {false, -1}, "truecolor", 2, true},  // no colours at all stays monochrome
      {"myterm", {false, 16, nullptr}, nullptr, 16, false},
      {"xterm-256color", {false, 256, nullptr}, nullptr, 16, false},   // no cup: refused
      {"xterm-256color", {false, 8}, nullptr, 16, true},               // the xterm family has 90-97
      {"myterm", {false, 8, ""}, nullptr, 8, false},                   // an empty cup is none
      {"myterm", {false, 256, "\x1b[H", 13, 12}, nullptr, 2, true},    // too few numbers
      {"myterm", {false, 256, "\x1b[H", 15, 10}, nullptr, 16, false},  // too few strings
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << n << " TERM=" << c.term);
    // The same names recur with different contents, so each case gets a database of its own.
    // Entries lie in a subdirectory named after their first letter.
    const std::string dir = tmp.Write("db" + std::to_string(n++), std::string(1, c.term[0]), c.term,
                                      BuildEntry(c.spec));
    Env env{{"TERM", c.term}, {"TERMINFO", dir}};
    if (c.colorterm != nullptr) env["COLORTERM"] = c.colorterm;
    const TermCaps caps = DetectTermCapsIn(FakeEnv(env), {});
    EXPECT_EQ(caps.colors, c.colors);
    EXPECT_EQ(caps.cursor_addressable, c.addressable);
  }
}

// The erase, repeat, line and dim capabilities count only in their ANSI forms.
TEST(TermCaps, EraseRepeatAndLineCapabilitiesFromTheEntry) {
  TempTerminfo tmp;
  struct Case {
    const char* name;
    EntrySpec spec;
    const char* term;
    const char* tmux;  // the TMUX variable; null: unset
    bool bce, ech, rep, rep_ascii, csr, su_sd, il_dl, dim, el;
  };
  EntrySpec full;
  full.bce = true;
  // The repeat string prints the character once and then asks for one repeat fewer: for a count of
  // 5 it sends the character and then ESC [ 4 b.
  full.extra = {{3, "\x1b[%i%p1%d;%p2%dr"}, {6, "\x1b[K"},        {30, "\x1b[2m"},
                {37, "\x1b[%p1%dX"},        {106, "\x1b[%p1%dM"}, {109, "\x1b[%p1%dS"},
                {110, "\x1b[%p1%dL"},       {113, "\x1b[%p1%dT"}, {121, "%p1%c\x1b[%p2%{1}%-%db"}};
  EntrySpec odd = full;  // not the ANSI forms, or halves of a pair
  odd.bce = false;
  // The scroll region ends in R instead of r, the line erase lacks its bracket, and the repeat is
  // a bare letter. Deleting lines is in the right form but has no matching insert, so the pair
  // counts as missing.
  odd.extra = {{3, "\x1b[%i%p1%d;%p2%dR"}, {6, "\x1bK"}, {106, "\x1b[%p1%dM"}, {121, "x"}};
  // A tmux name supplies colour erase, character erase and repeat even where the entry lacks them.
  // Repeat is then limited to ASCII, and the TMUX variable sets the same limit under another name.
  const Case cases[] = {
      {"everything", full, "myterm", nullptr, true, true, true, false, true, true, true, true,
       true},
      {"nothing usable", odd, "myterm", nullptr, false, false, false, false, false, false, false,
       false, false},
      {"nothing, but tmux", odd, "tmux-x", nullptr, true, true, true, true, false, false, false,
       false, false},
      {"everything, inside tmux", full, "myterm", "/tmp/tmux-0/default,1,0", true, true, true, true,
       true, true, true, true, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = tmp.Write("caps" + std::to_string(n++), std::string(1, c.term[0]),
                                      c.term, BuildEntry(c.spec));
    Env env{{"TERM", c.term}, {"TERMINFO", dir}};
    if (c.tmux != nullptr) env["TMUX"] = c.tmux;
    const TermCaps caps = DetectTermCapsIn(FakeEnv(env), {});
    EXPECT_EQ(caps.bce, c.bce);
    EXPECT_EQ(caps.erase_chars, c.ech);
    EXPECT_EQ(caps.repeat_char, c.rep);
    EXPECT_EQ(caps.repeat_ascii_only, c.rep_ascii);
    EXPECT_EQ(caps.scroll_region, c.csr);
    EXPECT_EQ(caps.scroll_up_down, c.su_sd);
    EXPECT_EQ(caps.insert_delete_line, c.il_dl);
    EXPECT_EQ(caps.dim, c.dim);
    EXPECT_EQ(caps.erase_line, c.el);
  }
}

// Every place an entry may live, in both directory layouts, and the search order.
TEST(TermCaps, SearchPathAndLayouts) {
  TempTerminfo tmp;
  EntrySpec colour256;
  colour256.max_colors = 256;
  EntrySpec no_cup;
  no_cup.cup = nullptr;

  // The other directory layout names the subdirectory by the hex code of the first letter, 6d for
  // 'm'.
  const std::string hex = tmp.Write("hexdb", "6d", "myterm", BuildEntry(colour256));
  EXPECT_TRUE(
      DetectTermCapsIn(FakeEnv({{"TERM", "myterm"}, {"TERMINFO", hex}}), {}).cursor_addressable);

  const std::string home = tmp.root() + "/home";
  tmp.Write("home/.terminfo", "m", "myterm", BuildEntry(colour256));
  const TermCaps from_home = DetectTermCapsIn(FakeEnv({{"TERM", "myterm"}, {"HOME", home}}), {});
  EXPECT_TRUE(from_home.cursor_addressable);
  EXPECT_EQ(from_home.colors, 16);

  const std::string sys = tmp.Write("sys", "m", "myterm", BuildEntry(colour256));
  // A directory that does not exist is passed over and the next one is searched.
  EXPECT_TRUE(DetectTermCapsIn(FakeEnv({{"TERM", "myterm"}}), {tmp.root() + "/none", sys})
                  .cursor_addressable);
  // The control for the checks above: with no entry to find, this name gives no cursor addressing.
  EXPECT_FALSE(DetectTermCapsIn(FakeEnv({{"TERM", "myterm"}}), {}).cursor_addressable);

  // $TERMINFO comes first: its entry without cup wins over the one in the system directory.
  const std::string first = tmp.Write("first", "m", "myterm", BuildEntry(no_cup));
  EXPECT_FALSE(DetectTermCapsIn(FakeEnv({{"TERM", "myterm"}, {"TERMINFO", first}}), {sys})
                   .cursor_addressable);

  // A damaged entry is no entry: the search goes on, and then the name decides.
  std::string cut = BuildEntry(colour256);
  // The file now ends three bytes before the table size in its header says it should.
  cut.resize(cut.size() - 3);
  const std::string broken = tmp.Write("broken", "x", "xterm-256color", cut);
  tmp.Write("broken", "m", "myterm", cut);
  const TermCaps by_name =
      DetectTermCapsIn(FakeEnv({{"TERM", "xterm-256color"}, {"TERMINFO", broken}}), {});
  EXPECT_TRUE(by_name.cursor_addressable);
  EXPECT_EQ(by_name.colors, 16);
  EXPECT_TRUE(DetectTermCapsIn(FakeEnv({{"TERM", "myterm"}, {"TERMINFO", broken}}), {sys})
                  .cursor_addressable);
  EXPECT_FALSE(
      DetectTermCapsIn(FakeEnv({{"TERM", "myterm"}, {"TERMINFO", broken}}), {}).cursor_addressable);

  // A directory where the entry should be is no entry either.
  fs::create_directories(tmp.root() + "/dirdb/m/myterm");
  EXPECT_FALSE(
      DetectTermCapsIn(FakeEnv({{"TERM", "myterm"}, {"TERMINFO", tmp.root() + "/dirdb"}}), {})
          .cursor_addressable);
}

TEST(TerminfoParse, ReadsBothNumberWidths) {
  for (bool extended : {false, true}) {
    EntrySpec spec;
    spec.extended = extended;
    // 70000 does not fit in 16 bits, so it comes back intact only if the number was read as four
    // bytes.
    spec.max_colors = extended ? 70000 : 256;
    TerminfoEntry e;
    ASSERT_TRUE(ParseTerminfo(BuildEntry(spec), &e));
    EXPECT_EQ(e.max_colors, spec.max_colors);
    EXPECT_TRUE(e.has_cursor_address);
  }
}

TEST(TerminfoParse, DamagedEntriesAreRefusedWithoutHarm) {
  const std::string good = BuildEntry(EntrySpec{});
  TerminfoEntry e;
  // This covers each shorter length, from no bytes at all to the loss of just the final NUL.
  for (size_t len = 0; len < good.size(); ++len) {
    EXPECT_FALSE(ParseTerminfo(good.substr(0, len), &e)) << "cut to " << len;
  }

  // Overwrites one 16-bit field in a copy of the good entry, so that each check below has a single
  // fault.
  auto patched = [&](size_t at, int v) {
    std::string b = good;
    b[at] = static_cast<char>(v & 0xff);
    b[at + 1] = static_cast<char>((v >> 8) & 0xff);
    return b;
  };
  // Offset of string 10 in the entry built from the default spec.
  const size_t names = 23, bools = 3;
  // The header is six 16-bit fields. 12 + 23 + 3 = 38 is already even, and 15 numbers bring the
  // offsets to 68; the cursor slot is then at 88 and the table at 92.
  size_t strings_at = 12 + names + bools;
  strings_at += strings_at % 2;
  strings_at += 15 * 2;
  const size_t cup_slot = strings_at + 10 * 2;
  const size_t table_at = strings_at + 12 * 2;
  ASSERT_TRUE(ParseTerminfo(good, &e));
  ASSERT_EQ(good.substr(table_at, 3), "\x1b[H");

  EXPECT_FALSE(ParseTerminfo(patched(0, 0x1234), &e)) << "magic";
  EXPECT_FALSE(ParseTerminfo(patched(2, -5), &e)) << "negative names size";
  EXPECT_FALSE(ParseTerminfo(patched(6, 0x7fff), &e)) << "numbers beyond the file";
  EXPECT_FALSE(ParseTerminfo(patched(10, 0x7fff), &e)) << "string table beyond the file";

  TerminfoEntry out;
  // A bad offset costs just that capability and the entry is still accepted, unlike the bad sizes
  // above. The value 0xfffe reads as -2, terminfo's mark for a cancelled capability.
  ASSERT_TRUE(ParseTerminfo(patched(cup_slot, 0x7000), &out)) << "offset past the table";
  EXPECT_FALSE(out.has_cursor_address);
  ASSERT_TRUE(ParseTerminfo(patched(cup_slot, 0xfffe), &out)) << "cancelled";
  EXPECT_FALSE(out.has_cursor_address);

  // The last string without its NUL.
  std::string unterminated = good;
  unterminated.back() = 'x';
  EXPECT_FALSE(ParseTerminfo(unterminated, &e));

  // Random damage never reads outside the bytes (the sanitizers watch); a refused entry leaves
  // the result alone.
  std::mt19937 rng(12345);
  // The fixed seed makes a failure repeatable. A round changes one to four bytes, and about a
  // quarter of the rounds also cut the entry to a random length.
  for (int i = 0; i < 5000; ++i) {
    std::string b = good;
    for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k) {
      b[rng() % b.size()] = static_cast<char>(rng());
    }
    if (rng() % 4 == 0) b.resize(rng() % (b.size() + 1));
    // Both values show a write: an accepted entry gives -1 or more, so -7 can only be the starting
    // value.
    TerminfoEntry r{-7, true};
    if (ParseTerminfo(b, &r)) {
      EXPECT_GE(r.max_colors, -1);
    } else {
      EXPECT_TRUE(r.max_colors == -7 && r.has_cursor_address)
          << "a refused entry changed the result";
    }
  }
}

}  // namespace
}  // namespace tarno::platform
