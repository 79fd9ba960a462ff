/*
 * Works out what a terminal can do from environment variables and its compiled terminfo entry,
 * giving the presenter the flags it draws by. DetectTermCaps supplies the system directories, and
 * DetectTermCapsIn looks TERM up through FindEntry, which reads candidate files and hands their
 * bytes to ParseTerminfo. When no entry parses, a table of name prefixes gives a guess instead.
 * Multiplexer and colour variables are applied afterwards, so the order of those steps decides
 * which source wins. No state is kept between calls, and the environment is reached through a
 * passed-in function.
 */
#include "platform/terminal/term_caps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <iterator>

namespace tarno::platform {
namespace {

// The two magics select the width of the numbers section: 2 bytes per number for the first, 4 for
// the second. String offsets are 2 bytes in both.
constexpr int kLegacyMagic = 0432;
constexpr int kExtendedMagic = 01036;
// Six 16-bit values: the magic, then the sizes of the names, booleans, numbers, string offsets and
// string table.
constexpr size_t kHeaderBytes = 12;
// These indexes are positions fixed by the terminfo format, each counted within its own section
// (numbers, strings or booleans), so they cannot be renumbered.
constexpr int kMaxColorsIndex = 13;
constexpr int kCursorAddressIndex = 10;
constexpr int kBackColorEraseIndex = 28;
// String capabilities and the final byte of their ANSI form.
struct StringCap {
  int index;
  char final_byte;
};
// The final byte matters because the presenter sends the ANSI sequences itself, not the entry's
// strings. A capability counts only if the entry's form ends the same way.
constexpr StringCap kChangeScrollRegion{3, 'r'};
constexpr StringCap kClrEol{6, 'K'};
constexpr StringCap kEnterDimMode{30, 'm'};
constexpr StringCap kEraseChars{37, 'X'};
constexpr StringCap kParmDeleteLine{106, 'M'};
constexpr StringCap kParmIndex{109, 'S'};
constexpr StringCap kParmInsertLine{110, 'L'};
constexpr StringCap kParmRindex{113, 'T'};
constexpr StringCap kRepeatChar{121, 'b'};
// Real entries are at most 32 KiB; anything far larger is not an entry.
constexpr size_t kMaxEntryBytes = 1 << 20;
static_assert(kLegacyMagic == 0x11A && kExtendedMagic == 0x21E);

// Little-endian whatever the host: bytes 1A 01 give 0x011A. FF FF gives -1, which callers rely on
// to recognise an absent value. The caller must have checked that off + 1 is inside b.
int16_t Int16At(std::string_view b, size_t off) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint8_t>(b[off])) |
                              static_cast<uint16_t>(static_cast<uint8_t>(b[off + 1]) << 8));
}

int32_t Int32At(std::string_view b, size_t off) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[off + i]);
  return static_cast<int32_t>(v);
}

// substr clamps the length, so an s shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool Contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

// A terminal name family: `prefix` matches the start of TERM; with `whole_word` the name
// must end there or continue with '-' ("st", "st-256color", but not "stv52").
struct Family {
  const char* prefix;
  bool whole_word;
};

bool Matches(std::string_view name, const Family& f) {
  const std::string_view p(f.prefix);
  if (!StartsWith(name, p)) return false;
  // The character after the prefix is read only once the name is known to be longer than the
  // prefix.
  return !f.whole_word || name.size() == p.size() || name[p.size()] == '-';
}

bool MatchesAny(std::string_view name, const Family* table, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (Matches(name, table[i])) return true;
  }
  return false;
}

// A name must match here before kMonochromeFamilies is consulted, so the vt prefixes have to stand
// in both tables.
constexpr Family kAnsiFamilies[] = {
    {"xterm", false}, {"screen", false},    {"tmux", false},   {"rxvt", false},
    {"linux", false}, {"vt1", false},       {"vt2", false},    {"konsole", false},
    {"gnome", false}, {"alacritty", false}, {"kitty", false},  {"foot", false},
    {"st", true},     {"wezterm", false},   {"putty", false},  {"cygwin", false},
    {"ansi", false},  {"contour", true},    {"ghostty", true},
};

