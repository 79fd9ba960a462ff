// Files in the DOS manner: numbered handles, a file pointer per handle, and a DOS error
// code from every operation (0 = success, the codes of platform/files/dos_errors.h otherwise).
// One FileSystem is current for the whole process; the program uses the POSIX one, tests
// put an in-memory or fault-injecting one in its place before any file is opened.
//
// The program is single-threaded; no implementation locks against concurrent calls.
#ifndef TARNO_PLATFORM_FILES_FILE_SYSTEM_H_
#define TARNO_PLATFORM_FILES_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarno::platform {

// A handle as a file system hands it out. After Close it is invalid (error 6); the POSIX
// file system may hand the same number out again for a later open, the in-memory one
// never does.
using FileHandle = int;
inline constexpr FileHandle kNoHandle = -1;

enum class FileAccess { kRead, kWrite, kReadWrite };

// DOS sharing modes. The POSIX file system enforces them between open files (of this
// program and of others) through a lock on one byte far past any record,
// kSharingLockOffset: an open for writing in any mode but deny-none takes it exclusively,
// any other open (deny-none, or for reading only) takes it shared. An open or create that
// meets a conflicting holder fails with 5 and touches nothing. The in-memory file system
// accepts the modes without enforcing them.
enum class FileSharing { kCompatibility, kDenyAll, kDenyWrite, kDenyRead, kDenyNone };

inline constexpr int64_t kSharingLockOffset = int64_t{1} << 62;

enum class SeekOrigin { kStart, kCurrent, kEnd };

// What a path names, found without opening it (so a FIFO is never waited on).
enum class PathType {
  kMissing,    // nothing there (or the path cannot be looked at: `error`)
  kRegular,    // a regular file
  kDirectory,  // a folder
  kOther,      // a FIFO, a device or a socket: never a file of the program
};
struct PathStatus {
  PathType type = PathType::kMissing;
  int64_t size = 0;  // bytes, for a regular file
  int error = 0;     // DOS code when the path cannot be looked at (2 or 3 when missing)
};

// Outcome of a positioned transfer: the positioning failed (seek_error, nothing moved),
// or the transfer itself reported `error` after moving `moved` bytes.
struct PositionedResult {
  int seek_error = 0;
  int error = 0;
  size_t moved = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Creates the file, or truncates it when it exists, and opens it for reading and
  // writing with the pointer at 0, in the compatibility sharing mode. A file that another
  // open holds is refused (5) before anything is cut. On failure *handle is kNoHandle.
  virtual int Create(const std::string& path, FileHandle* handle) = 0;

  // Opens an existing file with the pointer at 0; never creates one. A missing file
  // gives 2, a missing directory on the way 3, a directory 5, and so does anything else
  // that is not a regular file (a FIFO, a device, a socket): it is refused at once,
  // never waited on. Create refuses those the same way.
  virtual int Open(const std::string& path, FileAccess access, FileSharing sharing,
                   FileHandle* handle) = 0;

  // Transfer up to `count` bytes at the file pointer and advance it by the bytes
  // moved, which *moved receives (also on failure). A read at or past the end moves 0
  // bytes and succeeds; fewer bytes than asked is not an error. A write past the end
  // fills the gap with zero bytes. Reading a handle opened for writing only (or the
  // reverse) gives 5, a handle that is not open 6.
  virtual int Read(FileHandle handle, void* buffer, size_t count, size_t* moved) = 0;
  virtual int Write(FileHandle handle, const void* buffer, size_t count, size_t* moved) = 0;

  // Moves the file pointer; *position receives the new position from the start. A
  // position before the start gives 31 and leaves the pointer where it was; positions
  // past the end are allowed.
  virtual int Seek(FileHandle handle, int64_t offset, SeekOrigin origin, int64_t* position) = 0;

  // A seek to `offset` from the start and one Read or Write there, in one call. The
  // positioning fails as Seek does (31 before the start, 6 for a handle not open), the
  // transfer as Read or Write does. Afterwards the file pointer is unspecified. The
  // default implementation is Seek followed by Read or Write.
  virtual PositionedResult ReadAt(FileHandle handle, int64_t offset, void* buffer, size_t count);
  virtual PositionedResult WriteAt(FileHandle handle, int64_t offset, const void* buffer,
                                   size_t count);

  // From now on positioned transfers of the handle go through its descriptor, for a file
  // read and written once each way (a log) whose pages a memory mapping would only keep in
  // the process. The default does nothing.
  virtual void ThroughDescriptor(FileHandle /*handle*/) {}

  // Current length of the open file in bytes.
  virtual int Size(FileHandle handle, int64_t* size) = 0;

  // Sets the length of the open file: cut short, or grown with zero bytes. The default
  // answers 1 (no such function).
  virtual int Truncate(FileHandle handle, int64_t size) {
    (void)handle, (void)size;
    return 1;
  }

  // Closes the handle and releases its region locks. The handle is invalid afterwards,
  // even when an error is reported.
  virtual int Close(FileHandle handle) = 0;

  // Commits the file's data and length to the disk without closing it.
  virtual int Commit(FileHandle handle) = 0;

