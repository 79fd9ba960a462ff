/*
 * Turns the text of a key script into a list of ScriptItems, and reads that text from a file, a
 * FIFO or standard input. ReadKeyScriptFile only collects bytes up to a limit; ParseKeyScript then
 * hands them to a Parser, which walks the text once. The parser picks a branch by the first
 * character of an item: a quote starts typed text, a '<' starts a key name or an action. Both
 * branches end in Add, which stamps the line number and bounds the size of the list. The first
 * error stops the walk, empties the list and is reported with its line.
 */
#include "platform/headless/key_script.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "platform/cp437.h"

namespace tarno::platform {
namespace {

// Names are kept in lower case: the lookup lowers the word from the script and compares for
// equality, so an entry with a capital letter would never match.
struct NamedKey {
  const char* name;
  uint8_t code;
  bool extended;
  uint8_t modifiers;
};

// Short forms that keep the table below to one line per key.
constexpr uint8_t kS = kShiftLeft;
constexpr uint8_t kC = kShiftCtrl;
constexpr uint8_t kA = kShiftAlt;

// Every named key but F1..F12 (built from key::kF1 and friends below), A-x and C-x.
constexpr NamedKey kNamedKeys[] = {
    {"enter", key::kEnter, false, 0},
    {"esc", key::kEsc, false, 0},
    {"tab", key::kTab, false, 0},
    {"bs", key::kBackspace, false, 0},
    {"space", ' ', false, 0},
    {"ins", key::kIns, true, 0},
    {"del", key::kDel, true, 0},
    {"home", key::kHome, true, 0},
    {"end", key::kEnd, true, 0},
    {"pgup", key::kPgUp, true, 0},
    {"pgdn", key::kPgDn, true, 0},
    {"up", key::kUp, true, 0},
    {"down", key::kDown, true, 0},
    {"left", key::kLeft, true, 0},
    {"right", key::kRight, true, 0},
    {"s-tab", key::kShiftTab, true, kS},
    {"c-left", key::kCtrlLeft, true, kC},
    {"c-right", key::kCtrlRight, true, kC},
    {"c-home", key::kCtrlHome, true, kC},
    {"c-end", key::kCtrlEnd, true, kC},
    {"c-pgup", key::kCtrlPgUp, true, kC},
    {"c-pgdn", key::kCtrlPgDn, true, kC},
    {"c-up", key::kCtrlUp, true, kC},
    {"c-down", key::kCtrlDown, true, kC},
    {"c-ins", key::kCtrlIns, true, kC},
    {"c-del", key::kCtrlDel, true, kC},
    {"c-tab", key::kCtrlTab, true, kC},
    {"c-bs", key::kCtrlBackspace, false, kC},
    {"c-enter", key::kCtrlEnter, false, kC},
    {"a-home", key::kAltHome, true, kA},
    {"a-end", key::kAltEnd, true, kA},
    {"a-up", key::kAltUp, true, kA},
    {"a-down", key::kAltDown, true, kA},
    {"a-left", key::kAltLeft, true, kA},
    {"a-right", key::kAltRight, true, kA},
    {"a-pgup", key::kAltPgUp, true, kA},
    {"a-pgdn", key::kAltPgDn, true, kA},
    {"a-ins", key::kAltIns, true, kA},
    {"a-del", key::kAltDel, true, kA},
    {"a-tab", key::kAltTab, true, kA},
    {"a-esc", key::kAltEsc, true, kA},
    {"a-bs", key::kAltBackspace, true, kA},
    {"a-enter", key::kAltEnter, true, kA},
};

// Items a script may expand to: a bound on memory for any input, far above any real script.
constexpr size_t kMaxItems = 1'000'000;
// Bounds a single '*' count; the bound on items still applies to the sum over the whole script.
constexpr int kMaxRepeat = 1000;
// One day in milliseconds. It fits an int, which ParseWait relies on when it narrows the value.
// The error text there spells the limit out as 86400 seconds, so the two change together.
constexpr int64_t kMaxWaitMs = 86'400'000;
// The error text in ParseScreen repeats this number.
constexpr size_t kMaxScreenName = 64;

// ASCII only and independent of the locale, so a script reads the same on any machine.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The newline is left out on purpose: Run has to see it to count lines, and quotes and brackets
// must not run past it.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// A non-negative decimal integer of at most 9 digits (so it cannot overflow).
std::optional<int> ParseCount(std::string_view s) {
  // Empty input is refused rather than read as 0, so <Down*> is an error. Nine digits give at most
  // 999,999,999, which fits an int.
  if (s.empty() || s.size() > 9) return std::nullopt;
  int n = 0;
  for (char c : s) {
    if (!IsDigit(c)) return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Decimal seconds with at most three decimals, as whole milliseconds.
std::optional<int64_t> ParseSecondsAsMs(std::string_view s) {
  const size_t dot = s.find('.');
  // Without a dot, find gives npos and substr then takes the whole string.
  std::string_view whole = s.substr(0, dot);
  std::string_view frac = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  // One side of the dot may be missing: ".5" is 500 ms and "5." is 5000 ms, but "." alone is
  // refused.
  if (whole.empty() && frac.empty()) return std::nullopt;
  if (whole.size() > 9 || frac.size() > 3) return std::nullopt;
  int64_t ms = 0;
  for (char c : whole) {
    if (!IsDigit(c)) return std::nullopt;
    ms = ms * 10 + (c - '0');
  }
  ms *= 1000;
  // The first decimal is worth 100 ms, the next 10, the last 1. For "1.25" the whole part gives
  // 1000, then 2 * 100 and 5 * 10 are added, which makes 1250.
  int64_t scale = 100;
  for (char c : frac) {
    if (!IsDigit(c)) return std::nullopt;
    ms += (c - '0') * scale;
    scale /= 10;
  }
  return ms;
}

// The name becomes part of a file name in WriteScreenDump, so the set of characters leaves out '/'
// and a leading '.' is refused. Everything accepted here also passes SafeDumpName.
bool ValidScreenName(std::string_view name) {
  if (name.empty() || name.size() > kMaxScreenName || name[0] == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '_' ||
                    c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// The key a single-word name stands for (matched without regard to case).
std::optional<KeyEvent> LookUpKeyName(std::string_view word) {
  // The table goes first, so names with a prefix of their own, such as s-tab or c-left, are found
  // before the prefix is split off below.
  const std::string name = LowerCase(word);
  for (const NamedKey& k : kNamedKeys) {
    if (name == k.name) return KeyEvent{k.code, k.extended, k.modifiers};
  }
  // The rest: an optional S-, C- or A- prefix, then a function key, a letter or a digit.
  static constexpr char kPrefixes[] = {'s', 'c', 'a'};
  static constexpr uint8_t kPrefixMods[] = {kS, kC, kA};
  std::string_view rest = name;
  uint8_t mods = 0;
  int prefix = 0;  // 0 none, 1 S-, 2 C-, 3 A-
  // More than two characters are needed so that something is left after the prefix. "a--" passes
  // and leaves "-", the minus key with Alt.
  if (rest.size() > 2 && rest[1] == '-') {
    for (int i = 0; i < 3; ++i) {
      if (rest[0] == kPrefixes[i]) prefix = i + 1;
    }
    // A dash in second place after any other letter, as in "x-f1", can be no key name.
    if (prefix == 0) return std::nullopt;
    mods = kPrefixMods[prefix - 1];
    rest.remove_prefix(2);
  }
  // The test for '0' refuses "f01", which ParseCount alone would read as 1. A lone "f" is too
  // short for this branch, so "a-f" goes on to the letters.
  if (rest.size() >= 2 && rest[0] == 'f' && rest[1] != '0') {
    const std::optional<int> n = ParseCount(rest.substr(1));
    if (n && *n >= 1 && *n <= 12) {
      static constexpr std::array<uint8_t, 4> kF1To10 = {key::kF1, key::kShiftF1, key::kCtrlF1,
                                                         key::kAltF1};
      static constexpr std::array<uint8_t, 4> kF11 = {key::kF11, key::kShiftF11, key::kCtrlF11,
                                                      key::kAltF11};
      static constexpr std::array<uint8_t, 4> kF12 = {key::kF12, key::kShiftF12, key::kCtrlF12,
                                                      key::kAltF12};
      uint8_t code = 0;
      if (*n <= 10) {
        // The codes of F1 to F10 follow one another within each modifier, so the F1 code plus an
        // offset is enough: "s-f3" gives kShiftF1 + 2. F11 and F12 lie outside those runs and have
        // tables of their own.
        code = static_cast<uint8_t>(kF1To10[prefix] + (*n - 1));
      } else {
        code = *n == 11 ? kF11[prefix] : kF12[prefix];
      }
      return KeyEvent{code, true, mods};
    }
    return std::nullopt;
  }
  // A-x with a letter or digit (and the - and = keys of the top row), C-x with a letter.
  if (prefix == 3 && rest.size() == 1) {
    const uint8_t code = AltKeyCode(rest[0]);
    if (code != 0) return KeyEvent{code, true, kA};
  }
  if (prefix == 2 && rest.size() == 1 && rest[0] >= 'a' && rest[0] <= 'z') {
    // Control codes count from 1: "c-a" gives 1, "c-c" gives 3 and "c-z" gives 26.
    return KeyEvent{static_cast<uint8_t>(rest[0] - 'a' + 1), false, kC};
  }
  return std::nullopt;
}

// Shows a printable character in quotes and anything else as hex, so a control byte or a part of a
// UTF-8 sequence does not reach the message raw: 0x01 becomes "byte 0x01".
std::string Describe(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b >= 0x21 && b < 0x7F) return std::string("'") + c + "'";
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("byte 0x") + kHex[b >> 4] + kHex[b & 15];
}

// Holds views and pointers only: the text and the list must outlive it. A parse method leaves pos_
// just behind its item on success; after a failure pos_ no longer matters, because Run stops at
// the first error.
class Parser {
 public:
  Parser(std::string_view text, std::vector<ScriptItem>* items) : text_(text), items_(items) {}

  bool Run(std::string* error) {
    // A byte-order mark some editors put at the start of a UTF-8 file.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    while (pos_ < text_.size() && error_.empty()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (IsSpace(c)) {
        ++pos_;
      } else if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (c == '"') {
        ParseText();
      } else if (c == '<') {
        ParseBracket();
      } else if (c == '>') {
        Fail("'>' without '<'");
      } else {
        Fail("unexpected " + Describe(c) + " (text to type goes in double quotes)");
      }
    }
    // The list is emptied so that a caller never gets the first half of a faulty script. Quotes
    // and brackets stop at a newline without consuming it, so line_ is still the line of the item
    // at fault.
    if (!error_.empty()) {
      items_->clear();
      if (error != nullptr) *error = "line " + std::to_string(line_) + ": " + error_;
      return false;
    }
    return true;
  }

 private:
  void Fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
  }

  // Appends an item `count` times, within the bound on the script's size.
  void Add(ScriptItem item, int count = 1) {
    // Checked before the first copy goes in, so an item is added with its full count or not at
    // all, and the list never grows past the bound.
    if (items_->size() + static_cast<size_t>(count) > kMaxItems) {
      Fail("the script is too long (more than " + std::to_string(kMaxItems) + " items)");
      return;
    }
    item.line = line_;
    for (int i = 0; i < count; ++i) items_->push_back(item);
  }

  void AddKey(KeyEvent key, int count = 1) {
    ScriptItem item;
    item.kind = ScriptItem::Kind::kKey;
    item.key = key;
    Add(std::move(item), count);
  }

  // "text": one key per character.
  void ParseText() {
    ++pos_;  // the opening quote
    for (;;) {
      if (pos_ >= text_.size() || text_[pos_] == '\n') {
        Fail("unterminated quote (a quoted text ends on the line it starts)");
        return;
      }
      char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return;
      }
      if (c == '\\') {
        if (pos_ + 1 >= text_.size() || (text_[pos_ + 1] != '"' && text_[pos_ + 1] != '\\')) {
          Fail("in quotes a backslash goes only before \" or \\");
          return;
        }
        // The escaped character is a quote or a backslash, both ASCII with the same code in code
        // page 437, so it needs no decoding.
        c = text_[pos_ + 1];
        pos_ += 2;
        AddKey(KeyEvent{static_cast<uint8_t>(c), false, 0});
        continue;
      }
      const Utf8Char decoded = DecodeUtf8(text_, pos_);
      if (decoded.fault != Utf8Fault::kNone) {
        Fail("invalid UTF-8 in quotes");
        return;
      }
      pos_ += decoded.length;
      const char32_t u = decoded.code;
      if (u < 0x20 || u == 0x7F) {
        Fail("control character in quotes (use a key name such as <Tab>)");
        return;
      }
      // A key carries one code page 437 byte, not a Unicode value: 'é' is U+00E9 in the script but
      // 0x82 as a key.
      const int code = UnicodeToCp437(u);
      if (code < 0) {
        std::string shown;
        AppendUtf8(shown, u);
        Fail("'" + shown + "' is not in code page 437");
        return;
      }
      // Only the letters A to Z carry a Shift, which the front end's ShiftFlags reports while the
      // key is next. Other characters, such as '!', carry no modifier.
      const uint8_t mods = (u >= 'A' && u <= 'Z') ? kShiftLeft : 0;
      AddKey(KeyEvent{static_cast<uint8_t>(code), false, mods});
    }
  }