// DEC VT100/VT220 names: addressable but without colour.
constexpr Family kMonochromeFamilies[] = {{"vt1", false}, {"vt2", false}};

// Terminals that honour ESC[?2026h/l. screen and the Linux console do not.
constexpr Family kSyncFamilies[] = {
    {"tmux", false},       {"foot", true},          {"kitty", true},
    {"xterm-kitty", true}, {"alacritty", true},     {"wezterm", true},
    {"contour", true},     {"xterm-ghostty", true}, {"ghostty", true},
};

// A name that may become part of a path: no separators, no leading dot, printable.
bool SafeFileName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name[0] == '.') return false;
  for (char c : name) {
    // Through unsigned char, bytes from 0x80 up are not negative where char is signed, so they
    // pass the control character test.
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || u < 0x21 || u == 0x7F) return false;
  }
  return true;
}

// Reads a regular file of at most kMaxEntryBytes; false otherwise. Non-blocking open, so a
// FIFO planted in the search path cannot hang the start-up.
bool ReadSmallFile(const std::string& path, std::string* out) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // The checks are made on the open descriptor, so they describe the very file that is read, even
  // if the path is replaced meanwhile.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
            static_cast<uint64_t>(st.st_size) <= kMaxEntryBytes;
  out->clear();
  char buf[4096];
  while (ok) {
    const ssize_t got = read(fd, buf, sizeof buf);
    if (got == 0) break;
    if (got < 0) {
      ok = false;
      break;
    }
    out->append(buf, static_cast<size_t>(got));
    // The size is checked again while reading because the file can grow after fstat; the excess is
    // at most one buffer.
    if (out->size() > kMaxEntryBytes) ok = false;
  }
  close(fd);
  return ok;
}

// The first directory with an entry that parses wins; an unreadable or damaged one only moves the
// search on. *entry is untouched when nothing is found.
bool FindEntry(const std::string& name, const std::vector<std::string>& dirs,
               TerminfoEntry* entry) {
  if (!SafeFileName(name)) return false;
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(name[0]));
  std::string bytes;
  for (const std::string& dir : dirs) {
    if (dir.empty()) continue;
    // Terminfo trees name the subdirectory by the first letter or by its hex code: "xterm" is
    // tried as x/xterm, then as 78/xterm.
    for (const std::string& sub : {std::string(1, name[0]), std::string(hex)}) {
      if (ReadSmallFile(dir + "/" + sub + "/" + name, &bytes) && ParseTerminfo(bytes, entry)) {
        return true;
      }
    }
  }
  return false;
}

// Rounds down to the three levels used here: 256 becomes 16, 8 stays 8, and -1 (no count in the
// entry) becomes 2.
int NormalizeColors(int n) {
  if (n >= 16) return 16;
  if (n >= 8) return 8;
  return 2;
}

}  // namespace

