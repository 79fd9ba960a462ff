// The manual source language: what each directive and escape compiles to, errors that
// name file, line and column, and the exact round trip through decompiling.
#include "manual/manual_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manual/manual_file.h"
#include "manual/manual_writer.h"

namespace tarno::manual {
namespace {

// A doubled opening brace stands for one brace, while a closing brace on its own is plain text.
// {#2E} lets a line start with a dot without being read as a directive, and {#20} keeps a blank at
// the line's end. The line {} makes an empty line on the page, whereas the bare blank lines before
// .chapter and .overview add none.
constexpr char kSource[] = R"(.# A small manual
.title The {{Test} Manual
.chapter Starting
.page intro
{colour 1E}Welcome{colour 1F} to the manual.
{repeat 10 ─}
   indented ╔═╗ and a brace {{x}
{#2E}dot at the start, blank at the end{#20}
{}
.see Loading | Printing

.chapter Printing
.page print
Printing, see page {page intro}.

.overview 1 | Starting | {page intro}
.overview 2 | Printing | 2
.index Loading, 1
.index Printing, 1, {page print}
.index {#20}continued, 2
)";

ManualContent Expected() {
  ManualContent c;
  c.title = "The {Test} Manual";
  // The box characters are UTF-8 in the source and become single bytes here: the rule is repeat,
  // count 0x0A, character 0xC4.
  c.pages.push_back(
      {{"\xFF\x02\x1EWelcome\xFF\x02\x1F to the manual.", "\xFF\x01\x0A\xC4",
        "   indented \xC9\xCD\xBB and a brace {x}", ".dot at the start, blank at the end ", ""},
       "Loading | Printing"});
  // The label in {page intro} has become the number of its page, as it does in the overview and
  // index entries below.
  c.pages.push_back({{"Printing, see page 1."}, ""});
  c.chapter_starts = {1, 2};
  c.overview = {{"1", "Starting", "1"}, {"2", "Printing", "2"}};
  c.index = {"Loading, 1", "Printing, 1, 2", " continued, 2"};
  return c;
}

TEST(ManualSourceTest, CompilesDirectivesAndEscapes) {
  std::string bytes, error;
  ASSERT_TRUE(CompileManualSource(kSource, "m.txt", &bytes, &error)) << error;
  std::string want;
  ASSERT_TRUE(EncodeManualFile(Expected(), &want, &error)) << error;
  // Comparing whole files, not single fields, also catches a wrong position or count in the header
  // or tables.
  EXPECT_EQ(bytes, want);
}

TEST(ManualSourceTest, RoundTripIsExact) {
  std::string bytes, text, again, error;
  ASSERT_TRUE(CompileManualSource(kSource, "m.txt", &bytes, &error)) << error;
  ASSERT_TRUE(DecompileManual(bytes, &text, &error)) << error;
  ASSERT_TRUE(CompileManualSource(text, "back.txt", &again, &error)) << error << "\n" << text;
  EXPECT_EQ(again, bytes);
  // Awkward bytes too: control characters, 0xFF, blanks at the edges, bars in the overview.
  ManualContent c = Expected();
  c.pages[1].lines = {
      std::string("\x01\x1F\x7F\xFF", 4), "  ", ".", "{", "\xFF\x01\x03 ", "\xFF\x02"};
  // The bars separate the fields of .overview, so one inside a title must not split it, and the
  // outer blanks must not be trimmed.
  c.overview[0].title = " a|b ";
  c.title = " ";
  ASSERT_TRUE(EncodeManualFile(c, &bytes, &error)) << error;
  ASSERT_TRUE(DecompileManual(bytes, &text, &error)) << error;
  ASSERT_TRUE(CompileManualSource(text, "back.txt", &again, &error)) << error << "\n" << text;
  EXPECT_EQ(again, bytes);
}

TEST(ManualSourceTest, ErrorsNameFileLineAndColumn) {
  struct Case {
    std::string source;
    std::string error;
  };
  // Lines and columns count from 1, and an error in an escape points at its opening brace: in "bad
  // {colr 1E}" that is column 5. Mistakes about the manual as a whole, such as an unknown page or
  // an index out of order, still name the line they come from.
  const std::vector<Case> cases = {
      {"text before any page\n", "m.txt:1:1: text outside a page"},
      {".page\nbad {colr 1E} escape\n", "m.txt:2:5: unknown escape {colr 1E}"},
      {".page\nopen {brace\n", "m.txt:2:6: '{' without its '}'"},
      {".page\n\ttab\n", "m.txt:2:1: a control character; write it as {#09}"},
      {".page\n{colour 1}\n", "m.txt:2:1: {colour HH} needs two hex digits"},
      {".page\n{repeat 300 x}\n", "m.txt:2:1: {repeat N C} needs a count"},
      {".page\nsee {page nowhere}\n", "m.txt:2:5: no page is labelled 'nowhere'"},
      {".page a\n.page a\n", "m.txt:2:7: page label 'a' is used twice"},
      {".page\n.bogus\n", "m.txt:2:2: unknown directive .bogus"},
      {".page\n.overview 1 | x\n", "m.txt:2:11: .overview needs KEY | TITLE | PAGE"},
      {".page\n.overview 1 | x | 7\n", "m.txt:2:1: '7' is not a page of the manual"},
      {".page\n.index B, 1\n.index A, 1\n", "m.txt:3:1: the index is not in alphabetical order"},
      {".page\n.index A, 9\n", "m.txt:2:1: index page '9' is not a page"},
      {".page\n.see Nothing\n.index A, 1\n",
       "m.txt:2:1: cross reference 'NOTHING' begins no index"},
      {".chapter\n", "m.txt:1:1: the manual has no pages"},
      {".page\n.chapter\n", "m.txt:2:1: a chapter without pages"},
      {".page\n" + std::string(".see x\n.see y\n"), "m.txt:3:1: a page has one .see line"},
      {".page\n" + std::string(300, 'x') + "\n", "m.txt:2:1: text of 300 bytes"},
      {".page\n\xC3(\n", "m.txt:2:1: text that is not UTF-8"},
      {".page\n\xC0\xAF\n", "m.txt:2:1: text that is not UTF-8: an overlong form of U+002F"},
      {".page\nab\xED\xA0\x80\n", "m.txt:2:3: text that is not UTF-8: the surrogate U+D800"},
      {".page\nend \xE2\x82\n", "m.txt:2:5: text that is not UTF-8: a character cut short"},
      {".page\n€\n", "m.txt:2:1: '€' is not in the manual's character set"},
  };
  for (const Case& c : cases) {
    std::string bytes = "unchanged", error;
    EXPECT_FALSE(CompileManualSource(c.source, "m.txt", &bytes, &error)) << c.source;
    // Searching backwards from position 0 tests for a prefix, so a message may say more than the
    // case lists.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error << "\nwant: " << c.error;
    // A refused source must leave the caller's output as it was.
    EXPECT_EQ(bytes, "unchanged");
  }
  std::string many = ".page\n";
  for (int i = 0; i < 100; ++i) many += "line\n";
  std::string bytes, error;
  EXPECT_FALSE(CompileManualSource(many, "m.txt", &bytes, &error));
  EXPECT_EQ(error, "m.txt:101:1: a page holds at most 99 lines");
}

TEST(ManualSourceTest, DecompileRefusesDamagedOrForeignLayouts) {
  std::string bytes, text, error;
  ASSERT_TRUE(CompileManualSource(kSource, "m.txt", &bytes, &error)) << error;
  // Ten bytes do not even hold the 16-byte header.
  EXPECT_FALSE(DecompileManual(bytes.substr(0, 10), &text, &error));
  // The index comes last in the file, so losing three bytes cuts its final entry short.
  EXPECT_FALSE(DecompileManual(bytes.substr(0, bytes.size() - 3), &text, &error));
  std::string padded = bytes;
  // The byte goes in directly behind the header. Its count is passed because "\x00" taken as a C
  // string would be empty and insert nothing.
  padded.insert(16, "\x00", 1);  // every position now one off
  EXPECT_FALSE(DecompileManual(padded, &text, &error));
  // None of the three refusals may leave partial text behind.
  EXPECT_TRUE(text.empty());
}

}  // namespace
}  // namespace tarno::manual
