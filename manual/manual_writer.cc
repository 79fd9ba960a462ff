/*
 * Builds a manual file in one growing string, so the string's size at each moment is the file
 * position of whatever is appended next. EncodeManualFile checks the page and chapter numbers
 * first, then appends the sections in order while noting their positions, and fills in the header
 * last. The texts all go through AppendCounted, and its first refusal ends the encoding. The
 * caller's bytes are replaced only on success; the error text is set only on failure.
 */
#include "manual/manual_writer.h"

#include "manual/manual_file.h"

namespace tarno::manual {
namespace {

// Low byte first, whatever the machine's own byte order: 0x01020304 is written as 04 03 02 01.
void AppendU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(v >> (8 * i)));
}
void AppendU16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v));
  out->push_back(static_cast<char>(v >> 8));
}

bool AppendCounted(std::string* out, const std::string& text, const std::string& what,
                   std::string* error) {
  // The length has to fit the single byte written before the text. "abc" becomes 3, 'a', 'b', 'c',
  // and an empty text is a lone zero byte.
  if (text.size() > 255) {
    *error = what + " is " + std::to_string(text.size()) + " bytes long; at most 255 fit";
    return false;
  }
  out->push_back(static_cast<char>(text.size()));
  out->append(text);
  return true;
}

}  // namespace

bool EncodeManualFile(const ManualContent& c, std::string* bytes, std::string* error) {
  const int pages = static_cast<int>(c.pages.size());
  if (pages < 1 || pages > kMaxPages) {
    *error =
        "a manual has 1 to " + std::to_string(kMaxPages) + " pages, not " + std::to_string(pages);
    return false;
  }
  // Starting from 1 makes the loop refuse a page 0 as well. Equal neighbours pass: 1, 5, 5 is
  // accepted, 5, 3 is not.
  uint16_t previous = 1;
  for (const uint16_t start : c.chapter_starts) {
    if (start < previous || start > pages) {
      *error =
          "chapter start page " + std::to_string(start) + " is not a rising page of the manual";
      return false;
    }
    previous = start;
  }
  if (c.chapter_starts.size() + 1 > 65535) {
    *error = "too many chapters";
    return false;
  }
  // Zero bytes keep the header's place, because its positions are known only once the sections
  // have been appended.
  std::string out(kManualHeaderBytes, '\0');
  std::vector<uint32_t> page_table;
  for (int k = 0; k < pages; ++k) {
    const ManualPage& page = c.pages[k];
    const std::string where = "page " + std::to_string(k + 1);
    if (page.lines.size() > kMaxPageLines - 1) {
      *error = where + " has " + std::to_string(page.lines.size()) + " display lines; at most " +
               std::to_string(kMaxPageLines - 1) + " fit";
      return false;
    }
    page_table.push_back(static_cast<uint32_t>(out.size()));
    for (size_t i = 0; i < page.lines.size(); ++i) {
      if (!AppendCounted(&out, page.lines[i], where + " line " + std::to_string(i + 1), error)) {
        return false;
      }
    }
    if (!AppendCounted(&out, page.cross_references, where + " cross references", error)) {
      return false;
    }
  }
  // The closing entry marks where the last page ends, so any page's length is the next entry minus
  // its own; three pages give four entries.
  page_table.push_back(static_cast<uint32_t>(out.size()));

  ManualHeader header;
  header.table_pos = static_cast<uint32_t>(out.size());
  header.page_entries = static_cast<uint16_t>(pages + 1);
  header.chapter_entries = static_cast<uint16_t>(c.chapter_starts.size() + 1);
  for (const uint32_t pos : page_table) AppendU32(&out, pos);
  for (const uint16_t start : c.chapter_starts) AppendU16(&out, start);
  AppendU16(&out, static_cast<uint16_t>(pages + 1));
  if (!AppendCounted(&out, c.title, "the title", error)) return false;

  header.overview_pos = static_cast<uint32_t>(out.size());
  for (size_t i = 0; i < c.overview.size(); ++i) {
    const OverviewEntry& e = c.overview[i];
    const std::string where = "overview entry " + std::to_string(i + 1);
    if (!AppendCounted(&out, e.key, where + " key", error) ||
        !AppendCounted(&out, e.title, where + " title", error) ||
        !AppendCounted(&out, e.page, where + " page", error)) {
      return false;
    }
  }
  header.index_pos = static_cast<uint32_t>(out.size());
  for (size_t i = 0; i < c.index.size(); ++i) {
    if (!AppendCounted(&out, c.index[i], "index entry " + std::to_string(i + 1), error)) {
      return false;
    }
  }
  // The string only grows, so this one test at the end also covers the positions already narrowed
  // to 32 bits.
  if (out.size() > UINT32_MAX) {
    *error = "the manual is larger than 4 GB";
    return false;
  }
  EncodeManualHeader(header, reinterpret_cast<uint8_t*>(out.data()));
  *bytes = std::move(out);
  return true;
}

}  // namespace tarno::manual
