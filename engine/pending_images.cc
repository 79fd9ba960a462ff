#include "engine/pending_images.h"

#include <cstring>
#include <memory>

#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/journal_internal.h"
#include "engine/page_stack.h"
#include "engine/set_lock.h"
#include "support/modules.h"

namespace tarno::engine {
namespace {

struct OpenFilesState {
  std::vector<std::unique_ptr<OpenFileEntry>> open;
  OpenFileEntry* last_found = nullptr;  // the entry Find gave last, asked again at once
  bool refused = false;
};

OpenFilesState& State() {
  static OpenFilesState state;
  return state;
}

// Every record transfer asks for its file: most ask for the one asked for last.
OpenFileEntry* Find(const DataFile& file) {
  OpenFilesState& s = State();
  if (s.last_found != nullptr && s.last_found->file == &file) return s.last_found;
  for (auto& e : s.open) {
    if (e->file == &file) return s.last_found = e.get();
  }
  return nullptr;
}

[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kEngine, ResetPendingImagesForTest);

}  // namespace

void RegisterOpenFile(DataFile& file, const uint8_t* disk_status) {
  // A file opened again without a close gives back the hold of its first open.
  if (const OpenFileEntry* old = Find(file)) {
    const std::string name = old->name;
    // Its commits still in the log reach the file before the entry that knows them goes.
    if (!old->logged.empty()) CheckpointStep(name.c_str());
    ForgetOpenFile(file);
    ReleaseFileSet(name);
  }
  auto entry = std::make_unique<OpenFileEntry>();
  entry->file = &file;
  entry->name = file.file_name;
  entry->disk_status.assign(disk_status, disk_status + file.record_size);
  State().open.push_back(std::move(entry));
}

void RegisterIndexOf(IndexFile& index) {
  if (OpenFileEntry* e = Find(index.data)) e->index = &index;
}

void ForgetOpenFile(const DataFile& file) {
  auto& open = State().open;
  for (auto it = open.begin(); it != open.end(); ++it) {
    if ((*it)->file == &file) {
      State().last_found = nullptr;
      open.erase(it);
      return;
    }
  }
}

bool HoldsChanges(const DataFile& file) { return !EngineMultiUser() && Find(file) != nullptr; }

bool ChangesRefused() { return State().refused && !EngineMultiUser(); }

bool ReadPending(const DataFile& file, int32_t record, void* buffer) {
  OpenFileEntry* e = Find(file);
  if (e == nullptr) return false;
  // Most reads find nothing pending for their record: the bit says so without the map.
  if (e->pending.Has(record)) {
    if (const uint8_t* image = e->pending.Find(record)) {
      std::memcpy(buffer, image, file.record_size);
      return true;
    }
  }
  if (e->spilled.empty() && e->logged.empty()) return false;
  int64_t at = e->spilled.Find(record);
  if (at < 0) at = e->logged.Find(record);
  if (at < 0) return false;
  ReadLoggedImage(*e, at, buffer);
  return true;
}

void WritePending(const DataFile& file, int32_t record, const void* buffer) {
  OpenFileEntry* e = Find(file);
  if (e == nullptr) return;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  // The status record as the last commit left it needs no writing (unless this command
  // has already logged another image of it).
  if (record == 0 && e->disk_status.size() == file.record_size && e->spilled.Find(0) < 0 &&
      std::memcmp(e->disk_status.data(), bytes, file.record_size) == 0) {
    e->pending.Erase(0);
    return;
  }
  e->pending.Put(record, bytes, file.record_size);
  // A command that changes more than memory should hold goes on in the log.
  if (e->pending.size() * file.record_size >= kSpillBytes) SpillImages(*e);
}

std::vector<OpenFileEntry*> OpenFileEntries() {
  std::vector<OpenFileEntry*> out;
  for (auto& e : State().open) out.push_back(e.get());
  return out;
}

bool DirectoryHasOpenFiles(const std::string& path) {
  const std::string dir = DirectoryOf(path);
  for (auto& e : State().open) {
    if (DirectoryOf(e->name) == dir) return true;
  }
  return false;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void DropPendingChanges() {
  if (EngineMultiUser()) return;
  OpenFilesState& s = State();
  s.refused = true;
  for (auto& e : s.open) {
    e->pending.clear();
    e->spilled.clear();
  }
  // Clean pages may have been read from pending images: none of them stays.
  DropCachedPages();
}

void ResetPendingImagesForTest() { State() = OpenFilesState{}; }

}  // namespace tarno::engine
