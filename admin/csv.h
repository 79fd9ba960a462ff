// Comma-separated values as RFC 4180 has them: records of fields separated by commas, a
// field that holds a comma, a quote or a line end in double quotes with each inner quote
// doubled. Records end in CR LF when written; LF and CR LF both end one when read.
#ifndef TARNO_ADMIN_CSV_H_
#define TARNO_ADMIN_CSV_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "admin/text_io.h"

namespace tarno::admin {

// Appends `field` to `line`: in quotes, inner quotes doubled, when it holds a comma, a
// quote, a CR or an LF, or begins or ends with a blank (which spreadsheets would drop), or
// when `quote` is set.
void AppendCsvField(std::string* line, std::string_view field, bool quote = false);

struct CsvRecord {
  int64_t line = 0;  // the line the record begins on, from 1
  std::vector<std::string> fields;
  std::string error;  // why the record cannot be read; empty when it can
};

// Reads records one at a time in bounded memory. Empty lines are passed over. A record
// that breaks the rules comes back with its error, and reading goes on at the line after
// it: a quote inside a field that does not begin with one, text after a closing quote, a
// CR without its LF, a record longer than kMaxRecordBytes, a quoted field still open at
// the end of the input.
class CsvReader {
 public:
  // `first_line`: the number of the line the input starts on.
  explicit CsvReader(ByteReader& in, int64_t first_line = 1) : in_(in), line_(first_line) {}
  // The next record; false at the end of the input.
  bool Next(CsvRecord* record);

 private:
  void SkipRestOfLine();

  ByteReader& in_;
  int64_t line_;
};

}  // namespace tarno::admin

#endif  // TARNO_ADMIN_CSV_H_
