#include "ballistics/file_set.h"

#include <array>
#include <cstring>
#include <memory>

#include "ballistics/file_set_check.h"
#include "ballistics/record_layout.h"
#include "engine/errors.h"
#include "engine/journal.h"
#include "engine/set_lock.h"
#include "platform/files/dos_errors.h"
#include "platform/files/file_system.h"
#include "support/modules.h"
#include "support/process_env.h"

namespace tarno::ballistics {
namespace {

struct FileSetState {
  std::array<FileSpec, kFileCount> specs{};
  std::array<FileState, kFileCount> files{};
  bool files_open = false;
  std::string held;     // the path the set is held by (engine/set_lock.h), "" when not held
  std::string refusal;  // why the last OpenFileSet failed, when it can say
};

FileSetState& State() {
  static FileSetState state = [] {
    FileSetState s;
    FileSpec& f = s.specs[0];
    f.data_name = "TARNO1.DAT";
    f.record_length = kRecordLength;
    f.max_records = kMaxRecords;
    f.enabled = true;
    f.form_pages = 1;
    IndexSpec& k = f.indexes[0];
    k.file_name = "TARNO1.K1";
    k.key_length = 20;
    k.allow_duplicates = false;
    k.find_key_length = 20;
    k.resume_field = 1;
    k.key_var = kVarName;
    k.title = "NAME";
    return s;
  }();
  return state;
}

static_assert(kKeyBufferChars == 41, "the engine's longest key");

bool ValidFile(int file) { return file >= 1 && file <= kFileCount; }

void ResetFileSet() {
  // Records left open by a test are dropped, not closed: the engine may be gone already.
  for (FileState& f : State().files) f = FileState();
  State().files_open = false;
  State().held.clear();
  State().refusal.clear();
}

[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kRecordList, ResetFileSet);

}  // namespace

const FileSpec& FileSpecOf(int file) { return State().specs[ValidFile(file) ? file - 1 : 0]; }
FileState& FileStateOf(int file) { return State().files[ValidFile(file) ? file - 1 : 0]; }

engine::IndexFile* IndexOf(int file, int index) {
  if (!ValidFile(file) || index < 1 || index > kMaxIndexes) return nullptr;
  return FileStateOf(file).indexes[static_cast<size_t>(index - 1)].get();
}

engine::IndexFile* CurrentIndexOf(int file) {
  return IndexOf(file, FileStateOf(file).current_index);
}

std::string DataPathPrefix(std::string_view data_path) {
  std::string p;
  for (char c : data_path) {
    if (c != ' ') p.push_back(c);
  }
  if (!p.empty() && p.back() != '/') p.push_back('/');
  return p;
}

namespace {

// Opens (or, with create, creates) every index of the file; false at the first that
// fails, which holds no file and so is dropped without closing. An open that fails says
// why in *refusal.
bool OpenIndexes(const FileSpec& spec, const std::string& prefix, bool create, FileState* f,
                 std::string* refusal) {
  for (int k = 0; k < kMaxIndexes; ++k) {
    const IndexSpec& ix = spec.indexes[k];
    if (ix.key_length == 0) continue;
    auto index = std::make_unique<engine::IndexFile>();
    const std::string name = prefix + ix.file_name;
    if (create) {
      engine::CreateIndexFile(*index, name.c_str(), ix.key_length, ix.allow_duplicates);
    } else {
      engine::OpenIndexFile(*index, name.c_str(), ix.key_length, ix.allow_duplicates);
    }
    if (!engine::EngineOk()) {
      if (!create) *refusal = OpenRefusal(ix.file_name, engine::EngineError());
      return false;
    }
    f->indexes[static_cast<size_t>(k)] = std::move(index);
  }
  return true;
}

}  // namespace

void OpenFileSet() {
  FileSetState& s = State();
  BuildGlobalVarTable();
  for (FileSpec& spec : s.specs) spec.record_length = VarTable().record_length;
  const std::string prefix = DataPathPrefix(support::DataPath());
  s.refusal.clear();
  s.files_open = false;
  // The whole set is this program's before anything of it is looked at: a second
  // program on the folder stops here and touches nothing.
  const std::string set_path = prefix + FileSpecOf(1).data_name;
  if (const int held = engine::HoldFileSet(set_path); held != 0) {
    if (held == platform::kDosAccessDenied) s.refusal = kInUseRefusal;
    return;
  }
  s.held = set_path;

  bool open = true;
  for (int n = 1; n <= kFileCount && open; ++n) {
    const FileSpec& spec = FileSpecOf(n);
    FileState& f = FileStateOf(n);
    const FileSetCheck check = CheckFileSet(prefix, spec);
    if (check.plan == FileSetCheck::Plan::kRefuse ||
        (check.plan == FileSetCheck::Plan::kCreate && !spec.enabled)) {
      s.refusal = check.reason;
      open = false;
      break;
    }
    f.data = std::make_unique<engine::DataFile>();
    const std::string data_name = prefix + spec.data_name;
    if (check.plan == FileSetCheck::Plan::kOpen) {
      engine::OpenDataFile(*f.data, data_name.c_str(), spec.record_length);
      open = engine::EngineOk();
      if (!open) s.refusal = OpenRefusal(spec.data_name, engine::EngineError());
      if (open) open = OpenIndexes(spec, prefix, false, &f, &s.refusal);
    } else {
      // The indexes first, the data file last: a set whose data file exists always has its
      // indexes, even when the program is stopped in the middle of creating it, and a stop
      // before the data file is whole leaves a set that is simply created again.
      open = OpenIndexes(spec, prefix, true, &f, &s.refusal);
      if (open) {
        engine::CreateDataFile(*f.data, data_name.c_str(), spec.record_length);
        open = engine::EngineOk();
      }
    }
    if (!open && f.data != nullptr && f.data->handle == platform::kNoHandle) f.data.reset();
  }
  s.files_open = open;
  if (!open) CloseFileSet();
}

void CloseFileSet() {
  for (int n = 1; n <= kFileCount; ++n) {
    FileState& f = FileStateOf(n);
    if (f.data != nullptr) engine::CloseDataFile(*f.data);
    f.data.reset();
    for (std::unique_ptr<engine::IndexFile>& index : f.indexes) {
      if (index != nullptr) engine::CloseIndexFile(*index);
      index.reset();
    }
    f.current_record = 0;
    f.has_record = false;
  }
  State().files_open = false;
  if (!State().held.empty()) {
    engine::ReleaseFileSet(State().held);
    State().held.clear();
  }
}

const std::string& FileSetRefusal() { return State().refusal; }

bool FilesOpen() { return State().files_open; }

void CommitFileSet() {
  // Everything the command changed in the data file and its index reaches the disk as one
  // whole, through the engine's journal, or not at all.
  engine::CommitEngineFiles();
}

bool LoadCurrentRecord(int file) {
  FileState& f = FileStateOf(file);
  if (f.data == nullptr) {
    f.has_record = false;
  } else if (f.has_record) {
    // A number from an index is outside input: one outside the file is a failed read.
    const int32_t r = f.current_record;
    if (r >= 1 && r < engine::FileRecordCount(*f.data)) {
      engine::ReadRecord(*f.data, r, RecordBuffer());
      engine::SetEngineOk(true);
    } else {
      engine::SetEngineOk(false);
    }
    if (!engine::EngineOk() || engine::UsedRecordCount(*f.data) <= 0) f.has_record = false;
  }
  if (!f.has_record) ClearRecordVariables();
  return f.has_record;
}

void StoreCurrentRecord(int file) {
  FileState& f = FileStateOf(file);
  if (f.data == nullptr || !f.has_record || f.current_record < 1) return;
  engine::WriteRecord(*f.data, f.current_record, RecordBuffer());
}

void AppendNewRecord(int file) {
  FileState& f = FileStateOf(file);
  if (f.data == nullptr) return;
  std::memset(RecordBuffer(), 0, kLinkBytes);
  int32_t record = 0;
  engine::AddRecord(*f.data, &record, RecordBuffer());
  f.current_record = record;
}

std::string BuildIndexKey(int file, int index) {
  if (index < 1 || index > kMaxIndexes) return std::string();
  const IndexSpec& ix = FileSpecOf(file).indexes[index - 1];
  if (ix.key_length == 0 || ix.key_var < 0) return std::string();
  std::string key = VarText(ix.key_var);
  key.resize(ix.key_length, ' ');
  return CopyKey(file, index, key);
}

std::string CopyKey(int, int, std::string_view key) { return std::string(key); }

bool RecordsExist(int file) {
  FileState& f = FileStateOf(file);
  const bool any = f.data != nullptr && engine::UsedRecordCount(*f.data) > 0;
  f.has_record = any;
  return any;
}

void ResetFileSetForTest() { ResetFileSet(); }

}  // namespace tarno::ballistics
