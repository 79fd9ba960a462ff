#include "platform/files/file_system.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include "platform/files/dos_errors.h"

namespace tarno::platform {
namespace {

// The file system the program uses: the POSIX one unless a test installed another.
struct FileSystemState {
  FileSystem* current = nullptr;
};

FileSystemState& State() {
  static FileSystemState state;
  return state;
}

int Errno() { return DosErrorFromErrno(errno); }

// A failed transfer on a descriptor that is open but was opened for the other
// direction: POSIX says EBADF, DOS says "access denied".
int TransferError(int fd) {
  if (errno == EBADF && fcntl(fd, F_GETFL) != -1) return kDosAccessDenied;
  return Errno();
}

// A positioned transfer that failed where Seek would have failed (a handle that is not
// open, or one that cannot seek) reports that as its positioning.
bool PositioningFailed(int fd, int err) {
  return err == ESPIPE || (err == EBADF && fcntl(fd, F_GETFL) == -1);
}

bool ValidRange(int64_t offset, int64_t length) {
  return offset >= 0 && length > 0 && length <= std::numeric_limits<off_t>::max() - offset;
}

// A file that only this program works on (opened without deny-none sharing) is also
// mapped into memory, and positioned transfers that lie wholly inside its length copy to
// and from the mapping: the same page cache as pread and pwrite, without a system call
// per record. Everything else (transfers that reach past the end and so grow or cut
// short, sequential reads and writes, files opened for sharing) goes through the
// descriptor. The mapping reserves more address space than the file holds, so that a
// growing file is remapped only when it doubles; no byte past the known length is ever
// touched.
//
// The mapped pages a program touches count in its resident memory for as long as the file
// stays mapped, so the mapped files together are kept to a budget (kMappingBudget unless
// SetMappingBudget chose another): a small set of files lives in memory whole, and a file
// whose growth would take the mapped files past the budget is unmapped and read and written
// through its descriptor from then on, until it is closed. A big file then costs the process
// no more memory than a file read with pread.
struct Mapping {
  bool eligible = false;  // opened through Create or Open without deny-none sharing
  bool writable = false;  // opened for reading and writing
  char* base = nullptr;   // the mapping, or null
  size_t capacity = 0;    // bytes of address space mapped
  int64_t size = -1;      // the file's length as last known; -1 = to be asked
  int64_t counted = 0;    // the length counted against the budget
};

constexpr size_t kMinMapping = size_t{1} << 20;

class Mappings {
 public:
  Mapping* Find(int fd) {
    if (fd < 0 || static_cast<size_t>(fd) >= table_.size()) return nullptr;
    Mapping& m = table_[static_cast<size_t>(fd)];
    return m.eligible ? &m : nullptr;
  }

  void Start(int fd, bool writable) {
    if (fd < 0) return;
    if (static_cast<size_t>(fd) >= table_.size()) table_.resize(static_cast<size_t>(fd) + 1);
    Release(fd);
    Mapping& m = table_[static_cast<size_t>(fd)];
    m.eligible = true;
    m.writable = writable;
  }

  void Release(int fd) {
    if (fd < 0 || static_cast<size_t>(fd) >= table_.size()) return;
    Mapping& m = table_[static_cast<size_t>(fd)];
    if (m.base != nullptr) munmap(m.base, m.capacity);
    mapped_bytes_ -= m.counted;
    m = Mapping();
  }

  size_t SetBudget(size_t bytes) {
    const size_t previous = budget_;
    budget_ = bytes;
    return previous;
  }

  // A file was cut short (created over an existing one): no length known before may be
  // trusted, for any handle that may name the same file.
  void ForgetSizes() {
    for (Mapping& m : table_) m.size = -1;
  }

  // The mapped bytes [offset, offset + count) of the file, or null when the range is not
  // wholly inside the file or cannot be mapped.
  char* Range(int fd, Mapping& m, int64_t offset, size_t count) {
    if (offset < 0 || count > static_cast<size_t>(std::numeric_limits<int64_t>::max() - offset)) {
      return nullptr;
    }
    const int64_t end = offset + static_cast<int64_t>(count);
    // A known length is exact: every change of it through this handle updates it, so a
    // range past it is a transfer that grows the file or is cut short.
    if (m.size >= 0 && m.size < end) return nullptr;
    if (m.size < 0) {
      struct stat st;
      if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m.eligible = false;
        return nullptr;
      }
      m.size = st.st_size;
      if (m.size < end) return nullptr;
    }
    if (!WithinBudget(fd, m)) return nullptr;
    if (static_cast<uint64_t>(end) > m.capacity) {
      if (!Remap(fd, m)) return nullptr;
    }
    return m.base + offset;
  }