  // <...>: a key name, <key N>, a wait, a screen, a lock or a mouse action.
  void ParseBracket() {
    const size_t start = ++pos_;
    while (pos_ < text_.size() && text_[pos_] != '>' && text_[pos_] != '\n') ++pos_;
    if (pos_ >= text_.size() || text_[pos_] != '>') {
      Fail("'<' without '>' on the same line");
      return;
    }
    std::string_view body = text_.substr(start, pos_ - start);
    ++pos_;  // the '>'

    std::vector<std::string_view> words;
    for (size_t i = 0; i < body.size();) {
      if (IsSpace(body[i])) {
        ++i;
        continue;
      }
      const size_t w = i;
      while (i < body.size() && !IsSpace(body[i])) ++i;
      words.push_back(body.substr(w, i - w));
    }
    if (words.empty()) {
      Fail("empty <>");
      return;
    }

    // A repeat count: <Down*5>, <key 65*3>, <Mouse:down*2>.
    int count = 1;
    // A reference, not a copy: cutting the count off below also shortens the word inside the list,
    // which the item parsers then read.
    std::string_view& last = words.back();
    const size_t star = last.rfind('*');
    if (star != std::string_view::npos) {
      const std::optional<int> n = ParseCount(last.substr(star + 1));
      if (!n || *n < 1 || *n > kMaxRepeat) {
        Fail("a repeat count after '*' must be 1 to " + std::to_string(kMaxRepeat));
        return;
      }
      count = *n;
      last = last.substr(0, star);
      if (last.empty()) {
        if (words.size() == 1) {
          Fail("nothing to repeat before '*'");
          return;
        }
        // The count stood alone, as in <Down *5>. Dropping the empty word leaves "Down" with a
        // count of 5.
        words.pop_back();
      }
    }

    const std::string head = LowerCase(words[0]);
    // Tests for the star and not for a count above 1, so <wait 2*1> is refused as well.
    const bool repeated = star != std::string_view::npos;
    if (head == "wait" || head == "screen" || head == "lock") {
      if (repeated) {
        Fail("a repeat count goes only with a key or a mouse action");
        return;
      }
      if (head == "wait") ParseWait(words);
      if (head == "screen") ParseScreen(words);
      if (head == "lock") ParseLock(words);
      return;
    }
    if (head == "key") {
      ParseKeyCode(words, count);
      return;
    }
    if (words.size() != 1) {
      Fail("unknown item <" + std::string(body) + ">");
      return;
    }
    if (head.rfind("mouse:", 0) == 0) {
      // Six is the length of "mouse:". The temporary string lives until the call returns, and
      // ParseMouse keeps no view of it.
      ParseMouse(head.substr(6), count);
      return;
    }
    const std::optional<KeyEvent> key = LookUpKeyName(words[0]);
    if (!key) {
      Fail("unknown key name <" + std::string(words[0]) + ">");
      return;
    }
    AddKey(*key, count);
  }

