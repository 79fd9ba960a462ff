#include "menu/resource_source.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/cp437.h"

namespace tarno::menu {
namespace {

// The index is the colour's value in an attribute, used both for reading and for printing, so the
// order must stay.
constexpr std::array<const char*, 16> kColourNames = {
    "black",    "blue",         "green",    "cyan",      "red",        "magenta",
    "brown",    "lightgray",    "darkgray", "lightblue", "lightgreen", "lightcyan",
    "lightred", "lightmagenta", "yellow",   "white"};

struct NamedBorder {
  const char* name;
  screen::BorderChars chars;
};
// Read by name in Border and searched by characters in BorderText, where the first equal entry
// supplies the name.
constexpr NamedBorder kBorders[] = {
    {"single", screen::kSingleBorder},
    {"double", {205, 187, 186, 188, 205, 200, 186, 201}},
    {"double-top", screen::kDoubleTopBorder},
    {"joined-bottom", screen::kJoinedBottomBorder},
    {"none", screen::kNoBorder},
};

// The index is the byte stored as the title position.
constexpr std::array<const char*, screen::kTitlePositions> kTitlePosNames = {
    "top-left", "top-centre",  "top-right",   "bottom-left", "bottom-centre", "bottom-right",
    "left-top", "left-centre", "left-bottom", "right-top",   "right-centre",  "right-bottom"};

// The length of a text is stored in one byte.
constexpr size_t kMaxItemText = 255;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Names what stands at a token position for an error message. A quoted text is not repeated, as it
// may be long or hold control bytes.
std::string Describe(const SourceLine& line, size_t at) {
  if (at >= line.tokens.size()) return "the end of the line";
  const SourceToken& t = line.tokens[at];
  return t.quoted ? "a quoted text" : "'" + t.text + "'";
}

// Blanks, quotes and '#' end a word in Split, so a text containing them has to be printed in
// quotes.
bool IsBareWordChar(uint8_t c) { return c > 32 && c < 127 && c != '"' && c != '#'; }

}  // namespace

SourceParser::SourceParser(std::string_view text, std::string_view file_name)
    : file_name_(file_name) {
  // The result is dropped because a failure leaves its message in error_.
  Split(text);
}

bool SourceParser::Split(std::string_view text) {
  int number = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    ++number;
    SourceLine line;
    line.number = number;
    size_t i = 0;
    // Counts characters while i counts bytes: a two-byte UTF-8 character moves i by 2 and col by
    // 1. A tab counts as one column.
    int col = 1;
    auto fail = [&](int at, const std::string& what) {
      error_ = file_name_ + ":" + std::to_string(number) + ":" + std::to_string(at) + ": " + what;
      return false;
    };
    // The next character of the line, which must be UTF-8; false (with the error) when not.
    platform::Utf8Char u;
    // Moves i but leaves col to the caller, so an error about the character just read still points
    // at it.
    auto next_char = [&]() {
      u = platform::DecodeUtf8(raw, i);
      if (u.fault != platform::Utf8Fault::kNone) {
        return fail(col, "expected UTF-8 text, found " + platform::DescribeUtf8Fault(u));
      }
      i += u.length;
      return true;
    };
    while (i < raw.size()) {
      const char c = raw[i];
      if (c == ' ' || c == '\t') {
        ++i;
        ++col;
        continue;
      }
      // Reached only between tokens, so a '#' inside quotes is ordinary text.
      if (c == '#') break;
      SourceToken token;
      token.col = col;
      if (c == '"') {
        token.quoted = true;
        ++i;
        ++col;
        bool closed = false;
        while (i < raw.size()) {
          const char d = raw[i];
          if (d == '"') {
            ++i;
            ++col;
            closed = true;
            break;
          }
          if (d == '\\') {
            if (i + 1 >= raw.size()) return fail(col, "expected an escape after '\\'");
            const char e = raw[i + 1];
            if (e == '\\' || e == '"') {
              token.text.push_back(e);
              i += 2;
              // All four bytes of the escape must be on the line. "\x1B" stores the byte 27
              // directly, with no code-page conversion, and moves both counters by 4.
              col += 2;
            } else if (e == 'x' && i + 3 < raw.size() && HexDigit(raw[i + 2]) >= 0 &&
                       HexDigit(raw[i + 3]) >= 0) {
              token.text.push_back(
                  static_cast<char>(HexDigit(raw[i + 2]) * 16 + HexDigit(raw[i + 3])));
              i += 4;
              col += 4;
            } else {
              return fail(col, "expected \\\\, \\\" or \\x and two hex digits");
            }
            continue;
          }
          if (!next_char()) return false;
          const long cp = static_cast<long>(u.code);
          if (cp < 32 || cp == 127) {
            return fail(col, "expected a printable character (write control bytes as \\xHH)");
          }
          // Each character becomes one byte of code page 437, so é, two bytes in UTF-8, is stored
          // as the single byte 130. Later length limits therefore count stored bytes.
          const int byte =
              cp < 128 ? static_cast<int>(cp) : platform::UnicodeToCp437(static_cast<char32_t>(cp));
          if (byte < 0) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "character U+%04lX has no code-page-437 form", cp);
            return fail(col, buf);
          }
          token.text.push_back(static_cast<char>(byte));
          ++col;
        }
        // Points at the opening quote, since the end of the line says little about which text was
        // left open.
        if (!closed) return fail(token.col, "expected the closing '\"' of the text");
      } else {
        // A quote or '#' also ends a word, so size"x" gives two tokens without a blank between
        // them.
        while (i < raw.size() && raw[i] != ' ' && raw[i] != '\t' && raw[i] != '"' &&
               raw[i] != '#') {
          if (!next_char()) return false;
          if (u.code < 33 || u.code > 126) {
            return fail(col, "expected a word of plain ASCII characters");
          }
          token.text.push_back(static_cast<char>(u.code));
          ++col;
        }
      }
      line.tokens.push_back(std::move(token));
    }
    // Where an error about a missing token is placed: the end of the line or the start of its
    // comment.
    line.end_col = col;
    // Blank and comment lines are dropped but have been counted, so numbers in messages match the
    // source. Every stored line has at least one token, which lets readers use tokens[0]
    // unchecked.
    if (!line.tokens.empty()) lines_.push_back(std::move(line));
    if (end == text.size()) break;
    start = end + 1;
  }
  return true;
}

