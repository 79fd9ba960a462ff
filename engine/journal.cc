#include "engine/journal.h"

#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include "engine/data_file_internal.h"
#include "engine/errors.h"
#include "engine/errors_internal.h"
#include "engine/file_set.h"
#include "engine/index_file_internal.h"
#include "engine/journal_internal.h"
#include "platform/dos_errors.h"
#include "platform/file_system.h"
#include "support/modules.h"

namespace tarno::engine {
namespace {

struct JournalState {
  uint32_t sequence = 0;
  // Directories whose journal's entry is known to be durable (it was found there, or
  // this run created it and synced the directory).
  std::set<std::string> durable_dirs;
};

JournalState& State() {
  static JournalState state;
  return state;
}

[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kEngine, ResetJournalForTest);

platform::FileSystem* Fs() { return platform::CurrentFileSystem(); }

bool Latched() { return EngineErrorLatched() != 0; }

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
void Put64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint64_t Get64(const uint8_t* p) { return uint64_t{Get32(p)} | uint64_t{Get32(p + 4)} << 32; }

bool SaneName(const std::string& name) {
  if (name.empty() || name.size() > kFileNameMax || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == '\0') return false;
  }
  return name != kJournalName;
}

// The directory of a path as SyncDirectory takes it: without the trailing '/'.
std::string DirectoryArgument(const std::string& dir) {
  if (dir.empty()) return dir;
  if (dir == "/") return dir;
  return dir.substr(0, dir.size() - 1);
}

// A whole positioned transfer, tried once more when its positioning fails. Returns 0, the
// DOS code of a failed positioning, or 100 / 101 for a failed or short transfer.
int WholeWrite(platform::FileHandle h, int64_t offset, const void* bytes, size_t n) {
  platform::PositionedResult r = Fs()->WriteAt(h, offset, bytes, n);
  if (r.seek_error != 0) r = Fs()->WriteAt(h, offset, bytes, n);
  if (r.seek_error != 0) return r.seek_error;
  return r.error != 0 || r.moved != n ? kErrDiskWrite : 0;
}
int WholeRead(platform::FileHandle h, int64_t offset, void* bytes, size_t n) {
  platform::PositionedResult r = Fs()->ReadAt(h, offset, bytes, n);
  if (r.seek_error != 0) r = Fs()->ReadAt(h, offset, bytes, n);
  if (r.seek_error != 0) return r.seek_error;
  return r.error != 0 || r.moved != n ? kErrDiskRead : 0;
}

// Empties the journal: a create truncates it, and keeps its directory entry.
int EmptyJournal(const std::string& path) {
  platform::FileHandle h = platform::kNoHandle;
  int rc = Fs()->Create(path, &h);
  if (rc != 0) return rc;
  return Fs()->Close(h);
}

// Latches `code` for `name` (the engine's error check, with its report).
void Fail(int code, const std::string& name, int32_t record) {
  SetEngineError(code);
  CheckEngineError(name.c_str(), record);
}

// Step 1 to 3 of the commit for the open files of one directory that hold changes.
void CommitDirectory(const std::string& dir, const std::vector<OpenFileEntry*>& files) {
  std::vector<JournalRegion> regions;
  for (OpenFileEntry* e : files) {
    for (const auto& [record, bytes] : e->pending) {
      JournalRegion r;
      r.name = BaseNameOf(e->file->file_name);
      r.offset = int64_t{record} * e->file->record_size;
      r.bytes = bytes;
      regions.push_back(std::move(r));
    }
  }
  if (regions.empty()) return;
  JournalState& s = State();
  const std::string journal = dir + kJournalName;
  const std::string encoded = EncodeJournal(++s.sequence, regions);

  const bool durable = s.durable_dirs.count(dir) != 0;
  platform::FileHandle h = platform::kNoHandle;
  int rc = Fs()->Create(journal, &h);
  if (rc != 0) return Fail(rc, journal, 0);
  rc = WholeWrite(h, 0, encoded.data(), encoded.size());
  if (rc == 0) rc = Fs()->Sync(h);
  const int close_rc = Fs()->Close(h);
  if (rc == 0) rc = close_rc;
  if (rc != 0) return Fail(rc, journal, 0);
  if (!durable) {
    rc = Fs()->SyncDirectory(DirectoryArgument(dir));
    if (rc != 0) return Fail(rc, journal, 0);
    s.durable_dirs.insert(dir);
  }

  for (OpenFileEntry* e : files) {
    DataFile& f = *e->file;
    for (const auto& [record, bytes] : e->pending) {
      rc = WholeWrite(f.handle, int64_t{record} * f.record_size, bytes.data(), bytes.size());
      if (rc != 0) return Fail(rc, f.file_name, record);
    }
    if (e->pending.empty()) continue;
    rc = Fs()->Sync(f.handle);
    if (rc != 0) return Fail(rc, f.file_name, 0);
  }
  rc = EmptyJournal(journal);
  if (rc != 0) return Fail(rc, journal, 0);
  for (OpenFileEntry* e : files) {
    auto status = e->pending.find(0);
    if (status != e->pending.end()) e->disk_status = status->second;
    e->pending.clear();
  }
}

// The status record of an open file as a commit writes it, when it changed.
void StageStatusRecord(OpenFileEntry& e) {
  DataFile& f = *e.file;
  if (e.index != nullptr) f.header.root_page = e.index->root_page;
  f.header.stored_count = f.record_count;
  f.header.record_size = f.record_size;
  std::vector<uint8_t> record(f.record_size, 0);
  f.header.EncodeTo(record.data());
  WritePending(f, 0, record.data());
}

JournalRecovery Discard(const std::string& journal, std::string why) {
  JournalRecovery r;
  r.outcome = JournalRecovery::Outcome::kDiscarded;
  r.detail = std::move(why);
  const int rc = EmptyJournal(journal);
  if (rc != 0) {
    r.outcome = JournalRecovery::Outcome::kFailed;
    r.error = rc;
    r.file = journal;
  }
  WriteJournalReport(journal.c_str(), r.detail.c_str());
  return r;
}

JournalRecovery Failed(int code, const std::string& file, std::string detail) {
  JournalRecovery r;
  r.outcome = JournalRecovery::Outcome::kFailed;
  r.error = code;
  r.file = file;
  r.detail = std::move(detail);
  return r;
}

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string EncodeJournal(uint32_t sequence, const std::vector<JournalRegion>& regions) {
  std::string out(reinterpret_cast<const char*>(kJournalMagic), sizeof kJournalMagic);
  Put32(out, sequence);
  Put32(out, static_cast<uint32_t>(regions.size()));
  size_t total = kJournalHeaderSize + kJournalChecksumSize;
  for (const JournalRegion& r : regions) {
    total += kJournalRegionHeaderSize + r.name.size() + r.bytes.size();
  }
  Put64(out, total);
  out.reserve(total);
  for (const JournalRegion& r : regions) {
    out.push_back(static_cast<char>(r.name.size()));
    out += r.name;
    Put64(out, static_cast<uint64_t>(r.offset));
    Put32(out, static_cast<uint32_t>(r.bytes.size()));
    out.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
  }
  Put32(out, Crc32(reinterpret_cast<const uint8_t*>(out.data()), out.size()));
  return out;
}

bool DecodeJournal(const std::string& bytes, uint32_t* sequence,
                   std::vector<JournalRegion>* regions, std::string* why) {
  regions->clear();
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  if (size < kJournalHeaderSize + kJournalChecksumSize) {
    *why = "journal shorter than its header";
    return false;
  }
  if (std::memcmp(p, kJournalMagic, sizeof kJournalMagic) != 0) {
    *why = "journal without its magic number";
    return false;
  }
  *sequence = Get32(p + 8);
  const uint32_t count = Get32(p + 12);
  const uint64_t total = Get64(p + 16);
  if (total != size) {
    *why = "journal of " + std::to_string(size) + " bytes gives its length as " +
           std::to_string(total);
    return false;
  }
  if (count > kMaxJournalRegions) {
    *why = "journal with more regions than any commit writes";
    return false;
  }
  const size_t body_end = size - kJournalChecksumSize;
  if (Crc32(p, body_end) != Get32(p + body_end)) {
    *why = "journal checksum does not hold";
    return false;
  }
  size_t at = kJournalHeaderSize;
  for (uint32_t i = 0; i < count; ++i) {
    if (body_end - at < 1) {
      *why = "journal region " + std::to_string(i + 1) + " cut short";
      return false;
    }
    const size_t n = p[at];
    if (body_end - at < kJournalRegionHeaderSize + n) {
      *why = "journal region " + std::to_string(i + 1) + " cut short";
      return false;
    }
    JournalRegion r;
    r.name.assign(reinterpret_cast<const char*>(p + at + 1), n);
    const uint64_t offset = Get64(p + at + 1 + n);
    const uint32_t length = Get32(p + at + 9 + n);
    at += kJournalRegionHeaderSize + n;
    if (!SaneName(r.name)) {
      *why = "journal region " + std::to_string(i + 1) + " names no file of the set";
      return false;
    }
    if (length < 1 || length > kMaxRegionLength ||
        offset > static_cast<uint64_t>(kMaxRegionEnd) - length) {
      *why = "journal region " + std::to_string(i + 1) + " lies beyond any engine file";
      return false;
    }
    if (body_end - at < length) {
      *why = "journal region " + std::to_string(i + 1) + " cut short";
      return false;
    }
    r.offset = static_cast<int64_t>(offset);
    r.bytes.assign(p + at, p + at + length);
    at += length;
    regions->push_back(std::move(r));
  }
  if (at != body_end) {
    *why = "journal with bytes after its last region";
    return false;
  }
  return true;
}

JournalRecovery RecoverJournal(const std::string& file_path) {
  const std::string dir = DirectoryOf(file_path);
  const std::string journal = dir + kJournalName;
  platform::FileSystem* fs = Fs();
  if (!fs->Exists(journal)) return JournalRecovery{};
  State().durable_dirs.insert(dir);

  platform::FileHandle h = platform::kNoHandle;
  int rc = fs->Open(journal, platform::FileAccess::kReadWrite,
                    platform::FileSharing::kCompatibility, &h);
  if (rc != 0) return Failed(rc, journal, "journal cannot be opened");
  int64_t size = 0;
  rc = fs->Size(h, &size);
  if (rc != 0) {
    fs->Close(h);
    return Failed(rc, journal, "journal length unknown");
  }
  if (size == 0) {
    fs->Close(h);
    return JournalRecovery{};
  }
  if (size > kMaxJournalSize) {
    fs->Close(h);
    return Discard(journal, "journal larger than any commit writes");
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  rc = WholeRead(h, 0, bytes.data(), bytes.size());
  fs->Close(h);
  if (rc != 0) return Failed(rc, journal, "journal cannot be read");

  uint32_t sequence = 0;
  std::vector<JournalRegion> regions;
  std::string why;
  if (!DecodeJournal(bytes, &sequence, &regions, &why)) return Discard(journal, why);
  bytes.clear();
  // Every file named must be there: a journal is applied whole or not at all.
  std::map<std::string, platform::FileHandle> files;
  for (const JournalRegion& r : regions) {
    if (files.count(r.name) != 0) continue;
    if (!fs->Exists(dir + r.name)) {
      return Discard(journal, "journal names no file of the set: " + r.name);
    }
    files[r.name] = platform::kNoHandle;
  }
  JournalRecovery out;
  for (auto& [name, handle] : files) {
    rc = fs->Open(dir + name, platform::FileAccess::kReadWrite,
                  platform::FileSharing::kCompatibility, &handle);
    if (rc != 0) {
      out = Failed(rc, dir + name, "file of the journal cannot be opened");
      break;
    }
  }
  if (out.outcome == JournalRecovery::Outcome::kNone) {
    for (const JournalRegion& r : regions) {
      rc = WholeWrite(files[r.name], r.offset, r.bytes.data(), r.bytes.size());
      if (rc != 0) {
        out = Failed(rc, dir + r.name, "journal region cannot be written");
        break;
      }
    }
  }
  if (out.outcome == JournalRecovery::Outcome::kNone) {
    for (auto& [name, handle] : files) {
      rc = fs->Sync(handle);
      if (rc != 0) {
        out = Failed(rc, dir + name, "file of the journal cannot be synced");
        break;
      }
    }
  }
  for (auto& [name, handle] : files) {
    if (handle != platform::kNoHandle) fs->Close(handle);
  }
  if (out.outcome != JournalRecovery::Outcome::kNone) return out;
  rc = EmptyJournal(journal);
  if (rc != 0) return Failed(rc, journal, "journal cannot be emptied");
  if (sequence > State().sequence) State().sequence = sequence;
  out.outcome = JournalRecovery::Outcome::kApplied;
  out.sequence = sequence;
  out.regions = static_cast<uint32_t>(regions.size());
  return out;
}

void CommitStep() {
  if (Latched() || EngineMultiUser() || ChangesRefused()) return;
  StageDirtyPages();
  if (Latched()) return;
  const std::vector<OpenFileEntry*> entries = OpenFileEntries();
  for (OpenFileEntry* e : entries) StageStatusRecord(*e);
  std::vector<std::string> dirs;
  for (OpenFileEntry* e : entries) {
    const std::string dir = DirectoryOf(e->name);
    bool seen = false;
    for (const std::string& d : dirs) seen = seen || d == dir;
    if (!seen) dirs.push_back(dir);
  }
  for (const std::string& dir : dirs) {
    std::vector<OpenFileEntry*> files;
    for (OpenFileEntry* e : entries) {
      if (!e->pending.empty() && DirectoryOf(e->name) == dir) files.push_back(e);
    }
    if (!files.empty()) CommitDirectory(dir, files);
    if (Latched()) return;
  }
}

void RecoverBeforeOpen(const char* name) {
  if (Latched() || name == nullptr || std::strlen(name) > kFileNameMax) return;
  if (DirectoryHasOpenFiles(name)) return;
  const JournalRecovery r = RecoverJournal(name);
  if (r.outcome == JournalRecovery::Outcome::kFailed) Fail(r.error, r.file, 0);
}

void ReleaseJournal(const char* name) {
  if (name == nullptr || EngineMultiUser() || DirectoryHasOpenFiles(name)) return;
  // Every commit and every recovery leaves the journal empty; only a failure (fatal, and
  // then writes are refused) leaves one that holds a commit, and that one stays for the
  // next open.
  if (Latched() || ChangesRefused()) return;
  const std::string dir = DirectoryOf(name);
  const std::string journal = dir + kJournalName;
  if (!Fs()->Exists(journal)) return;
  if (Fs()->Delete(journal) == 0) State().durable_dirs.erase(dir);
}

void CommitEngineFiles() {
  RunEngineStep(OpClass::kData, [] { CommitStep(); });
}

void ResetJournalForTest() { State() = JournalState{}; }

}  // namespace tarno::engine
