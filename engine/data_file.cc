#include "engine/data_file.h"

#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "engine/data_file_internal.h"
#include "engine/errors.h"
#include "engine/journal_internal.h"
#include "engine/pending_images.h"
#include "engine/set_lock.h"
#include "platform/files/dos_errors.h"
#include "support/modules.h"

namespace tarno::engine {
namespace {

struct DataFileState {
  TransferCounts counts;  // record transfers since the last reset, for the benchmark
  uint64_t (*identity_source)() = nullptr;  // tests: where new identities come from
};

DataFileState& State() {
  static DataFileState state;
  return state;
}

TransferCounts& Counts() { return State().counts; }

using platform::FileSystem;

// The status field a record gets while it stands in for a record another program holds
// locked.
constexpr int32_t kLockedRecordMark = -100;

FileSystem* Fs() { return platform::CurrentFileSystem(); }

bool Latched() { return EngineErrorLatched() != 0; }

// A positioned transfer, tried once more when its positioning fails.
platform::PositionedResult TransferAt(const DataFile& file, int64_t offset, void* read_to,
                                      const void* write_from, size_t count) {
  auto once = [&] {
    return write_from != nullptr ? Fs()->WriteAt(file.handle, offset, write_from, count)
                                 : Fs()->ReadAt(file.handle, offset, read_to, count);
  };
  platform::PositionedResult r = once();
  if (r.seek_error != 0) r = once();
  return r;
}

// A failed positioning sets the DOS code, or 100 in shared mode (there a failed seek is
// a lock conflict too). True when it failed.
bool SeekFailed(const platform::PositionedResult& r) {
  if (r.seek_error == 0) return false;
  SetEngineError(EngineMultiUser() ? kErrDiskRead : r.seek_error);
  return true;
}

// One positioned transfer of record n, as ReadRecordAt and WriteRecordAt describe. In
// single-user mode a write becomes the record's pending image and a read of a record
// with one gets it; `to_disk` goes to the file all the same.
void Transfer(DataFile& file, int32_t record, void* read_to, const void* write_from,
              bool to_disk = false) {
  if (Latched()) return;
  const bool write = write_from != nullptr;
  if (!to_disk && record >= 0 && !EngineMultiUser()) {
    // After a fatal error nothing more reaches the files: they stay as last committed.
    if (write && ChangesRefused()) return;
    if (HoldsChanges(file)) {
      if (write) {
        WritePending(file, record, write_from);
        ++Counts().writes;
        return;
      }
      if (ReadPending(file, record, read_to)) {
        ++Counts().reads;
        return;
      }
    }
  }
  const int64_t offset = int64_t{record} * file.record_size;
  // Another program's region lock on these bytes fails the transfer as DOS would. Only
  // shared mode needs to look: a file opened single-user is not open in another program.
  const bool locked =
      EngineMultiUser() && Fs()->TestRegion(file.handle, offset, file.record_size, write) != 0;
  platform::PositionedResult r;
  if (!locked) r = TransferAt(file, offset, read_to, write_from, file.record_size);
  if (SeekFailed(r)) {
    CheckEngineError(file, record);
    return;
  }
  ++(write ? Counts().writes : Counts().reads);
  if (r.error == platform::kDosDiskFull) {
    SetEngineError(r.error);
  } else if (locked || r.error != 0 || r.moved != file.record_size) {
    SetEngineError(write ? kErrDiskWrite : kErrDiskRead);
  }
  CheckEngineError(file, record);
}

// Reads record n past its locked status field: the data bytes from the fifth on, with
// kLockedRecordMark in the first four. Only a failed seek is an error here.
void ReadAroundLock(DataFile& file, int32_t record, void* buffer) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  const platform::PositionedResult r = TransferAt(file, int64_t{record} * file.record_size + 4,
                                                  bytes + 4, nullptr, file.record_size - 4u);
  if (SeekFailed(r)) {
    CheckEngineError(file, record);
    return;
  }
  ++Counts().reads;
  EncodeInt32(bytes, kLockedRecordMark);
  SetEngineRecordLocked(true);
}

void StoreName(DataFile& file, const char* name, uint16_t record_size) {
  file = DataFile{};
  file.record_size = record_size;
  std::memcpy(file.file_name, name, std::strlen(name) + 1);
}

bool NameFits(const char* name) { return name != nullptr && std::strlen(name) <= kFileNameMax; }

// A record number read from the file is usable as a member of the free chain only when
// it names a record past the status record and inside the file.
bool ChainMember(const DataFile& file, int32_t record) {
  return record >= 1 && record < file.record_count;
}

void CreateStep(DataFile& file, const char* name, uint16_t record_size) {
  if (Latched()) return;
  const int rc = CreateRecordFile(file, name, record_size);
  if (rc != 0) SetEngineError(rc);  // not latched: a refusal, as for a file another program holds
  SetEngineOk(rc == 0 && !Latched());
}

void OpenStep(DataFile& file, const char* name, uint16_t record_size) {
  if (Latched()) return;
  const int rc = OpenRecordFile(file, name, record_size);
  if (rc != 0) {
    // Not latched: the caller may go on and create the file.
    SetEngineError(rc);
    SetEngineOk(false);
    return;
  }
  if (Latched()) return;
  if (file.header.record_size != file.record_size) {
    SetEngineError(kErrDataRecordSize);
    CheckEngineError(file, 0);
    return;
  }
  CheckStatusRecord(file);
}

void AddStep(DataFile& file, int32_t* record, const void* buffer) {
  *record = 0;
  SetEngineOk(false);
  if (Latched()) return;
  if (EngineMultiUser()) ReadHeader(file);
  const int32_t number = NextRecordNumber(file);
  WriteRecordAt(file, number, buffer);
  if (Latched()) return;
  *record = number;
  SetEngineOk(true);
  if (EngineMultiUser()) WriteHeader(file);
}

void ReadStep(DataFile& file, int32_t record, void* buffer) {
  ReadRecordAt(file, record, buffer);
  // In shared mode a latched read error here is a lock conflict: on this record's status
  // field, or left by an earlier operation that met one. The data can still be had.
  if (EngineMultiUser() && EngineErrorLatched() == kErrDiskRead) {
    ClearEngineErrors();
    ReadAroundLock(file, record, buffer);
    return;
  }
  SetEngineRecordLocked(false);
}

// Record 0 may only be changed by the engine itself.
bool RefuseStatusRecord(DataFile& file, int32_t record) {
  if (record != 0 || Latched()) return false;
  SetEngineError(kErrStatusRecordChange);
  CheckEngineError(file, 0);
  return true;
}

int32_t CountStep(DataFile& file, bool used) {
  if (Latched()) return 0;
  if (EngineMultiUser()) ReadHeader(file);
  if (!used) return file.record_count;
  // free_count comes from the file: keep the arithmetic in range whatever it holds.
  const int64_t count = int64_t{file.record_count} - file.header.free_count - 1;
  return count < 0                                     ? 0
         : count > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                       : static_cast<int32_t>(count);
}

}  // namespace