// Keeps the first error, as later ones are often only its consequences. It returns false so that a
// reader can end with a plain return of this call. A position past the last token is allowed and
// means that something is missing.
bool SourceParser::Fail(const SourceLine& line, size_t at, std::string_view expected) {
  const int col = at < line.tokens.size() ? line.tokens[at].col : line.end_col;
  if (error_.empty()) {
    error_ = file_name_ + ":" + std::to_string(line.number) + ":" + std::to_string(col) +
             ": expected " + std::string(expected) + ", found " + Describe(line, at);
  }
  return false;
}

bool SourceParser::Heading(std::string_view heading) {
  if (!ok()) return false;
  if (AtEnd()) {
    error_ = file_name_ + ":1:1: expected " + std::string(heading) + ", found the end of the file";
    return false;
  }
  const SourceLine& line = Current();
  const bool named = IsWord(line, 0, heading);
  if (!named || line.tokens.size() != 1) {
    // Points at the first extra token when the heading itself is right, otherwise at the wrong
    // word.
    return Fail(line, named ? 1 : 0, std::string(heading) + " alone on the first line");
  }
  Next();
  return true;
}

// A short line is reported at its end with what was expected there, a long one at its first
// surplus token.
bool SourceParser::ExpectCount(const SourceLine& line, size_t count, std::string_view what) {
  if (line.tokens.size() == count) return true;
  if (line.tokens.size() < count) return Fail(line, line.tokens.size(), what);
  return Fail(line, count, "the end of the line");
}

// Accepts decimal or 0x numbers with an optional minus sign: "-0x10" gives -16. *value is written
// only on success.
bool SourceParser::Number(const SourceLine& line, size_t at, long min, long max,
                          std::string_view what, long* value) {
  const std::string expected =
      std::string(what) + " (" + std::to_string(min) + " to " + std::to_string(max) + ")";
  if (at >= line.tokens.size() || line.tokens[at].quoted) return Fail(line, at, expected);
  const std::string& t = line.tokens[at].text;
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && t[i] == '-') {
    negative = true;
    ++i;
  }
  int base = 10;
  // At least one character must follow the prefix. A bare "0x" stays decimal and fails at the x.
  if (t.size() > i + 2 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= t.size()) return Fail(line, at, expected);
  long v = 0;
  for (; i < t.size(); ++i) {
    const int d = HexDigit(t[i]);
    // HexDigit also accepts a to f, so in a decimal number the base check is what refuses them.
    if (d < 0 || d >= base) return Fail(line, at, expected);
    v = v * base + d;
    // Stops long before v can overflow, which also means that no range reaching beyond 100000 can
    // be used in full.
    if (v > 100000) return Fail(line, at, expected);
  }
  if (negative) v = -v;
  if (v < min || v > max) return Fail(line, at, expected);
  *value = v;
  return true;
}

