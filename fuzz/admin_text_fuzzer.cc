// Fuzz target for tarno-admin's readers of outside text: the CSV reader, the JSON lines
// reader with its object parser, and the UTF-8 decoding of names.
//
// Input layout: byte 0 chooses the reader (even: CSV, odd: JSON lines); the rest is the
// file.
//
// Besides the sanitizers' checks, the target traps when a reader breaks its contract: a
// record it reads comes back the same when written out and read again, a CSV record past
// the length limit is never kept, and line numbers never go down.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "admin/csv.h"
#include "admin/json_lines.h"
#include "admin/text_io.h"

namespace {

namespace a = tarno::admin;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void FuzzCsv(const std::string& text) {
  a::StringSource source(text);
  a::ByteReader in(source);
  a::CsvReader reader(in);
  a::CsvRecord record;
  int64_t line = 0;
  while (reader.Next(&record)) {
    Check(record.line >= line);
    line = record.line;
    if (!record.error.empty()) {
      Check(record.fields.empty());
      continue;
    }
    std::string written;
    size_t bytes = 0;
    for (size_t f = 0; f < record.fields.size(); ++f) {
      if (f > 0) written.push_back(',');
      a::AppendCsvField(&written, record.fields[f]);
      bytes += record.fields[f].size();
    }
    Check(bytes <= a::kMaxRecordBytes);
    written += "\r\n";
    a::StringSource again_source(written);
    a::ByteReader again_in(again_source);
    a::CsvReader again(again_in);
    a::CsvRecord back;
    // A record of one empty field is an empty line, which the reader passes over.
    if (!again.Next(&back)) {
      Check(record.fields.size() == 1 && record.fields[0].empty());
      continue;
    }
    Check(back.error.empty() && back.fields == record.fields);
  }
}

void FuzzJson(const std::string& text) {
  a::StringSource source(text);
  a::ByteReader in(source);
  a::JsonLinesReader reader(in);
  a::JsonRecord record;
  int64_t line = 0;
  while (reader.Next(&record)) {
    Check(record.line > line);
    line = record.line;
    if (!record.error.empty()) continue;
    std::string written = "{";
    for (size_t m = 0; m < record.members.size(); ++m) {
      if (m > 0) written.push_back(',');
      a::AppendJsonString(&written, record.members[m].key);
      written.push_back(':');
      const a::JsonValue& v = record.members[m].value;
      if (v.kind == a::JsonValue::Kind::kString) {
        a::AppendJsonString(&written, v.text);
      } else {
        written += v.text;
      }
    }
    written += "}";
    std::vector<a::JsonMember> back;
    std::string error;
    Check(a::ParseJsonObject(written, &back, &error));
    Check(back.size() == record.members.size());
    for (size_t m = 0; m < back.size(); ++m) {
      Check(back[m].key == record.members[m].key);
      Check(back[m].value.kind == record.members[m].value.kind);
      Check(back[m].value.text == record.members[m].value.text);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    FuzzCsv(text);
  } else {
    FuzzJson(text);
  }
  std::u32string points;
  size_t bad = 0;
  if (!a::DecodeUtf8(text, &points, &bad)) Check(bad < text.size());
  return 0;
}
