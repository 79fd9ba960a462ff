/*
 * Keeps files as byte strings in memory and serves them through numbered handles. A path leads to
 * a shared node holding the bytes and the region locks, and a handle adds its own access mode and
 * position to such a node. Several handles can therefore see each other's writes at once, while
 * renaming or deleting a path leaves open handles on their node. Calls that take a file handle
 * look it up first and answer kDosInvalidHandle when it is not open. Region locks are only
 * compared with other locks; Read and Write do not consult them.
 */
#include "platform/testing/memory_file_system.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "platform/files/dos_errors.h"

namespace tarno::platform {

MemoryFileSystem::MemoryFileSystem() = default;
MemoryFileSystem::~MemoryFileSystem() = default;

// The pointer refers into the handle map, so it stays good while other handles come and go, but
// not past Close of this one.
MemoryFileSystem::OpenFile* MemoryFileSystem::Find(FileHandle handle) {
  auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : &it->second;
}

// Does not check for exhausted handle numbers: callers compare next_handle_ with its maximum
// first, since the increment here must not overflow.
FileHandle MemoryFileSystem::AddHandle(std::shared_ptr<Node> node, FileAccess access) {
  FileHandle h = next_handle_++;
  handles_.emplace(h, OpenFile{std::move(node), access, 0});
  return h;
}

int MemoryFileSystem::Create(const std::string& path, FileHandle* handle) {
  *handle = kNoHandle;
  if (path.empty()) return kDosPathNotFound;
  // Tested before the map is touched, so running out of handles neither creates an entry nor
  // empties an existing file.
  if (next_handle_ == std::numeric_limits<FileHandle>::max()) return kDosTooManyOpenFiles;
  std::shared_ptr<Node>& node = files_[path];
  // Truncating keeps the node, so handles already open on the file see the new length,
  // as they would on POSIX.
  if (node == nullptr) node = std::make_shared<Node>();
  node->bytes.clear();
  *handle = AddHandle(node, FileAccess::kReadWrite);
  return kDosOk;
}

int MemoryFileSystem::Open(const std::string& path, FileAccess access, FileSharing /*sharing*/,
                           FileHandle* handle) {
  *handle = kNoHandle;
  if (path.empty()) return kDosPathNotFound;
  auto it = files_.find(path);
  if (it == files_.end()) return kDosFileNotFound;
  if (next_handle_ == std::numeric_limits<FileHandle>::max()) return kDosTooManyOpenFiles;
  *handle = AddHandle(it->second, access);
  return kDosOk;
}

int MemoryFileSystem::Read(FileHandle handle, void* buffer, size_t count, size_t* moved) {
  *moved = 0;
  OpenFile* f = Find(handle);
  if (f == nullptr) return kDosInvalidHandle;
  if (f->access == FileAccess::kWrite) return kDosAccessDenied;
  const std::string& bytes = f->node->bytes;
  int64_t size = static_cast<int64_t>(bytes.size());
  // Reading at or past the end succeeds with nothing moved. It also keeps the subtraction below
  // positive, so its cast to size_t cannot wrap.
  if (f->position >= size) return kDosOk;
  size_t n = std::min(count, static_cast<size_t>(size - f->position));
  if (n > 0) std::memcpy(buffer, bytes.data() + f->position, n);
  f->position += static_cast<int64_t>(n);
  *moved = n;
  return kDosOk;
}

int MemoryFileSystem::Write(FileHandle handle, const void* buffer, size_t count, size_t* moved) {
  *moved = 0;
  OpenFile* f = Find(handle);
  if (f == nullptr) return kDosInvalidHandle;
  if (f->access == FileAccess::kRead) return kDosAccessDenied;
  // Leaves before the growth below: an empty write past the end does not extend the file.
  if (count == 0) return kDosOk;
  // The count is bounded first so that its cast and the subtraction stay in range. With the
  // position at kMaxFileSize - 10, a write of 10 bytes passes and one of 11 is refused whole.
  if (count > static_cast<size_t>(kMaxFileSize) ||
      f->position > kMaxFileSize - static_cast<int64_t>(count)) {
    return kDosGeneralFailure;
  }
  std::string& bytes = f->node->bytes;
  size_t end = static_cast<size_t>(f->position) + count;
  try {
    // Only ever grows; a write inside the file keeps the tail. A gap left by Seek is filled with
    // zeros: size 3, position 10 and count 2 give size 12 with bytes 3 to 9 zero. If memory runs
    // out, contents and position stay as they were.
    if (bytes.size() < end) bytes.resize(end, '\0');
  } catch (const std::bad_alloc&) {
    return kDosNotEnoughMemory;
  }
  std::memcpy(bytes.data() + f->position, buffer, count);
  f->position = static_cast<int64_t>(end);
  *moved = count;
  return kDosOk;
}

int MemoryFileSystem::Seek(FileHandle handle, int64_t offset, SeekOrigin origin,
                           int64_t* position) {
  *position = 0;
  OpenFile* f = Find(handle);
  if (f == nullptr) return kDosInvalidHandle;
  int64_t base = origin == SeekOrigin::kStart     ? 0
                 : origin == SeekOrigin::kCurrent ? f->position
                                                  : static_cast<int64_t>(f->node->bytes.size());
  // Checked before adding, so an outside offset cannot overflow.
  if (offset < -base || (offset > 0 && base > std::numeric_limits<int64_t>::max() - offset)) {
    return kDosGeneralFailure;
  }
  // The position may lie beyond the end without changing the file; only a later Write grows it.
  f->position = base + offset;
  *position = f->position;
  return kDosOk;
}

int MemoryFileSystem::Size(FileHandle handle, int64_t* size) {
  *size = 0;
  OpenFile* f = Find(handle);
  if (f == nullptr) return kDosInvalidHandle;
  *size = static_cast<int64_t>(f->node->bytes.size());
  return kDosOk;
}

// Cuts or extends with zeros. No handle's position moves, so one may be left past the new end.
int MemoryFileSystem::Truncate(FileHandle handle, int64_t size) {
  OpenFile* f = Find(handle);
  if (f == nullptr) return kDosInvalidHandle;
  if (f->access == FileAccess::kRead) return kDosAccessDenied;
  if (size < 0 || size > kMaxFileSize) return kDosGeneralFailure;
  try {
    f->node->bytes.resize(static_cast<size_t>(size), '\0');
  } catch (const std::bad_alloc&) {
    return kDosNotEnoughMemory;
  }
  return kDosOk;
}

int MemoryFileSystem::Close(FileHandle handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return kDosInvalidHandle;
  // Must precede the erase, which destroys the entry holding the node. Otherwise the locks would
  // outlive their owner on a node that others still share, and no handle could release them.
  DropLocks(it->second.node.get(), handle, 0, std::numeric_limits<int64_t>::max());
  handles_.erase(it);
  return kDosOk;
}

int MemoryFileSystem::Commit(FileHandle handle) {
  return Find(handle) == nullptr ? kDosInvalidHandle : kDosOk;
}

int MemoryFileSystem::Sync(FileHandle handle) {
  if (Find(handle) == nullptr) return kDosInvalidHandle;
  ++sync_count_;
  return kDosOk;
}

int MemoryFileSystem::SyncDirectory(const std::string& /*path*/) {
  ++sync_count_;
  return kDosOk;
}

int MemoryFileSystem::Delete(const std::string& path) {
  if (path.empty()) return kDosPathNotFound;
  // Open handles keep their node: the bytes live on until the last one closes.
  return files_.erase(path) == 0 ? kDosFileNotFound : kDosOk;
}

int MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return kDosPathNotFound;
  auto it = files_.find(from);
  if (it == files_.end()) return kDosFileNotFound;
  if (files_.count(to) != 0) return kDosAccessDenied;
  // Taken out before the erase invalidates the iterator. The node itself moves to the new name, so
  // open handles and locks go with it.
  std::shared_ptr<Node> node = std::move(it->second);
  files_.erase(it);
  files_.emplace(to, std::move(node));
  return kDosOk;
}