bool SourceParser::Byte(const SourceLine& line, size_t at, std::string_view what, uint8_t* value) {
  long v = 0;
  if (!Number(line, at, 0, 255, what, &v)) return false;
  *value = static_cast<uint8_t>(v);
  return true;
}

bool SourceParser::Attr(const SourceLine& line, size_t at, uint8_t* value) {
  constexpr std::string_view kExpected =
      "a colour (a number, keep, or FOREGROUND/BACKGROUND[+blink] by name)";
  if (at >= line.tokens.size() || line.tokens[at].quoted) return Fail(line, at, kExpected);
  std::string t = line.tokens[at].text;
  // Stores 0, the value AttrName prints as keep where its caller asks for that.
  if (t == "keep") {
    *value = 0;
    return true;
  }
  if (!t.empty() && t[0] >= '0' && t[0] <= '9') return Byte(line, at, "a colour number", value);
  uint8_t attr = 0;
  constexpr std::string_view kBlink = "+blink";
  // Taken off before the slash is looked for, so that the rest is just two colour names.
  if (t.size() > kBlink.size() && t.compare(t.size() - kBlink.size(), kBlink.size(), kBlink) == 0) {
    attr |= 0x80;
    t.resize(t.size() - kBlink.size());
  }
  const size_t slash = t.find('/');
  if (slash == std::string::npos) return Fail(line, at, kExpected);
  const std::string fg = t.substr(0, slash), bg = t.substr(slash + 1);
  int f = -1, b = -1;
  for (int i = 0; i < 16; ++i) {
    if (fg == kColourNames[i]) f = i;
    // Three bits hold the background, as the top bit is the blink, so only the first eight names
    // fit. yellow/blue+blink gives 0x80 + 0x10 + 14 = 0x9E.
    if (i < 8 && bg == kColourNames[i]) b = i;
  }
  if (f < 0 || b < 0) return Fail(line, at, kExpected);
  *value = static_cast<uint8_t>(attr | f | (b << 4));
  return true;
}

bool SourceParser::Border(const SourceLine& line, size_t at, screen::BorderChars* value) {
  constexpr std::string_view kExpected =
      "a border (single, double, double-top, joined-bottom, none, or a quoted text of 8 "
      "characters)";
  if (at >= line.tokens.size()) return Fail(line, at, kExpected);
  const SourceToken& t = line.tokens[at];
  if (t.quoted) {
    if (t.text.size() != 8) return Fail(line, at, kExpected);
    for (int i = 0; i < 8; ++i) (*value)[i] = static_cast<uint8_t>(t.text[i]);
    return true;
  }
  for (const NamedBorder& b : kBorders) {
    if (t.text == b.name) {
      *value = b.chars;
      return true;
    }
  }
  return Fail(line, at, kExpected);
}

bool SourceParser::TitlePos(const SourceLine& line, size_t at, uint8_t* value) {
  if (at < line.tokens.size() && !line.tokens[at].quoted) {
    for (size_t i = 0; i < kTitlePosNames.size(); ++i) {
      if (line.tokens[at].text == kTitlePosNames[i]) {
        *value = static_cast<uint8_t>(i);
        return true;
      }
    }
  }
  // An unknown name ends up here too, and fails with a message that mentions both forms.
  return Byte(line, at, "a title position (top-left ... right-bottom, or a number)", value);
}

// Quotes decide the meaning: "5" in quotes is the character with number 53, a bare 5 is the
// character with number 5.
bool SourceParser::Char(const SourceLine& line, size_t at, uint8_t* value) {
  if (at < line.tokens.size() && line.tokens[at].quoted) {
    if (line.tokens[at].text.size() != 1) return Fail(line, at, "a quoted text of one character");
    *value = static_cast<uint8_t>(line.tokens[at].text[0]);
    return true;
  }
  return Byte(line, at, "a character (quoted, or its number)", value);
}