void EncodeInt32(uint8_t* p, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}

int32_t DecodeInt32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                              uint32_t{p[3]} << 24);
}

void FileIdentity::EncodeTo(uint8_t* status, size_t record_size) const {
  if (record_size < kEnd) return;
  EncodeInt32(status + kOffset, static_cast<int32_t>(sequence));
  EncodeInt32(status + kOffset + 4, static_cast<int32_t>(identity));
  EncodeInt32(status + kOffset + 8, static_cast<int32_t>(identity >> 32));
}

FileIdentity FileIdentity::DecodeFrom(const uint8_t* status, size_t record_size) {
  FileIdentity id;
  if (record_size < kEnd) return id;
  id.sequence = static_cast<uint32_t>(DecodeInt32(status + kOffset));
  id.identity = uint64_t{static_cast<uint32_t>(DecodeInt32(status + kOffset + 4))} |
                uint64_t{static_cast<uint32_t>(DecodeInt32(status + kOffset + 8))} << 32;
  return id;
}

uint64_t NewFileIdentity() {
  if (State().identity_source != nullptr) return State().identity_source();
  std::random_device random;
  uint64_t id = 0;
  while (id == 0) id = uint64_t{random()} << 32 | random();
  return id;
}

void SetIdentitySourceForTest(uint64_t (*source)()) { State().identity_source = source; }

