/*
 * Wraps another file system and forwards calls to it, while making chosen calls fail, move fewer
 * bytes, or run out of simulated disk space. Calls that can be faulted first pass through Next,
 * which counts them and picks an armed fault. Separately, once tracking is on, Touch records a
 * file's state before a change, Sync and SyncDirectory move that record forward, and
 * DropUnsyncedWrites puts the base back to it, as a power cut might. The bookkeeping calls base_
 * directly, so it neither disturbs the counters nor triggers faults.
 */
#include "platform/testing/fault_file_system.h"

#include <algorithm>

#include "platform/files/dos_errors.h"

namespace tarno::platform {

FaultFileSystem::FaultFileSystem(FileSystem* base) : base_(base) {}

// nth is compared with the running count since the last ResetCounters, not since this call. With
// three reads already counted, nth 4 hits the next read, while nth 2 hits only if and_after is
// set.
void FaultFileSystem::FailNth(FaultOp op, int64_t nth, int error, bool and_after) {
  faults_.push_back(Fault{op, nth, and_after, false, error, 0});
}

void FaultFileSystem::ShortNth(FaultOp op, int64_t nth, size_t count, bool and_after) {
  // Only reads and writes move bytes, so a short fault on another operation is dropped.
  if (op != FaultOp::kRead && op != FaultOp::kWrite) return;
  faults_.push_back(Fault{op, nth, and_after, true, 0, count});
}

void FaultFileSystem::FailOpenOf(const std::string& path, int error) {
  failing_paths_[path] = error;
}

void FaultFileSystem::ClearFaults() {
  faults_.clear();
  failing_paths_.clear();
}

int64_t FaultFileSystem::Count(FaultOp op) const { return counts_[static_cast<size_t>(op)]; }

// Armed faults stay in place, so after a reset the same nth can fire again.
void FaultFileSystem::ResetCounters() {
  counts_.fill(0);
  injected_ = 0;
}

const FaultFileSystem::Fault* FaultFileSystem::Next(FaultOp op) {
  // Counted before matching, so the first call is number 1. A call that is then made to fail still
  // counts.
  int64_t n = ++counts_[static_cast<size_t>(op)];
  // The first match in the order of arming wins. The returned pointer points into faults_, so it
  // must not be kept across a call that arms or clears faults.
  for (const Fault& f : faults_) {
    if (f.op == op && (n == f.nth || (f.and_after && n > f.nth))) {
      ++injected_;
      return &f;
    }
  }
  return nullptr;
}

// Create and Open share the kOpen count. A numbered fault takes precedence over a failing path,
// and a call matching both is counted as one injection.
int FaultFileSystem::OpenFault(const std::string& path) {
  const Fault* f = Next(FaultOp::kOpen);
  if (f != nullptr) return f->error;
  auto it = failing_paths_.find(path);
  if (it == failing_paths_.end()) return 0;
  ++injected_;
  return it->second;
}

void FaultFileSystem::TrackDurability() {
  track_ = true;
  durable_.clear();
}

std::string FaultFileSystem::ReadAll(const std::string& path, bool* exists) {
  *exists = false;
  std::string bytes;
  FileHandle h = kNoHandle;
  if (base_->Open(path, FileAccess::kRead, FileSharing::kDenyNone, &h) != 0) return bytes;
  *exists = true;
  int64_t size = 0;
  if (base_->Size(h, &size) == 0 && size > 0) {
    bytes.resize(static_cast<size_t>(size));
    const PositionedResult r = base_->ReadAt(h, 0, bytes.data(), bytes.size());
    // Keeps only the bytes really read, so a short read leaves no zero padding in the snapshot.
    bytes.resize(r.moved);
  }
  base_->Close(h);
  return bytes;
}

void FaultFileSystem::Touch(const std::string& path) {
  // Only the first touch takes a snapshot. A later one would record unsynced changes as if they
  // had survived.
  if (!track_ || durable_.count(path) != 0) return;
  Durable d;
  d.bytes = ReadAll(path, &d.exists);
  durable_.emplace(path, std::move(d));
}

void FaultFileSystem::DropUnsyncedWrites() {
  for (const auto& [path, d] : durable_) {
    // A new file that was synced, but whose directory was not, still has exists false here and is
    // deleted.
    if (!d.exists) {
      base_->Delete(path);
      continue;
    }
    FileHandle h = kNoHandle;
    if (base_->Create(path, &h) != 0) continue;
    if (!d.bytes.empty()) base_->WriteAt(h, 0, d.bytes.data(), d.bytes.size());
    base_->Close(h);
  }
  durable_.clear();
  // Handles still open lose their path, so syncing them no longer updates a record. Tracking
  // itself stays on.
  paths_.clear();
}

// A negative value means no limit.
void FaultFileSystem::SetFreeSpace(int64_t bytes) { free_space_ = bytes; }

void FaultFileSystem::GiveBack(int64_t bytes) {
  if (free_space_ >= 0 && bytes > 0) free_space_ += bytes;
}

size_t FaultFileSystem::Fit(FileHandle handle, int64_t end, size_t count) {
  if (free_space_ < 0) return count;
  int64_t size = 0;
  if (base_->Size(handle, &size) != 0) return count;
  const auto reserved = reserved_end_.find(handle);
  // Space up to the reserved end was already charged by Reserve, so only growth past both it and
  // the file size costs anything.
  const int64_t have = std::max(size, reserved != reserved_end_.end() ? reserved->second : 0);
  const int64_t growth = end - have;
  if (growth <= 0) return count;
  const int64_t fits = std::min(growth, free_space_);
  free_space_ -= fits;
  // With size 100, nothing reserved and 10 free, writing 50 bytes at 80 ends at 130: growth is 30,
  // 10 fit, and 50 - 20 = 30 bytes may be written, ending at 110.
  return count - static_cast<size_t>(growth - fits);
}

int FaultFileSystem::Create(const std::string& path, FileHandle* handle) {
  *handle = kNoHandle;
  if (int e = OpenFault(path); e != 0) return e;
  Touch(path);
  // The old size must be read before the base call replaces the file, so that its space can be
  // given back.
  const PathStatus before = free_space_ >= 0 ? base_->Inspect(path) : PathStatus{};
  const int r = base_->Create(path, handle);
  if (r == 0) GiveBack(before.size);
  if (r == 0 && track_) paths_[*handle] = path;
  return r;
}

int FaultFileSystem::Open(const std::string& path, FileAccess access, FileSharing sharing,
                          FileHandle* handle) {
  *handle = kNoHandle;
  if (int e = OpenFault(path); e != 0) return e;
  Touch(path);
  const int r = base_->Open(path, access, sharing, handle);
  if (r == 0 && track_) paths_[*handle] = path;
  return r;
}

int FaultFileSystem::Read(FileHandle handle, void* buffer, size_t count, size_t* moved) {
  *moved = 0;
  const Fault* f = Next(FaultOp::kRead);
  if (f != nullptr && !f->is_short) return f->error;
  if (f != nullptr) count = std::min(count, f->count);
  return base_->Read(handle, buffer, count, moved);
}

PositionedResult FaultFileSystem::ReadAt(FileHandle handle, int64_t offset, void* buffer,
                                         size_t count) {
  PositionedResult r;
  // A positioned call counts as a seek and then a transfer. If the seek is made to fail, the
  // transfer is not counted.
  if (const Fault* f = Next(FaultOp::kSeek); f != nullptr) {
    r.seek_error = f->error;
    return r;
  }
  const Fault* f = Next(FaultOp::kRead);
  if (f != nullptr && !f->is_short) {
    r.error = f->error;
    return r;
  }
  if (f != nullptr) count = std::min(count, f->count);
  return base_->ReadAt(handle, offset, buffer, count);
}

PositionedResult FaultFileSystem::WriteAt(FileHandle handle, int64_t offset, const void* buffer,
                                          size_t count) {
  PositionedResult r;
  if (const Fault* f = Next(FaultOp::kSeek); f != nullptr) {
    r.seek_error = f->error;
    return r;
  }
  const Fault* f = Next(FaultOp::kWrite);
  if (f != nullptr && !f->is_short) {
    r.error = f->error;
    return r;
  }
  if (f != nullptr) count = std::min(count, f->count);
  // The short fault has already cut count, so only the shortened length is charged.
  const size_t fits = Fit(handle, offset + static_cast<int64_t>(count), count);
  PositionedResult done = base_->WriteAt(handle, offset, buffer, fits);
  // A full disk reports an error along with the bytes moved, whereas a short fault moves fewer
  // bytes without adding an error.
  if (fits < count && done.error == 0) done.error = kDosDiskFull;
  return done;
}

int FaultFileSystem::Write(FileHandle handle, const void* buffer, size_t count, size_t* moved) {
  *moved = 0;
  const Fault* f = Next(FaultOp::kWrite);
  if (f != nullptr && !f->is_short) return f->error;
  if (f != nullptr) count = std::min(count, f->count);
  int64_t position = 0;
  size_t fits = count;
  // Asks the base for the position, so this seek is not counted as kSeek.
  if (free_space_ >= 0 && base_->Seek(handle, 0, SeekOrigin::kCurrent, &position) == 0) {
    fits = Fit(handle, position + static_cast<int64_t>(count), count);
  }
  const int r = base_->Write(handle, buffer, fits, moved);
  return r == 0 && fits < count ? kDosDiskFull : r;
}

int FaultFileSystem::Seek(FileHandle handle, int64_t offset, SeekOrigin origin, int64_t* position) {
  *position = 0;
  if (const Fault* f = Next(FaultOp::kSeek)) return f->error;
  return base_->Seek(handle, offset, origin, position);
}

int FaultFileSystem::Size(FileHandle handle, int64_t* size) { return base_->Size(handle, size); }

int FaultFileSystem::Truncate(FileHandle handle, int64_t size) {
  if (const Fault* f = Next(FaultOp::kTruncate)) return f->error;
  int64_t before = 0;
  if (free_space_ >= 0 && base_->Size(handle, &before) == 0) {
    const auto reserved = reserved_end_.find(handle);
    // With size 100 and space reserved to 200, truncating to 50 gives back 150.
    if (reserved != reserved_end_.end()) before = std::max(before, reserved->second);
  }
  const int r = base_->Truncate(handle, size);
  if (r == 0) {
    reserved_end_.erase(handle);
    GiveBack(before - size);
  }
  return r;
}

int FaultFileSystem::Close(FileHandle handle) {
  paths_.erase(handle);
  reserved_end_.erase(handle);
  const Fault* f = Next(FaultOp::kClose);
  // The base handle is closed even when a fault is reported, so an injected failure does not leak
  // it.
  int r = base_->Close(handle);
  return f != nullptr ? f->error : r;
}

int FaultFileSystem::Commit(FileHandle handle) {
  if (const Fault* f = Next(FaultOp::kCommit)) return f->error;
  return base_->Commit(handle);
}

int FaultFileSystem::Sync(FileHandle handle) {
  if (const Fault* f = Next(FaultOp::kSync)) return f->error;
  const int r = base_->Sync(handle);
  if (r == 0 && track_) {
    auto it = paths_.find(handle);
    if (it != paths_.end()) {
      bool exists = false;
      std::string bytes = ReadAll(it->second, &exists);
      // Syncing a file secures its contents only; whether its name survives is left to
      // SyncDirectory.
      if (exists) durable_[it->second].bytes = std::move(bytes);
    }
  }
  return r;
}

int FaultFileSystem::SyncDirectory(const std::string& path) {
  if (const Fault* f = Next(FaultOp::kSyncDir)) return f->error;
  const int r = base_->SyncDirectory(path);
  if (r == 0 && track_) {
    const std::string prefix = path.empty() || path == "." ? "" : path + "/";
    for (auto& [name, d] : durable_) {
      const size_t slash = name.rfind('/');
      const std::string dir = slash == std::string::npos ? "" : name.substr(0, slash + 1);
      // For path "a/b", "a/b/c" matches but "a/b/x/c" does not. Only existence is updated: a new
      // file whose contents were never synced comes back empty.
      if (dir == prefix) d.exists = base_->Exists(name);
    }
  }
  return r;
}

int FaultFileSystem::Delete(const std::string& path) {
  // The snapshot lets DropUnsyncedWrites bring the file back unless its directory is synced after
  // the delete.
  Touch(path);
  const PathStatus before = free_space_ >= 0 ? base_->Inspect(path) : PathStatus{};
  const int r = base_->Delete(path);
  if (r == 0) GiveBack(before.size);
  return r;
}

int FaultFileSystem::Rename(const std::string& from, const std::string& to) {
  // Both names change, so both need their earlier state recorded before the base call.
  Touch(from);
  Touch(to);
  return base_->Rename(from, to);
}

int FaultFileSystem::ReplaceFile(const std::string& from, const std::string& to) {
  Touch(from);
  Touch(to);
  return base_->ReplaceFile(from, to);
}

bool FaultFileSystem::Exists(const std::string& path) { return base_->Exists(path); }

PathStatus FaultFileSystem::Inspect(const std::string& path) { return base_->Inspect(path); }

int FaultFileSystem::LockFolder(const std::string& path, bool exclusive, FileHandle* handle) {
  return base_->LockFolder(path, exclusive, handle);
}

int FaultFileSystem::UnlockFolder(FileHandle handle) { return base_->UnlockFolder(handle); }

int FaultFileSystem::Reserve(FileHandle handle, int64_t offset, int64_t length) {
  if (free_space_ >= 0) {
    int64_t size = 0;
    if (base_->Size(handle, &size) != 0) return kDosInvalidHandle;
    int64_t& reserved = reserved_end_[handle];
    const int64_t growth = offset + length - std::max(size, reserved);
    // Unlike a write, which may fit in part, a reservation is refused whole and charges nothing.
    if (growth > free_space_) return kDosDiskFull;
    if (growth > 0) {
      free_space_ -= growth;
      // Remembered so that Fit does not charge writes inside this range again. Close and a
      // successful Truncate forget it.
      reserved = offset + length;
    }
  }
  return base_->Reserve(handle, offset, length);
}

// Region locks go straight to the base, with no count and no fault.
int FaultFileSystem::LockRegion(FileHandle handle, int64_t offset, int64_t length) {
  return base_->LockRegion(handle, offset, length);
}

int FaultFileSystem::UnlockRegion(FileHandle handle, int64_t offset, int64_t length) {
  return base_->UnlockRegion(handle, offset, length);
}

int FaultFileSystem::TestRegion(FileHandle handle, int64_t offset, int64_t length, bool for_write) {
  return base_->TestRegion(handle, offset, length, for_write);
}

}  // namespace tarno::platform