  void ParseWait(const std::vector<std::string_view>& words) {
    std::optional<int64_t> ms;
    if (words.size() == 2) ms = ParseSecondsAsMs(words[1]);
    // A wait that is malformed, zero or has the wrong number of words ends here with one message.
    // Past this test the value lies between 1 and 86,400,000.
    if (!ms || *ms <= 0 || *ms > kMaxWaitMs) {
      Fail("<wait S> wants seconds above 0 and at most 86400, with at most 3 decimals");
      return;
    }
    ScriptItem item;
    item.kind = ScriptItem::Kind::kWait;
    item.ms = static_cast<int>(*ms);
    Add(std::move(item));
  }

  void ParseScreen(const std::vector<std::string_view>& words) {
    if (words.size() != 2 || !ValidScreenName(words[1])) {
      Fail(
          "<screen NAME> wants a name of 1 to 64 letters, digits, '_', '.' and '-', "
          "not starting with '.'");
      return;
    }
    ScriptItem item;
    item.kind = ScriptItem::Kind::kScreen;
    item.name = std::string(words[1]);
    Add(std::move(item));
  }

  void ParseLock(const std::vector<std::string_view>& words) {
    // Zero stands for "not valid": an unknown lock, a state other than on or off and a wrong
    // number of words all leave it at 0 and share the message below.
    uint8_t bit = 0;
    bool on = false;
    if (words.size() == 3) {
      const std::string which = LowerCase(words[1]);
      const std::string state = LowerCase(words[2]);
      if (which == "caps") bit = kCapsLock;
      if (which == "num") bit = kNumLock;
      if (which == "scroll") bit = kScrollLock;
      if (state == "on") on = true;
      if (state != "on" && state != "off") bit = 0;
    }
    if (bit == 0) {
      Fail("<lock> wants caps, num or scroll, then on or off");
      return;
    }
    ScriptItem item;
    item.kind = ScriptItem::Kind::kLock;
    item.lock_bit = bit;
    item.on = on;
    Add(std::move(item));
  }