void StatusRecord::EncodeTo(uint8_t* dst) const {
  EncodeInt32(dst + 0, free_head);
  EncodeInt32(dst + 4, free_count);
  EncodeInt32(dst + 8, root_page);
  EncodeInt32(dst + 12, stored_count);
  EncodeInt32(dst + 16, record_size);
}

StatusRecord StatusRecord::DecodeFrom(const uint8_t* src) {
  StatusRecord s;
  s.free_head = DecodeInt32(src + 0);
  s.free_count = DecodeInt32(src + 4);
  s.root_page = DecodeInt32(src + 8);
  s.stored_count = DecodeInt32(src + 12);
  s.record_size = DecodeInt32(src + 16);
  return s;
}

uint16_t ClampRecordSize(uint16_t size) {
  if (size > kMaxRecordSize) return kMaxRecordSize;
  if (size < kMinRecordSize) return kMinRecordSize;
  return size;
}

void ReadRecordAt(DataFile& file, int32_t record, void* buffer) {
  Transfer(file, record, buffer, nullptr);
}

void WriteRecordAt(DataFile& file, int32_t record, const void* buffer) {
  Transfer(file, record, nullptr, buffer);
}

void ReadHeader(DataFile& file) {
  if (Latched()) return;
  uint8_t* work = EngineWorkBuffer();
  ReadRecordAt(file, 0, work);
  if (Latched()) return;
  file.header = StatusRecord::DecodeFrom(work);
  file.identity = FileIdentity::DecodeFrom(work, file.record_size);
  int64_t length = 0;
  const int rc = Fs()->Size(file.handle, &length);
  if (rc != 0) {
    SetEngineError(rc);
    CheckEngineError(file, 0);
    return;
  }
  const int64_t count = length / file.record_size;
  file.record_count = count > std::numeric_limits<int32_t>::max()
                          ? std::numeric_limits<int32_t>::max()
                          : static_cast<int32_t>(count);
}

void CheckStatusRecord(DataFile& file) {
  if (Latched()) return;
  int64_t length = 0;
  if (const int rc = Fs()->Size(file.handle, &length); rc != 0) {
    SetEngineError(rc);
    CheckEngineError(file, 0);
    return;
  }
  const StatusRecord& h = file.header;
  const int32_t count = file.record_count;
  // stored_count is the record count of the last commit or close: a file holding fewer
  // records has lost some.
  const bool holds = length % file.record_size == 0 && h.stored_count >= 0 &&
                     h.stored_count <= count &&
                     (h.free_head == -1 || ChainMember(file, h.free_head)) && h.free_count >= 0 &&
                     h.free_count < count && h.root_page >= 0 && h.root_page < count;
  if (!holds) {
    SetEngineError(kErrStatusRecordMismatch);
    CheckEngineError(file, 0);
  }
}

void WriteHeader(DataFile& file) {
  if (Latched()) return;
  uint8_t* work = EngineWorkBuffer();
  std::memset(work, 0, kWorkBufferSize);
  file.header.stored_count = file.record_count;
  file.header.record_size = file.record_size;
  file.header.EncodeTo(work);
  file.identity.EncodeTo(work, file.record_size);
  WriteRecordAt(file, 0, work);
}

