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
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/data_file.h"

namespace tarno::engine {

struct IndexFile;

// New images of records by record number, each record_size bytes, in one arena. A bit a
// record (for the first kMarkedRecords records) tells at once whether a record has an
// image, so that a read of a record without one never looks in the map. Clearing costs what this
// set holds, never what an earlier, bigger one held: the map and an outsized arena are given back
// rather than emptied.
class PendingImages {
 public:
  bool empty() const { return at_.empty(); }
  size_t size() const { return at_.size(); }
  // Whether `record` may have an image: exact below kMarkedRecords.
  bool Has(int32_t record) const {
    if (record < 0 || at_.empty()) return false;
    if (record >= kMarkedRecords) return true;
    const auto word = static_cast<size_t>(record) >> 6;
    return word < present_.size() && (present_[word] >> (record & 63) & 1) != 0;
  }
  // The image of `record`, or null.
  const uint8_t* Find(int32_t record) const {
    if (!Has(record)) return nullptr;
    auto it = at_.find(record);
    return it == at_.end() ? nullptr : bytes_.data() + it->second;
  }
  void Put(int32_t record, const uint8_t* image, size_t n) {
    auto [it, added] = at_.emplace(record, bytes_.size());
    if (added) {
      bytes_.resize(bytes_.size() + n);
      Mark(record, true);
    }
    std::memcpy(bytes_.data() + it->second, image, n);
  }
  void Erase(int32_t record) {
    if (at_.erase(record) != 0) Mark(record, false);
  }
  void clear() {
    for (const auto& [record, offset] : at_) Mark(record, false);
    at_ = {};
    if (bytes_.capacity() > kKeptArena) {
      bytes_ = {};
    } else {
      bytes_.clear();
    }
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
  // An arena up to this size stays allocated for the next command.
  static constexpr size_t kKeptArena = size_t{1} << 20;
  // Records past this many have no bit (the bits would take 8 MB): a read looks in the map.
  static constexpr int32_t kMarkedRecords = int32_t{1} << 26;

  void Mark(int32_t record, bool on) {
    if (record < 0 || record >= kMarkedRecords) return;
    const auto word = static_cast<size_t>(record) >> 6;
    if (word >= present_.size()) present_.resize(word + 1, 0);
    const uint64_t bit = uint64_t{1} << (record & 63);
    present_[word] = on ? present_[word] | bit : present_[word] & ~bit;
  }

  std::unordered_map<int32_t, size_t> at_;  // record -> offset in bytes_
  std::vector<uint8_t> bytes_;
  std::vector<uint64_t> present_;  // bit r set when record r has an image
};

// Where the latest image of each record lies in the redo log (engine/journal.h), by record
// number: an offset into the log. A few records (what one command of the application
// names) are a short list; past kFew, tables of 4096 records made as records are named, so
// that it costs 8 bytes for each record a command or the log holds and nothing for the rest
// of the file. Records come out in ascending order.
class RecordOffsets {
 public:
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }
  // The offset of the record's image, or -1.
  int64_t Find(int32_t record) const {
    if (count_ == 0 || record < 0) return -1;
    if (tables_.empty()) {
      for (const auto& [r, at] : few_) {
        if (r == record) return at;
      }
      return -1;
    }
    const auto table = static_cast<size_t>(record) >> kShift;
    if (table >= tables_.size() || tables_[table] == nullptr) return -1;
    return (*tables_[table])[static_cast<size_t>(record) & kMask];
  }
  void Put(int32_t record, int64_t offset) {
    last_ = std::max(last_, record);
    if (tables_.empty()) {
      for (auto& [r, at] : few_) {
        if (r == record) {
          at = offset;
          return;
        }
      }
      if (few_.size() < kFew) {
        few_.emplace_back(record, offset);
        ++count_;
        return;
      }
      // One record more than the list holds: every record goes into tables.
      count_ = 0;
      for (const auto& [r, at] : few_) PutInTable(r, at);
      few_.clear();
    }
    PutInTable(record, offset);
  }
  // The highest record with an image, or -1.
  int32_t last() const { return count_ == 0 ? -1 : last_; }
  // Calls f(record, offset) for every record, in ascending order.
  template <typename F>
  void ForEach(F f) const {
    if (tables_.empty()) {
      std::vector<std::pair<int32_t, int64_t>> sorted = few_;
      std::sort(sorted.begin(), sorted.end());
      for (const auto& [r, at] : sorted) f(r, at);
      return;
    }
    for (size_t t = 0; t < tables_.size(); ++t) {
      if (tables_[t] == nullptr) continue;
      for (size_t i = 0; i <= kMask; ++i) {
        const int64_t at = (*tables_[t])[i];
        if (at >= 0) f(static_cast<int32_t>(t << kShift | i), at);
      }
    }
  }
  // Takes every image of `newer` over the ones held here; `newer` ends empty.
  void TakeFrom(RecordOffsets& newer) {
    if (empty()) {
      std::swap(*this, newer);
      newer.clear();
      return;
    }
    if (newer.tables_.empty()) {
      for (const auto& [r, at] : newer.few_) Put(r, at);
      newer.clear();
      return;
    }
    for (size_t t = 0; t < newer.tables_.size(); ++t) {
      if (newer.tables_[t] == nullptr) continue;
      for (size_t i = 0; i <= kMask; ++i) {
        const int64_t at = (*newer.tables_[t])[i];
        if (at >= 0) Put(static_cast<int32_t>(t << kShift | i), at);
      }
      newer.tables_[t].reset();
    }
    newer.clear();
  }
  void clear() {
    few_.clear();
    std::vector<std::unique_ptr<Table>>().swap(tables_);
    count_ = 0;
    last_ = -1;
  }

 private:
  static constexpr size_t kFew = 64;
  static constexpr size_t kShift = 12;
  static constexpr size_t kMask = (size_t{1} << kShift) - 1;
  using Table = std::array<int64_t, kMask + 1>;

  void PutInTable(int32_t record, int64_t offset) {
    const auto table = static_cast<size_t>(record) >> kShift;
    if (table >= tables_.size()) tables_.resize(table + 1);
    if (tables_[table] == nullptr) {
      tables_[table] = std::make_unique<Table>();
      tables_[table]->fill(-1);
    }
    int64_t& at = (*tables_[table])[static_cast<size_t>(record) & kMask];
    if (at < 0) ++count_;
    at = offset;
  }

  std::vector<std::pair<int32_t, int64_t>> few_;  // while tables_ is empty
  std::vector<std::unique_ptr<Table>> tables_;
  size_t count_ = 0;
  int32_t last_ = -1;
};

struct RedoLog;

// One open record file. The DataFile (and the IndexFile holding it) stays where it is
// while the file is open.
struct OpenFileEntry {
  DataFile* file = nullptr;
  std::string name;            // the file's name, kept here so that no lookup needs `file`
  IndexFile* index = nullptr;  // the index this record file belongs to, if any
  // New images of records, not yet committed, held in memory.
  PendingImages pending;
  // Images of the command in progress already written to the log (a command that changes
  // more than memory should hold), and images of earlier commits the log holds that have
  // not reached the file yet. A read looks in `pending`, then `spilled`, then `logged`.
  RecordOffsets spilled;
  RecordOffsets logged;
  // The log of the file's directory, once a command has written to it.
  RedoLog* log = nullptr;
  // The status record as the last commit left it (record_size bytes), so that a commit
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
