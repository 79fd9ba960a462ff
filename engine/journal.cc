#include "engine/journal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "engine/data_file_internal.h"
#include "engine/errors.h"
#include "engine/errors_internal.h"
#include "engine/index_file_internal.h"
#include "engine/journal_internal.h"
#include "engine/page_stack.h"
#include "engine/pending_images.h"
#include "engine/set_lock.h"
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
// DOS code of a failed positioning, 39 for a full disk, or 100 / 101 for another failed
// or short transfer.
int WholeWrite(platform::FileHandle h, int64_t offset, const void* bytes, size_t n) {
  platform::PositionedResult r = Fs()->WriteAt(h, offset, bytes, n);
  if (r.seek_error != 0) r = Fs()->WriteAt(h, offset, bytes, n);
  if (r.seek_error != 0) return r.seek_error;
  if (r.error == platform::kDosDiskFull) return r.error;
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

// Writes a journal as a stream: the header, the file table, the regions, the checksum,
// handed to `sink` in pieces of about kChunk bytes (so a large commit is never built whole
// in memory). The caller gives every file of the table before the first region.
class JournalEncoder {
 public:
  static constexpr size_t kChunk = size_t{1} << 20;
  using Sink = bool (*)(void* context, const uint8_t* bytes, size_t n);

  JournalEncoder(uint32_t sequence, uint32_t files, uint32_t regions, uint64_t total, Sink sink,
                 void* context)
      : sink_(sink), context_(context) {
    buffer_.reserve(kChunk + kJournalRegionHeaderSize + kFileNameMax + kMaxRegionLength);
    buffer_.insert(buffer_.end(), kJournalMagic, kJournalMagic + sizeof kJournalMagic);
    PutLe(sequence, 4);
    PutLe(regions, 4);
    PutLe(total, 8);
    PutLe(files, 4);
  }

  void File(const std::string& name, const FileIdentity& before) {
    buffer_.push_back(static_cast<uint8_t>(name.size()));
    buffer_.insert(buffer_.end(), name.begin(), name.end());
    PutLe(before.identity, 8);
    PutLe(before.sequence, 4);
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

size_t FileEntrySize(const std::string& name) { return kJournalFileEntrySize + name.size(); }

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

// The status record of an open file as a commit writes it, when it changed.
void StageStatusRecord(OpenFileEntry& e) {
  DataFile& f = *e.file;
  if (e.index != nullptr) f.header.root_page = e.index->root_page;
  f.header.stored_count = f.record_count;
  f.header.record_size = f.record_size;
  std::vector<uint8_t> record(f.record_size, 0);
  f.header.EncodeTo(record.data());
  f.identity.EncodeTo(record.data(), f.record_size);
  WritePending(f, 0, record.data());
}

// Space on the disk for the records a commit adds past the end of each file, taken before
// the journal is written: once the journal is durable, writing in place needs no new space.
int ReserveGrowth(const std::vector<OpenFileEntry*>& files, std::string* file) {
  for (OpenFileEntry* e : files) {
    const DataFile& f = *e->file;
    int64_t length = 0;
    if (const int rc = Fs()->Size(f.handle, &length); rc != 0) return rc;
    const std::vector<int32_t> records = e->pending.Records();
    const int64_t end = (int64_t{records.back()} + 1) * f.record_size;
    if (end <= length) continue;
    if (const int rc = Fs()->Reserve(f.handle, length, end - length); rc != 0) {
      *file = f.file_name;
      return rc;
    }
  }
  return 0;
}

// Steps 1 to 3 of the commit for the open files of one directory that hold changes.
void CommitDirectory(const std::string& dir, const std::vector<OpenFileEntry*>& files) {
  JournalState& s = State();
  const uint32_t sequence = ++s.sequence;
  // Each file changed carries the commit's sequence (and an identity, once) in its status
  // record; the journal's table says how each stood before.
  std::vector<FileIdentity> before;
  for (OpenFileEntry* e : files) {
    DataFile& f = *e->file;
    before.push_back(f.identity);
    f.identity.sequence = sequence;
    if (f.identity.identity == 0 && f.record_size >= FileIdentity::kEnd) {
      f.identity.identity = NewFileIdentity();
    }
    StageStatusRecord(*e);
  }
  uint32_t count = 0;
  uint64_t total = kJournalHeaderSize + kJournalChecksumSize;
  for (OpenFileEntry* e : files) {
    const std::string name = BaseNameOf(e->name);
    count += static_cast<uint32_t>(e->pending.size());
    total += FileEntrySize(name) + e->pending.size() * RegionSize(name, e->file->record_size);
  }
  const std::string journal = dir + kJournalName;
  std::string full_file;
  if (const int rc = ReserveGrowth(files, &full_file); rc != 0) return Fail(rc, full_file, 0);

  const bool durable = s.durable_dirs.count(dir) != 0;
  platform::FileHandle h = platform::kNoHandle;
  int rc = Fs()->Create(journal, &h);
  if (rc != 0) return Fail(rc, journal, 0);
  FileSink sink{h};
  JournalEncoder encoder(sequence, static_cast<uint32_t>(files.size()), count, total,
                         FileSink::Write, &sink);
  for (size_t i = 0; i < files.size(); ++i) encoder.File(BaseNameOf(files[i]->name), before[i]);
  for (OpenFileEntry* e : files) {
    const std::string name = BaseNameOf(e->name);
    for (const int32_t record : e->pending.Records()) {
      encoder.Region(name, int64_t{record} * e->file->record_size, e->pending.Find(record),
                     e->file->record_size);
    }
  }
  // The handle stays open until the journal is empty again. Before the journal is durable
  // a failure empties it (the command is lost, and the space it took is free for the
  // report); after, the journal stays and the next start completes the command.
  auto fail_unsaved = [&](int code) {
    Fs()->Truncate(h, 0);
    Fs()->Close(h);
    Fail(code, journal, 0);
  };
  auto fail_saved = [&](int code, const std::string& name, int32_t record) {
    Fs()->Close(h);
    Fail(code == platform::kDosDiskFull ? kErrDiskFullCommandKept : code, name, record);
  };
  encoder.Finish();
  rc = sink.error;
  if (rc == 0) rc = Fs()->Sync(h);
  if (rc != 0) return fail_unsaved(rc);
  if (!durable) {
    rc = Fs()->SyncDirectory(DirectoryArgument(dir));
    if (rc != 0) return fail_unsaved(rc);
    s.durable_dirs.insert(dir);
  }

  for (OpenFileEntry* e : files) {
    DataFile& f = *e->file;
    int32_t failed = 0;
    rc = WriteInPlace(*e, &failed);
    if (rc != 0) return fail_saved(rc, f.file_name, failed);
    rc = Fs()->Sync(f.handle);
    if (rc != 0) return fail_saved(rc, f.file_name, 0);
  }
  rc = Fs()->Truncate(h, 0);
  if (rc != 0) return fail_saved(rc, journal, 0);
  rc = Fs()->Close(h);
  if (rc != 0) return Fail(rc, journal, 0);
  for (OpenFileEntry* e : files) {
    if (const uint8_t* status = e->pending.Find(0)) {
      e->disk_status.assign(status, status + e->file->record_size);
    }
    e->pending.clear();
  }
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

// A file handle that closes itself.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.handle_) {
    other.handle_ = platform::kNoHandle;
  }
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.handle_;
      other.handle_ = platform::kNoHandle;
    }
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { Close(); }

  platform::FileHandle get() const { return handle_; }
  // Where an open or create puts the handle (any earlier one is closed first).
  platform::FileHandle* Out() {
    Close();
    return &handle_;
  }
  void Close() {
    if (handle_ != platform::kNoHandle) Fs()->Close(handle_);
    handle_ = platform::kNoHandle;
  }

 private:
  platform::FileHandle handle_ = platform::kNoHandle;
};

// A file of the journal's table, open for recovery.
struct JournalTarget {
  OwnedHandle handle;
  int64_t record_size = 0;
  int64_t length = 0;
  FileIdentity now;  // as its status record holds it
};

JournalRecovery DiscardReason(std::string why) {
  JournalRecovery r;
  r.outcome = JournalRecovery::Outcome::kDiscarded;
  r.detail = std::move(why);
  return r;
}

// Recovery, step 1: the journal read and decoded. Nothing to do (no journal, an empty one),
// a failure, a journal to discard (its reason in `detail`), or nullopt with *journal filled.
std::optional<JournalRecovery> ReadJournal(const std::string& path, Journal* journal) {
  if (!Fs()->Exists(path)) return JournalRecovery{};
  OwnedHandle h;
  int rc = Fs()->Open(path, platform::FileAccess::kReadWrite, platform::FileSharing::kCompatibility,
                      h.Out());
  if (rc == platform::kDosAccessDenied) return Busy(path);
  if (rc != 0) return Failed(rc, path, "journal cannot be opened");
  int64_t size = 0;
  if (rc = Fs()->Size(h.get(), &size); rc != 0) return Failed(rc, path, "journal length unknown");
  if (size == 0) return JournalRecovery{};
  if (size > kMaxJournalSize) {
    h.Close();
    return Discard(path, "journal larger than any commit writes");
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  if (rc = WholeRead(h.get(), 0, bytes.data(), bytes.size()); rc != 0) {
    return Failed(rc, path, "journal cannot be read");
  }
  h.Close();
  std::string why;
  if (!DecodeJournal(bytes, journal, &why)) return Discard(path, why);
  return std::nullopt;
}

// Recovery, step 2: every file of the journal's table opened into *targets, and the
// journal checked against them (journal.h says when it belongs to them). A failure, a
// journal to discard (`detail` says why, nothing is reported yet), or nullopt.
std::optional<JournalRecovery> CheckJournal(const std::string& dir, const Journal& journal,
                                            std::map<std::string, JournalTarget>* targets) {
  for (const JournalFile& f : journal.files) {
    if (!Fs()->Exists(dir + f.name)) {
      return DiscardReason("journal names no file of the set: " + f.name);
    }
  }
  for (const JournalFile& f : journal.files) {
    JournalTarget& t = (*targets)[f.name];
    const int rc = Fs()->Open(dir + f.name, platform::FileAccess::kReadWrite,
                              platform::FileSharing::kCompatibility, t.handle.Out());
    if (rc == platform::kDosAccessDenied) return Busy(dir + f.name);
    if (rc != 0) return Failed(rc, dir + f.name, "file of the journal cannot be opened");
  }
  for (const JournalFile& f : journal.files) {
    JournalTarget& t = (*targets)[f.name];
    uint8_t status[kMaxRecordSize];
    const bool read =
        Fs()->Size(t.handle.get(), &t.length) == 0 && t.length >= kMinRecordSize &&
        WholeRead(t.handle.get(), 0, status,
                  static_cast<size_t>(std::min<int64_t>(t.length, sizeof status))) == 0;
    const StatusRecord header = read ? StatusRecord::DecodeFrom(status) : StatusRecord{};
    if (!read || header.record_size < kMinRecordSize || header.record_size > kMaxRecordSize ||
        t.length < header.record_size) {
      return DiscardReason("journal names a file that is no record file: " + f.name);
    }
    t.record_size = header.record_size;
    t.now = FileIdentity::DecodeFrom(status, header.record_size);
  }
  // Every region one whole record, none far past its file's end: a commit adds no more
  // records to a file than it has regions for it.
  std::map<std::string, int64_t> region_counts;
  for (const JournalRegion& r : journal.regions) ++region_counts[r.name];
  std::map<std::string, const JournalRegion*> status_regions;
  for (size_t i = 0; i < journal.regions.size(); ++i) {
    const JournalRegion& r = journal.regions[i];
    const JournalTarget& t = targets->at(r.name);
    const std::string which = "journal region " + std::to_string(i + 1);
    if (static_cast<int64_t>(r.bytes.size()) != t.record_size || r.offset % t.record_size != 0) {
      return DiscardReason(which + " is not a record of " + r.name);
    }
    const int64_t records = (t.length + t.record_size - 1) / t.record_size;
    if (r.offset / t.record_size >= records + region_counts[r.name]) {
      return DiscardReason(which + " lies past the end of " + r.name);
    }
    if (r.offset == 0) status_regions[r.name] = &r;
  }
  // Each file stands as the commit found it or as it leaves it, and nothing else: a
  // restored backup or another set's file is not the one the journal was written for.
  for (const JournalFile& f : journal.files) {
    const JournalTarget& t = targets->at(f.name);
    const JournalRegion* status = status_regions.count(f.name) ? status_regions[f.name] : nullptr;
    const FileIdentity after = status != nullptr
                                   ? FileIdentity::DecodeFrom(status->bytes.data(), t.record_size)
                                   : FileIdentity{};
    if (t.now != f.before && (status == nullptr || t.now != after)) {
      return DiscardReason("journal of another set discarded: " + f.name + " is not the file " +
                           "commit " + std::to_string(journal.sequence) + " was written for");
    }
  }
  return std::nullopt;
}

// Recovery, step 3: every region written, every file synced (the journal is left as it is).
JournalRecovery ApplyJournal(const std::string& dir, const Journal& journal,
                             std::map<std::string, JournalTarget>* targets) {
  for (const JournalRegion& r : journal.regions) {
    const int rc =
        WholeWrite(targets->at(r.name).handle.get(), r.offset, r.bytes.data(), r.bytes.size());
    if (rc != 0) return Failed(rc, dir + r.name, "journal region cannot be written");
  }
  for (auto& [name, target] : *targets) {
    if (const int rc = Fs()->Sync(target.handle.get()); rc != 0) {
      return Failed(rc, dir + name, "file of the journal cannot be synced");
    }
  }
  JournalRecovery out;
  out.outcome = JournalRecovery::Outcome::kApplied;
  out.sequence = journal.sequence;
  out.regions = static_cast<uint32_t>(journal.regions.size());
  return out;
}

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size) {
  return Crc32Update(0xFFFFFFFFu, data, size) ^ 0xFFFFFFFFu;
}

std::string EncodeJournal(const Journal& journal) {
  uint64_t total = kJournalHeaderSize + kJournalChecksumSize;
  for (const JournalFile& f : journal.files) total += FileEntrySize(f.name);
  for (const JournalRegion& r : journal.regions) total += RegionSize(r.name, r.bytes.size());
  std::string out;
  out.reserve(total);
  auto append = [](void* context, const uint8_t* bytes, size_t n) {
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), n);
    return true;
  };
  JournalEncoder encoder(journal.sequence, static_cast<uint32_t>(journal.files.size()),
                         static_cast<uint32_t>(journal.regions.size()), total, append, &out);
  for (const JournalFile& f : journal.files) encoder.File(f.name, f.before);
  for (const JournalRegion& r : journal.regions) {
    encoder.Region(r.name, r.offset, r.bytes.data(), r.bytes.size());
  }
  encoder.Finish();
  return out;
}

