// Fixed-length record files. A file is an array of equal-sized records addressed by a
// signed 32-bit record number; record 0 is the status record; deleted records form a
// last-in first-out free chain and are reused before the file grows. Index files are
// record files whose records are pages, so the index layer builds on the steps here.
//
// There is no record cache: every record read or write is one positioned transfer of
// exactly record_size bytes. Only the status record is held in memory between calls; in
// single-user mode the in-memory copy is the authority and reaches the disk at close or
// flush.
//
// On-disk format (integers little-endian two's complement):
//
//   OFFSET            SIZE         DESCRIPTION
//   n * record_size   record_size  record number n (n = 0, 1, 2 ...); a trailing part
//                                  shorter than record_size is not counted
//
// Record 0, the status record:
//
//   OFFSET  SIZE              DESCRIPTION
//    0      4                 free_head: most recently deleted record, -1 = chain empty
//    4      4                 free_count: records on the free chain
//    8      4                 root_page: index files: B-tree root page, 0 = empty tree;
//                             data files: 0
//   12      4                 stored_count: record_count at the last close or flush
//                             (0 in a new file); written, never read back
//   16      4                 record_size: size of every record of the file in bytes
//   20      4                 sequence: the commit that last wrote the file, 0 before any
//                             (files of records of at least 32 bytes; zero in others)
//   24      8                 identity: a random number given at create, 0 in a file
//                             made before identities (the first commit gives it one);
//                             with the sequence, what a journal checks that it belongs
//                             to the file (engine/journal.h)
//   32      record_size - 32  zero bytes
//
// Records 1 and up:
//
//   OFFSET  SIZE              DESCRIPTION
//    0      4                 status field: 0 while in use (the caller clears it before
//                             adding); in a deleted record the next record of the free
//                             chain, -1 at its end
//    4      record_size - 4   the caller's data (not significant in a deleted record)
//
// Failure: every public operation runs under RetryOrFail (engine/errors.h); any seek,
// read, write or close failure ends the program through the fatal path, except the
// expected outcomes: a file that cannot be created or opened gives EngineOk false.
#ifndef TARNO_ENGINE_DATA_FILE_H_
#define TARNO_ENGINE_DATA_FILE_H_

#include <cstddef>
#include <cstdint>

#include "platform/files/file_system.h"
#include "support/dos_paths.h"

namespace tarno::engine {

inline constexpr uint16_t kMinRecordSize = 20;
inline constexpr uint16_t kMaxRecordSize = 4096;
// The longest path name a file keeps; a longer name is refused rather than cut, since a
// cut name would name some other file.
inline constexpr size_t kFileNameMax = support::kDosPathMax;

// The first 20 bytes of record 0.
struct StatusRecord {
  static constexpr size_t kEncodedSize = 20;

  int32_t free_head = -1;
  int32_t free_count = 0;
  int32_t root_page = 0;
  int32_t stored_count = 0;
  int32_t record_size = 0;

  void EncodeTo(uint8_t* dst) const;  // kEncodedSize bytes
  static StatusRecord DecodeFrom(const uint8_t* src);
};
static_assert(StatusRecord::kEncodedSize <= kMinRecordSize, "the status record must fit");

// Bytes 20 to 31 of the status record: which file it is and which commit wrote it last.
// Only files whose records hold them (FileIdentity::kEnd bytes or more) carry them; in others
// both read as 0.
struct FileIdentity {
  static constexpr size_t kOffset = StatusRecord::kEncodedSize;
  static constexpr size_t kEnd = kOffset + 4 + 8;

  uint32_t sequence = 0;
  uint64_t identity = 0;

  void EncodeTo(uint8_t* status, size_t record_size) const;
  static FileIdentity DecodeFrom(const uint8_t* status, size_t record_size);
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// One open record file; allocated and owned by the caller, filled by create or open.
struct DataFile {
  platform::FileHandle handle = platform::kNoHandle;
  uint16_t record_size = 0;               // used for every transfer
  char file_name[kFileNameMax + 1] = {};  // as given, NUL-terminated
  StatusRecord header;                    // copy of the status record
  int32_t record_count = 0;               // records in the file, status record included
  FileIdentity identity;                  // copy of the status record's identity
};

// Little-endian int32 at p.
void EncodeInt32(uint8_t* p, int32_t value);
int32_t DecodeInt32(const uint8_t* p);

// Brings a record size into 20 ... 4096.
uint16_t ClampRecordSize(uint16_t size);

// --- Public operations (each one call under RetryOrFail with the data-file class) ---

// Creates or truncates the file and writes a fresh status record. EngineOk false (nothing
// latched) if the file cannot be created or the name is longer than kFileNameMax.
void CreateDataFile(DataFile& file, const char* name, uint16_t record_size);
// Opens an existing file (shared open mode when EngineMultiUser). EngineOk false with
// EngineError = the DOS code, not latched, if it cannot be opened. A file whose status
// record gives another record size ends the program (1003).
void OpenDataFile(DataFile& file, const char* name, uint16_t record_size);
// Writes the status record and closes the handle.
void CloseDataFile(DataFile& file);
// Writes the status record and commits the file's data and length to the disk.
void FlushDataFile(DataFile& file);
// Closes, then deletes the file by name.
void EraseDataFile(DataFile& file);
// Stores record_size bytes from `buffer` under a free or new number, returned in *record.
void AddRecord(DataFile& file, int32_t* record, const void* buffer);
// Reads record_size bytes of the record. In shared mode a record whose status field
// another program has locked comes back with -100 in its first 4 bytes and
// EngineRecordLocked set.
void ReadRecord(DataFile& file, int32_t record, void* buffer);
// Writes record_size bytes; record 0 ends the program (2000).
void WriteRecord(DataFile& file, int32_t record, const void* buffer);
// Puts the record on the free chain; record 0 ends the program (2000). Whether the record
// is in use is not checked.
void DeleteRecord(DataFile& file, int32_t record);
// record_count, the status record included.
int32_t FileRecordCount(DataFile& file);
// record_count - free_count - 1.
int32_t UsedRecordCount(DataFile& file);

}  // namespace tarno::engine

#endif  // TARNO_ENGINE_DATA_FILE_H_
