// JSON lines: one JSON object on each line, its members strings and numbers. What the
// export writes and the import reads; nothing else of JSON is needed, so nested objects
// and arrays are refused.
#ifndef TARNO_ADMIN_JSON_LINES_H_
#define TARNO_ADMIN_JSON_LINES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "admin/text_io.h"

namespace tarno::admin {

// Appends `text` (UTF-8) as a JSON string: in quotes, with '"', '\' and the control
// characters escaped.
void AppendJsonString(std::string* out, std::string_view text);
// Whether `text` is a number as JSON writes them (-?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?).
bool IsJsonNumber(std::string_view text);

struct JsonValue {
  enum class Kind { kString, kNumber, kLiteral };  // kLiteral: true, false or null
  Kind kind = Kind::kString;
  std::string text;  // a string decoded to UTF-8; a number or literal as written
};

struct JsonMember {
  std::string key;
  JsonValue value;
};

struct JsonRecord {
  int64_t line = 0;  // from 1
  std::vector<JsonMember> members;
  std::string error;  // why the line is not an object that can be read; empty when it is
};

// Reads one line at a time, in bounded memory: a line longer than kMaxRecordBytes is
// refused and passed over. Empty lines (blanks only) are passed over; a line may end in
// LF or CR LF.
class JsonLinesReader {
 public:
  // `first_line`: the number of the line the input starts on.
  explicit JsonLinesReader(ByteReader& in, int64_t first_line = 1)
      : in_(in), line_(first_line - 1) {}
  // The next line that is not empty; false at the end of the input.
  bool Next(JsonRecord* record);

 private:
  ByteReader& in_;
  int64_t line_;
};

// Parses one object. False with *error when the text is not exactly one JSON object of
// string, number and literal members (invalid UTF-8, a raw control character in a string,
// a lone surrogate escape and text after the object included).
bool ParseJsonObject(std::string_view text, std::vector<JsonMember>* members, std::string* error);

}  // namespace tarno::admin

#endif  // TARNO_ADMIN_JSON_LINES_H_