// Takes a word or a quoted text, while Quoted insists on the quotes.
bool SourceParser::Text(const SourceLine& line, size_t at, size_t max, std::string_view what,
                        std::string* value) {
  if (at >= line.tokens.size() || line.tokens[at].text.size() > max) {
    return Fail(line, at, std::string(what) + " of at most " + std::to_string(max) + " bytes");
  }
  *value = line.tokens[at].text;
  return true;
}

bool SourceParser::Quoted(const SourceLine& line, size_t at, size_t max, std::string_view what,
                          std::string* value) {
  if (at >= line.tokens.size() || !line.tokens[at].quoted || line.tokens[at].text.size() > max) {
    return Fail(line, at,
                "a quoted " + std::string(what) + " of at most " + std::to_string(max) + " bytes");
  }
  *value = line.tokens[at].text;
  return true;
}

// Has three outcomes: false for a keyword with bad values, true with *handled set for a line
// stored in spec, and true with *handled cleared for a keyword the caller must deal with itself.
bool SourceParser::WindowLine(const SourceLine& line, bool allow_text, screen::WindowSpec* spec,
                              bool* handled) {
  *handled = true;
  const std::string& key = line.tokens[0].text;
  screen::WindowDefinition& d = spec->def;
  long a = 0, b = 0;
  if (key == "at") {
    // The limits are those of the 16-bit fields, so the casts below lose nothing.
    if (!ExpectCount(line, 3, "a column and a row") ||
        !Number(line, 1, -32768, 32767, "a column", &a) ||
        !Number(line, 2, -32768, 32767, "a row", &b)) {
      return false;
    }
    d.col = static_cast<int16_t>(a);
    d.row = static_cast<int16_t>(b);
    return true;
  }
  if (key == "size") {
    uint8_t width = 0, height = 0;
    if (!ExpectCount(line, 3, "a width and a height") || !Byte(line, 1, "a width", &width) ||
        !Byte(line, 2, "a height", &height)) {
      return false;
    }
    d.width = width;
    d.height = height;
    return true;
  }
  if (key == "fill") return ExpectCount(line, 2, "a colour") && Attr(line, 1, &d.fill_attr);
  if (key == "frame") return ExpectCount(line, 2, "a colour") && Attr(line, 1, &d.border_attr);
  if (key == "shadow") {
    if (line.tokens.size() == 2 && line.tokens[1].text == "none" && !line.tokens[1].quoted) {
      d.shadow_attr = 0;
      return true;
    }
    return ExpectCount(line, 2, "a colour or none") && Attr(line, 1, &d.shadow_attr);
  }
  if (key == "border") return ExpectCount(line, 2, "a border") && Border(line, 1, &d.border);
  if (key == "title") {
    if (line.tokens.size() < 2 || line.tokens.size() > 3) {
      // The count is not 3 on this path, so the call reports the error and returns false. The
      // position may be left out, hence the separate test for two or three tokens.
      return ExpectCount(line, 3, "a quoted title and its position");
    }
    if (!Quoted(line, 1, screen::kTitleChars, "title", &spec->title)) return false;
    d.title_pos = 1;
    return line.tokens.size() < 3 || TitlePos(line, 2, &d.title_pos);
  }
  // Where texts are not allowed the line falls through as not handled, and the caller reports it.
  if (key == "text" && allow_text) {
    screen::TextItem item;
    if (!ExpectCount(line, 5, "a column, a row, a colour and a quoted text") ||
        !Byte(line, 1, "a column", &item.col) || !Byte(line, 2, "a row", &item.row) ||
        !Attr(line, 3, &item.attr) || !Quoted(line, 4, kMaxItemText, "text", &item.text)) {
      return false;
    }
    spec->items.push_back(std::move(item));
    return true;
  }
  *handled = false;
  return true;
}

bool SourceParser::BlockNumber(const SourceLine& line, uint8_t* number) {
  *number = 0;
  if (line.tokens.size() == 1) return true;
  return ExpectCount(line, 2, "a window number or the end of the line") &&
         Byte(line, 1, "a window number", number);
}

