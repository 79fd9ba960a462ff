// The structural verifier: walks a data file and its index as they stand on disk and
// reports, in words, every rule of the two formats that the files break.
//
// Before it reads, it recovers the journal beside the files (engine/journal.h) as every
// open does, so it sees them as the last whole command left them; apart from that it
// reads the files itself, read-only, through the current file system, and keeps no
// engine state: damage never takes the fatal path here, and the walk is bounded (every
// page and record is visited at most once, the tree at most 16 levels deep), so a
// damaged or hostile file gives a list of problems, never a crash or an endless loop.
// In single-user mode an open index's changes are only on disk after a close or flush,
// so run it on closed or flushed files.
//
// Rules checked:
//   data file: a whole status record; its record size as expected; the free chain inside
//     the file, without cycles, as long as free_count says; records in use hold 0 in
//     their status field; stored_count equal to the records in the file.
//   index file: a whole status record; page size 36 * L + 329; root and child page
//     numbers inside the file; every page of the tree reached once; 1 to 36 items on the
//     root and 18 to 36 on every other page; every key NUL-terminated; keys in order
//     within and across pages; all leaves at one depth; the free chain inside the file,
//     without cycles, as long as free_count says and apart from the tree; every page
//     either in the tree or on the free chain; stored_count equal to the pages in the file.
//   both: every key's reference a record in use; with every_record_indexed, each record
//     in use referenced exactly once.
#ifndef TARNO_ENGINE_VERIFY_H_
#define TARNO_ENGINE_VERIFY_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarno::engine {

struct VerifyOptions {
  std::string data_name;          // empty: no data file (references are not checked)
  uint16_t data_record_size = 0;  // 0: take it from the data file's status record
  std::string index_name;         // empty: no index
  uint8_t key_length = 0;         // clamped to 41 as the index operations clamp it
  bool allow_duplicates = false;
  bool every_record_indexed = false;
  // Called with every key read from a tree page (the key as stored, up to its NUL) and the
  // record it refers to, in the order the walk meets them; so a caller can hold the keys
  // against the records they name.
  std::function<void(const std::string& key, int32_t record)> visit_key;
};

struct VerifyResult {
  // One sentence per broken rule; at most kMaxProblems are kept, the rest only counted.
  static constexpr int kMaxProblems = 200;
  std::vector<std::string> problems;
  int64_t problem_count = 0;
  // What the walk found.
  int64_t keys = 0;
  int64_t tree_pages = 0;
  int32_t depth = 0;  // levels of the tree, 0 when empty
  int64_t live_records = 0;
  bool journal_applied = false;  // recovery applied a journal beside the files first

  bool Ok() const { return problem_count == 0; }
  // The problems one per line, or "no problems found", with the figures.
  std::string Report() const;
};

VerifyResult VerifyFiles(const VerifyOptions& options);

}  // namespace tarno::engine

#endif  // TARNO_ENGINE_VERIFY_H_