int32_t NextRecordNumber(DataFile& file) {
  if (Latched()) return 0;
  StatusRecord& h = file.header;
  if (h.free_head != -1 && ChainMember(file, h.free_head)) {
    uint8_t* work = EngineWorkBuffer();
    ReadRecordAt(file, h.free_head, work);
    if (Latched()) return 0;
    const int32_t next = DecodeInt32(work);
    // A free record holds -1 or another chain member. Anything else (0 marks a record in
    // use) means the chain on disk is out of date, from a run that ended without closing
    // the file: handing that record out would overwrite live data.
    if (next == -1 || (ChainMember(file, next) && next != h.free_head)) {
      const int32_t number = h.free_head;
      h.free_head = next;
      --h.free_count;
      return number;
    }
  }
  if (h.free_head != -1) {
    // A chain that cannot be followed is dropped; its records stay where they are.
    h.free_head = -1;
    h.free_count = 0;
  }
  if (file.record_count == std::numeric_limits<int32_t>::max()) {
    // No record number is left: the write of the new record would go past the format.
    SetEngineError(kErrDiskWrite);
    CheckEngineError(file, file.record_count);
    return 0;
  }
  return file.record_count++;
}

// The first steps of every create and open: the set of the file's folder held (so no
// other program works on it), then its journal recovered. 0, or the code of a refusal
// (the hold is then not kept); a failed recovery latches its error.
int EnterFileSet(const char* name) {
  if (const int rc = HoldFileSet(name); rc != 0) return rc;
  RecoverBeforeOpen(name);
  return 0;
}

int CreateRecordFile(DataFile& file, const char* name, uint16_t record_size) {
  file = DataFile{};
  if (!NameFits(name)) return platform::kDosPathNotFound;
  StoreName(file, name, record_size);
  if (const int rc = EnterFileSet(name); rc != 0) return rc;
  platform::FileHandle handle = platform::kNoHandle;
  const int rc = Latched() ? 0 : Fs()->Create(name, &handle);
  if (rc != 0 || Latched()) ReleaseFileSet(name);
  if (rc != 0 || Latched()) return rc;
  file.handle = handle;
  uint8_t* work = EngineWorkBuffer();
  std::memset(work, 0, kWorkBufferSize);
  file.header = StatusRecord{};
  file.header.record_size = record_size;
  file.header.EncodeTo(work);
  if (record_size >= FileIdentity::kEnd) file.identity.identity = NewFileIdentity();
  file.identity.EncodeTo(work, record_size);
  // A new file is whole on the disk at once, its directory entry included: a crash before
  // the first commit must not leave a file too short to open.
  Transfer(file, 0, nullptr, work, /*to_disk=*/true);
  file.record_count = 1;
  if (Latched()) return 0;
  int sync = Fs()->Sync(handle);
  if (sync == 0) {
    const std::string dir = DirectoryOf(name);
    sync = Fs()->SyncDirectory(dir.size() > 1 ? dir.substr(0, dir.size() - 1) : dir);
  }
  if (sync != 0) {
    SetEngineError(sync);
    CheckEngineError(file, 0);
    return 0;
  }
  RegisterOpenFile(file, work);
  return 0;
}

int OpenRecordFile(DataFile& file, const char* name, uint16_t record_size) {
  file = DataFile{};
  if (!NameFits(name)) return platform::kDosPathNotFound;
  StoreName(file, name, record_size);
  if (const int rc = EnterFileSet(name); rc != 0) return rc;
  platform::FileHandle handle = platform::kNoHandle;
  const auto sharing =
      EngineMultiUser() ? platform::FileSharing::kDenyNone : platform::FileSharing::kCompatibility;
  const int rc =
      Latched() ? 0 : Fs()->Open(name, platform::FileAccess::kReadWrite, sharing, &handle);
  if (rc != 0 || Latched()) ReleaseFileSet(name);
  if (rc != 0 || Latched()) return rc;
  file.handle = handle;
  SetEngineOk(true);
  ReadHeader(file);
  if (Latched()) return 0;
  NoteCommitSequence(file.identity.sequence);
  RegisterOpenFile(file, EngineWorkBuffer());
  return 0;
}

void CloseHandleStep(DataFile& file) {
  if (Latched()) return;
  const int rc = Fs()->Close(file.handle);
  file.handle = platform::kNoHandle;
  ForgetOpenFile(file);
  ReleaseJournal(file.file_name);
  ReleaseFileSet(file.file_name);
  if (rc != 0) {
    SetEngineError(rc);
    CheckEngineError(file, 0);
  }
}

