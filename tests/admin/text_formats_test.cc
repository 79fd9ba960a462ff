// The CSV and JSON lines readers and writers and the UTF-8 decoder: tables of inputs and
// what comes out, the broken ones with their errors and the line reading goes on at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/csv.h"
#include "admin/json_lines.h"
#include "admin/text_io.h"

namespace tarno::admin {
namespace {

// Every record as "line:field|field" or "line:!error".
std::string ReadCsv(const std::string& text) {
  StringSource source(text);
  ByteReader in(source);
  CsvReader csv(in);
  CsvRecord r;
  std::string out;
  while (csv.Next(&r)) {
    out += std::to_string(r.line) + ":";
    // Next returns true for a broken record as well, so the loop goes on past it and the output
    // shows both the error and the line at which reading resumes.
    if (!r.error.empty()) {
      out += "!" + r.error;
    } else {
      // The bar goes before every field but the first, so empty fields stay countable: "a,," comes
      // out as "a||", three fields.
      for (size_t i = 0; i < r.fields.size(); ++i) out += (i ? "|" : "") + r.fields[i];
    }
    out += "\n";
  }
  return out;
}

TEST(CsvTest, ReadsRecordsAndRefusesBrokenOnesByLine) {
  struct Case {
    const char* input;
    const char* records;
  };
  const Case cases[] = {
      {"a,b\n1,2\n", "1:a|b\n2:1|2\n"},
      {"a,b\r\n1,2\r\n", "1:a|b\n2:1|2\n"},  // CR LF as LF
      {"a,b\n1,2", "1:a|b\n2:1|2\n"},        // no line end at the end
      {"a,,\n", "1:a||\n"},
      {"\n\na\n\r\nb\n", "3:a\n5:b\n"},  // empty lines are no records
      {"\"x,y\",\"say \"\"hi\"\"\"\n", "1:x,y|say \"hi\"\n"},
      {"\"two\nlines\",z\nnext\n", "1:two\nlines|z\n3:next\n"},
      {"\"\",\" lead\"\n", "1:| lead\n"},
      {"ab\"c,d\nok\n", "1:!a quote inside a field that does not begin with one\n2:ok\n"},
      {"\"ab\"c,d\nok\n", "1:!text after the closing quote of a field\n2:ok\n"},
      {"a\rb\nok\n", "1:!a carriage return without a line feed\n2:ok\n"},
      {"ok\n\"open,1\n2\n", "1:ok\n2:!a quoted field is still open at the end of the file\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadCsv(c.input), c.records) << c.input;
}

TEST(CsvTest, ARecordPastTheLimitIsRefusedAndPassedOver) {
  const std::string big(kMaxRecordBytes + 10, 'x');
  EXPECT_EQ(ReadCsv("a\n" + big + "\nb\n"),
            "1:a\n2:!the record is longer than 65536 bytes\n3:b\n");
  // Inside quotes the line ends belong to the field: the record still ends where it ends.
  EXPECT_EQ(ReadCsv("\"" + big + "\n\n\"\nb\n"),
            "1:!the record is longer than 65536 bytes\n4:b\n");
}

TEST(CsvTest, FieldsAreQuotedOnlyWhereNeeded) {
  struct Case {
    const char* field;
    bool quote;
    const char* written;
  };
  // With quote set, a field is quoted even if its characters do not call for it, as '=1 shows. An
  // empty field without it is written as nothing at all.
  const Case cases[] = {
      {"plain", false, "plain"},     {"a,b", false, "\"a,b\""},
      {"say \"x\"", false, "\"say \"\"x\"\"\""},
      {"two\nlines", false, "\"two\nlines\""},
      {" lead", false, "\" lead\""}, {"trail ", false, "\"trail \""},
      {"a;b=c", false, "a;b=c"},     {"'=1", true, "\"'=1\""},
      {"", false, ""},
  };
  // The read-back puts a second field "end" behind the one under test. Without it the empty field
  // would be an empty line, which the reader passes over as no record.
  for (const Case& c : cases) {
    std::string line;
    AppendCsvField(&line, c.field, c.quote);
    EXPECT_EQ(line, c.written) << c.field;
    // And what is written reads back as the field.
    EXPECT_EQ(ReadCsv(line + ",end\n"), "1:" + std::string(c.field) + "|end\n") << c.field;
  }
}

// Gives the members in order as "key=kind:text;", with kind s, n or l, the last for true and null,
// or "!" and the error.
std::string ParseJson(const std::string& text) {
  std::vector<JsonMember> members;
  std::string error;
  if (!ParseJsonObject(text, &members, &error)) return "!" + error;
  std::string out;
  for (const JsonMember& m : members) {
    const char kind = m.value.kind == JsonValue::Kind::kString   ? 's'
                      : m.value.kind == JsonValue::Kind::kNumber ? 'n'
                                                                 : 'l';
    // A number's text is as it stood in the input, so -0.5e+3 is not worked out, while a string's
    // text has its escapes already resolved.
    out += m.key + "=" + kind + ":" + m.value.text + ";";
  }
  return out;
}

TEST(JsonLinesTest, ParsesObjectsOfStringsAndNumbers) {
  struct Case {
    const char* input;
    const char* result;
  };
  const Case cases[] = {
      {"{}", ""},
      {" { \"A\" : 1 , \"B\":\"x\" } ", "A=n:1;B=s:x;"},
      {"{\"N\":-0.5e+3,\"T\":true,\"Z\":null}", "N=n:-0.5e+3;T=l:true;Z=l:null;"},
      {R"({"S":"q\"b\\s\/\n\u00e9\ud83d\ude00"})", "S=s:q\"b\\s/\n\xC3\xA9\xF0\x9F\x98\x80;"},
      {"[1]", "!the line does not begin with '{' (column 1)"},
      {"{\"A\":1,}", "!a member name in quotes was expected (column 8)"},
      {"{\"A\" 1}", "!':' was expected after a member name (column 6)"},
      {"{\"A\":1 \"B\":2}", "!',' or '}' was expected (column 8)"},
      {"{\"A\":1} x", "!text after the end of the object (column 9)"},
      {"{\"A\":[1]}", "!objects and arrays are not taken as values (column 6)"},
      {"{\"A\":01}", "!',' or '}' was expected (column 7)"},
      {"{\"A\":.5}", "!a value was expected (column 6)"},
      {"{\"A\":\"x}", "!a string is not closed (column 9)"},
      {"{\"A\":\"\t\"}", "!a control character inside a string (column 7)"},
      {R"({"A":"\x"})", "!an unknown escape in a string (column 8)"},
      {R"({"A":"\ud800"})", "!a lone surrogate escape (column 7)"},
      {R"({"A":"\udc00"})", "!a lone surrogate escape (column 7)"},
      {R"({"A":"x\ud800\u0041"})", "!a lone surrogate escape (column 8)"},
      {"{\"A\":\"\xC3\x28\"}", "!invalid UTF-8 in a string (column 7)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseJson(c.input), c.result) << c.input;
}

TEST(JsonLinesTest, ReadsLinesAndPassesOverEmptyOnes) {
  const std::string big(kMaxRecordBytes + 1, ' ');
  StringSource source("{\"A\":1}\r\n\n  \n{\"A\":\n{" + big + "}\n{\"B\":2}");
  ByteReader in(source);
  JsonLinesReader json(in);
  JsonRecord r;
  std::vector<std::string> seen;
  while (json.Next(&r)) {
    // The members are looked at only when there is no error; at() throws on an object without
    // members instead of reading past the end.
    seen.push_back(std::to_string(r.line) + ":" +
                   (r.error.empty() ? r.members.at(0).key : "!" + r.error));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "1:A", "4:!a value was expected (column 6)",
                      "5:!the line is longer than 65536 bytes", "6:B"}));
}

TEST(JsonLinesTest, WrittenStringsAndNumbersReadBack) {
  std::string line = "{\"S\":";
  AppendJsonString(&line, "a\"b\\c\x01\xC3\xA9");
  line += "}";
  // The quote, the backslash and the control character are escaped, while the two bytes of é go
  // out as they are.
  EXPECT_EQ(line, "{\"S\":\"a\\\"b\\\\c\\u0001\xC3\xA9\"}");
  EXPECT_EQ(ParseJson(line), "S=s:a\"b\\c\x01\xC3\xA9;");
  for (const char* good : {"0", "-0.5", "12.25", "1e5", "3200"}) EXPECT_TRUE(IsJsonNumber(good));
  // The whole text has to be a number in JSON's grammar: a leading blank, a plus sign, a leading
  // zero or a bare point is enough to refuse it.
  for (const char* bad : {"", "-", ".5", "5.", "01", "+1", "1,5", "ERR", " 1"}) {
    EXPECT_FALSE(IsJsonNumber(bad)) << bad;
  }
}

TEST(Utf8Test, DecodesStrictly) {
  struct Case {
    const char* bytes;
    bool ok;
    // Offset of the first byte of the bad sequence, not of the byte that gave it away:
    // "ab\xE2\x94" gives 2.
    size_t bad_at;  // when not ok
  };
  // C0 AF and E0 80 AF would both work out to 2F, ED A0 80 to D800, and F4 90 80 80 to 110000, the
  // first value past the range.
  const Case cases[] = {
      {"plain", true, 0},
      {"\xC3\xA9\xE2\x94\x80\xF0\x9F\x98\x80", true, 0},  // é ─ 😀
      {"a\x80", false, 1},                                // a stray continuation byte
      {"\xC0\xAF", false, 0},                             // overlong '/'
      {"\xE0\x80\xAF", false, 0},                         // overlong again
      {"\xED\xA0\x80", false, 0},                         // a surrogate
      {"\xF4\x90\x80\x80", false, 0},                     // above U+10FFFF
      {"ab\xE2\x94", false, 2},                           // cut short
      {"\xC3(", false, 0},
  };
  for (const Case& c : cases) {
    std::u32string points;
    // No case expects 99, so a decoder that fails without setting the offset is caught.
    size_t bad = 99;
    EXPECT_EQ(DecodeUtf8(c.bytes, &points, &bad), c.ok) << c.bytes;
    if (!c.ok) {
      EXPECT_EQ(bad, c.bad_at) << c.bytes;
    }
  }
}

}  // namespace
}  // namespace tarno::admin
