// rebuild-index: a new index from the data file alone, put in place in one step.
#include <algorithm>
#include <string>
#include <vector>

#include "admin/command_steps.h"
#include "admin/commands.h"
#include "ballistics/file_set.h"
#include "ballistics/record_layout.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "platform/files/file_system.h"

namespace tarno::admin {
namespace {

using namespace tarno::ballistics;

struct Entry {
  std::string key;
  int32_t record;
};

// Why a record in use cannot have a key, or empty.
std::string NameDamage() {
  const GlobalVarEntry& name = VarEntry(kVarName);
  if (name.storage[name.width] != 0) return "its NAME does not end in its zero byte";
  const std::string text = VarText(kVarName);
  for (char ch : text) {
    if (static_cast<uint8_t>(ch) < 0x20 || ch == 0x7F) return "its NAME holds a control character";
  }
  if (text.find_first_not_of(' ') == std::string::npos) return "its NAME is blank";
  return "";
}

}  // namespace

int RebuildIndexCommand(const std::string& data, TextSink& out, TextSink& err) {
  OpenedSet set;
  const int rc =
      OpenSetForCommand(data, DataSetHold::Mode::kWrite, FolderUse::kExisting, &set, err);
  if (rc >= 0) return rc;
  const std::string note = JournalNote(set.journal);
  if (!note.empty()) PutLine(out, note);
  RecordScan scan;
  std::string why;
  if (!scan.Open(set.paths.data, kRecordLength, &why)) {
    PutLine(err, why + ": no index was made");
    return kExitFailed;
  }

  // One pass over the data file: every record's status field, and the key of each in use.
  const int64_t count = scan.count();
  std::vector<int32_t> status(static_cast<size_t>(count), 0);
  std::vector<Entry> entries;
  std::vector<std::pair<int64_t, std::string>> left_out;  // record, why
  int32_t r = 0;
  const uint8_t* bytes = nullptr;
  while (scan.Next(&r, &bytes)) {
    status[static_cast<size_t>(r)] = engine::DecodeInt32(bytes);
    if (status[static_cast<size_t>(r)] != 0) continue;
    std::copy(bytes, bytes + kRecordLength, RecordBuffer());
    const std::string damage = NameDamage();
    if (damage.empty()) {
      entries.push_back(Entry{BuildIndexKey(1, 1), r});
    } else {
      left_out.emplace_back(r, damage);
    }
  }
  if (scan.error() != 0) {
    PutLine(err, set.paths.data + " cannot be read to its end: " + DosErrorText(scan.error()) +
                     ": no index was made");
    return kExitFailed;
  }
  // A record that is not in use is on the free chain; one that is on neither is damaged.
  std::vector<uint8_t> on_chain(static_cast<size_t>(count), 0);
  for (int32_t n = scan.figures().status.free_head;
       n >= 1 && n < count && !on_chain[static_cast<size_t>(n)];
       n = status[static_cast<size_t>(n)]) {
    on_chain[static_cast<size_t>(n)] = 1;
  }
  for (int64_t n = 1; n < count; ++n) {
    if (status[static_cast<size_t>(n)] != 0 && !on_chain[static_cast<size_t>(n)]) {
      left_out.emplace_back(n, "its status field holds " +
                                   std::to_string(status[static_cast<size_t>(n)]) +
                                   " but it is not on the free chain");
    }
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.key != b.key ? a.key < b.key : a.record < b.record;
  });

  const IndexSpec& spec = FileSpecOf(1).indexes[0];
  const std::string fresh = set.paths.index + kNewIndexSuffix;
  platform::FileSystem* fs = platform::CurrentFileSystem();
  fs->Delete(fresh);  // what an earlier run stopped half way may have left
  engine::IndexFile index;
  engine::CreateIndexFile(index, fresh.c_str(), spec.key_length, spec.allow_duplicates);
  int64_t keys = 0;
  const Entry* kept = nullptr;  // the record that has the key last inserted
  for (const Entry& e : entries) {
    if (kept != nullptr && e.key == kept->key) {
      left_out.emplace_back(e.record, "its NAME " + Quoted(e.key) +
                                          " is already the key of record " +
                                          std::to_string(kept->record));
      continue;
    }
    kept = &e;
    char key[kKeyBufferChars + 1] = {};
    e.key.copy(key, kKeyBufferChars);
    engine::InsertKey(index, e.record, key);
    ++keys;
  }
  engine::CloseIndexFile(index);  // commits: the new index is whole on the disk
  const int replaced = fs->ReplaceFile(fresh, set.paths.index);
  if (replaced != 0) {
    fs->Delete(fresh);
    PutLine(err, "the new index cannot take the place of " + set.paths.index + ": " +
                     DosErrorText(replaced) + "; the old one is as it was");
    return kExitFailed;
  }
  fs->SyncDirectory(set.paths.folder);
  std::sort(left_out.begin(), left_out.end());
  for (const auto& [record, reason] : left_out) {
    PutLine(out, "record " + std::to_string(record) + " left out: " + reason);
  }
  PutLine(out, set.paths.index + " made again from " + set.paths.data + ": " +
                   std::to_string(keys) + (keys == 1 ? " key" : " keys") +
                   (left_out.empty() ? ""
                                     : ", " + std::to_string(left_out.size()) +
                                           " records left out of it (they stay in the data file)"));
  return kExitOk;
}

}  // namespace tarno::admin
