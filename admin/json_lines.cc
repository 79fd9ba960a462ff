/*
 * Reads and writes flat JSON objects, one to a line. JsonLinesReader::Next gathers a line into a
 * bounded buffer and hands it to ParseJsonObject, which runs a Parser over that one text. The
 * Parser moves a single index forward: a step that succeeds leaves it just behind what it took,
 * and a failure reports it as the column. NumberLength holds the number grammar for both the
 * Parser and IsJsonNumber; AppendJsonString is the writing side.
 */
#include "admin/json_lines.h"

#include <cstdio>

#include "platform/cp437.h"

namespace tarno::admin {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the JSON number at the start of `text`, 0 when there is none.
size_t NumberLength(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  if (i >= text.size() || !IsDigit(text[i])) return 0;
  // A leading 0 ends the whole part: 01 has length 1, so IsJsonNumber refuses it and the Parser
  // fails at the 1, where it wants ',' or '}'.
  if (text[i] == '0') {
    ++i;
  } else {
    while (i < text.size() && IsDigit(text[i])) ++i;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    // A point without a digit behind it spoils the whole number instead of ending it earlier: "1."
    // gives 0, not 1.
    if (i >= text.size() || !IsDigit(text[i])) return 0;
    while (i < text.size() && IsDigit(text[i])) ++i;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i >= text.size() || !IsDigit(text[i])) return 0;
    while (i < text.size() && IsDigit(text[i])) ++i;
  }
  return i;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : t_(text) {}

  // Members are added as they are read, repeated names included, so after a failure the vector
  // still holds the earlier ones. *error is written on failure only.
  bool Object(std::vector<JsonMember>* members, std::string* error) {
    members->clear();
    Blanks();
    if (!Take('{')) return Fail(error, "the line does not begin with '{'");
    Blanks();
    if (!Take('}')) {
      for (;;) {
        JsonMember m;
        Blanks();
        // Also reached after a comma, so {"a":1,} fails here, while {} never enters the loop.
        if (Peek() != '"') return Fail(error, "a member name in quotes was expected");
        if (!String(&m.key, error)) return false;
        Blanks();
        if (!Take(':')) return Fail(error, "':' was expected after a member name");
        Blanks();
        if (!Value(&m.value, error)) return false;
        members->push_back(std::move(m));
        Blanks();
        if (Take('}')) break;
        if (!Take(',')) return Fail(error, "',' or '}' was expected");
      }
    }
    Blanks();
    if (i_ != t_.size()) return Fail(error, "text after the end of the object");
    return true;
  }