int MemoryFileSystem::ReplaceFile(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return kDosPathNotFound;
  auto it = files_.find(from);
  if (it == files_.end()) return kDosFileNotFound;
  std::shared_ptr<Node> node = std::move(it->second);
  files_.erase(it);
  // Handles open on the replaced file keep its old node and go on seeing the old bytes.
  files_[to] = std::move(node);
  return kDosOk;
}

bool MemoryFileSystem::Exists(const std::string& path) { return files_.count(path) != 0; }

int MemoryFileSystem::LockFolder(const std::string& path, bool exclusive, FileHandle* handle) {
  *handle = kNoHandle;
  auto foreign = foreign_folder_locks_.find(path);
  if (foreign != foreign_folder_locks_.end() && (exclusive || foreign->second)) {
    return kDosAccessDenied;
  }
  if (next_handle_ == std::numeric_limits<FileHandle>::max()) return kDosTooManyOpenFiles;
  *handle = next_handle_++;
  // Folder handles draw on the same counter as file handles, so the two never share a number, but
  // they live in a map of their own: Close does not accept them and OpenHandleCount leaves them
  // out.
  folder_locks_[*handle] = FolderLock{path, exclusive};
  return kDosOk;
}

int MemoryFileSystem::UnlockFolder(FileHandle handle) {
  return folder_locks_.erase(handle) != 0 ? kDosOk : kDosInvalidHandle;
}

void MemoryFileSystem::SetForeignFolderLock(const std::string& path, bool exclusive) {
  // Replaces an earlier entry for the folder. Only later LockFolder calls look at it; locks
  // already granted stay.
  foreign_folder_locks_[path] = exclusive;
}

