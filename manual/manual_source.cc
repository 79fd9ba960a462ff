#include "manual/manual_source.h"

#include <algorithm>
#include <map>
#include <vector>

#include "manual/manual_file.h"
#include "manual/manual_writer.h"
#include "platform/cp437.h"

namespace tarno::manual {
namespace {

// Only ASCII letters change; bytes from 0x80 up stay as they are, so accented letters compare by
// their character code.
std::string Upper(std::string_view t) {
  std::string u(t);
  for (char& c : u) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return u;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view t) {
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
  return t;
}

// Exactly two digits, in either case, give 0 to 255; anything else gives -1. "1F" is 1 * 16 + 15 =
// 31.
int HexValue(std::string_view t) {
  if (t.size() != 2) return -1;
  int v = 0;
  for (const char c : t) {
    v *= 16;
    if (c >= '0' && c <= '9') {
      v += c - '0';
    } else if (c >= 'A' && c <= 'F') {
      v += c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      v += c - 'a' + 10;
    } else {
      return -1;
    }
  }
  return v;
}

// Empty text is refused, so a caller that also limits the length can pass the text to std::stoi.
bool AllDigits(std::string_view t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Compiles one source per object: the passes append to the members and nothing resets them.
class Compiler {
 public:
  Compiler(std::string_view file_name, std::string* error) : file_(file_name), error_(error) {}

  bool Run(std::string_view text, std::string* bytes) {
    SplitLines(text);
    // Labels come first so that {page NAME} can refer to a page further down.
    if (!CollectLabels()) return false;
    for (line_no_ = 1; line_no_ <= static_cast<int>(lines_.size()); ++line_no_) {
      if (!CompileLine(lines_[line_no_ - 1])) return false;
    }
    // The loop leaves the counter one past the last line. No directive follows the last page, so
    // it is closed here, before the checks look at it.
    line_no_ = static_cast<int>(lines_.size());
    EndPage();
    return Check() && Encode(bytes);
  }

 private:
  struct Located {
    std::string text;
    int line = 0;
  };

  // Returns false so that a caller can report and give up in one statement. The line is whatever
  // line_no_ holds at that moment.
  bool Fail(int column, const std::string& what) {
    *error_ = file_ + ":" + std::to_string(line_no_) + ":" + std::to_string(column) + ": " + what;
    return false;
  }
  bool NotUtf8(int column, const platform::Utf8Char& c) {
    return Fail(column, "text that is not UTF-8: " + platform::DescribeUtf8Fault(c));
  }
  // For checks that run after the walk over the lines: it moves the counter back to the line
  // recorded for the faulty item.
  bool FailAt(int line, const std::string& what) {
    line_no_ = line;
    return Fail(1, what);
  }

  void SplitLines(std::string_view text) {
    size_t start = 0;
    // A final newline adds no empty line: "a\n\nb\n" gives the three lines "a", "" and "b". One
    // carriage return before the newline is dropped.
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines_.emplace_back(line);
      start = end + 1;
    }
  }

  // The directive's name (after the dot) and where its argument starts.
  static std::string_view DirectiveName(std::string_view line, size_t* arg) {
    // The line must begin with a dot, which is skipped. For ".page intro" the name is "page" and
    // the argument starts at offset 5, on the blank.
    size_t i = 1;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    *arg = i;
    return line.substr(1, i - 1);
  }

  bool CollectLabels() {
    int pages = 0;
    for (line_no_ = 1; line_no_ <= static_cast<int>(lines_.size()); ++line_no_) {
      const std::string& line = lines_[line_no_ - 1];
      if (line.empty() || line[0] != '.') continue;
      size_t arg = 0;
      if (DirectiveName(line, &arg) != "page") continue;
      // Pages without a label count too, so that the number stored is the page's place in
      // content_.pages, counted from 1, when the second pass adds it.
      ++pages;
      const std::string label(Trim(std::string_view(line).substr(arg)));
      if (label.empty()) continue;
      // emplace leaves an existing label alone and says so, which is how a second use is found.
      if (!labels_.emplace(label, pages).second) {
        return Fail(static_cast<int>(arg) + 2, "page label '" + label + "' is used twice");
      }
    }
    return true;
  }

  // Decodes the escapes and characters of `raw`, which starts at column `col0` of the
  // current line.
  bool Decode(std::string_view raw, int col0, std::string* out) {
    out->clear();
    // Columns count characters, not bytes, in plain text: a letter of two UTF-8 bytes moves the
    // column by one.
    int column = col0;
    for (size_t i = 0; i < raw.size();) {
      const char c = raw[i];
      if (c == '{') {
        // The doubled brace must be tested before the search for '}', or it would be taken for the
        // start of an escape.
        if (i + 1 < raw.size() && raw[i + 1] == '{') {
          out->push_back('{');
          i += 2;
          column += 2;
          continue;
        }
        // The first '}' closes the escape, so an escape's body can never hold one; a repeated '}'
        // has to be written as #7D.
        const size_t close = raw.find('}', i);
        if (close == std::string_view::npos)
          return Fail(column, "'{' without its '}' (write {{ for a brace)");
        const std::string_view body = raw.substr(i + 1, close - i - 1);
        if (!DecodeEscape(body, column, out)) return false;
        column += static_cast<int>(close - i + 1);
        i = close + 1;
        continue;
      }
      const size_t before = i;
      const platform::Utf8Char decoded = platform::DecodeUtf8(raw, i);
      if (decoded.fault != platform::Utf8Fault::kNone) return NotUtf8(column, decoded);
      i += decoded.length;
      const char32_t u = decoded.code;
      // Tabs inside the text are refused here too; in a directive's argument only those at the
      // ends are trimmed away beforehand.
      if (u < 0x20 || u == 0x7F) {
        return Fail(column,
                    "a control character; write it as {#" + Hex(static_cast<uint8_t>(u)) + "}");
      }
      const int code = platform::UnicodeToCp437(static_cast<char32_t>(u));
      // 0xFF introduces a screen escape in the stored text, so a character that maps to it cannot
      // stand as plain text.
      if (code < 0 || code == 0 || code == 0xFF) {
        return Fail(column, "'" + std::string(raw.substr(before, i - before)) +
                                "' is not in the manual's character set");
      }
      out->push_back(static_cast<char>(code));
      ++column;
    }
    // A counted string has one length byte. The limit applies to the decoded bytes, so {repeat 200
    // -} uses only four of the 255.
    if (out->size() > 255)
      return Fail(col0, "text of " + std::to_string(out->size()) + " bytes; at most 255 fit");
    return true;
  }

  static std::string Hex(uint8_t b) {
    const char* digits = "0123456789ABCDEF";
    return {digits[b >> 4], digits[b & 15]};
  }

  bool DecodeEscape(std::string_view body, int column, std::string* out) {
    // {} adds no bytes, yet makes the source line non-empty, which is what CompileLine looks at
    // when it counts empty lines.
    if (body.empty()) return true;
    if (body[0] == '#') {
      const int v = HexValue(body.substr(1));
      if (v < 0) return Fail(column, "{#HH} needs two hex digits");
      out->push_back(static_cast<char>(v));
      return true;
    }
    const size_t space = body.find(' ');
    // Without a space, find answers npos and substr takes the whole body as the word.
    const std::string_view word = body.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? "" : body.substr(space + 1);
    if (word == "colour" || word == "color") {
      const int v = HexValue(rest);
      if (v < 0) return Fail(column, "{colour HH} needs two hex digits");
      out->append({'\xFF', '\x02', static_cast<char>(v)});
      return true;
    }
    if (word == "repeat") {
      const size_t gap = rest.find(' ');
      const std::string_view count = rest.substr(0, gap);
      // Only the first blank separates, so a second one is the character itself: "{repeat 5  }"
      // repeats a blank five times.
      const std::string_view what = gap == std::string_view::npos ? "" : rest.substr(gap + 1);
      // The length is tested before std::stoi runs, so a long row of digits cannot overflow it.
      if (!AllDigits(count) || count.size() > 3 || std::stoi(std::string(count)) > 255) {
        return Fail(column, "{repeat N C} needs a count from 0 to 255");
      }
      int ch = -1;
      // "#2A" is read as a hex code, while a lone "#" falls to the next branch and is the
      // character itself.
      if (what.size() == 3 && what[0] == '#') {
        ch = HexValue(what.substr(1));
      } else if (!what.empty()) {
        const platform::Utf8Char u = platform::DecodeUtf8(what, 0);
        if (u.fault != platform::Utf8Fault::kNone) return NotUtf8(column, u);
        // The decoded length must cover all of the text, which refuses two or more characters.
        if (u.code >= 0x20 && u.code != 0x7F && u.length == what.size()) {
          ch = platform::UnicodeToCp437(u.code);
        }
      }
      if (ch < 0) return Fail(column, "{repeat N C} needs one character or #HH");
      out->append({'\xFF', '\x01', static_cast<char>(std::stoi(std::string(count))),
                   static_cast<char>(ch)});
      return true;
    }
    if (word == "page") {
      // The name must match exactly. Labels were trimmed when collected, but this text is not, so
      // an extra blank before it finds nothing.
      const auto it = labels_.find(std::string(rest));
      if (it == labels_.end())
        return Fail(column, "no page is labelled '" + std::string(rest) + "'");
      // The page number goes in as decimal digits: the label of the third .page line becomes "3".
      out->append(std::to_string(it->second));
      return true;
    }
    return Fail(column, "unknown escape {" + std::string(body) + "}");
  }

  void EndPage() {
    // Safe to call when no page is open, so each directive that closes a page can call it without
    // asking.
    if (!in_page_) return;
    ManualPage& page = content_.pages.back();
    // Removes the run of empty lines at the end: "A", "", "" is stored as "A" alone. Empty lines
    // between text stay, because later text has set the count back to 0.
    while (!page.lines.empty() && trailing_empty_ > 0) {
      page.lines.pop_back();
      --trailing_empty_;
    }
    in_page_ = false;
  }

  bool CompileLine(const std::string& line) {
    // A dot in the first column always means a directive; text that begins with a dot has to be
    // written with {#2E}.
    if (!line.empty() && line[0] == '.') return CompileDirective(line);
    if (!in_page_) {
      if (Trim(line).empty()) return true;
      return Fail(1, "text outside a page (begin one with .page)");
    }
    ManualPage& page = content_.pages.back();
    std::string text;
    if (!Decode(line, 1, &text)) return false;
    // Empty lines at the end of a page only separate it from the next; {} keeps one.
    trailing_empty_ = line.empty() ? trailing_empty_ + 1 : 0;
    page.lines.push_back(std::move(text));
    page_line_.push_back(line_no_);
    // The cross-reference line is the page's hundredth string, which leaves 99 for display. Empty
    // lines at the end are not counted, since EndPage may still remove them.
    if (page.lines.size() - static_cast<size_t>(trailing_empty_) > kMaxPageLines - 1) {
      return Fail(1, "a page holds at most " + std::to_string(kMaxPageLines - 1) + " lines");
    }
    return true;
  }

  bool CompileDirective(const std::string& line) {
    // A comment line leaves the page open and the count of empty lines as it was, so it may stand
    // in the middle of a page.
    if (line.size() >= 2 && line[1] == '#') return true;
    size_t arg = 0;
    const std::string_view name = DirectiveName(line, &arg);
    std::string_view raw = std::string_view(line).substr(arg);
    size_t lead = 0;
    while (lead < raw.size() && IsBlank(raw[lead])) ++lead;
    raw = Trim(raw);
    // The column, from 1, of the argument's first character: for ".title  Hi" it is 6 + 2 + 1 = 9.
    const int col = static_cast<int>(arg + lead) + 1;
    if (name == "title") {
      return Decode(raw, col, &content_.title);
    }
    if (name == "chapter") {
      EndPage();
      chapter_lines_.push_back(line_no_);
      // A chapter starts at the page that comes next: after four pages it records 5. Check refuses
      // it when no page follows.
      content_.chapter_starts.push_back(
          static_cast<uint16_t>(std::min<size_t>(content_.pages.size() + 1, 65535)));
      return true;
    }
    if (name == "page") {
      // The old page must be closed before the new one is added, because EndPage trims whichever
      // page is last.
      EndPage();
      if (content_.pages.size() >= static_cast<size_t>(kMaxPages)) {
        return Fail(1, "a manual holds at most " + std::to_string(kMaxPages) + " pages");
      }
      content_.pages.emplace_back();
      see_lines_.push_back(0);
      in_page_ = true;
      trailing_empty_ = 0;
      return true;
    }
    if (name == "see") {
      if (!in_page_) return Fail(1, ".see belongs inside a page");
      if (see_lines_.back() != 0) return Fail(1, "a page has one .see line");
      see_lines_.back() = line_no_;
      return Decode(raw, col, &content_.pages.back().cross_references);
    }
    if (name == "overview") {
      EndPage();
      std::vector<std::string> fields;
      size_t start = 0;
      for (;;) {
        // The split comes before decoding, so a bar written as {#7C} stays inside its field.
        const size_t bar = raw.find('|', start);
        const std::string_view field =
            Trim(raw.substr(start, bar == std::string_view::npos ? bar : bar - start));
        std::string decoded;
        if (!Decode(field, col + static_cast<int>(start), &decoded)) return false;
        fields.push_back(std::move(decoded));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
      }
      if (fields.size() != 3) return Fail(col, ".overview needs KEY | TITLE | PAGE");
      overview_lines_.push_back(line_no_);
      content_.overview.push_back({fields[0], fields[1], fields[2]});
      return true;
    }
    if (name == "index") {
      EndPage();
      std::string entry;
      // The argument is already trimmed, so an entry that continues the one before it must write
      // its leading blank as {#20}.
      if (!Decode(raw, col, &entry)) return false;
      index_lines_.push_back(line_no_);
      content_.index.push_back(std::move(entry));
      return true;
    }
    return Fail(2, "unknown directive ." + std::string(name));
  }

  bool ValidPage(std::string_view text) const {
    // Five digits are enough for the highest page number and keep std::stoi within range.
    if (!AllDigits(text) || text.size() > 5) return false;
    const int page = std::stoi(std::string(text));
    return page >= 1 && page <= static_cast<int>(content_.pages.size());
  }

  // The whole-manual checks: chapters that have pages, page numbers that exist, a sorted
  // index, and cross references that find an index topic.
  bool Check() {
    const int pages = static_cast<int>(content_.pages.size());
    if (pages == 0) return FailAt(static_cast<int>(lines_.size()), "the manual has no pages");
    for (size_t k = 0; k < content_.chapter_starts.size(); ++k) {
      // This chapter recorded a page after the last one: a .chapter line with no .page after it.
      if (content_.chapter_starts[k] > pages)
        return FailAt(chapter_lines_[k], "a chapter without pages");
    }
    for (size_t k = 0; k < content_.overview.size(); ++k) {
      if (!ValidPage(content_.overview[k].page)) {
        return FailAt(overview_lines_[k],
                      "'" + content_.overview[k].page + "' is not a page of the manual");
      }
    }
    std::string previous;
    for (size_t k = 0; k < content_.index.size(); ++k) {
      const std::string& entry = content_.index[k];
      // Everything after the first comma must be page numbers: "Loading, 12, 40" has 12 and then
      // 40 checked. Continuation entries are checked in the same way.
      size_t comma = entry.find(',');
      while (comma != std::string::npos) {
        const size_t next = entry.find(',', comma + 1);
        const std::string_view ref = Trim(std::string_view(entry).substr(
            comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1));
        if (!ValidPage(ref)) {
          return FailAt(index_lines_[k],
                        "index page '" + std::string(ref) + "' is not a page of the manual");
        }
        comma = next;
      }
      // Entries that begin with a blank belong to the topic above, so they take no part in the
      // order and leave `previous` alone.
      if (!entry.empty() && entry[0] != ' ') {
        const std::string topic = Upper(entry);
        // Case is ignored and equal entries may follow each other; the whole entry is compared,
        // page numbers included.
        if (topic < previous)
          return FailAt(index_lines_[k], "the index is not in alphabetical order here");
        previous = topic;
      }
    }
    for (size_t k = 0; k < content_.pages.size(); ++k) {
      const std::string& line = content_.pages[k].cross_references;
      size_t start = 0;
      // With start equal to the size the item is empty and skipped; the next start is then past
      // the size, which ends the loop.
      while (start <= line.size()) {
        size_t bar = line.find('|', start);
        if (bar == std::string::npos) bar = line.size();
        const std::string item = Upper(Trim(std::string_view(line).substr(start, bar - start)));
        start = bar + 1;
        if (item.empty()) continue;
        // A reference needs only the beginning of an entry, in any case: "load" finds "Loading,
        // 12".
        const bool found =
            std::any_of(content_.index.begin(), content_.index.end(),
                        [&](const std::string& e) { return Upper(e).rfind(item, 0) == 0; });
        if (!found)
          return FailAt(see_lines_[k], "cross reference '" + item + "' begins no index entry");
      }
    }
    return true;
  }

  bool Encode(std::string* bytes) {
    std::string why;
    // The encoder's refusals concern the manual as a whole and carry no line, so they are reported
    // at the last one.
    if (!EncodeManualFile(content_, bytes, &why))
      return FailAt(static_cast<int>(lines_.size()), why);
    return true;
  }

  std::string file_;
  std::string* error_;
  std::vector<std::string> lines_;
  int line_no_ = 0;
  std::map<std::string, int> labels_;
  ManualContent content_;
  bool in_page_ = false;
  // Length of the run of empty source lines at the end of the open page; .page sets it back to 0.
  int trailing_empty_ = 0;
  std::vector<int> page_line_;
  // Source lines for error messages, each list in step with its list in content_. In see_lines_ a
  // 0 means the page has no .see line yet.
  std::vector<int> see_lines_, chapter_lines_, overview_lines_, index_lines_;
};

// ---- Decompiling ----

struct Bytes {
  std::string_view data;
  bool U32(size_t pos, uint32_t* v) const {
    if (pos + 4 > data.size()) return false;
    *v = 0;
    // Little-endian: the loop starts at the highest byte, so 10 00 00 00 (hex) reads as 16.
    for (int i = 3; i >= 0; --i) *v = (*v << 8) | static_cast<uint8_t>(data[pos + i]);
    return true;
  }
  bool U16(size_t pos, uint16_t* v) const {
    if (pos + 2 > data.size()) return false;
    *v = static_cast<uint16_t>(static_cast<uint8_t>(data[pos]) | static_cast<uint8_t>(data[pos + 1])
                                                                     << 8);
    return true;
  }
  // The counted string at *pos, which must end by `end`.
  bool Counted(size_t* pos, size_t end, std::string* text) const {
    // On success the position moves past the length byte and the text, by at least 1, so loops
    // that read up to `end` always finish. On failure position and text are unchanged. A length of
    // 3 at position 10 moves it to 14.
    if (*pos >= end || end > data.size()) return false;
    const size_t length = static_cast<uint8_t>(data[*pos]);
    if (*pos + 1 + length > end) return false;
    *text = std::string(data.substr(*pos + 1, length));
    *pos += 1 + length;
    return true;
  }
};

// Where the text will stand in the source, which decides what needs an escape: page lines are not
// trimmed, arguments are trimmed at both ends, and overview fields are also split at bars.
enum class Field { kLine, kArgument, kOverviewField };

bool PlainRepeatChar(uint8_t c) {
  // Leaves out what would confuse DecodeEscape: '}' would close the escape early. The rest is
  // written as #HH.
  return (c > 0x20 && c < 0x7F && c != '{' && c != '}' && c != '#') || (c >= 0x80 && c < 0xFF);
}

std::string HexByte(uint8_t b) {
  const char* digits = "0123456789ABCDEF";
  // The result has a fixed shape, such as {#1F}, and callers cut pieces out of it: "1F" from
  // offset 2, "#1F" from offset 1.
  return {'{', '#', digits[b >> 4], digits[b & 15], '}'};
}

// The reverse of Decode: the text is written so that compiling it gives the same bytes again.
std::string Readable(std::string_view text, Field field) {
  std::string out;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    // Only the outermost blanks are at risk from trimming. An argument of two blanks and "a"
    // becomes "{#20} a", where the second blank is no longer at the edge.
    const bool edge = i == 0 || i + 1 == n;
    // Only whole escapes are written by name; the bytes of one cut short fall through to the
    // branches below, where 0xFF becomes {#FF}.
    if (b == 0xFF && i + 2 < n && text[i + 1] == 0x02) {
      out += "{colour " + HexByte(static_cast<uint8_t>(text[i + 2])).substr(2, 2) + "}";
      i += 2;
    } else if (b == 0xFF && i + 3 < n && text[i + 1] == 0x01) {
      const auto c = static_cast<uint8_t>(text[i + 3]);
      out += "{repeat " + std::to_string(static_cast<uint8_t>(text[i + 2])) + " ";
      if (PlainRepeatChar(c)) {
        out.append(platform::Cp437ToUtf8(c));
      } else {
        out += HexByte(c).substr(1, 3);
      }
      out += "}";
      i += 3;
    } else if (b < 0x20 || b == 0x7F || b == 0xFF) {
      out += HexByte(b);
    } else if (b == '{') {
      out += "{{";
    } else if (b == ' ' && field != Field::kLine && edge) {
      out += "{#20}";
    } else if (b == ' ' && field == Field::kLine && i + 1 == n) {
      out += "{#20}";
    } else if (b == '|' && field == Field::kOverviewField) {
      out += "{#7C}";
    } else if (b == '.' && field == Field::kLine && i == 0) {
      // A plain dot here would make the compiler read the line as a directive.
      out += "{#2E}";
    } else if (b >= 0x80) {
      out.append(platform::Cp437ToUtf8(b));
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
  return out;
}

bool ReadContent(std::string_view data, ManualContent* c, std::string* error) {
  const Bytes b{data};
  if (data.size() < kManualHeaderBytes) {
    *error = "shorter than the 16-byte header";
    return false;
  }
  const ManualHeader h = DecodeManualHeader(reinterpret_cast<const uint8_t*>(data.data()));
  // Both counts include a closing entry, so two page entries mean one page and one chapter entry
  // means none.
  if (h.page_entries < 2 || h.chapter_entries < 1) {
    *error = "the header counts no pages";
    return false;
  }
  const size_t tables = 4 * size_t{h.page_entries} + 2 * size_t{h.chapter_entries};
  // This one test covers both tables, which is why the results of U32 and U16 are not looked at
  // below.
  if (h.table_pos + tables > data.size()) {
    *error = "the tables run past the end of the file";
    return false;
  }
  std::vector<uint32_t> pages(h.page_entries);
  for (size_t k = 0; k < pages.size(); ++k) b.U32(h.table_pos + 4 * k, &pages[k]);
  for (size_t k = 0; k + 1 < pages.size(); ++k) {
    if (pages[k] > pages[k + 1] || pages[k + 1] > data.size()) {
      *error = "page " + std::to_string(k + 1) + " ends before it starts or past the file";
      return false;
    }
    ManualPage page;
    size_t pos = pages[k];
    std::vector<std::string> strings;
    while (pos < pages[k + 1]) {
      std::string text;
      if (!b.Counted(&pos, pages[k + 1], &text)) {
        *error = "a line of page " + std::to_string(k + 1) + " runs past the page";
        return false;
      }
      strings.push_back(std::move(text));
    }
    // Two equal positions in the page table give a page with no strings. It is refused, since even
    // an empty page stores its cross-reference line.
    if (strings.empty() || strings.size() > kMaxPageLines) {
      *error =
          "page " + std::to_string(k + 1) + " has " + std::to_string(strings.size()) + " lines";
      return false;
    }
    page.cross_references = strings.back();
    strings.pop_back();
    page.lines = std::move(strings);
    c->pages.push_back(std::move(page));
  }
  for (size_t k = 0; k < h.chapter_entries; ++k) {
    uint16_t start = 0;
    b.U16(h.table_pos + 4 * size_t{h.page_entries} + 2 * k, &start);
    // The last entry is the page after the last chapter, not a chapter, so it is not kept.
    if (k + 1 < h.chapter_entries) c->chapter_starts.push_back(start);
  }
  size_t pos = h.table_pos + tables;
  if (!b.Counted(&pos, data.size(), &c->title)) {
    *error = "the title runs past the end of the file";
    return false;
  }
  // With the order and the end checked, each overview string is bounded by the index section and
  // each index string by the end of the file.
  if (h.overview_pos > h.index_pos || h.index_pos > data.size()) {
    *error = "the overview and index positions are out of order";
    return false;
  }
  pos = h.overview_pos;
  while (pos < h.index_pos) {
    OverviewEntry e;
    if (!b.Counted(&pos, h.index_pos, &e.key) || !b.Counted(&pos, h.index_pos, &e.title) ||
        !b.Counted(&pos, h.index_pos, &e.page)) {
      *error = "an overview entry runs past the overview";
      return false;
    }
    c->overview.push_back(std::move(e));
  }
  pos = h.index_pos;
  while (pos < data.size()) {
    std::string entry;
    if (!b.Counted(&pos, data.size(), &entry)) {
      *error = "an index entry runs past the end of the file";
      return false;
    }
    c->index.push_back(std::move(entry));
  }
  return true;
}

std::string SourceText(const ManualContent& c) {
  std::string out = ".# Manual source: see docs/manual_source.md\n";
  out += ".title " + Readable(c.title, Field::kArgument) + "\n";
  size_t chapter = 0;
  for (size_t k = 0; k < c.pages.size(); ++k) {
    out += "\n";
    // Several chapters may start at the same page, hence a loop. A start that is out of order or
    // past the last page is never reached, and its .chapter line is left out.
    while (chapter < c.chapter_starts.size() && c.chapter_starts[chapter] == k + 1) {
      out += ".chapter\n";
      ++chapter;
    }
    out += ".page\n";
    const ManualPage& page = c.pages[k];
    for (size_t i = 0; i < page.lines.size(); ++i) {
      const bool tail_empty =
          std::all_of(page.lines.begin() + static_cast<long>(i), page.lines.end(),
                      [](const std::string& l) { return l.empty(); });
      // The compiler drops empty lines at the end of a page, so those are written as {}: "A", "",
      // "B", "" gives A, an empty line, B and {}.
      out += page.lines[i].empty() && tail_empty ? "{}" : Readable(page.lines[i], Field::kLine);
      out += "\n";
    }
    if (!page.cross_references.empty()) {
      out += ".see " + Readable(page.cross_references, Field::kArgument) + "\n";
    }
  }
  if (!c.overview.empty()) out += "\n";
  for (const OverviewEntry& e : c.overview) {
    // The blanks around the bars are trimmed when compiling; blanks that belong to a field's ends
    // are escaped by Readable.
    out += ".overview " + Readable(e.key, Field::kOverviewField) + " | " +
           Readable(e.title, Field::kOverviewField) + " | " +
           Readable(e.page, Field::kOverviewField) + "\n";
  }
  if (!c.index.empty()) out += "\n";
  for (const std::string& entry : c.index) {
    out += ".index " + Readable(entry, Field::kArgument) + "\n";
  }
  return out;
}

}  // namespace

bool CompileManualSource(std::string_view text, std::string_view file_name, std::string* bytes,
                         std::string* error) {
  Compiler compiler(file_name, error);
  // Compiled into a local string, so that the caller's bytes stay as they were when the source is
  // refused.
  std::string out;
  if (!compiler.Run(text, &out)) return false;
  *bytes = std::move(out);
  return true;
}

bool DecompileManual(std::string_view bytes, std::string* text, std::string* error) {
  ManualContent content;
  std::string why;
  if (!ReadContent(bytes, &content, &why)) {
    *error = "not a manual file: " + why;
    return false;
  }
  std::string source = SourceText(content);
  std::string again;
  if (!CompileManualSource(source, "decompiled", &again, &why)) {
    *error = "the manual's text does not compile back: " + why;
    return false;
  }
  // A file that reads without error can still be refused here, as the bytes must match exactly.
  // The caller's text is set only after this test.
  if (again != bytes) {
    *error = "the manual is laid out otherwise than the compiler writes it";
    return false;
  }
  *text = std::move(source);
  return true;
}

}  // namespace tarno::manual