 private:
  // The column counts bytes, not characters; i_ must stand on the offending byte before the call.
  bool Fail(std::string* error, const std::string& why) {
    *error = why + " (column " + std::to_string(i_ + 1) + ")";
    return false;
  }
  char Peek() const { return i_ < t_.size() ? t_[i_] : '\0'; }
  bool Take(char c) {
    // Peek gives '\0' both at the end and for a NUL byte in the text; the index test tells them
    // apart.
    if (Peek() != c || i_ >= t_.size()) return false;
    ++i_;
    return true;
  }
  void Blanks() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t')) ++i_;
  }

  bool Value(JsonValue* v, std::string* error) {
    const char c = Peek();
    if (c == '"') {
      v->kind = JsonValue::Kind::kString;
      return String(&v->text, error);
    }
    if (c == '{' || c == '[') return Fail(error, "objects and arrays are not taken as values");
    for (std::string_view literal : {"true", "false", "null"}) {
      // What follows the literal is not looked at: truex is taken as true, and Object then fails
      // on the x.
      if (t_.substr(i_, literal.size()) == literal) {
        v->kind = JsonValue::Kind::kLiteral;
        v->text = std::string(literal);
        i_ += literal.size();
        return true;
      }
    }
    const size_t n = NumberLength(t_.substr(i_));
    if (n == 0) return Fail(error, "a value was expected");
    v->kind = JsonValue::Kind::kNumber;
    v->text = std::string(t_.substr(i_, n));
    i_ += n;
    return true;
  }

  // The value of four hexadecimal digits (00e9 gives 233), or -1 with i_ unmoved.
  int Hex4() {
    if (t_.size() - i_ < 4) return -1;
    int v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = t_[i_ + static_cast<size_t>(k)];
      const int d = IsDigit(c)               ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    i_ += 4;
    return v;
  }

  // Needs i_ on the opening quote. *out is filled last, so it stays empty when the string is
  // refused.
  bool String(std::string* out, std::string* error) {
    out->clear();
    ++i_;  // the opening quote
    const size_t start = i_;
    std::string raw;
    for (;;) {
      if (i_ >= t_.size()) return Fail(error, "a string is not closed");
      // Unsigned, because a byte from 0x80 up is negative in a signed char and would be refused as
      // a control character.
      const auto c = static_cast<uint8_t>(t_[i_]);
      if (c == '"') break;
      if (c < 0x20) return Fail(error, "a control character inside a string");
      if (c != '\\') {
        raw.push_back(static_cast<char>(c));
        ++i_;
        continue;
      }
      ++i_;
      const char e = Peek();
      ++i_;
      switch (e) {
        case '"':
          raw.push_back('"');
          break;
        case '\\':
          raw.push_back('\\');
          break;
        case '/':
          raw.push_back('/');
          break;
        case 'b':
          raw.push_back('\b');
          break;
        case 'f':
          raw.push_back('\f');
          break;
        case 'n':
          raw.push_back('\n');
          break;
        case 'r':
          raw.push_back('\r');
          break;
        case 't':
          raw.push_back('\t');
          break;
        case 'u': {
          const size_t escape = i_ - 2;  // errors point at its backslash
          int u = Hex4();
          if (u < 0) return Fail(error, "\\u wants four hexadecimal digits");
          bool lone = u >= 0xDC00 && u <= 0xDFFF;
          if (u >= 0xD800 && u <= 0xDBFF) {
            const int low = Take('\\') && Take('u') ? Hex4() : -1;
            lone = low < 0xDC00 || low > 0xDFFF;
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
          }
          if (lone) {
            i_ = escape;
            return Fail(error, "a lone surrogate escape");
          }
          platform::AppendUtf8(raw, static_cast<char32_t>(u));
          break;
        }
        default:
          // Steps back onto the character after the backslash, or onto the end of the text when
          // nothing follows it.
          --i_;
          return Fail(error, "an unknown escape in a string");
      }
    }
    std::u32string points;
    size_t bad = 0;
    // The source is checked, not raw: escapes shorten raw, and bad has to be an offset into the
    // line. The decoded points are not used.
    if (!DecodeUtf8(std::string_view(t_).substr(start, i_ - start), &points, &bad)) {
      i_ = start + bad;
      return Fail(error, "invalid UTF-8 in a string");
    }
    ++i_;  // the closing quote
    *out = std::move(raw);
    return true;
  }

  std::string_view t_;
  size_t i_ = 0;
};

}  // namespace

void AppendJsonString(std::string* out, std::string_view text) {
  out->push_back('"');
  for (char c : text) {
    const auto b = static_cast<uint8_t>(c);
    if (c == '"' || c == '\\') {
      out->push_back('\\');
      out->push_back(c);
    } else if (b < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", b);
      out->append(escape);
    } else {
      out->push_back(c);
    }
  }
  out->push_back('"');
}

bool IsJsonNumber(std::string_view text) {
  return !text.empty() && NumberLength(text) == text.size();
}

bool ParseJsonObject(std::string_view text, std::vector<JsonMember>* members, std::string* error) {
  return Parser(text).Object(members, error);
}

// True means that a line was met, not that it was good: a refused one also gives true, with
// record->error set, so the caller can go on to the next. Blank lines are skipped but counted.
bool JsonLinesReader::Next(JsonRecord* record) {
  for (;;) {
    if (in_.Peek() == -1) return false;
    ++line_;
    record->line = line_;
    record->members.clear();
    record->error.clear();
    std::string text;
    bool too_long = false;
    // An overlong line is still read to its end, without storing more, so that the next call
    // starts at the beginning of a line.
    for (int c = in_.Get(); c != -1 && c != '\n'; c = in_.Get()) {
      if (text.size() < kMaxRecordBytes) {
        text.push_back(static_cast<char>(c));
      } else {
        too_long = true;
      }
    }
    if (too_long) {
      record->error = "the line is longer than " + std::to_string(kMaxRecordBytes) + " bytes";
      return true;
    }
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.find_first_not_of(" \t") == std::string::npos) continue;
    ParseJsonObject(text, &record->members, &record->error);
    return true;
  }
}

}  // namespace tarno::admin