void MemoryFileSystem::ClearForeignFolderLock(const std::string& path) {
  foreign_folder_locks_.erase(path);
}

int MemoryFileSystem::LockRegion(FileHandle handle, int64_t offset, int64_t length) {
  OpenFile* f = Find(handle);
  if (f == nullptr) return kDosInvalidHandle;
  if (offset < 0 || length <= 0 || length > std::numeric_limits<int64_t>::max() - offset) {
    return kDosGeneralFailure;
  }
  int64_t end = offset + length;
  // The handle's access decides the kind of lock: read-only handles share a region with each
  // other, others exclude every other owner.
  bool shared = f->access == FileAccess::kRead;
  Node* node = f->node.get();
  for (const Lock& l : node->locks) {
    // Ranges are half-open, so [0, 10) and [10, 20) do not overlap.
    bool overlaps = l.begin < end && offset < l.end;
    if (overlaps && l.owner != handle && !(l.shared && shared)) return kDosLockViolation;
  }
  // A handle's new lock replaces whatever it held over the same bytes.
  DropLocks(node, handle, offset, end);
  node->locks.push_back(Lock{handle, offset, end, shared});
  return kDosOk;
}

int MemoryFileSystem::UnlockRegion(FileHandle handle, int64_t offset, int64_t length) {
  OpenFile* f = Find(handle);
  if (f == nullptr) return kDosInvalidHandle;
  if (offset < 0 || length <= 0 || length > std::numeric_limits<int64_t>::max() - offset) {
    return kDosGeneralFailure;
  }
  DropLocks(f->node.get(), handle, offset, offset + length);
  return kDosOk;
}

int MemoryFileSystem::TestRegion(FileHandle handle, int64_t offset, int64_t length,
                                 bool for_write) {
  OpenFile* f = Find(handle);
  if (f == nullptr) return kDosInvalidHandle;
  if (offset < 0 || length <= 0 || length > std::numeric_limits<int64_t>::max() - offset) {
    return kDosGeneralFailure;
  }
  const int64_t end = offset + length;
  for (const Lock& l : f->node->locks) {
    const bool overlaps = l.begin < end && offset < l.end;
    // Asks without locking. A write is stopped by any other owner's lock, a read only by an
    // exclusive one; the handle's own locks never count.
    if (overlaps && l.owner != handle && (for_write || !l.shared)) return kDosLockViolation;
  }
  return kDosOk;
}

bool MemoryFileSystem::SetForeignLock(const std::string& path, int64_t offset, int64_t length) {
  auto it = files_.find(path);
  if (it == files_.end() || offset < 0 || length <= 0 ||
      length > std::numeric_limits<int64_t>::max() - offset) {
    return false;
  }
  // Added without a conflict check, even over locks that handles hold. The owner value is
  // negative, so it never equals a handle, which is why this lock blocks them all.
  it->second->locks.push_back(Lock{kForeignOwner, offset, offset + length, false});
  return true;
}

void MemoryFileSystem::ClearForeignLocks(const std::string& path) {
  auto it = files_.find(path);
  if (it == files_.end()) return;
  DropLocks(it->second.get(), kForeignOwner, 0, std::numeric_limits<int64_t>::max());
}

// Removes [begin, end) from the locks `owner` holds, splitting a lock that covers more.
void MemoryFileSystem::DropLocks(Node* node, FileHandle owner, int64_t begin, int64_t end) {
  std::vector<Lock> kept;
  for (const Lock& l : node->locks) {
    // Locks of other owners, or merely touching the range, are kept whole.
    if (l.owner != owner || l.end <= begin || end <= l.begin) {
      kept.push_back(l);
      continue;
    }
    // Up to two pieces survive: dropping [40, 60) from a lock on [0, 100) leaves [0, 40) and [60,
    // 100), while a lock inside the range vanishes.
    if (l.begin < begin) kept.push_back(Lock{owner, l.begin, begin, l.shared});
    if (end < l.end) kept.push_back(Lock{owner, end, l.end, l.shared});
  }
  node->locks = std::move(kept);
}

void MemoryFileSystem::SetContents(const std::string& path, std::string bytes) {
  std::shared_ptr<Node>& node = files_[path];
  if (node == nullptr) node = std::make_shared<Node>();
  // An existing node is reused, so open handles see the new bytes at their unchanged positions.
  node->bytes = std::move(bytes);
}

std::optional<std::string> MemoryFileSystem::Contents(const std::string& path) const {
  auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  return it->second->bytes;
}

std::vector<std::string> MemoryFileSystem::FileNames() const {
  std::vector<std::string> names;
  for (const auto& [name, node] : files_) names.push_back(name);
  return names;
}

int MemoryFileSystem::OpenHandleCount() const { return static_cast<int>(handles_.size()); }

}  // namespace tarno::platform