void CommitHandleStep(DataFile& file) {
  if (Latched()) return;
  const int rc = Fs()->Commit(file.handle);
  if (rc != 0) {
    SetEngineError(rc);
    CheckEngineError(file, 0);
  }
}

void CloseRecordFile(DataFile& file) {
  if (Latched()) return;
  if (EngineMultiUser()) ReadHeader(file);
  WriteHeader(file);
  CommitStep();
  CheckpointStep(file.file_name);
  CloseHandleStep(file);
}

void FlushRecordFile(DataFile& file) {
  if (Latched()) return;
  if (EngineMultiUser()) ReadHeader(file);
  WriteHeader(file);
  CommitStep();
  CheckpointStep(file.file_name);
  // In single-user mode the checkpoint has synced every file it wrote.
  if (EngineMultiUser()) CommitHandleStep(file);
}

void DeleteFileByName(DataFile& file) {
  if (Latched()) return;
  const int rc = Fs()->Delete(file.file_name);
  if (rc != 0) {
    SetEngineError(rc);
    CheckEngineError(file, 0);
  }
}

void DeleteRecordStep(DataFile& file, int32_t record) {
  if (RefuseStatusRecord(file, record) || Latched()) return;
  if (EngineMultiUser()) ReadHeader(file);
  if (Latched()) return;
  // The rest of a deleted record is not significant: zeros, whatever the buffer held.
  uint8_t* work = EngineWorkBuffer();
  std::memset(work, 0, file.record_size);
  EncodeInt32(work, file.header.free_head);
  WriteRecordAt(file, record, work);
  if (Latched()) return;
  file.header.free_head = record;
  ++file.header.free_count;
  if (EngineMultiUser()) WriteHeader(file);
}

void CreateDataFile(DataFile& file, const char* name, uint16_t record_size) {
  const uint16_t size = ClampRecordSize(record_size);
  RunEngineStep(OpClass::kData, [&] { CreateStep(file, name, size); });
}

void OpenDataFile(DataFile& file, const char* name, uint16_t record_size) {
  const uint16_t size = ClampRecordSize(record_size);
  RunEngineStep(OpClass::kData, [&] { OpenStep(file, name, size); });
}

void CloseDataFile(DataFile& file) {
  RunEngineStep(OpClass::kData, [&] { CloseRecordFile(file); });
}

void FlushDataFile(DataFile& file) {
  RunEngineStep(OpClass::kData, [&] { FlushRecordFile(file); });
}

void EraseDataFile(DataFile& file) {
  RunEngineStep(OpClass::kData, [&] {
    CloseRecordFile(file);
    DeleteFileByName(file);
  });
}

void AddRecord(DataFile& file, int32_t* record, const void* buffer) {
  RunEngineStep(OpClass::kData, [&] { AddStep(file, record, buffer); });
}

void ReadRecord(DataFile& file, int32_t record, void* buffer) {
  RunEngineStep(OpClass::kData, [&] { ReadStep(file, record, buffer); });
}

void WriteRecord(DataFile& file, int32_t record, const void* buffer) {
  RunEngineStep(OpClass::kData, [&] {
    if (!RefuseStatusRecord(file, record)) WriteRecordAt(file, record, buffer);
  });
}

void DeleteRecord(DataFile& file, int32_t record) {
  RunEngineStep(OpClass::kData, [&] { DeleteRecordStep(file, record); });
}

int32_t FileRecordCount(DataFile& file) {
  int32_t count = 0;
  RunEngineStep(OpClass::kData, [&] { count = CountStep(file, false); });
  return count;
}

int32_t UsedRecordCount(DataFile& file) {
  int32_t count = 0;
  RunEngineStep(OpClass::kData, [&] { count = CountStep(file, true); });
  return count;
}

TransferCounts EngineTransferCounts() { return Counts(); }
void ResetEngineTransferCounts() { Counts() = TransferCounts{}; }

void ResetDataFilesForTest() { State() = DataFileState{}; }

namespace {
[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kEngine, ResetDataFilesForTest);
}  // namespace

}  // namespace tarno::engine
