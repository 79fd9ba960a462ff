// The files the engine has open, and in single-user mode the changes each one holds in
// memory until the next commit (engine/journal.h).
//
// Every record file (data file or index) is registered from a successful create or open
// until its close. In single-user mode a record write does not reach the file: it is kept
// here as the new image of that record, and a read of a record with a pending image gets
// that image. The commit takes every pending image of every file, makes them durable
// through the journal and then writes them in place. A fatal error drops them all: what
// was half done is never written, and no later write of this run reaches the files.
//
// In shared mode nothing is held: every write goes to the file at once, as other programs
// must see it.
#ifndef TARNO_ENGINE_PENDING_IMAGES_H_
#define TARNO_ENGINE_PENDING_IMAGES_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/data_file.h"

namespace tarno::engine {

struct IndexFile;

// New images of records by record number, each record_size bytes, in one arena.
class PendingImages {
 public:
  bool empty() const { return at_.empty(); }
  size_t size() const { return at_.size(); }
  // The image of `record`, or null.
  const uint8_t* Find(int32_t record) const {
    auto it = at_.find(record);
    return it == at_.end() ? nullptr : bytes_.data() + it->second;
  }
  void Put(int32_t record, const uint8_t* image, size_t n) {
    auto [it, added] = at_.emplace(record, bytes_.size());
    if (added) bytes_.resize(bytes_.size() + n);
    std::memcpy(bytes_.data() + it->second, image, n);
  }
  void Erase(int32_t record) { at_.erase(record); }
  void clear() {
    at_.clear();
    bytes_.clear();
  }
  // The records with an image, in ascending order.
  std::vector<int32_t> Records() const {
    std::vector<int32_t> out;
    out.reserve(at_.size());
    for (const auto& [record, offset] : at_) out.push_back(record);
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::unordered_map<int32_t, size_t> at_;  // record -> offset in bytes_
  std::vector<uint8_t> bytes_;
};

// One open record file. The DataFile (and the IndexFile holding it) stays where it is
// while the file is open.
struct OpenFileEntry {
  DataFile* file = nullptr;
  std::string name;            // the file's name, kept here so that no lookup needs `file`
  IndexFile* index = nullptr;  // the index this record file belongs to, if any
  // New images of records, not yet committed.
  PendingImages pending;
  // The status record as the file holds it on disk (record_size bytes), so that a commit
  // writes it only when it changed.
  std::vector<uint8_t> disk_status;
};

// Registers a file just created or opened, which holds its set (engine/set_lock.h) until
// its close; an entry of the same DataFile is replaced (its pending images dropped, its
// hold given back). `disk_status` is its record 0 as it stands on disk.
void RegisterOpenFile(DataFile& file, const uint8_t* disk_status);
// Marks the registered record file as the one of `index`.
void RegisterIndexOf(IndexFile& index);
// Forgets a file at its close (its pending images are dropped; the close commits first).
void ForgetOpenFile(const DataFile& file);

// Whether record writes of `file` are held until commit: single-user mode, registered.
bool HoldsChanges(const DataFile& file);
// Single-user mode after a fatal error: every write is dropped from now on.
bool ChangesRefused();
// Copies the pending image of the record into `buffer`; false when there is none.
bool ReadPending(const DataFile& file, int32_t record, void* buffer);
// Keeps `buffer` (record_size bytes) as the record's new image.
void WritePending(const DataFile& file, int32_t record, const void* buffer);

// Every registered file, in the order they were opened.
std::vector<OpenFileEntry*> OpenFileEntries();
// Whether a file in the directory of `path` is open ("" for the current directory).
bool DirectoryHasOpenFiles(const std::string& path);

// The directory part of a path, with its trailing '/', or "" for a bare name.
std::string DirectoryOf(const std::string& path);
// The name after the directory part.
std::string BaseNameOf(const std::string& path);

// The fatal path in single-user mode: drops every pending image and every cached page,
// and refuses every write until the engine is reset.
void DropPendingChanges();

// Forgets every registration and the refusal (registered with the start-up table's test
// resets).
void ResetPendingImagesForTest();

}  // namespace tarno::engine

#endif  // TARNO_ENGINE_PENDING_IMAGES_H_