// Starts on the block's opening line and, on success, leaves the parser after its end line. The
// items in spec must be empty on entry, because text_lines is matched to them by index.
bool SourceParser::WindowBlock(screen::WindowSpec* spec) {
  const SourceLine& open = Current();
  spec->def.title_pos = 1;
  if (!BlockNumber(open, &spec->def.number)) return false;
  Next();
  std::vector<size_t> text_lines;  // the line of each text item
  while (!AtEnd()) {
    const SourceLine& line = Current();
    if (line.tokens[0].text == "end" && !line.tokens[0].quoted) {
      if (!ExpectCount(line, 1, "end alone")) return false;
      // The program refuses a window file whose text runs past its window's last cell.
      for (size_t i = 0; i < spec->items.size(); ++i) {
        const screen::TextItem& t = spec->items[i];
        if (screen::TextItemOverruns(spec->def.width, spec->def.height, t.col, t.row, t.text)) {
          return Fail(lines_[text_lines[i]], 4,
                      "a text that ends inside the window (" + std::to_string(spec->def.width) +
                          " x " + std::to_string(spec->def.height) + ")");
        }
      }
      Next();
      return true;
    }
    bool handled = false;
    const size_t items_before = spec->items.size();
    if (!WindowLine(line, true, spec, &handled)) return false;
    // Must come before Next, while pos_ still names the line of the text just stored.
    if (spec->items.size() != items_before) text_lines.push_back(pos_);
    if (!handled) {
      return Fail(line, 0, "at, size, fill, frame, shadow, border, title, text or end");
    }
    Next();
  }
  // Reported at the opening line, which shows which block was left open.
  return Fail(open, 0, "an end for this block before the end of the file");
}