// Fills *entry only on success, so a rejected file leaves the caller's value as it was.
bool ParseTerminfo(std::string_view b, TerminfoEntry* entry) {
  if (b.size() < kHeaderBytes) return false;
  const int magic = static_cast<uint16_t>(Int16At(b, 0));
  if (magic != kLegacyMagic && magic != kExtendedMagic) return false;
  const size_t number_bytes = magic == kExtendedMagic ? 4 : 2;
  const int names = Int16At(b, 2);
  const int bools = Int16At(b, 4);
  const int numbers = Int16At(b, 6);
  const int strings = Int16At(b, 8);
  const int table_size = Int16At(b, 10);
  if (names < 0 || bools < 0 || numbers < 0 || strings < 0 || table_size < 0) return false;
  // All sizes are below 2^15, so these sums cannot overflow.
  size_t off = kHeaderBytes + static_cast<size_t>(names) + static_cast<size_t>(bools);
  // The numbers section starts on an even offset: 12 header, 20 name and 37 boolean bytes end at
  // 69, so it begins at 70.
  if (off % 2 != 0) ++off;
  const size_t numbers_at = off;
  const size_t strings_at = numbers_at + static_cast<size_t>(numbers) * number_bytes;
  const size_t table_at = strings_at + static_cast<size_t>(strings) * 2;
  const size_t table_end = table_at + static_cast<size_t>(table_size);
  // The later reads of numbers, offsets and strings rest on this one bounds check. Bytes after the
  // table are allowed and ignored.
  if (table_end > b.size()) return false;

  TerminfoEntry e;
  if (bools > kBackColorEraseIndex) {
    e.bce = b[kHeaderBytes + static_cast<size_t>(names) + kBackColorEraseIndex] == 1;
  }
  const std::string_view table = b.substr(table_at, static_cast<size_t>(table_size));
  // The string at index i: absent (empty), or false for damage (no terminating NUL).
  auto string_at = [&](int i, std::string_view* out) {
    *out = {};
    if (strings <= i) return true;
    const int str_off = Int16At(b, strings_at + static_cast<size_t>(i) * 2);
    // Negative offsets mark absent or cancelled strings. An offset beyond the table is treated as
    // absent too, not as damage.
    if (str_off < 0 || str_off >= table_size) return true;
    const size_t nul = table.find('\0', static_cast<size_t>(str_off));
    if (nul == std::string_view::npos) return false;
    *out = table.substr(static_cast<size_t>(str_off), nul - static_cast<size_t>(str_off));
    return true;
  };
  bool damaged = false;
  auto ansi = [&](const StringCap& cap) {
    std::string_view v;
    if (!string_at(cap.index, &v)) damaged = true;
    // The escape may follow other bytes, but the last byte must match: for clear to end of line
    // ESC[K passes, while ESC[K$<3> ends in '>' and does not. back() is reached only when the
    // search succeeded, so v is not empty.
    return v.find("\x1b[") != std::string_view::npos && v.back() == cap.final_byte;
  };
  e.scroll_region = ansi(kChangeScrollRegion);
  e.erase_line = ansi(kClrEol);
  e.dim = ansi(kEnterDimMode);
  e.erase_chars = ansi(kEraseChars);
  // Deleting and inserting lines are used together to move a block, so one without the other
  // counts as neither.
  e.insert_delete_line = ansi(kParmDeleteLine) && ansi(kParmInsertLine);
  e.scroll_up_down = ansi(kParmIndex) && ansi(kParmRindex);
  e.repeat_char = ansi(kRepeatChar);
  if (damaged) return false;
  if (numbers > kMaxColorsIndex) {
    const size_t at = numbers_at + kMaxColorsIndex * number_bytes;
    // The wide format exists for counts above 32767, such as the 16777216 of direct-colour
    // entries.
    const int32_t v = number_bytes == 4 ? Int32At(b, at) : Int16At(b, at);
    e.max_colors = v >= 0 ? static_cast<int>(v) : -1;
  }
  // An unterminated string is damage; an empty one is as good as none.
  std::string_view cup;
  if (!string_at(kCursorAddressIndex, &cup)) return false;
  e.has_cursor_address = !cup.empty();
  *entry = e;
  return true;
}

