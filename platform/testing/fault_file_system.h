// A FileSystem that passes every call to another one and injects faults on request:
// the Nth read, write, seek, commit, close, sync, directory sync or truncation fails with
// a chosen DOS code, the Nth read or write moves fewer bytes than asked, and opens and creates of a
// chosen path fail.
//
// It can also play a machine that crashes: with TrackDurability on it remembers, for every
// path it has seen, what a crash would leave (the bytes as of the last Sync of the file, and
// the file itself only once it existed before or its directory was synced), and
// DropUnsyncedWrites puts every such file back to that.
//
// Calls are counted per operation from the last ResetCounters (or construction); the
// first call is number 1. A fault armed for call N applies to that call only, or to it
// and every later one when `and_after` is set (a disk that stays broken). Faults stay
// armed until ClearFaults.
#ifndef TARNO_PLATFORM_TESTING_FAULT_FILE_SYSTEM_H_
#define TARNO_PLATFORM_TESTING_FAULT_FILE_SYSTEM_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/files/file_system.h"

namespace tarno::platform {

enum class FaultOp { kOpen, kRead, kWrite, kSeek, kCommit, kClose, kSync, kSyncDir, kTruncate };
inline constexpr size_t kFaultOpCount = static_cast<size_t>(FaultOp::kTruncate) + 1;

class FaultFileSystem final : public FileSystem {
 public:
  // `base` is not owned and must outlive this wrapper.
  explicit FaultFileSystem(FileSystem* base);

  // The Nth call of `op` fails with `error` without reaching the base file system, so
  // a failed read or write moves nothing and leaves the file pointer alone. A failed
  // close still closes the base handle, so injecting it leaks nothing. For kOpen the
  // count covers Open and Create together.
  void FailNth(FaultOp op, int64_t nth, int error, bool and_after = false);

  // The Nth read or write (`op` kRead or kWrite; others are ignored) moves at most
  // `count` bytes: the base transfers that many and the call reports success.
  void ShortNth(FaultOp op, int64_t nth, size_t count, bool and_after = false);

  // A disk with `bytes` free from now on (negative: no limit, the start): a write or a
  // reservation that makes files grow by more than is free moves what fits and fails with
  // kDosDiskFull; shrinking, emptying and deleting files give their space back. Space is
  // counted in bytes of file length and reservation, never in blocks.
  void SetFreeSpace(int64_t bytes);
  int64_t FreeSpace() const { return free_space_; }

  // Every Open and Create of exactly this path fails with `error`.
  void FailOpenOf(const std::string& path, int error);

  void ClearFaults();

  // Starts remembering what a crash would leave of every file touched from now on; a file
  // counts as durable as it stands when first touched.
  void TrackDurability();
  // The crash: every file touched since TrackDurability goes back to its durable state
  // (deleted when its directory entry never became durable), and tracking starts afresh
  // from there. Call it with no handle open.
  void DropUnsyncedWrites();

  // Calls of `op` since the last reset, the failing and short ones included.
  int64_t Count(FaultOp op) const;
  // Faults that took effect since the last reset.
  int64_t InjectedCount() const { return injected_; }
  void ResetCounters();

  int Create(const std::string& path, FileHandle* handle) override;
  int Open(const std::string& path, FileAccess access, FileSharing sharing,
           FileHandle* handle) override;
  int Read(FileHandle handle, void* buffer, size_t count, size_t* moved) override;
  int Write(FileHandle handle, const void* buffer, size_t count, size_t* moved) override;
  int Seek(FileHandle handle, int64_t offset, SeekOrigin origin, int64_t* position) override;
  // Counted as one seek and one read or write, and faulted as those two would be.
  PositionedResult ReadAt(FileHandle handle, int64_t offset, void* buffer, size_t count) override;
  PositionedResult WriteAt(FileHandle handle, int64_t offset, const void* buffer,
                           size_t count) override;
  void ThroughDescriptor(FileHandle handle) override { base_->ThroughDescriptor(handle); }
  int Size(FileHandle handle, int64_t* size) override;
  int Truncate(FileHandle handle, int64_t size) override;
  int Close(FileHandle handle) override;
  int Commit(FileHandle handle) override;
  int Sync(FileHandle handle) override;
  int SyncDirectory(const std::string& path) override;
  int Delete(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;
  int ReplaceFile(const std::string& from, const std::string& to) override;
  bool Exists(const std::string& path) override;
  int LockRegion(FileHandle handle, int64_t offset, int64_t length) override;
  int UnlockRegion(FileHandle handle, int64_t offset, int64_t length) override;
  int TestRegion(FileHandle handle, int64_t offset, int64_t length, bool for_write) override;
  PathStatus Inspect(const std::string& path) override;
  int LockFolder(const std::string& path, bool exclusive, FileHandle* handle) override;
  int UnlockFolder(FileHandle handle) override;
  int Reserve(FileHandle handle, int64_t offset, int64_t length) override;

 private:
  struct Fault {
    FaultOp op;
    int64_t nth;
    bool and_after;
    bool is_short;
    int error;     // failing faults
    size_t count;  // short transfers
  };

  // Counts a call of `op` and returns the fault that applies to it, or null.
  const Fault* Next(FaultOp op);
  int OpenFault(const std::string& path);

  // What a crash leaves of one path.
  struct Durable {
    bool exists = false;  // the directory entry is durable
    std::string bytes;    // the contents as of the last sync (or the first touch)
  };
  void Touch(const std::string& path);
  std::string ReadAll(const std::string& path, bool* exists);

  // The growth of the file behind `handle` to `end` against the free space: how many of
  // the `count` bytes ending at `end` fit (all of them without a limit).
  size_t Fit(FileHandle handle, int64_t end, size_t count);
  void GiveBack(int64_t bytes);

  FileSystem* base_;
  int64_t free_space_ = -1;
  std::map<FileHandle, int64_t> reserved_end_;
  bool track_ = false;
  std::map<std::string, Durable> durable_;
  std::map<FileHandle, std::string> paths_;
  std::vector<Fault> faults_;
  std::map<std::string, int> failing_paths_;
  std::array<int64_t, kFaultOpCount> counts_ = {};
  int64_t injected_ = 0;
};

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_TESTING_FAULT_FILE_SYSTEM_H_