  // Makes the file's data and length durable: once it answers 0, a crash of the machine
  // no longer loses what was written through any handle of the file. The default is
  // Commit.
  virtual int Sync(FileHandle handle) { return Commit(handle); }

  // Makes the entries of the directory `path` durable (files created in it, deleted or
  // renamed there); an empty path is the current directory. The default does nothing.
  virtual int SyncDirectory(const std::string& path) {
    (void)path;
    return 0;
  }

  // Deletes a file by name. Handles still open on it keep working on the old contents.
  virtual int Delete(const std::string& path) = 0;

  // Renames a file. As under DOS an existing target is not replaced: that gives 5.
  virtual int Rename(const std::string& from, const std::string& to) = 0;

  // Renames a file over `to`, replacing it when it exists, in one step: an open of `to`
  // finds the old file or the new one, never neither. The default answers 1 (no such
  // function).
  virtual int ReplaceFile(const std::string& from, const std::string& to) {
    (void)from, (void)to;
    return 1;
  }

  // True when the path names something that is not a directory.
  virtual bool Exists(const std::string& path) = 0;

  // What the path names. The default knows regular files only: what Exists finds is one,
  // its size read through an open.
  virtual PathStatus Inspect(const std::string& path);

  // The lock of a folder's set of files, held for the whole program while it works on
  // them: exclusive (single-user) or shared (several programs in shared mode). It stops
  // the same lock of other programs, never a read or write, and goes with the process.
  // 0 with *handle to give to UnlockFolder; 5 when another program holds the folder in a
  // conflicting way (nothing else is done); 3 when the folder is missing. Where the
  // folder cannot be locked at all (a file system without such locks) the answer is 0
  // and the per-file sharing locks stand alone. The default has no such lock: 0 with
  // kNoHandle.
  virtual int LockFolder(const std::string& path, bool exclusive, FileHandle* handle) {
    (void)path, (void)exclusive;
    *handle = kNoHandle;
    return 0;
  }
  virtual int UnlockFolder(FileHandle handle) {
    (void)handle;
    return 0;
  }

  // Reserves space for the bytes [offset, offset + length) of the open file without
  // changing its length, so that a later write there cannot fail for want of space: 0,
  // or the code of a disk that is full. The default (and a file system that cannot
  // reserve) answers 0.
  virtual int Reserve(FileHandle handle, int64_t offset, int64_t length) {
    (void)handle, (void)offset, (void)length;
    return 0;
  }

  // Region locks for a shared mode: `length` bytes (at least 1) from `offset` (at least
  // 0). A lock conflicts with overlapping locks held through other handles, of this
  // process or another, and then gives 33 at once (no waiting). Locks are advisory:
  // they stop other locks, not reads or writes. A handle open for reading only takes a
  // shared lock, which conflicts only with locks of writable handles. Unlocking a range
  // that is not locked succeeds.
  virtual int LockRegion(FileHandle handle, int64_t offset, int64_t length) = 0;
  virtual int UnlockRegion(FileHandle handle, int64_t offset, int64_t length) = 0;

  // Whether a transfer through `handle` of `length` bytes from `offset` would meet a
  // region lock held through another handle (of this process or another): 33 when it
  // would, 0 when not. A read meets only locks that stop reading (those of writable
  // handles); a write meets every lock. Takes no lock itself. A file system without
  // locks answers 0.
  virtual int TestRegion(FileHandle handle, int64_t offset, int64_t length, bool for_write) {
    (void)handle, (void)offset, (void)length, (void)for_write;
    return 0;
  }
};

// The POSIX file system: handles are file descriptors, opened with O_CLOEXEC so that no
// program started later inherits them. As many files may be open as the process's
// descriptor limit allows. Locks are open-file-description locks where the system has
// them (they conflict between two handles of this process too, and closing one handle
// releases only its own locks), classic fcntl record locks otherwise. Files opened
// without deny-none sharing are also mapped into memory, and positioned transfers inside
// their length are copies (the same page cache, so every handle and every kind of
// transfer agrees); a file opened for sharing is only read and written through its
// descriptor, because another program cutting a mapped file short would make the next
// copy fault. The mapped files together are kept to a budget, so that the process holds
// no more of its files in memory than that: a file whose growth would pass it is read and
// written through its descriptor from then on. The instance lives for the whole process.
FileSystem* PosixFileSystem();

// The POSIX file system's budget of mapped bytes: 32 MB, which holds a set of files of some
// hundred thousand records whole.
inline constexpr size_t kMappingBudget = size_t{32} << 20;

// Sets the POSIX file system's budget of mapped bytes for files mapped from now on (and for
// mappings that grow); returns the budget before.
size_t SetMappingBudget(size_t bytes);

// The file system in use: the POSIX one until SetFileSystem chooses another.
FileSystem* CurrentFileSystem();

// Makes `fs` current (null means the POSIX one) and returns the one that was current.
// The caller keeps ownership and keeps `fs` alive while it is current.
FileSystem* SetFileSystem(FileSystem* fs);

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_FILES_FILE_SYSTEM_H_
