// Writes a manual file from its parts, in the layout of manual_file.h: the header, the
// pages one after the other, the table block (page table, chapter table, title), the
// overview and the index. The manual compiler and the tests' fixtures use it.
#ifndef TARNO_MANUAL_MANUAL_WRITER_H_
#define TARNO_MANUAL_MANUAL_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace tarno::manual {

struct ManualPage {
  std::vector<std::string> lines;  // display lines, at most 99
  std::string cross_references;    // topics separated by '|'; empty for none
};

struct OverviewEntry {
  std::string key;    // "3" or "3.2"
  std::string title;  // at most 72 characters are shown
  std::string page;   // decimal digits
};

struct ManualContent {
  std::string title;
  std::vector<ManualPage> pages;
  // The first page of each chapter, rising; the table's closing entry (the page after
  // the last) is added by the writer.
  std::vector<uint16_t> chapter_starts;
  std::vector<OverviewEntry> overview;
  std::vector<std::string> index;  // sorted entries: "Topic, 12, 40"
};

// The file's bytes. False, with *error saying why, when a text is longer than 255 bytes,
// a page has more than 99 display lines, there are no pages or more than 16381, or the
// chapter starts are not rising pages of the manual.
bool EncodeManualFile(const ManualContent& content, std::string* bytes, std::string* error);

}  // namespace tarno::manual

#endif  // TARNO_MANUAL_MANUAL_WRITER_H_