  // Any repeat count was already cut off the last word, so <key 59 ext*3> arrives here as 59 and
  // ext with a count of 3. The key carries no modifiers.
  void ParseKeyCode(const std::vector<std::string_view>& words, int count) {
    std::optional<int> n;
    bool extended = false;
    if (words.size() == 2 || words.size() == 3) n = ParseCount(words[1]);
    if (words.size() == 3) {
      if (LowerCase(words[2]) == "ext") {
        extended = true;
      } else {
        n.reset();
      }
    }
    if (!n || *n > 255) {
      Fail("<key N> wants a code from 0 to 255, optionally followed by ext");
      return;
    }
    AddKey(KeyEvent{static_cast<uint8_t>(*n), extended, 0}, count);
  }

  // An item is either a click or a move, never both. Buttons are bits, so both is 1 + 2 = 3. A
  // move is one step, which the front end's ApplyMouse multiplies by 8.
  void ParseMouse(std::string_view action, int count) {
    ScriptItem item;
    item.kind = ScriptItem::Kind::kMouse;
    if (action == "left") {
      item.mouse_buttons = 1;
    } else if (action == "right") {
      item.mouse_buttons = 2;
    } else if (action == "both") {
      item.mouse_buttons = 3;
    } else if (action == "middle") {
      item.mouse_buttons = 4;
    } else if (action == "up") {
      item.mouse_dy = -1;
    } else if (action == "down") {
      item.mouse_dy = 1;
    } else if (action == "move-left") {
      item.mouse_dx = -1;
    } else if (action == "move-right") {
      item.mouse_dx = 1;
    } else {
      Fail("unknown mouse action <Mouse:" + std::string(action) +
           "> (left, right, both, middle, up, down, move-left, move-right)");
      return;
    }
    Add(std::move(item), count);
  }

