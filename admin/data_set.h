// The data folder an administration command works on: the names of its files, their
// status records as they stand, and the hold that keeps other programs off the set while
// the command runs.
#ifndef TARNO_ADMIN_DATA_SET_H_
#define TARNO_ADMIN_DATA_SET_H_

#include <cstdint>
#include <string>
#include <vector>

#include "engine/data_file.h"
#include "platform/files/file_system.h"

namespace tarno::admin {

struct DataSetPaths {
  std::string folder;  // absolute, as the program resolves its data-path argument
  std::string data;    // folder/TARNO1.DAT
  std::string index;   // folder/TARNO1.K1
};

// The set in the folder `argument` names (empty: the current folder), resolved as the
// program resolves its data-path argument. False with *why when it names no folder the
// program could use: a name with a blank (the program drops blanks from its data path) or
// one too long for the engine's file names.
bool ResolveDataSet(const std::string& argument, DataSetPaths* paths, std::string* why);

// A record file's size and status record as they stand on the disk.
struct FileFigures {
  bool exists = false;
  int open_error = 0;  // the DOS code when it exists but cannot be opened
  bool whole = false;  // at least a whole status record
  int64_t size = 0;    // in bytes
  engine::StatusRecord status;
  // Whole records in the file, the status record included (0 when the size is unusable).
  int64_t Records() const {
    return whole && status.record_size > 0 ? size / status.record_size : 0;
  }
};
FileFigures ReadFileFigures(const std::string& path);

// Keeps the files of a set from other programs while it lives, through the sharing
// modes the program itself opens them with: a writing hold opens each existing file for
// reading and writing in the compatibility mode (another program then gets "access
// denied", and holding one itself, keeps this one out); a reading hold opens them for
// reading, which only a writer's hold shuts out. A file that does not exist yet is not
// held: the engine's create takes the same lock before it writes.
class DataSetHold {
 public:
  enum class Mode { kRead, kWrite };
  enum class Outcome {
    kHeld,
    kBusy,      // another program has the set open
    kUnusable,  // a file cannot be opened for another reason (why() says which)
  };
  DataSetHold() = default;
  ~DataSetHold();
  DataSetHold(const DataSetHold&) = delete;
  DataSetHold& operator=(const DataSetHold&) = delete;

  Outcome Take(const DataSetPaths& paths, Mode mode);
  void Release();
  const std::string& why() const { return why_; }

 private:
  std::vector<platform::FileHandle> handles_;
  std::string held_;  // the path the folder's lock is held by, "" when not held
  std::string why_;
};

// "File not found" and the like for a DOS code, with the code.
std::string DosErrorText(int code);

// Reads the records of a data file in order, a block at a time, as they stand on the
// disk: nothing is checked but the record size, so a damaged file reads as well as any.
class RecordScan {
 public:
  RecordScan() = default;
  ~RecordScan();
  RecordScan(const RecordScan&) = delete;
  RecordScan& operator=(const RecordScan&) = delete;

  // False with *why when the file cannot be opened, is shorter than a status record or
  // holds records of another size than `record_size`.
  bool Open(const std::string& path, int record_size, std::string* why);
  const FileFigures& figures() const { return figures_; }
  // Records in the file, the status record included.
  int64_t count() const { return count_; }
  // The next record from 1 on: its number and its bytes, valid until the next call. False
  // at the end, and when a read fails (error() then gives the DOS code).
  bool Next(int32_t* record, const uint8_t** bytes);
  int error() const { return error_; }

 private:
  platform::FileHandle handle_ = platform::kNoHandle;
  FileFigures figures_;
  int record_size_ = 0;
  int64_t count_ = 0;
  int64_t next_ = 1;
  std::vector<uint8_t> block_;
  int64_t block_first_ = 0;
  int64_t block_records_ = 0;
  int error_ = 0;
};

}  // namespace tarno::admin

#endif  // TARNO_ADMIN_DATA_SET_H_
