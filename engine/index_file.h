// B-tree index files: text keys mapped to record numbers of a data file, kept in a
// record file (engine/data_file.h) whose records are pages (engine/index_page.h).
//
// Order 18: at most 36 items on a page and at least 18 on every page but the root. Record
// 0 of the file is the status record; its root_page names the root page, 0 for an empty
// tree, and its record_size is the page size 36 * L + 329 for key length L. Free pages
// are chained through their first 4 bytes as free data records are.
//
// Pages are cached in the page stack (engine/page_stack.h) shared by every open index. In
// single-user mode a changed page reaches the disk when it is evicted or at close or
// flush, and root_page reaches the status record at close, flush or when a page is
// released. In shared mode (EngineMultiUser) every tree operation first re-reads the status
// record, every page is read from the disk, and every change is written through at once.
//
// Every public operation runs under RetryOrFail (engine/errors.h): searches and changes
// with the index start value, create, open, close, flush and erase with the data one.
// Outside shared mode any I/O error, and any damage found in a page (an item count above
// 36, a page number outside the file, a tree deeper than 16 levels, a free chain that
// hands out a page in use), ends the program through the fatal path with error 100 and a
// report. Expected outcomes (not found, already present, cannot open) only set EngineOk.
//
// Keys are passed in caller buffers of at least key_length + 1 bytes; every operation
// that takes a key first cuts it in place to key_length characters, and operations that
// return a key write it (NUL-terminated) into that buffer.
#ifndef TARNO_ENGINE_INDEX_FILE_H_
#define TARNO_ENGINE_INDEX_FILE_H_

#include <cstdint>

#include "engine/data_file.h"
#include "engine/index_page.h"

namespace tarno::engine {

struct IndexPathEntry {
  int32_t page;
  int32_t slot;  // 0 means before item 1
};

// One open index; allocated and owned by the caller, filled by create or open. The page
// stack refers to it until it is closed, so it must stay where it is while open.
struct IndexFile {
  DataFile data;  // the underlying record file; its record_size is the page size
  uint8_t allow_duplicates = 0;
  uint8_t key_length = 0;
  int32_t root_page = 0;  // 0 = empty tree
  // Invariant: between operations, a non-empty path ends on a slot of at least 1 (the
  // item last returned or found, or the one just below a failed search key).
  int32_t path_depth = 0;
  IndexPathEntry path[kPathLevels] = {};  // path[0] is the root's entry
};

// Creates (or truncates) an empty index; a key length above 41 becomes 41. A file that
// cannot be created ends the program with the DOS code.
void CreateIndexFile(IndexFile& index, const char* name, uint8_t key_length, bool allow_duplicates);
// Opens an existing index. EngineOk false, with EngineError the DOS code and nothing
// latched, if the file cannot be opened. A page size in the file other than the one of
// this key length ends the program (1004).
void OpenIndexFile(IndexFile& index, const char* name, uint8_t key_length, bool allow_duplicates);
// Writes back the index's cached pages and the status record, then closes or commits.
void CloseIndexFile(IndexFile& index);
void FlushIndexFile(IndexFile& index);
// Closes, then deletes the file.
void EraseIndexFile(IndexFile& index);

// EngineOk false if the key (with duplicates: the key with this reference) is present.
void InsertKey(IndexFile& index, int32_t record_ref, char* key);
// With duplicates *record_ref picks the entry; it receives the removed item's reference.
// EngineOk false if not found.
void RemoveKey(IndexFile& index, int32_t* record_ref, char* key);
// EngineOk when present; with duplicates the entry with the lowest reference. The
// position is set on it (or just before the key when absent).
void FindExactKey(IndexFile& index, int32_t* record_ref, char* key);
// The first key at or after the given one, written into `key`; EngineOk false when there
// is none, and then no position is left.
void FindKeyAtOrAfter(IndexFile& index, int32_t* record_ref, char* key);
// The key after the current position, the first key without one. Past the last key
// EngineOk is false and the position is cleared.
void ReadNextKey(IndexFile& index, int32_t* record_ref, char* key);
// The key before the current position, the last key without one.
void ReadPreviousKey(IndexFile& index, int32_t* record_ref, char* key);
// Clears the position.
void ResetKeyPosition(IndexFile& index);

}  // namespace tarno::engine

#endif  // TARNO_ENGINE_INDEX_FILE_H_