 private:
  // Counts the mapping's known length against the budget; false when the mapped files
  // together would pass it, and the file is then unmapped and goes through its descriptor.
  bool WithinBudget(int fd, Mapping& m) {
    if (m.size == m.counted) return true;
    mapped_bytes_ += m.size - m.counted;
    m.counted = m.size;
    if (mapped_bytes_ <= static_cast<int64_t>(budget_)) return true;
    if (m.base != nullptr) munmap(m.base, m.capacity);
    mapped_bytes_ -= m.counted;
    table_[static_cast<size_t>(fd)] = Mapping();
    return false;
  }

  bool Remap(int fd, Mapping& m) {
    size_t want = kMinMapping;
    while (want < static_cast<uint64_t>(m.size) && want < (size_t{1} << 46)) want <<= 1;
    if (want < static_cast<uint64_t>(m.size)) {
      m.eligible = false;
      return false;
    }
    if (m.base != nullptr) munmap(m.base, m.capacity);
    m.base = nullptr;
    m.capacity = 0;
    void* p =
        mmap(nullptr, want, m.writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
      m.eligible = false;
      return false;
    }
    m.base = static_cast<char*>(p);
    m.capacity = want;
    return true;
  }

  std::vector<Mapping> table_;
  int64_t mapped_bytes_ = 0;  // the counted lengths of every mapping
  size_t budget_ = kMappingBudget;
};

class PosixFs final : public FileSystem {
 public:
  size_t SetMappingBudget(size_t bytes) { return mappings_.SetBudget(bytes); }