bool DecodeJournal(const std::string& bytes, Journal* journal, std::string* why) {
  *journal = Journal{};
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
  journal->sequence = Get32(p + 8);
  const uint32_t count = Get32(p + 12);
  const uint64_t total = Get64(p + 16);
  const uint32_t file_count = Get32(p + 24);
  if (total != size) {
    *why = "journal of " + std::to_string(size) + " bytes gives its length as " +
           std::to_string(total);
    return false;
  }
  if (count > kMaxJournalRegions) {
    *why = "journal with more regions than any commit writes";
    return false;
  }
  if (file_count < 1 || file_count > kMaxJournalFiles) {
    *why = "journal with a file table of " + std::to_string(file_count) + " files";
    return false;
  }
  const size_t body_end = size - kJournalChecksumSize;
  if (Crc32(p, body_end) != Get32(p + body_end)) {
    *why = "journal checksum does not hold";
    return false;
  }
  size_t at = kJournalHeaderSize;
  // A name of one length byte and its bytes, then `fixed` more bytes; false when cut short.
  auto entry = [&](size_t fixed, std::string* name) {
    if (body_end - at < 1 || body_end - at < fixed + p[at]) return false;
    name->assign(reinterpret_cast<const char*>(p + at + 1), p[at]);
    at += 1 + name->size();
    return true;
  };
  std::set<std::string> names;
  for (uint32_t i = 0; i < file_count; ++i) {
    JournalFile f;
    if (!entry(kJournalFileEntrySize - 1, &f.name)) {
      *why = "journal file table cut short";
      return false;
    }
    f.before.identity = Get64(p + at);
    f.before.sequence = Get32(p + at + 8);
    at += kJournalFileEntrySize - 1;
    if (!SaneName(f.name) || !names.insert(f.name).second) {
      *why = "journal file table entry " + std::to_string(i + 1) + " names no file of the set";
      return false;
    }
    journal->files.push_back(std::move(f));
  }
  for (uint32_t i = 0; i < count; ++i) {
    const std::string which = "journal region " + std::to_string(i + 1);
    JournalRegion r;
    if (!entry(kJournalRegionHeaderSize - 1, &r.name)) {
      *why = which + " cut short";
      return false;
    }
    const uint64_t offset = Get64(p + at);
    const uint32_t length = Get32(p + at + 8);
    at += kJournalRegionHeaderSize - 1;
    if (names.count(r.name) == 0) {
      *why = which + " names no file of the set";
      return false;
    }
    if (length < 1 || length > kMaxRegionLength ||
        offset > static_cast<uint64_t>(kMaxRegionEnd) - length) {
      *why = which + " lies beyond any engine file";
      return false;
    }
    if (body_end - at < length) {
      *why = which + " cut short";
      return false;
    }
    r.offset = static_cast<int64_t>(offset);
    r.bytes.assign(p + at, p + at + length);
    at += length;
    journal->regions.push_back(std::move(r));
  }
  if (at != body_end) {
    *why = "journal with bytes after its last region";
    return false;
  }
  return true;
}