  std::string_view text_;
  std::vector<ScriptItem>* items_;
  size_t pos_ = 0;
  int line_ = 1;
  std::string error_;
};

}  // namespace

// Replaces whatever the list held; on failure it is left empty. The list must not be null, while
// error may be.
bool ParseKeyScript(std::string_view text, std::vector<ScriptItem>* items, std::string* error) {
  items->clear();
  return Parser(text, items).Run(error);
}

namespace {
// How long a key script FIFO may wait for its writer.
constexpr int kFifoWaitMs = 10000;
}  // namespace

// On failure the output text is left as it was. A path of "-" means standard input, whose
// descriptor is neither closed nor changed here.
bool ReadKeyScriptFile(const std::string& path, size_t max_bytes, std::string* text,
                       std::string* error) {
  const bool from_stdin = path == "-";
  const std::string name = from_stdin ? "on standard input" : path;
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = "the key script " + name + " " + why;
    return false;
  };
  // Opened without waiting: a FIFO without a writer would hold the open for ever.
  const int fd =
      from_stdin ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(std::string("cannot be read: ") + std::strerror(errno));
  struct stat st;
  // Opening a folder for reading succeeds, so it has to be told apart here to get a clear message.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    if (!from_stdin) close(fd);
    return fail("is a folder, not a file");
  }
  if (!from_stdin && S_ISFIFO(st.st_mode)) {
    // A FIFO: its writer gets kFifoWaitMs to come, and the wait is said.
    std::fprintf(stderr, "tarno: waiting up to %d seconds for a writer on the key script %s\n",
                 kFifoWaitMs / 1000, path.c_str());
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
      r = poll(&p, 1, kFifoWaitMs);
    } while (r < 0 && errno == EINTR);
    if (r == 0) {
      close(fd);
      return fail("is a FIFO without a writer");
    }
  }
  // From here on a read should wait for data. With O_NONBLOCK still set, a slow FIFO writer would
  // make read fail with EAGAIN and end the script early.
  if (!from_stdin) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::string data;
  char chunk[64 * 1024];
  bool ok = true;
  std::string why;
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      // The reason is turned into text at once, because the close below may change errno.
      why = std::string("cannot be read: ") + std::strerror(errno);
      break;
    }
    if (n == 0) break;
    // The data held never exceeds max_bytes, so the subtraction cannot wrap. An input of exactly
    // max_bytes is still accepted.
    if (static_cast<size_t>(n) > max_bytes - data.size()) {
      ok = false;
      constexpr size_t kMiB = 1024 * 1024;
      // A limit in whole MiB is shown that way: 2097152 reads "2 MiB", while 1000 reads "1000
      // bytes".
      why = "is larger than " + (max_bytes % kMiB == 0 ? std::to_string(max_bytes / kMiB) + " MiB"
                                                       : std::to_string(max_bytes) + " bytes");
      break;
    }
    data.append(chunk, static_cast<size_t>(n));
  }
  if (!from_stdin) close(fd);
  if (!ok) return fail(why);
  *text = std::move(data);
  return true;
}

}  // namespace tarno::platform