TermCaps DetectTermCapsIn(const std::function<const char*(const char*)>& getenv_fn,
                          const std::vector<std::string>& system_dirs) {
  // An empty getenv_fn acts as an environment with no variables set.
  auto env = [&](const char* var) -> const char* { return getenv_fn ? getenv_fn(var) : nullptr; };
  TermCaps caps;
  const char* term_c = env("TERM");
  const std::string term = term_c != nullptr ? term_c : "";

  caps.linux_console = term == "linux" || StartsWith(term, "linux-");
  caps.sync_update = MatchesAny(term, kSyncFamilies, std::size(kSyncFamilies));

  // Returns before the multiplexer and colour steps, so no other variable can raise these
  // terminals above 2 colours.
  if (term.empty() || term == "dumb") {
    caps.cursor_addressable = false;
    caps.colors = 2;
    return caps;
  }

  std::vector<std::string> dirs;
  // The user's own directories come before the system ones, so a private entry overrides an
  // installed one of the same name.
  if (const char* t = env("TERMINFO"); t != nullptr && *t != '\0') dirs.emplace_back(t);
  if (const char* h = env("HOME"); h != nullptr && *h != '\0') {
    dirs.push_back(std::string(h) + "/.terminfo");
  }
  dirs.insert(dirs.end(), system_dirs.begin(), system_dirs.end());

  TerminfoEntry entry;
  if (FindEntry(term, dirs, &entry)) {
    caps.cursor_addressable = entry.has_cursor_address;
    caps.colors = NormalizeColors(entry.max_colors);
    caps.bce = entry.bce;
    caps.erase_line = entry.erase_line;
    caps.erase_chars = entry.erase_chars;
    caps.repeat_char = entry.repeat_char;
    caps.scroll_region = entry.scroll_region;
    caps.scroll_up_down = entry.scroll_up_down;
    caps.insert_delete_line = entry.insert_delete_line;
    caps.dim = entry.dim;
  } else if (MatchesAny(term, kAnsiFamilies, std::size(kAnsiFamilies))) {
    // Without an entry the name alone decides: "xterm-256color" gets 16 colours, "linux" 8 and
    // "vt220" 2.
    caps.cursor_addressable = true;
    const bool xterm = StartsWith(term, "xterm");
    const bool multiplexer = StartsWith(term, "tmux") || StartsWith(term, "screen");
    caps.erase_line = true;
    caps.scroll_region = true;
    caps.insert_delete_line = true;
    caps.bce = xterm || caps.linux_console;
    caps.erase_chars = xterm || caps.linux_console;
    caps.repeat_char = xterm;
    caps.scroll_up_down = xterm || multiplexer;
    caps.dim = xterm || multiplexer || caps.linux_console;
    if (MatchesAny(term, kMonochromeFamilies, std::size(kMonochromeFamilies))) {
      caps.colors = 2;
    } else if (Contains(term, "256color") || Contains(term, "16color") ||
               Contains(term, "direct")) {
      caps.colors = 16;
    } else {
      caps.colors = 8;
    }
  } else {
    // The steps below still run, but the colour ones need at least 8 colours, so an unknown
    // terminal stays at 2.
    caps.known = false;
    caps.cursor_addressable = false;
    caps.colors = 2;
  }

  const char* tmux_env = env("TMUX");
  // Inside a multiplexer it is the multiplexer that interprets the output, so these settings
  // replace what the entry or the family gave. TMUX is tested first and wins when STY is set as
  // well.
  if (StartsWith(term, "tmux") || (tmux_env != nullptr && *tmux_env != '\0')) {
    caps.bce = true;
    caps.erase_chars = true;
    caps.repeat_char = true;
    caps.repeat_ascii_only = true;
  } else if (const char* sty = env("STY"); sty != nullptr && *sty != '\0') {
    caps.bce = false;
    caps.repeat_char = false;
  }

  // Lifts 8 colours to 16 only; a monochrome result is not changed by COLORTERM.
  if (const char* ct = env("COLORTERM"); ct != nullptr && caps.colors == 8) {
    const std::string_view v(ct);
    if (v == "truecolor" || v == "24bit") caps.colors = 16;
  }
  // The xterm family has drawn 90-97 / 100-107 for many years, whatever the entry's colour
  // count says; bold stands in elsewhere. FTBRIGHT=1 or 0 forces either.
  if (caps.colors == 8 && StartsWith(term, "xterm")) caps.colors = 16;
  // Comes after the guesses above so that it can undo them: "xterm" raised to 16 drops back to 8
  // with FTBRIGHT=0. Other values change nothing.
  if (const char* b = env("FTBRIGHT"); b != nullptr && caps.colors >= 8) {
    const std::string_view v(b);
    if (v == "1") caps.colors = 16;
    if (v == "0") caps.colors = 8;
  }
  // Last, so it overrides FTBRIGHT too. Only presence is tested: an empty NO_COLOR also counts.
  if (env("NO_COLOR") != nullptr) caps.colors = 2;
  return caps;
}

TermCaps DetectTermCaps(const std::function<const char*(const char*)>& getenv_fn) {
  // Searched in this order, so an entry under /etc hides one of the same name in the later
  // directories.
  return DetectTermCapsIn(getenv_fn, {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"});
}

}  // namespace tarno::platform
