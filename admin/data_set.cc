/*
 * Finds the files of a data folder, reads their status records, holds them against other programs
 * and scans their records. A command resolves the paths first, takes a DataSetHold on them, and
 * then may run a RecordScan, which starts from ReadFileFigures. The hold has two layers: the
 * folder's lock, then an open handle on each file that exists. All file access goes through the
 * current platform file system and reports DOS codes, which DosErrorText turns into words.
 */
#include "admin/data_set.h"

#include <algorithm>

#include "ballistics/file_set.h"
#include "engine/errors.h"
#include "engine/set_lock.h"
#include "platform/files/dos_errors.h"
#include "platform/files/host_paths.h"
#include "support/dos_paths.h"

namespace tarno::admin {
namespace {

platform::FileSystem* Fs() { return platform::CurrentFileSystem(); }

}  // namespace

// On a name that is too long `paths` has already been filled, so use it only when the result is
// true.
bool ResolveDataSet(const std::string& argument, DataSetPaths* paths, std::string* why) {
  const std::string given = argument.empty() ? "." : argument;
  if (given.find(' ') != std::string::npos) {
    *why = "the data folder \"" + given + "\" has a blank in its name, which the program drops";
    return false;
  }
  std::string folder = support::NormalizePath(given);
  if (folder.empty()) {
    *why = "the data folder \"" + given + "\" cannot be resolved";
    return false;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // The file names come from the description of file 1 and its first index, not from text repeated
  // here, so the commands and the file set agree on them.
  const ballistics::FileSpec& spec = ballistics::FileSpecOf(1);
  const std::string prefix = ballistics::DataPathPrefix(folder);
  paths->folder = folder;
  paths->data = prefix + spec.data_name;
  paths->index = prefix + spec.indexes[0].file_name;
  if (paths->data.size() > engine::kFileNameMax || paths->index.size() > engine::kFileNameMax) {
    *why = "the data folder's name is longer than the program's file names allow";
    return false;
  }
  return true;
}

// The fields are filled in stages and a failure leaves the later ones at their defaults. Test
// `whole` before relying on `status`: the status may have been decoded and still be out of range.
FileFigures ReadFileFigures(const std::string& path) {
  FileFigures f;
  if (platform::PathKindOf(path) == platform::PathKind::kNone) return f;
  f.exists = true;
  platform::FileHandle h = platform::kNoHandle;
  f.open_error =
      Fs()->Open(path, platform::FileAccess::kRead, platform::FileSharing::kDenyNone, &h);
  if (f.open_error != 0) return f;
  uint8_t head[engine::StatusRecord::kEncodedSize];
  platform::PositionedResult r{};
  if (Fs()->Size(h, &f.size) == 0 && f.size >= static_cast<int64_t>(sizeof head)) {
    r = Fs()->ReadAt(h, 0, head, sizeof head);
    if (r.seek_error == 0 && r.error == 0 && r.moved == sizeof head) {
      f.status = engine::StatusRecord::DecodeFrom(head);
      // The record size is read from the file itself, so it is checked against the engine's limits
      // and the file must hold at least one record of that size.
      f.whole = f.status.record_size >= engine::kMinRecordSize &&
                f.status.record_size <= engine::kMaxRecordSize && f.size >= f.status.record_size;
    }
  }
  Fs()->Close(h);
  return f;
}

DataSetHold::~DataSetHold() { Release(); }

// Undoes Take in reverse: the handles go first and the folder's lock last, so that whoever gets
// the lock next does not meet files still open here. A second call finds both empty and does
// nothing. why_ is left alone, so a message survives the release.
void DataSetHold::Release() {
  for (platform::FileHandle h : handles_) Fs()->Close(h);
  handles_.clear();
  if (!held_.empty()) engine::ReleaseFileSet(held_);
  held_.clear();
}

// With any outcome but kHeld nothing stays held: each failure after the lock is taken goes through
// Release.
DataSetHold::Outcome DataSetHold::Take(const DataSetPaths& paths, Mode mode) {
  Release();
  why_.clear();
  // The folder's lock first, as the program takes it: while another program holds the
  // set, nothing of it is opened, read or recovered here.
  const int lock = engine::HoldFileSet(paths.data);
  if (lock == platform::kDosAccessDenied) {
    why_ = paths.folder + " is in use by another program";
    return Outcome::kBusy;
  }
  if (lock != 0) {
    why_ = paths.folder + " cannot be used: " + DosErrorText(lock);
    return Outcome::kUnusable;
  }
  // Set only once the lock is ours, since Release takes a non-empty held_ as a lock to give back.
  held_ = paths.data;
  for (const std::string* path : {&paths.data, &paths.index}) {
    const platform::PathKind kind = platform::PathKindOf(*path);
    if (kind == platform::PathKind::kNone) continue;
    if (kind != platform::PathKind::kFile) {
      why_ = *path + " is not a file";
      Release();
      return Outcome::kUnusable;
    }
    // Only a writer can hold the set against others, so a file this program may not
    // write is one nobody holds: refusing it is its permissions, not a lock.
    const bool writable = platform::IsWritableFile(*path);
    // A read-only file is refused here for writing; a reading hold goes on and opens it.
    if (mode == Mode::kWrite && !writable) {
      why_ = *path + " cannot be written";
      Release();
      return Outcome::kUnusable;
    }
    platform::FileHandle h = platform::kNoHandle;
    const int code = mode == Mode::kWrite ? Fs()->Open(*path, platform::FileAccess::kReadWrite,
                                                       platform::FileSharing::kCompatibility, &h)
                                          : Fs()->Open(*path, platform::FileAccess::kRead,
                                                       platform::FileSharing::kDenyNone, &h);
    if (code != 0) {
      Release();
      // Access denied has two meanings. On a file this program may write, it is another program's
      // sharing lock, hence kBusy; on one it may not write, it is permissions, hence kUnusable.
      if (code == platform::kDosAccessDenied && writable) {
        why_ = paths.folder + " is in use by another program";
        return Outcome::kBusy;
      }
      why_ = *path + " cannot be opened: " + DosErrorText(code);
      return Outcome::kUnusable;
    }
    handles_.push_back(h);
  }
  return Outcome::kHeld;
}

std::string DosErrorText(int code) {
  return std::string(engine::EngineErrorText(code)) + " (error " + std::to_string(code) + ")";
}

RecordScan::~RecordScan() {
  if (handle_ != platform::kNoHandle) Fs()->Close(handle_);
}

// Meant for one call on a fresh object, since the position, block and error are not reset. The
// file is opened twice: ReadFileFigures closes its own handle, and the one opened below serves
// Next until the destructor.
bool RecordScan::Open(const std::string& path, int record_size, std::string* why) {
  figures_ = ReadFileFigures(path);
  if (!figures_.exists) {
    *why = path + " does not exist";
    return false;
  }
  if (figures_.open_error != 0) {
    *why = path + " cannot be opened: " + DosErrorText(figures_.open_error);
    return false;
  }
  if (!figures_.whole) {
    *why = path + " is shorter than its status record";
    return false;
  }
  if (figures_.status.record_size != record_size) {
    *why = path + " holds records of " + std::to_string(figures_.status.record_size) +
           " bytes, not " + std::to_string(record_size) + ": it is not this program's data file";
    return false;
  }
  const int code =
      Fs()->Open(path, platform::FileAccess::kRead, platform::FileSharing::kDenyNone, &handle_);
  if (code != 0) {
    *why = path + " cannot be opened: " + DosErrorText(code);
    return false;
  }
  record_size_ = record_size;
  // A partial record at the end is not counted: 1000 bytes in records of 300 give 3. The count is
  // fixed here, so growth after this point is not followed.
  count_ = figures_.size / record_size;
  return true;
}

bool RecordScan::Next(int32_t* record, const uint8_t** bytes) {
  constexpr int64_t kBlockRecords = 256;
  if (next_ >= count_ || error_ != 0) return false;
  // Both block fields start at 0, so the first call loads a block. With a count of 600 the blocks
  // begin at records 1, 257 and 513 and hold 256, 256 and 87 records; record 0, the status record,
  // is never handed out.
  if (next_ >= block_first_ + block_records_) {
    block_first_ = next_;
    block_records_ = std::min(kBlockRecords, count_ - next_);
    // The next block reuses this buffer, which is why the bytes given to the caller last only
    // until the next call.
    block_.resize(static_cast<size_t>(block_records_ * record_size_));
    const platform::PositionedResult r =
        Fs()->ReadAt(handle_, block_first_ * record_size_, block_.data(), block_.size());
    error_ = r.seek_error != 0 ? r.seek_error : r.error;
    // Fewer bytes than asked for, with no error code, would leave old or zero bytes in the block,
    // so it counts as a read error. error_ then stays set and later calls return false at once.
    if (error_ == 0 && r.moved != block_.size()) error_ = engine::kErrDiskRead;
    if (error_ != 0) return false;
  }
  *record = static_cast<int32_t>(next_);
  *bytes = block_.data() + (next_ - block_first_) * record_size_;
  ++next_;
  return true;
}

}  // namespace tarno::admin
