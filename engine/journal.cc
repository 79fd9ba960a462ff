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
#include "engine/page_stack.h"
#include "platform/files/dos_errors.h"
#include "platform/files/file_system.h"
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

uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint64_t Get64(const uint8_t* p) { return uint64_t{Get32(p)} | uint64_t{Get32(p + 4)} << 32; }

// CRC-32 (IEEE, reflected) over `size` more bytes, without the final inversion; eight
// bytes a step through eight tables.
uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t size) {
  static const auto tables = [] {
    std::array<std::array<uint32_t, 256>, 8> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i) {
      for (size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
    return t;
  }();
  while (size >= 8) {
    const uint32_t lo = crc ^ (uint32_t{data[0]} | uint32_t{data[1]} << 8 |
                               uint32_t{data[2]} << 16 | uint32_t{data[3]} << 24);
    crc = tables[7][lo & 0xFF] ^ tables[6][(lo >> 8) & 0xFF] ^ tables[5][(lo >> 16) & 0xFF] ^
          tables[4][lo >> 24] ^ tables[3][data[4]] ^ tables[2][data[5]] ^ tables[1][data[6]] ^
          tables[0][data[7]];
    data += 8;
    size -= 8;
  }
  while (size-- > 0) crc = tables[0][(crc ^ *data++) & 0xFF] ^ (crc >> 8);
  return crc;
}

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

// Writes a journal as a stream: the header, the regions, the checksum, handed to `sink`
// in pieces of about kChunk bytes (so a large commit is never built whole in memory).
class JournalEncoder {
 public:
  static constexpr size_t kChunk = size_t{1} << 20;
  using Sink = bool (*)(void* context, const uint8_t* bytes, size_t n);

  JournalEncoder(uint32_t sequence, uint32_t count, uint64_t total, Sink sink, void* context)
      : sink_(sink), context_(context) {
    buffer_.reserve(kChunk + kJournalRegionHeaderSize + kFileNameMax + kMaxRegionLength);
    buffer_.insert(buffer_.end(), kJournalMagic, kJournalMagic + sizeof kJournalMagic);
    PutLe(sequence, 4);
    PutLe(count, 4);
    PutLe(total, 8);
  }

  void Region(const std::string& name, int64_t offset, const uint8_t* bytes, size_t n) {
    buffer_.push_back(static_cast<uint8_t>(name.size()));
    buffer_.insert(buffer_.end(), name.begin(), name.end());
    PutLe(static_cast<uint64_t>(offset), 8);
    PutLe(n, 4);
    buffer_.insert(buffer_.end(), bytes, bytes + n);
    if (buffer_.size() >= kChunk) Flush();
  }

  // Appends the checksum and hands over the rest; false when the sink failed.
  bool Finish() {
    Flush(/*last=*/true);
    return ok_;
  }

 private:
  void PutLe(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) buffer_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  // Hands the buffer over; the last piece carries the checksum of everything before it.
  void Flush(bool last = false) {
    crc_ = Crc32Update(crc_, buffer_.data(), buffer_.size());
    if (last) PutLe(crc_ ^ 0xFFFFFFFFu, 4);
    if (ok_ && !buffer_.empty()) ok_ = sink_(context_, buffer_.data(), buffer_.size());
    buffer_.clear();
  }

  Sink sink_;
  void* context_;
  std::vector<uint8_t> buffer_;
  uint32_t crc_ = 0xFFFFFFFFu;
  bool ok_ = true;
};

size_t RegionSize(const std::string& name, size_t n) {
  return kJournalRegionHeaderSize + name.size() + n;
}

// A journal written through one handle, from offset 0 on.
struct FileSink {
  platform::FileHandle handle;
  int64_t offset = 0;
  int error = 0;
  static bool Write(void* context, const uint8_t* bytes, size_t n) {
    auto* self = static_cast<FileSink*>(context);
    self->error = WholeWrite(self->handle, self->offset, bytes, n);
    self->offset += static_cast<int64_t>(n);
    return self->error == 0;
  }
};

// Writes a file's pending images in place, runs of consecutive records as one transfer.
int WriteInPlace(const OpenFileEntry& e, int32_t* failed_record) {
  const DataFile& f = *e.file;
  std::vector<uint8_t> run;
  int32_t run_first = 0;
  int32_t run_next = 0;
  auto flush = [&]() {
    if (run.empty()) return 0;
    const int rc = WholeWrite(f.handle, int64_t{run_first} * f.record_size, run.data(), run.size());
    if (rc != 0) *failed_record = run_first;
    run.clear();
    return rc;
  };
  for (const int32_t record : e.pending.Records()) {
    if (run.empty() || record != run_next || run.size() >= JournalEncoder::kChunk) {
      if (const int rc = flush(); rc != 0) return rc;
      run_first = record;
    }
    const uint8_t* image = e.pending.Find(record);
    run.insert(run.end(), image, image + f.record_size);
    run_next = record + 1;
  }
  return flush();
}

// Step 1 to 3 of the commit for the open files of one directory that hold changes.
void CommitDirectory(const std::string& dir, const std::vector<OpenFileEntry*>& files) {
  uint32_t count = 0;
  uint64_t total = kJournalHeaderSize + kJournalChecksumSize;
  for (OpenFileEntry* e : files) {
    const std::string name = BaseNameOf(e->name);
    count += static_cast<uint32_t>(e->pending.size());
    total += e->pending.size() * RegionSize(name, e->file->record_size);
  }
  if (count == 0) return;
  JournalState& s = State();
  const std::string journal = dir + kJournalName;

  const bool durable = s.durable_dirs.count(dir) != 0;
  platform::FileHandle h = platform::kNoHandle;
  int rc = Fs()->Create(journal, &h);
  if (rc != 0) return Fail(rc, journal, 0);
  FileSink sink{h};
  JournalEncoder encoder(++s.sequence, count, total, FileSink::Write, &sink);
  for (OpenFileEntry* e : files) {
    const std::string name = BaseNameOf(e->name);
    for (const int32_t record : e->pending.Records()) {
      encoder.Region(name, int64_t{record} * e->file->record_size, e->pending.Find(record),
                     e->file->record_size);
    }
  }
  // The handle stays open until the journal is empty again: its sharing lock keeps any
  // other program's recovery away from a journal in the making.
  auto fail = [&](int code, const std::string& name, int32_t record) {
    Fs()->Close(h);
    Fail(code, name, record);
  };
  encoder.Finish();
  rc = sink.error;
  if (rc == 0) rc = Fs()->Sync(h);
  if (rc != 0) return fail(rc, journal, 0);
  if (!durable) {
    rc = Fs()->SyncDirectory(DirectoryArgument(dir));
    if (rc != 0) return fail(rc, journal, 0);
    s.durable_dirs.insert(dir);
  }

  for (OpenFileEntry* e : files) {
    DataFile& f = *e->file;
    int32_t failed = 0;
    rc = WriteInPlace(*e, &failed);
    if (rc != 0) return fail(rc, f.file_name, failed);
    rc = Fs()->Sync(f.handle);
    if (rc != 0) return fail(rc, f.file_name, 0);
  }
  rc = Fs()->Truncate(h, 0);
  if (rc != 0) return fail(rc, journal, 0);
  rc = Fs()->Close(h);
  if (rc != 0) return Fail(rc, journal, 0);
  for (OpenFileEntry* e : files) {
    if (const uint8_t* status = e->pending.Find(0)) {
      e->disk_status.assign(status, status + e->file->record_size);
    }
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

// Another program holds the journal or one of its files: it has the set open and the
// journal is its own, so recovery leaves both alone (the open that follows is refused).
JournalRecovery Busy(const std::string& file) {
  JournalRecovery r;
  r.outcome = JournalRecovery::Outcome::kBusy;
  r.file = file;
  r.detail = "held by another program";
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
  return Crc32Update(0xFFFFFFFFu, data, size) ^ 0xFFFFFFFFu;
}

std::string EncodeJournal(uint32_t sequence, const std::vector<JournalRegion>& regions) {
  uint64_t total = kJournalHeaderSize + kJournalChecksumSize;
  for (const JournalRegion& r : regions) total += RegionSize(r.name, r.bytes.size());
  std::string out;
  out.reserve(total);
  auto append = [](void* context, const uint8_t* bytes, size_t n) {
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), n);
    return true;
  };
  JournalEncoder encoder(sequence, static_cast<uint32_t>(regions.size()), total, append, &out);
  for (const JournalRegion& r : regions) {
    encoder.Region(r.name, r.offset, r.bytes.data(), r.bytes.size());
  }
  encoder.Finish();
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
  if (rc == platform::kDosAccessDenied) return Busy(journal);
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
    if (rc == platform::kDosAccessDenied) {
      out = Busy(dir + name);
      break;
    }
    if (rc != 0) {
      out = Failed(rc, dir + name, "file of the journal cannot be opened");
      break;
    }
  }
  // Every file named must be an engine record file, and every region one whole record of
  // it, as a commit writes them: anything else is no journal of this set.
  std::string not_ours;
  if (out.outcome == JournalRecovery::Outcome::kNone) {
    std::map<std::string, int64_t> record_sizes;
    for (auto& [name, handle] : files) {
      uint8_t status[StatusRecord::kEncodedSize];
      int64_t length = 0;
      const StatusRecord header = WholeRead(handle, 0, status, sizeof status) == 0
                                      ? StatusRecord::DecodeFrom(status)
                                      : StatusRecord{};
      if (fs->Size(handle, &length) != 0 || header.record_size < kMinRecordSize ||
          header.record_size > kMaxRecordSize || length < header.record_size) {
        not_ours = "journal names a file that is no record file: " + name;
        break;
      }
      record_sizes[name] = header.record_size;
    }
    for (size_t i = 0; not_ours.empty() && i < regions.size(); ++i) {
      const int64_t record_size = record_sizes[regions[i].name];
      if (static_cast<int64_t>(regions[i].bytes.size()) != record_size ||
          regions[i].offset % record_size != 0) {
        not_ours =
            "journal region " + std::to_string(i + 1) + " is not a record of " + regions[i].name;
      }
    }
  }
  if (!not_ours.empty()) {
    for (auto& [name, handle] : files) fs->Close(handle);
    return Discard(journal, not_ours);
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

void DiscardEngineChanges() {
  RunEngineStep(OpClass::kData, [] {
    if (Latched() || EngineMultiUser() || ChangesRefused()) return;
    const std::vector<OpenFileEntry*> entries = OpenFileEntries();
    for (OpenFileEntry* e : entries) e->pending.clear();
    DropCachedPages();
    for (OpenFileEntry* e : entries) {
      ReadHeader(*e->file);
      if (Latched()) return;
      if (e->index != nullptr) {
        e->index->root_page = e->file->header.root_page;
        e->index->path_depth = 0;
      }
    }
  });
}

void ResetJournalForTest() { State() = JournalState{}; }

}  // namespace tarno::engine