  // A copy from the mapping, or one pread: the positioning cannot fail apart from the
  // cases Seek refuses.
  PositionedResult ReadAt(FileHandle handle, int64_t offset, void* buffer, size_t count) override {
    PositionedResult r;
    if (handle < 0) r.seek_error = kDosInvalidHandle;
    if (offset < 0) r.seek_error = kDosGeneralFailure;
    if (r.seek_error != 0) return r;
    if (Mapping* m = mappings_.Find(handle); m != nullptr && count > 0) {
      if (const char* p = mappings_.Range(handle, *m, offset, count)) {
        std::memcpy(buffer, p, count);
        r.moved = count;
        return r;
      }
    }
    ssize_t n;
    do {
      n = pread(handle, buffer, count, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    if (n < 0 && PositioningFailed(handle, errno)) {
      r.seek_error = Errno();
    } else if (n < 0) {
      r.error = TransferError(handle);
    } else {
      r.moved = static_cast<size_t>(n);
    }
    return r;
  }

  PositionedResult WriteAt(FileHandle handle, int64_t offset, const void* buffer,
                           size_t count) override {
    PositionedResult r;
    if (handle < 0) r.seek_error = kDosInvalidHandle;
    if (offset < 0) r.seek_error = kDosGeneralFailure;
    if (r.seek_error != 0) return r;
    Mapping* m = mappings_.Find(handle);
    if (m != nullptr && m->writable && count > 0) {
      if (char* target = mappings_.Range(handle, *m, offset, count)) {
        std::memcpy(target, buffer, count);
        r.moved = count;
        return r;
      }
    }
    const auto* p = static_cast<const char*>(buffer);
    while (r.moved < count) {
      const ssize_t n = pwrite(handle, p + r.moved, count - r.moved,
                               static_cast<off_t>(offset + static_cast<int64_t>(r.moved)));
      if (n < 0) {
        if (errno == EINTR) continue;
        if (r.moved == 0 && PositioningFailed(handle, errno)) {
          r.seek_error = Errno();
          break;
        }
        // A transfer cut short reports the bytes it moved and why it stopped (a full
        // disk, most often), so the caller can say so.
        r.error = TransferError(handle);
        break;
      }
      if (n == 0) break;
      r.moved += static_cast<size_t>(n);
    }
    m = mappings_.Find(handle);
    if (m != nullptr && m->size >= 0) {
      m->size = std::max(m->size, offset + static_cast<int64_t>(r.moved));
    }
    return r;
  }

  void ThroughDescriptor(FileHandle handle) override { mappings_.Release(handle); }

  int Create(const std::string& path, FileHandle* handle) override {
    // The sharing lock comes before the truncation, so that a file another program holds
    // is refused whole instead of emptied under it.
    int err = OpenPath(path, O_RDWR | O_CREAT, handle);
    if (err == kDosOk) {
      err = TakeSharingLock(handle, FileAccess::kReadWrite, FileSharing::kCompatibility);
    }
    if (err == kDosOk && ftruncate(*handle, 0) != 0) {
      err = Errno();
      ReleaseSharingLock(*handle);
      close(*handle);
      *handle = kNoHandle;
    }
    mappings_.ForgetSizes();
    if (err == kDosOk) mappings_.Start(*handle, true);
    return err;
  }

  int Open(const std::string& path, FileAccess access, FileSharing sharing,
           FileHandle* handle) override {
    int flags = access == FileAccess::kRead    ? O_RDONLY
                : access == FileAccess::kWrite ? O_WRONLY
                                               : O_RDWR;
    int err = OpenPath(path, flags, handle);
    if (err == kDosOk) err = TakeSharingLock(handle, access, sharing);
    // Other programs may change a file opened for sharing under us, size and all: that
    // one is read and written through its descriptor only.
    if (err == kDosOk && access != FileAccess::kWrite && sharing != FileSharing::kDenyNone) {
      mappings_.Start(*handle, access == FileAccess::kReadWrite);
    }
    return err;
  }

  int Read(FileHandle handle, void* buffer, size_t count, size_t* moved) override {
    *moved = 0;
    if (handle < 0) return kDosInvalidHandle;
    // One read: a regular file gives everything up to its end at once, and a device or
    // pipe must not be waited on for more than it has.
    ssize_t n;
    do {
      n = read(handle, buffer, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return TransferError(handle);
    *moved = static_cast<size_t>(n);
    return kDosOk;
  }

  int Write(FileHandle handle, const void* buffer, size_t count, size_t* moved) override {
    *moved = 0;
    if (handle < 0) return kDosInvalidHandle;
    if (Mapping* m = mappings_.Find(handle)) m->size = -1;
    const auto* p = static_cast<const char*>(buffer);
    while (*moved < count) {
      ssize_t n = write(handle, p + *moved, count - *moved);
      if (n < 0) {
        if (errno == EINTR) continue;
        // As under DOS, a write cut short (a full disk) reports the bytes it moved.
        return *moved > 0 ? kDosOk : TransferError(handle);
      }
      if (n == 0) break;
      *moved += static_cast<size_t>(n);
    }
    return kDosOk;
  }

  int Seek(FileHandle handle, int64_t offset, SeekOrigin origin, int64_t* position) override {
    *position = 0;
    if (handle < 0) return kDosInvalidHandle;
    int whence = origin == SeekOrigin::kStart     ? SEEK_SET
                 : origin == SeekOrigin::kCurrent ? SEEK_CUR
                                                  : SEEK_END;
    off_t r = lseek(handle, static_cast<off_t>(offset), whence);
    if (r < 0) return Errno();
    *position = r;
    return kDosOk;
  }

  int Size(FileHandle handle, int64_t* size) override {
    *size = 0;
    if (handle < 0) return kDosInvalidHandle;
    struct stat st;
    if (fstat(handle, &st) != 0) return Errno();
    *size = st.st_size;
    return kDosOk;
  }

  int Truncate(FileHandle handle, int64_t size) override {
    if (handle < 0) return kDosInvalidHandle;
    if (size < 0) return kDosGeneralFailure;
    int r;
    do {
      r = ftruncate(handle, static_cast<off_t>(size));
    } while (r != 0 && errno == EINTR);
    if (r != 0) return TransferError(handle);
    // Every handle of the file may see the new length.
    mappings_.ForgetSizes();
    return kDosOk;
  }

  int Close(FileHandle handle) override {
    if (handle < 0) return kDosInvalidHandle;
    mappings_.Release(handle);
    ReleaseSharingLock(handle);
    // On Linux the descriptor is gone even when close reports EINTR: never retry.
    if (close(handle) != 0 && errno != EINTR) return Errno();
    return kDosOk;
  }

  int Commit(FileHandle handle) override {
    if (handle < 0) return kDosInvalidHandle;
    // The data and the length reach the disk; other metadata (times) may follow later.
    if (fdatasync(handle) != 0) {
      // A device or pipe has nothing to commit.
      if (errno == EINVAL || errno == EROFS) return kDosOk;
      return Errno();
    }
    return kDosOk;
  }

  int Sync(FileHandle handle) override {
    if (handle < 0) return kDosInvalidHandle;
    int r;
    do {
      r = fdatasync(handle);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
      if (errno == EINVAL || errno == EROFS) return kDosOk;  // a device or pipe
      return Errno();
    }
    return kDosOk;
  }

  int SyncDirectory(const std::string& path) override {
    const std::string dir = path.empty() ? "." : path;
    int fd;
    do {
      fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return DosErrorForPath(errno, dir);
    int r;
    do {
      r = fsync(fd);
    } while (r != 0 && errno == EINTR);
    const int err = r != 0 && errno != EINVAL && errno != EROFS ? Errno() : kDosOk;
    close(fd);
    return err;
  }

  int Delete(const std::string& path) override {
    if (unlink(path.c_str()) != 0) return DosErrorForPath(errno, path);
    return kDosOk;
  }

  int Rename(const std::string& from, const std::string& to) override {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      return kDosOk;
    }
    if (errno == EEXIST) return kDosAccessDenied;
    if (errno != EINVAL && errno != ENOSYS) return RenameError(from, to);
    // The file system cannot rename without replacing: look first, then rename.
    struct stat st;
    if (lstat(to.c_str(), &st) == 0) return kDosAccessDenied;
    if (rename(from.c_str(), to.c_str()) != 0) return RenameError(from, to);
    return kDosOk;
  }

  int ReplaceFile(const std::string& from, const std::string& to) override {
    if (rename(from.c_str(), to.c_str()) != 0) return RenameError(from, to);
    return kDosOk;
  }

  bool Exists(const std::string& path) override {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  }

  int LockRegion(FileHandle handle, int64_t offset, int64_t length) override {
    return SetLock(handle, offset, length, true);
  }

  int UnlockRegion(FileHandle handle, int64_t offset, int64_t length) override {
    return SetLock(handle, offset, length, false);
  }

  PathStatus Inspect(const std::string& path) override {
    PathStatus out;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
      out.error = DosErrorForPath(errno, path);
      return out;
    }
    out.type = S_ISREG(st.st_mode)   ? PathType::kRegular
               : S_ISDIR(st.st_mode) ? PathType::kDirectory
                                     : PathType::kOther;
    if (out.type == PathType::kRegular) out.size = st.st_size;
    return out;
  }

  // A whole-file lock (flock) on the folder itself: no file is made for it, and it goes
  // with the process however it ends.
  int LockFolder(const std::string& path, bool exclusive, FileHandle* handle) override {
    *handle = kNoHandle;
    const std::string dir = path.empty() ? "." : path;
    int fd;
    do {
      fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      // A folder that may be searched but not read cannot carry the lock.
      if (errno == EACCES) return kDosOk;
      return errno == ENOENT || errno == ENOTDIR ? kDosPathNotFound : Errno();
    }
    int r;
    do {
      r = flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
      const int err = errno;
      close(fd);
      if (err == EWOULDBLOCK) return kDosAccessDenied;
      return kDosOk;  // no such locks here (ENOLCK, EOPNOTSUPP, EBADF on some networks)
    }
    *handle = fd;
    return kDosOk;
  }

  int UnlockFolder(FileHandle handle) override {
    if (handle < 0) return kDosOk;
    close(handle);  // releases the lock
    return kDosOk;
  }

  int Reserve(FileHandle handle, int64_t offset, int64_t length) override {
    if (handle < 0) return kDosInvalidHandle;
    if (!ValidRange(offset, length)) return kDosOk;
    int r;
    do {
      r = fallocate(handle, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                    static_cast<off_t>(length));
    } while (r != 0 && errno == EINTR);
    if (r == 0) return kDosOk;
    return errno == ENOSPC || errno == EDQUOT ? kDosDiskFull : kDosOk;
  }

  int TestRegion(FileHandle handle, int64_t offset, int64_t length, bool for_write) override {
    if (handle < 0) return kDosInvalidHandle;
    if (!ValidRange(offset, length)) return kDosGeneralFailure;
    // The lock a transfer would need: a write conflicts with any lock, a read only
    // with write locks.
    struct flock fl = Region(for_write ? F_WRLCK : F_RDLCK, offset, length);
    if (LockCall(handle, /*set=*/false, &fl) != 0) {
      // A descriptor that cannot take the lock type asked for (read-only, or write-only)
      // cannot be tested that way; its transfer finds out for itself.
      if (errno == EBADF) return kDosOk;
      return Errno();
    }
    return fl.l_type == F_UNLCK ? kDosOk : kDosLockViolation;
  }

 private:
  static struct flock Region(short type, int64_t offset, int64_t length) {
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    return fl;
  }

  // Sets or tests a region lock as an open-file-description lock, or as a classic record
  // lock on a kernel without those. Returns fcntl's result, errno set on failure.
  static int LockCall(FileHandle handle, bool set, struct flock* fl) {
#ifdef F_OFD_SETLK
    int r = fcntl(handle, set ? F_OFD_SETLK : F_OFD_GETLK, fl);
    if (r == 0 || errno != EINVAL) return r;
    fl->l_pid = 0;
#endif
    return fcntl(handle, set ? F_SETLK : F_GETLK, fl);
  }

  // The DOS sharing mode of an open, as a lock on the byte at kSharingLockOffset held for
  // the whole program: exclusive once any of its opens of the file writes without sharing
  // (compatibility, deny-all, deny-read, deny-write), shared while they all read or share.
  // Opens within the program do not conflict with each other, as DOS lets one program open
  // a file in compatibility mode any number of times. The lock lives on a duplicate of the
  // first open's descriptor (an open-file-description lock, so closing the caller's handle
  // keeps it) until the program's last handle of the file closes. A write-only open that
  // shares takes no part: it cannot hold a shared lock. On a conflict with another
  // program the descriptor is closed again and the open answers 5.
  int TakeSharingLock(FileHandle* handle, FileAccess access, FileSharing sharing) {
    const bool exclusive = access != FileAccess::kRead && sharing != FileSharing::kDenyNone;
    if (!exclusive && access == FileAccess::kWrite) return kDosOk;
    struct stat st;
    if (fstat(*handle, &st) != 0 || !S_ISREG(st.st_mode)) return kDosOk;  // a device
    const FileKey key{st.st_dev, st.st_ino};
    auto refuse = [&](int err) {
      close(*handle);
      *handle = kNoHandle;
      return err;
    };
    auto it = holders_.find(key);
    if (it == holders_.end()) {
      struct flock fl = Region(exclusive ? F_WRLCK : F_RDLCK, kSharingLockOffset, 1);
      if (LockCall(*handle, /*set=*/true, &fl) != 0) return refuse(LockError());
      const int holder = fcntl(*handle, F_DUPFD_CLOEXEC, 0);
      if (holder < 0) return refuse(Errno());
      holders_[key] = Holder{holder, exclusive, 1};
      handle_keys_[*handle] = key;
      return kDosOk;
    }
    Holder& h = it->second;
    if (exclusive && !h.exclusive) {
      // The program's shared lock becomes exclusive: on the holder when it can write,
      // else on this descriptor, which then becomes the holder.
      struct flock fl = Region(F_WRLCK, kSharingLockOffset, 1);
      if (LockCall(h.fd, /*set=*/true, &fl) == 0) {
        h.exclusive = true;
      } else if (errno == EBADF) {
        struct flock off = Region(F_UNLCK, kSharingLockOffset, 1);
        LockCall(h.fd, /*set=*/true, &off);
        struct flock mine = Region(F_WRLCK, kSharingLockOffset, 1);
        if (LockCall(*handle, /*set=*/true, &mine) != 0) {
          const int err = LockError();
          struct flock back = Region(F_RDLCK, kSharingLockOffset, 1);
          LockCall(h.fd, /*set=*/true, &back);
          return refuse(err);
        }
        const int holder = fcntl(*handle, F_DUPFD_CLOEXEC, 0);
        if (holder < 0) return refuse(Errno());
        close(h.fd);
        h.fd = holder;
        h.exclusive = true;
      } else {
        return refuse(LockError());
      }
    }
    ++h.count;
    handle_keys_[*handle] = key;
    return kDosOk;
  }

  // Drops the handle's part in its file's sharing lock; the last one releases it.
  void ReleaseSharingLock(FileHandle handle) {
    auto k = handle_keys_.find(handle);
    if (k == handle_keys_.end()) return;
    auto it = holders_.find(k->second);
    handle_keys_.erase(k);
    if (it == holders_.end() || --it->second.count > 0) return;
    close(it->second.fd);
    holders_.erase(it);
  }

  static int LockError() { return errno == EACCES || errno == EAGAIN ? kDosAccessDenied : Errno(); }

  static int OpenPath(const std::string& path, int flags, FileHandle* handle) {
    *handle = kNoHandle;
    int fd;
    // Never waits in the open: a FIFO without a writer (or reader) would hold it for
    // ever. O_NONBLOCK does nothing to a regular file, the only kind let through.
    do {
      fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      // A FIFO opened for writing without a reader: not a file either.
      if (errno == ENXIO) return kDosAccessDenied;
      return DosErrorForPath(errno, path);
    }
    // POSIX lets a directory, a FIFO or a device be opened; DOS refuses them as files.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return kDosAccessDenied;
    }
    *handle = fd;
    return kDosOk;
  }

  // A missing source names the source; a missing target directory names the target.
  static int RenameError(const std::string& from, const std::string& to) {
    int err = errno;
    if (err == ENOENT && access(from.c_str(), F_OK) == 0) return DosErrorForPath(err, to);
    return DosErrorForPath(err, from);
  }

  static int SetLock(FileHandle handle, int64_t offset, int64_t length, bool lock) {
    if (handle < 0) return kDosInvalidHandle;
    if (!ValidRange(offset, length)) return kDosGeneralFailure;
    int mode = fcntl(handle, F_GETFL);
    if (mode == -1) return Errno();
    struct flock fl = Region(!lock                            ? F_UNLCK
                             : (mode & O_ACCMODE) == O_RDONLY ? F_RDLCK
                                                              : F_WRLCK,
                             offset, length);
    if (LockCall(handle, /*set=*/true, &fl) == 0) return kDosOk;
    if (errno == EACCES || errno == EAGAIN) return kDosLockViolation;
    return Errno();
  }

  struct FileKey {
    dev_t dev;
    ino_t ino;
    bool operator<(const FileKey& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
  };
  struct Holder {
    int fd = -1;  // a duplicate of one of the program's descriptors, holding the lock
    bool exclusive = false;
    int count = 0;  // the program's handles of the file that take part
  };

  Mappings mappings_;
  std::map<FileKey, Holder> holders_;
  std::map<FileHandle, FileKey> handle_keys_;
};

}  // namespace

PositionedResult FileSystem::ReadAt(FileHandle handle, int64_t offset, void* buffer, size_t count) {
  PositionedResult r;
  int64_t position = 0;
  r.seek_error = Seek(handle, offset, SeekOrigin::kStart, &position);
  if (r.seek_error == 0) r.error = Read(handle, buffer, count, &r.moved);
  return r;
}

PositionedResult FileSystem::WriteAt(FileHandle handle, int64_t offset, const void* buffer,
                                     size_t count) {
  PositionedResult r;
  int64_t position = 0;
  r.seek_error = Seek(handle, offset, SeekOrigin::kStart, &position);
  if (r.seek_error == 0) r.error = Write(handle, buffer, count, &r.moved);
  return r;
}

PathStatus FileSystem::Inspect(const std::string& path) {
  PathStatus out;
  if (!Exists(path)) {
    out.error = kDosFileNotFound;
    return out;
  }
  FileHandle h = kNoHandle;
  out.error = Open(path, FileAccess::kRead, FileSharing::kDenyNone, &h);
  if (out.error != 0) {
    out.type = PathType::kOther;
    return out;
  }
  out.type = PathType::kRegular;
  out.error = Size(h, &out.size);
  Close(h);
  return out;
}

FileSystem* PosixFileSystem() {
  // Never destroyed, so files may still be closed from exit routines.
  static PosixFs* fs = new PosixFs;
  return fs;
}

size_t SetMappingBudget(size_t bytes) {
  return static_cast<PosixFs*>(PosixFileSystem())->SetMappingBudget(bytes);
}

FileSystem* CurrentFileSystem() {
  FileSystemState& s = State();
  return s.current != nullptr ? s.current : PosixFileSystem();
}

FileSystem* SetFileSystem(FileSystem* fs) {
  FileSystem* previous = CurrentFileSystem();
  State().current = fs;
  return previous;
}

}  // namespace tarno::platform