// Writes what Split reads back as the same bytes: quotes and backslashes escaped, 128 to 254 as
// UTF-8 characters, and control bytes, 127 and 255 as \xHH.
std::string QuoteBytes(std::string_view bytes) {
  std::string out = "\"";
  for (char ch : bytes) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (c >= 32 && c < 127) {
      out.push_back(ch);
    } else if (c >= 128 && c < 255) {
      out += platform::Cp437ToUtf8(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  out.push_back('"');
  return out;
}

// Attribute 0 is printed as black/black unless keep_for_zero is set; both forms are read back as
// 0. 0x1F gives white/blue.
std::string AttrName(uint8_t attr, bool keep_for_zero) {
  if (attr == 0 && keep_for_zero) return "keep";
  std::string s = std::string(kColourNames[attr & 0x0F]) + "/" + kColourNames[(attr >> 4) & 0x07];
  if (attr & 0x80) s += "+blink";
  return s;
}

std::string BorderText(const screen::BorderChars& border) {
  for (const NamedBorder& b : kBorders) {
    if (b.chars == border) return b.name;
  }
  return QuoteBytes(std::string_view(reinterpret_cast<const char*>(border.data()), border.size()));
}

std::string TitlePosName(uint8_t pos) {
  return pos < kTitlePosNames.size() ? kTitlePosNames[pos] : std::to_string(pos);
}

std::string CharText(uint8_t ch) {
  // Bytes that would need an escape in quotes are printed as numbers, which Char reads as well.
  if (ch >= 32 && ch != 127 && ch != 255) return QuoteBytes(std::string(1, static_cast<char>(ch)));
  return std::to_string(ch);
}

std::string WordOrQuoted(std::string_view text) {
  // An empty word would vanish from the line, and a bare end would close a block, so both are
  // quoted.
  bool bare = !text.empty() && text != "end";
  for (char c : text) bare = bare && IsBareWordChar(static_cast<uint8_t>(c));
  return bare ? std::string(text) : QuoteBytes(text);
}

void PrintWindowBody(const screen::WindowSpec& spec, const std::string& indent, std::string* out) {
  const screen::WindowDefinition& d = spec.def;
  *out += indent + "at " + std::to_string(d.col) + " " + std::to_string(d.row) + "\n";
  *out += indent + "size " + std::to_string(d.width) + " " + std::to_string(d.height) + "\n";
  *out += indent + "fill " + AttrName(d.fill_attr, false) + "\n";
  *out += indent + "frame " + AttrName(d.border_attr, false) + "\n";
  if (d.shadow_attr != 0) *out += indent + "shadow " + AttrName(d.shadow_attr, false) + "\n";
  *out += indent + "border " + BorderText(d.border) + "\n";
  // An empty title is still printed when its position differs from 1, the value the parser assumes
  // without a title line; otherwise the position would be lost.
  if (!spec.title.empty() || d.title_pos != 1) {
    *out += indent + "title " + QuoteBytes(spec.title) + " " + TitlePosName(d.title_pos) + "\n";
  }
  for (const screen::TextItem& item : spec.items) {
    *out += indent + "text " + std::to_string(item.col) + " " + std::to_string(item.row) + " " +
            AttrName(item.attr, true) + " " + QuoteBytes(item.text) + "\n";
  }
}

bool ByteCursor::Fail(size_t at, std::string_view message) {
  if (error_.empty()) error_ = "byte " + std::to_string(at) + ": " + std::string(message);
  return false;
}

// The position moves only on success, so the error names the offset at which the byte was
// expected.
bool ByteCursor::U8(uint8_t* v, std::string_view what) {
  if (pos_ >= bytes_.size())
    return Fail(pos_, "the file ends where " + std::string(what) + " should be");
  *v = static_cast<uint8_t>(bytes_[pos_++]);
  return true;
}

// *out receives a view, not a copy, which is why Text and DecodeWindowSpec assign it to strings of
// their own.
bool ByteCursor::Take(size_t n, std::string_view what, std::string_view* out) {
  if (left() < n) return Fail(pos_, "the file ends inside " + std::string(what));
  *out = bytes_.substr(pos_, n);
  pos_ += n;
  return true;
}

bool ByteCursor::Text(std::string_view what, std::string* out) {
  uint8_t len = 0;
  std::string_view bytes;
  // A length of 0 is valid and gives an empty text. When the characters run short, *out is left as
  // it was.
  if (!U8(&len, what) || !Take(len, what, &bytes)) return false;
  out->assign(bytes);
  return true;
}

bool DecodeWindowSpec(ByteCursor* in, screen::WindowSpec* spec) {
  const size_t start = in->offset();
  std::string_view head;
  // The header has a fixed size whatever the title's length, so the items start at the same
  // distance from its beginning.
  if (!in->Take(screen::kWindowHeaderBytes, "a window definition", &head)) return false;
  const uint8_t* h = reinterpret_cast<const uint8_t*>(head.data());
  spec->def = screen::DecodeWindowDefinition(h);
  const uint8_t title_len = h[screen::kWindowDefinitionBytes];
  // Must precede the copy below, which would otherwise take bytes from beyond the title field.
  if (title_len > screen::kTitleChars) {
    return in->Fail(start + screen::kWindowDefinitionBytes, "title length above 40");
  }
  spec->title.assign(head.substr(screen::kWindowDefinitionBytes + 1, title_len));
  spec->items.clear();
  // A non-zero flag stands before each text item and a zero flag ends the list, so a window
  // without texts still has one flag byte.
  for (;;) {
    uint8_t flag = 0;
    if (!in->U8(&flag, "a text-item flag")) return false;
    if (flag == 0) return true;
    screen::TextItem item;
    // One back, so that an overrun is reported at the item's flag, where the item begins.
    const size_t at = in->offset() - 1;
    if (!in->U8(&item.attr, "a text item") || !in->U8(&item.col, "a text item") ||
        !in->U8(&item.row, "a text item") || !in->Text("a text item", &item.text)) {
      return false;
    }
    if (screen::TextItemOverruns(spec->def.width, spec->def.height, item.col, item.row,
                                 item.text)) {
      return in->Fail(at, "a text item runs past the end of its window");
    }
    spec->items.push_back(std::move(item));
  }
}

// The proof that nothing was lost: the source is compiled again and must give the same bytes. A
// text-item flag of 2, for example, is read like 1 and cannot be told apart in the source. *text
// is set only when the bytes agree.
bool AcceptDecompiled(std::string_view bytes, std::string source, SourceCompiler compile,
                      std::string* text, std::string* error) {
  std::string again, why;
  if (!compile(source, "(decompiled)", &again, &why)) {
    *error = "the file cannot be written as a source: " + why;
    return false;
  }
  if (again != bytes) {
    *error = "byte " + std::to_string(FirstDifference(bytes, again)) +
             ": not in the form the compiler writes (unused bytes that are not zero, or flags "
             "other than 1)";
    return false;
  }
  *text = std::move(source);
  return true;
}

// For inputs that agree up to the end of the shorter one the result is that length: "abc" and
// "abcd" give 3. Equal inputs give their size, so the caller must already know that they differ.
size_t FirstDifference(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return i;
  }
  return n;
}

}  // namespace tarno::menu