bool DescribeJournalFile(const std::string& path, JournalFile* file) {
  file->name = BaseNameOf(path);
  OwnedHandle h;
  if (Fs()->Open(path, platform::FileAccess::kRead, platform::FileSharing::kDenyNone, h.Out()) !=
      0) {
    return false;
  }
  std::vector<uint8_t> status(kMaxRecordSize, 0);
  int64_t length = 0;
  if (Fs()->Size(h.get(), &length) != 0 || length < kMinRecordSize) return false;
  const size_t n = static_cast<size_t>(std::min<int64_t>(length, kMaxRecordSize));
  if (WholeRead(h.get(), 0, status.data(), n) != 0) return false;
  const StatusRecord header = StatusRecord::DecodeFrom(status.data());
  if (header.record_size < kMinRecordSize || header.record_size > kMaxRecordSize) return false;
  file->before = FileIdentity::DecodeFrom(status.data(), header.record_size);
  return true;
}

JournalRecovery RecoverJournal(const std::string& file_path) {
  const std::string dir = DirectoryOf(file_path);
  const std::string journal_name = dir + kJournalName;
  // Another program working on the set is not disturbed: its journal is its own.
  const ScopedSetHold hold(file_path);
  if (hold.code() == platform::kDosAccessDenied) return Busy(journal_name);
  if (Fs()->Exists(journal_name)) State().durable_dirs.insert(dir);
  Journal journal;
  if (std::optional<JournalRecovery> stop = ReadJournal(journal_name, &journal)) return *stop;
  std::map<std::string, JournalTarget> targets;
  if (std::optional<JournalRecovery> stop = CheckJournal(dir, journal, &targets)) {
    if (stop->outcome == JournalRecovery::Outcome::kDiscarded) {
      targets.clear();  // closed before the journal is emptied
      return Discard(journal_name, stop->detail);
    }
    return *stop;
  }
  JournalRecovery out = ApplyJournal(dir, journal, &targets);
  if (out.outcome != JournalRecovery::Outcome::kApplied) return out;
  if (const int rc = EmptyJournal(journal_name); rc != 0) {
    return Failed(rc, journal_name, "journal cannot be emptied");
  }
  NoteCommitSequence(journal.sequence);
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

void NoteCommitSequence(uint32_t sequence) {
  if (sequence > State().sequence) State().sequence = sequence;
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
