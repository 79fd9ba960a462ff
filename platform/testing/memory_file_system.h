// A FileSystem over an in-memory map from path to bytes, for tests of everything that
// stores files. It answers as the POSIX file system does, errors included: opening a
// missing file gives 2, a handle is invalid after Close (6), reading a write-only handle
// gives 5, locks of other handles conflict (33).
//
// Paths are plain keys: there are no directories, so "a/b" and "a//b" are two files and
// a path never gives 3 except the empty one. Handles start at 5 and are never reused.
#ifndef TARNO_PLATFORM_TESTING_MEMORY_FILE_SYSTEM_H_
#define TARNO_PLATFORM_TESTING_MEMORY_FILE_SYSTEM_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/file_system.h"

namespace tarno::platform {

class MemoryFileSystem final : public FileSystem {
 public:
  // The largest file this file system holds; a write that would grow a file past it
  // gives 31, as a file too large for the disk would.
  static constexpr int64_t kMaxFileSize = int64_t{1} << 30;

  MemoryFileSystem();
  ~MemoryFileSystem() override;
  MemoryFileSystem(const MemoryFileSystem&) = delete;
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

  int Create(const std::string& path, FileHandle* handle) override;
  int Open(const std::string& path, FileAccess access, FileSharing sharing,
           FileHandle* handle) override;
  int Read(FileHandle handle, void* buffer, size_t count, size_t* moved) override;
  int Write(FileHandle handle, const void* buffer, size_t count, size_t* moved) override;
  int Seek(FileHandle handle, int64_t offset, SeekOrigin origin, int64_t* position) override;
  int Size(FileHandle handle, int64_t* size) override;
  int Truncate(FileHandle handle, int64_t size) override;
  int Close(FileHandle handle) override;
  int Commit(FileHandle handle) override;
  // Every byte is as durable as it will ever be: both check the handle (the directory
  // always exists) and count the call.
  int Sync(FileHandle handle) override;
  int SyncDirectory(const std::string& path) override;
  int64_t SyncCount() const { return sync_count_; }
  int Delete(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;
  int ReplaceFile(const std::string& from, const std::string& to) override;
  bool Exists(const std::string& path) override;
  int LockRegion(FileHandle handle, int64_t offset, int64_t length) override;
  int UnlockRegion(FileHandle handle, int64_t offset, int64_t length) override;
  int TestRegion(FileHandle handle, int64_t offset, int64_t length, bool for_write) override;
  // Folder locks: the handles of this file system are one program, so only the locks of
  // "another program" conflict with them (unless both are shared).
  int LockFolder(const std::string& path, bool exclusive, FileHandle* handle) override;
  int UnlockFolder(FileHandle handle) override;
  // A folder lock held by "another program" (exclusive or shared), or none.
  void SetForeignFolderLock(const std::string& path, bool exclusive);
  void ClearForeignFolderLock(const std::string& path);
  // Folder locks this file system's handles hold now.
  int FolderLockCount() const { return static_cast<int>(folder_locks_.size()); }

  // A lock on the file's bytes [offset, offset + length) held by "another program": it
  // conflicts with every handle of this file system, as a lock of a writable handle
  // does. The file must exist (false otherwise). ClearForeignLocks removes them all.
  bool SetForeignLock(const std::string& path, int64_t offset, int64_t length);
  void ClearForeignLocks(const std::string& path);

  // Test access to the stored bytes, past the handles.
  void SetContents(const std::string& path, std::string bytes);
  std::optional<std::string> Contents(const std::string& path) const;
  // Names of the stored files, in byte order.
  std::vector<std::string> FileNames() const;
  // Handles open now; a test that closes everything it opened expects 0.
  int OpenHandleCount() const;

 private:
  struct Lock {
    FileHandle owner;
    int64_t begin;
    int64_t end;  // one past the last byte
    bool shared;
  };
  struct Node {
    std::string bytes;
    std::vector<Lock> locks;
  };
  struct OpenFile {
    std::shared_ptr<Node> node;
    FileAccess access;
    int64_t position = 0;
  };

  OpenFile* Find(FileHandle handle);
  FileHandle AddHandle(std::shared_ptr<Node> node, FileAccess access);
  static constexpr FileHandle kForeignOwner = -2;
  static void DropLocks(Node* node, FileHandle owner, int64_t begin, int64_t end);

  struct FolderLock {
    std::string folder;
    bool exclusive;
  };

  std::map<std::string, std::shared_ptr<Node>> files_;
  std::map<FileHandle, FolderLock> folder_locks_;
  std::map<std::string, bool> foreign_folder_locks_;  // folder -> exclusive
  std::map<FileHandle, OpenFile> handles_;
  FileHandle next_handle_ = 5;
  int64_t sync_count_ = 0;
};

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_TESTING_MEMORY_FILE_SYSTEM_H_
