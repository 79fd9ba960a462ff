// The application's file set: the record file TARNO1.DAT and its name index TARNO1.K1,
// opened (or created) at start-up and closed at the end, and the routines that move a
// record between the file and the variables (ballistics/record_layout.h).
//
// Files are numbered from 1 and indexes from 1; this application has one file with one
// index. The file set owns the engine's DataFile and IndexFile records of its open files.
#ifndef TARNO_BALLISTICS_FILE_SET_H_
#define TARNO_BALLISTICS_FILE_SET_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/data_file.h"
#include "engine/index_file.h"

namespace tarno::ballistics {

inline constexpr int kFileCount = 1;
inline constexpr int kMaxIndexes = 1;
inline constexpr int kKeyBufferChars = 41;  // the longest key any index can hold
inline constexpr int32_t kMaxRecords = 0x7FFFFFFE;

// A key buffer the engine may write a whole key into.
struct KeyBuffer {
  char text[kKeyBufferChars + 1] = {};
  explicit KeyBuffer(std::string_view key = {}) {
    key.substr(0, kKeyBufferChars).copy(text, kKeyBufferChars);
  }
  std::string str() const { return text; }
};

struct IndexSpec {
  const char* file_name = "";
  uint8_t key_length = 0;  // 0: no such index
  bool allow_duplicates = false;
  uint8_t find_key_length = 0;  // length of the key typed at Find
  int resume_field = 1;         // form field where editing resumes after a duplicate key
  int key_var = -1;             // the variable whose picture the typed key uses
  const char* title = "";       // shown in the Find window and the record list
};

struct FileSpec {
  const char* data_name = "";
  uint16_t record_length = 0;
  int32_t max_records = 0;
  bool enabled = false;
  int form_pages = 0;
  IndexSpec indexes[kMaxIndexes];
};

struct FileState {
  std::unique_ptr<engine::DataFile> data;
  std::array<std::unique_ptr<engine::IndexFile>, kMaxIndexes> indexes;
  int32_t current_record = 0;  // 0 = none
  bool has_record = false;
  int current_index = 1;
  std::string last_key;  // the key buffer of the last key read
};

// The description of file n (1 ... kFileCount).
const FileSpec& FileSpecOf(int file);
// The state of file n; its pointers are null while the set is closed.
FileState& FileStateOf(int file);
// The index file of (file, index), null while closed or out of range.
engine::IndexFile* IndexOf(int file, int index);
// The current index of the file.
engine::IndexFile* CurrentIndexOf(int file);

// The data path with every blank removed and a '/' appended unless it is empty or already
// ends in one.
std::string DataPathPrefix(std::string_view data_path);

// Builds the variable table, takes the set's lock (engine/set_lock.h; another program
// holding it is a failure that touches nothing), then opens every data file and index of
// the set in the data path, creating a data file (and then every index anew) only when the data
// file cannot be opened. An index that cannot be opened beside an existing data file is a failure;
// on any failure everything already opened is closed again and FilesOpen() is false.
void OpenFileSet();
// Why the last OpenFileSet failed, as the start-up failure box says it, when the reason
// is known; empty otherwise (the box then keeps its usual text).
const std::string& FileSetRefusal();
inline constexpr const char* kInUseRefusal = "The files are in use by another program";

// Closes every open index and data file and frees their records. Safe to call twice.
void CloseFileSet();
// True after the whole file set opened or was created.
bool FilesOpen();

// Makes every change of the set so far durable, as one whole through the engine's journal:
// the end of every command that changed a file calls this, and only this.
void CommitFileSet();

// Reads the current record into the variables when the file has one; when that fails or
// the file holds no records the has-record flag and the variables are cleared. Answers
// whether a record was loaded. Draws nothing.
bool LoadCurrentRecord(int file);
// Writes the variables back under the current record number, when there is one.
void StoreCurrentRecord(int file);
// Adds the variables as a new record (link set to 0) and makes it the current record.
void AppendNewRecord(int file);
// The key of the current variables for (file, index): NAME, all 20 characters.
std::string BuildIndexKey(int file, int index);
// The application's key-copy routine: a typed key as the index holds it (unchanged).
std::string CopyKey(int file, int index, std::string_view key);
// Whether the data file holds records; stored as the file's has-record flag too.
bool RecordsExist(int file);

// Everything closed and forgotten (tests).
void ResetFileSetForTest();

}  // namespace tarno::ballistics

#endif  // TARNO_BALLISTICS_FILE_SET_H_
