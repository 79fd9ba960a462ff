// The pieces the resource languages share (see docs/resources.md): the line lexer with its
// quoted CP437 texts written as UTF-8, numbers, colours by name or number, border sets,
// title positions, the window block every language uses, and a bounds-checked cursor over
// file bytes for the decompilers.
#ifndef TARNO_MENU_RESOURCE_SOURCE_H_
#define TARNO_MENU_RESOURCE_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/text_window.h"
#include "screen/window_set.h"

namespace tarno::menu {

struct SourceToken {
  std::string text;  // a quoted token's bytes (CP437) after its escapes
  bool quoted = false;
  int col = 0;  // from 1, in characters
};

struct SourceLine {
  int number = 0;  // from 1
  std::vector<SourceToken> tokens;
  int end_col = 0;  // the column just after the last character
};

// A source split into lines of tokens (blank and comment lines dropped), walked by the
// language parsers. Errors read "FILE:LINE:COL: expected WHAT, found WHAT".
// Whether token `at` of the line is the bare (unquoted) word.
inline bool IsWord(const SourceLine& line, size_t at, std::string_view word) {
  return at < line.tokens.size() && !line.tokens[at].quoted && line.tokens[at].text == word;
}

class SourceParser {
 public:
  SourceParser(std::string_view text, std::string_view file_name);

  // False (with error()) when the text could not be split: a quote not closed, a bad
  // escape, a character with no code-page-437 form.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  bool AtEnd() const { return pos_ >= lines_.size(); }
  const SourceLine& Current() const { return lines_[pos_]; }
  void Next() { ++pos_; }

  // Records an error at a token (or just after the line's last token when `at` is past
  // the line's tokens) and returns false.
  bool Fail(const SourceLine& line, size_t at, std::string_view expected);
  // The first line of every source: `heading` alone ("menus", "windows"). Steps past it;
  // false (with error()) when the text is empty or begins otherwise.
  bool Heading(std::string_view heading);
  // Fails when the line does not hold exactly `count` tokens.
  bool ExpectCount(const SourceLine& line, size_t count, std::string_view what);
  // Token `at` of the line as a number in [min, max]: decimal, or hex with 0x.
  bool Number(const SourceLine& line, size_t at, long min, long max, std::string_view what,
              long* value);
  bool Byte(const SourceLine& line, size_t at, std::string_view what, uint8_t* value);
  // A colour: a number, "keep" (0) or FOREGROUND/BACKGROUND[+blink] by name.
  bool Attr(const SourceLine& line, size_t at, uint8_t* value);
  // A border set by name or as a quoted text of eight characters.
  bool Border(const SourceLine& line, size_t at, screen::BorderChars* value);
  bool TitlePos(const SourceLine& line, size_t at, uint8_t* value);
  // A character: a quoted text of one character or its number.
  bool Char(const SourceLine& line, size_t at, uint8_t* value);
  // Any token's bytes (a bare word as written); refused when longer than `max` bytes.
  bool Text(const SourceLine& line, size_t at, size_t max, std::string_view what,
            std::string* value);
  // A quoted text of at most `max` bytes.
  bool Quoted(const SourceLine& line, size_t at, size_t max, std::string_view what,
              std::string* value);

  // One line of a window block: at, size, fill, frame, shadow, border, title and (with
  // `allow_text`) text. Sets *handled false and returns true for a keyword it does not
  // know, leaving the line to the caller.
  bool WindowLine(const SourceLine& line, bool allow_text, screen::WindowSpec* spec, bool* handled);
  // The rest of a block opened by a "KEYWORD [NUMBER]" line: window lines up to "end".
  bool WindowBlock(screen::WindowSpec* spec);
  // The window number that may follow a block keyword (0 when absent).
  bool BlockNumber(const SourceLine& line, uint8_t* number);

 private:
  bool Split(std::string_view text);

  std::string file_name_;
  std::vector<SourceLine> lines_;
  size_t pos_ = 0;
  std::string error_;
};

// Printing: the forms the decompilers write, which the parsers read back to the same bytes.
std::string QuoteBytes(std::string_view bytes);
std::string AttrName(uint8_t attr, bool keep_for_zero);
std::string BorderText(const screen::BorderChars& border);
std::string TitlePosName(uint8_t pos);
std::string CharText(uint8_t ch);
// A token that reads back as `text`: bare when it is a plain word, quoted otherwise.
std::string WordOrQuoted(std::string_view text);
// The window lines of a block, each indented by `indent`, ending with "end".
void PrintWindowBody(const screen::WindowSpec& spec, const std::string& indent, std::string* out);

// Reads file bytes for the decompilers; a read past the end fails and names the offset.
class ByteCursor {
 public:
  explicit ByteCursor(std::string_view bytes) : bytes_(bytes) {}
  size_t offset() const { return pos_; }
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  size_t left() const { return bytes_.size() - pos_; }
  bool U8(uint8_t* v, std::string_view what);
  bool Take(size_t n, std::string_view what, std::string_view* out);
  // A length byte and that many bytes.
  bool Text(std::string_view what, std::string* out);
  bool Fail(size_t at, std::string_view message);
  const std::string& error() const { return error_; }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
  std::string error_;
};

// One window definition at the cursor, as the window files and the menu file store it.
bool DecodeWindowSpec(ByteCursor* in, screen::WindowSpec* spec);

// The offset of the first byte where two files differ (the shorter one's length when one is
// a prefix of the other).
size_t FirstDifference(std::string_view a, std::string_view b);

// A compiler of one of the resource languages: source text and its file name to bytes.
using SourceCompiler = bool (*)(std::string_view text, std::string_view file_name,
                                std::string* bytes, std::string* error);

// The last step of every decompiler: `source` is handed out as the text of `bytes` only
// when compiling it gives back these very bytes; otherwise *error says what the language
// cannot say, naming the first byte that differs.
bool AcceptDecompiled(std::string_view bytes, std::string source, SourceCompiler compile,
                      std::string* text, std::string* error);

}  // namespace tarno::menu

#endif  // TARNO_MENU_RESOURCE_SOURCE_H_
