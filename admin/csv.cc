/*
 * Writes single CSV fields and reads whole records byte by byte with a small state machine. Next
 * passes over empty lines, then collects fields until a line end outside quotes or the end of the
 * input. A broken record is still returned as a record, with its error set and no fields, after
 * the rest of its line is skipped. The line count is kept through all of this, so that later
 * records are still reported at their true line.
 */
#include "admin/csv.h"

namespace tarno::admin {

void AppendCsvField(std::string* line, std::string_view field, bool quote) {
  // An empty field stays bare unless `quote` is set; the test for empty also protects front and
  // back, which need at least one character.
  quote = quote || field.find_first_of(",\"\r\n") != std::string_view::npos ||
          (!field.empty() && (field.front() == ' ' || field.back() == ' '));
  if (!quote) {
    line->append(field);
    return;
  }
  line->push_back('"');
  for (char c : field) {
    if (c == '"') line->push_back('"');
    line->push_back(c);
  }
  line->push_back('"');
}

// Stops behind the next LF; a lone CR does not end the line here.
void CsvReader::SkipRestOfLine() {
  for (int c = in_.Get(); c != -1; c = in_.Get()) {
    if (c == '\n') {
      ++line_;
      return;
    }
  }
}

bool CsvReader::Next(CsvRecord* record) {
  record->fields.clear();
  record->error.clear();
  // Empty lines stand between records, not for them.
  for (;;) {
    const int c = in_.Peek();
    if (c == -1) return false;
    if (c != '\n' && c != '\r') break;
    in_.Get();
    if (c == '\r' && in_.Peek() != '\n') {
      record->line = line_;
      record->error = "a carriage return without a line feed";
      SkipRestOfLine();
      return true;
    }
    if (c == '\r') in_.Get();
    ++line_;
  }
  record->line = line_;
  enum class State { kStart, kPlain, kQuoted, kAfterQuote };
  State state = State::kStart;
  std::string field;
  size_t bytes = 0;
  bool too_long = false;
  // Returns true because a record was met, though a bad one; false is kept for the end of the
  // input. The byte that broke the rule is not an LF, so the skip ends with this same line.
  auto broken = [&](const char* why) {
    record->error = why;
    record->fields.clear();
    SkipRestOfLine();
    return true;
  };
  for (;;) {
    const int c = in_.Get();
    if (c == -1) {
      if (state == State::kQuoted) {
        record->error = "a quoted field is still open at the end of the file";
        record->fields.clear();
        return true;
      }
      // A last record without a line end is accepted. After "a," the state is kStart and an empty
      // second field is added.
      if (!too_long) record->fields.push_back(std::move(field));
      break;
    }
    // Past the limit the text is dropped but parsing goes on, so that line feeds inside quotes are
    // still counted and the true end of the record is found. Quotes, commas and line ends count
    // towards the limit too.
    if (++bytes > kMaxRecordBytes && !too_long) {
      too_long = true;
      field.clear();
      record->fields.clear();
    }
    const char ch = static_cast<char>(c);
    const bool line_end = ch == '\n' || (ch == '\r' && in_.Peek() == '\n');
    if (state == State::kQuoted) {
      if (ch == '"') {
        state = State::kAfterQuote;
      } else {
        if (ch == '\n') ++line_;
        if (!too_long) field.push_back(ch);
      }
      continue;
    }
    if (ch == ',' || line_end) {
      if (!too_long) record->fields.push_back(std::move(field));
      // A moved-from string has an unspecified value, so it is cleared before the next field uses
      // it.
      field.clear();
      state = State::kStart;
      if (!line_end) continue;
      if (ch == '\r') in_.Get();
      ++line_;
      break;
    }
    if (ch == '\r') return broken("a carriage return without a line feed");
    // A quote inside a quoted field may close it or be the first of a pair; the next byte decides.
    // In "a""b" the second quote of the pair adds one quote and returns to kQuoted, giving a"b.
    if (state == State::kAfterQuote) {
      if (ch != '"') return broken("text after the closing quote of a field");
      if (!too_long) field.push_back('"');
      state = State::kQuoted;
    } else if (ch == '"') {
      if (state == State::kPlain)
        return broken("a quote inside a field that does not begin with one");
      state = State::kQuoted;
    } else {
      if (!too_long) field.push_back(ch);
      state = State::kPlain;
    }
  }
  if (too_long) {
    record->fields.clear();
    record->error = "the record is longer than " + std::to_string(kMaxRecordBytes) + " bytes";
  }
  return true;
}

}  // namespace tarno::admin
