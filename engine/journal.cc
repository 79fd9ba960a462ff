#include "engine/journal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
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

// The log of one directory while files of it are open (single-user mode).
struct RedoLog {
  std::string dir;
  std::string path;
  platform::FileHandle handle = platform::kNoHandle;
  uint64_t salt = 0;
  int64_t committed_end = 0;  // the end of the last commit (or of the header); 0: no header
  int64_t write_end = 0;      // the end of what the command in progress has written
  int64_t length = 0;         // the file's length: a checkpoint keeps it, to write over
  uint32_t commits = 0;       // commits in the log since its header
  bool command_open = false;  // the command in progress has written blocks
  uint32_t crc = 0;           // its running checksum
  uint32_t regions = 0;       // its regions so far
};

namespace {

struct JournalState {
  uint32_t sequence = 0;
  // Directories whose journal's entry is known to be durable (it was found there, or
  // this run created it and synced the directory).
  std::set<std::string> durable_dirs;
  std::map<std::string, std::unique_ptr<RedoLog>> logs;  // by directory
  uint64_t salts = 0;                                     // salts given
};

JournalState& State() {
  // Built on first use, so it does not depend on the initialization order of globals in other
  // translation units.
  static JournalState state;
  return state;
}

[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kEngine, ResetJournalForTest);

// The header of the journal of one commit.
constexpr size_t kOneCommitHeaderSize = 28;
// The size of the pieces a commit is written in and a checkpoint reads the log in.
constexpr size_t kChunk = size_t{1} << 20;
// How much a log grows by at once: a few dozen commands' worth.
constexpr int64_t kLogGrowth = int64_t{64} << 10;

platform::FileSystem* Fs() { return platform::CurrentFileSystem(); }

bool Latched() { return EngineErrorLatched() != 0; }

uint32_t Get32(const uint8_t* p) {
  // Each byte is widened before its shift, so the result depends neither on the host's byte order
  // nor on the alignment of p.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint64_t Get64(const uint8_t* p) { return uint64_t{Get32(p)} | uint64_t{Get32(p + 4)} << 32; }

// CRC-32 (IEEE, reflected) over `size` more bytes, without the final inversion; eight
// bytes a step through eight tables.
uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t size) {
  // Table 0 is the usual one-byte table. Table k gives the effect of a byte followed by k zero
  // bytes, which lets eight lookups be combined with XOR.
  static const auto tables = [] {
    std::array<std::array<uint32_t, 256>, 8> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i) {
      // Advances the entry of table k-1 by one more zero byte, so table k-1 must be filled for
      // this i first; the inner loop's order ensures that.
      for (size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
    return t;
  }();
  while (size >= 8) {
    // The running CRC only overlaps the first four bytes of the step. Byte 0 has seven bytes after
    // it and so uses table 7; byte 7 has none and uses table 0.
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


// The directory of a path as SyncDirectory takes it: without the trailing '/'.
std::string DirectoryArgument(const std::string& dir) {
  // An empty directory and the root are passed on unchanged, since cutting the last character
  // would leave the root empty. Otherwise "data/" becomes "data"; the input must end in '/'.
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


void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put64(std::vector<uint8_t>* out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Set32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The checksum a commit starts from: the log's salt, so that a commit of an earlier log
// (before a checkpoint emptied it) never checks out in a later one.
uint32_t CommitCrcStart(uint64_t salt) {
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(salt >> (8 * i));
  return Crc32Update(0xFFFFFFFFu, b, sizeof b);
}

void AppendHeader(std::vector<uint8_t>* out, uint64_t salt) {
  const size_t at = out->size();
  out->insert(out->end(), kJournalMagic, kJournalMagic + sizeof kJournalMagic);
  Put64(out, salt);
  Put32(out, Crc32Update(0xFFFFFFFFu, out->data() + at, 16) ^ 0xFFFFFFFFu);
}

// The blocks of one commit, built in memory: images blocks of at most about kChunk bytes,
// then the commit block. `crc` runs over every block of the commit.
class BlockBuffer {
 public:
  BlockBuffer(uint64_t salt, uint32_t number, uint32_t* crc)
      : salt_(static_cast<uint32_t>(salt)), number_(number), crc_(crc) {}

  std::vector<uint8_t>& bytes() { return bytes_; }
  // Whether a block is still being filled (its bytes may not be handed over yet).
  bool block_open() const { return open_ != kNone; }

  // Appends a region; returns where its bytes lie in bytes().
  size_t Region(const std::string& name, int64_t offset, const uint8_t* data, size_t n) {
    if (open_ == kNone) {
      open_ = bytes_.size();
      bytes_.resize(bytes_.size() + kJournalBlockHeaderSize);
      count_ = 0;
    }
    bytes_.push_back(static_cast<uint8_t>(name.size()));
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    Put64(&bytes_, static_cast<uint64_t>(offset));
    Put32(&bytes_, static_cast<uint32_t>(n));
    const size_t at = bytes_.size();
    bytes_.insert(bytes_.end(), data, data + n);
    ++count_;
    if (bytes_.size() - open_ >= kChunk) CloseImages();
    return at;
  }

  void CloseImages() {
    if (open_ == kNone) return;
    Header(open_, kImagesBlock, count_);
    *crc_ = Crc32Update(*crc_, bytes_.data() + open_, bytes_.size() - open_);
    open_ = kNone;
  }

  void Commit(uint32_t sequence, uint32_t regions, const std::vector<JournalFile>& files) {
    CloseImages();
    const size_t at = bytes_.size();
    bytes_.resize(bytes_.size() + kJournalBlockHeaderSize);
    Put32(&bytes_, sequence);
    Put32(&bytes_, regions);
    for (const JournalFile& f : files) {
      bytes_.push_back(static_cast<uint8_t>(f.name.size()));
      bytes_.insert(bytes_.end(), f.name.begin(), f.name.end());
      Put64(&bytes_, f.before.identity);
      Put32(&bytes_, f.before.sequence);
    }
    bytes_.resize(bytes_.size() + kJournalChecksumSize);
    Header(at, kCommitBlock, static_cast<uint32_t>(files.size()));
    const size_t end = bytes_.size() - kJournalChecksumSize;
    *crc_ = Crc32Update(*crc_, bytes_.data() + at, end - at);
    Set32(bytes_.data() + end, *crc_ ^ 0xFFFFFFFFu);
  }

 private:
  static constexpr size_t kNone = std::numeric_limits<size_t>::max();
  void Header(size_t at, uint8_t kind, uint32_t count) {
    uint8_t* p = bytes_.data() + at;
    p[0] = kind;
    p[1] = p[2] = p[3] = 0;
    Set32(p + 4, salt_);
    Set32(p + 8, number_);
    Set32(p + 12, static_cast<uint32_t>(bytes_.size() - at - kJournalBlockHeaderSize));
    Set32(p + 16, count);
  }

  std::vector<uint8_t> bytes_;
  size_t open_ = kNone;
  uint32_t count_ = 0;
  uint32_t salt_;
  uint32_t number_;
  uint32_t* crc_;
};

// ---------------------------------------------------------------------------------------
// Reading a log: blocks in order from a source, commits assembled from them.

// Bytes of a log: its length and a positioned read (0, or the code of a failure).
struct LogSource {
  int64_t size = 0;
  std::function<int(int64_t offset, void* bytes, size_t n)> read;
};

struct Block {
  uint8_t kind = 0;
  uint32_t number = 0;
  uint32_t count = 0;
  std::vector<uint8_t> bytes;  // the header and the body
  const uint8_t* body() const { return bytes.data() + kJournalBlockHeaderSize; }
  size_t body_size() const { return bytes.size() - kJournalBlockHeaderSize; }
};

enum class Step { kCommit, kEnd, kBad, kFailed };

// What a commit block says.
struct CommitHead {
  uint32_t sequence = 0;
  uint32_t regions = 0;
  std::vector<JournalFile> files;
};

using RegionSink = JournalRegionSink;

// A name of one length byte and its bytes, then `fixed` more bytes; false when cut short.
bool NameEntry(const uint8_t* p, size_t end, size_t* at, size_t fixed, std::string* name) {
  if (end - *at < 1 || end - *at < 1 + fixed + p[*at]) return false;
  name->assign(reinterpret_cast<const char*>(p + *at + 1), p[*at]);
  *at += 1 + name->size();
  return true;
}

}  // namespace

bool ParseJournalRegions(const uint8_t* p, size_t end, uint32_t count, const std::string& which,
                         const JournalRegionSink& sink, std::set<std::string>* named,
                         std::string* why) {
  size_t at = 0;
  std::string name;
  for (uint32_t i = 0; i < count; ++i) {
    if (!NameEntry(p, end, &at, kJournalRegionHeaderSize - 1, &name)) {
      *why = which + ": a region cut short";
      return false;
    }
    const uint64_t offset = Get64(p + at);
    const uint32_t length = Get32(p + at + 8);
    at += kJournalRegionHeaderSize - 1;
    if (!SaneJournalName(name)) {
      *why = which + " has a region of " + name + ", which names no file of the set";
      return false;
    }
    if (length < 1 || length > kMaxRegionLength ||
        offset > static_cast<uint64_t>(kMaxRegionEnd) - length) {
      *why = which + " has a region that lies beyond any engine file";
      return false;
    }
    if (end - at < length) {
      *why = which + ": a region cut short";
      return false;
    }
    named->insert(name);
    sink(name, static_cast<int64_t>(offset), p + at, length);
    at += length;
  }
  if (at != end) {
    *why = which + ": bytes after the last region of a block";
    return false;
  }
  return true;
}

namespace {

// A file table of `count` entries from p[*at] on, within p[0, end); false with the reason.
bool ParseFileTable(const uint8_t* p, size_t end, size_t* at, uint32_t count,
                    const std::string& which, std::vector<JournalFile>* files, std::string* why) {
  std::set<std::string> names;
  files->clear();
  for (uint32_t i = 0; i < count; ++i) {
    JournalFile f;
    if (!NameEntry(p, end, at, kJournalFileEntrySize - 1, &f.name)) {
      *why = which + ": its file table cut short";
      return false;
    }
    f.before.identity = Get64(p + *at);
    f.before.sequence = Get32(p + *at + 8);
    *at += kJournalFileEntrySize - 1;
    if (!SaneJournalName(f.name) || !names.insert(f.name).second) {
      *why = which + ": file table entry " + std::to_string(i + 1) + " names no file of the set";
      return false;
    }
    files->push_back(std::move(f));
  }
  return true;
}

class LogReader {
 public:
  explicit LogReader(const LogSource& source) : source_(source) {}

  int64_t at() const { return at_; }
  int error() const { return error_; }

  // The header; kEnd for a good one (kBad with the reason, kFailed).
  Step Header(uint64_t* salt, std::string* why) {
    uint8_t h[kJournalHeaderSize];
    if (source_.size < static_cast<int64_t>(kJournalHeaderSize)) {
      *why = "journal shorter than its header";
      return Step::kBad;
    }
    if ((error_ = source_.read(0, h, sizeof h)) != 0) return Step::kFailed;
    if (std::memcmp(h, kJournalMagic, sizeof kJournalMagic) != 0) {
      *why = "journal without its magic number";
      return Step::kBad;
    }
    if (Crc32(h, 16) != Get32(h + 16)) {
      *why = "journal header checksum does not hold";
      return Step::kBad;
    }
    *salt = Get64(h + 8);
    at_ = kJournalHeaderSize;
    return Step::kEnd;
  }

  // The next commit, numbered `number`, with the checksum started from `salt`: its regions
  // go to `sink` as they are read (before the commit is known to be whole). kEnd where a
  // commit would begin and the log ends, or holds no block of this log's salt and of this
  // number or above (bytes left from before the log was last emptied, or from a command
  // discarded after the last commit, or a commit whose first block never reached the disk).
  Step Commit(uint32_t number, uint64_t salt, const RegionSink& sink, CommitHead* head,
              std::string* why) {
    const std::string which = "commit " + std::to_string(number);
    uint32_t crc = CommitCrcStart(salt);
    uint32_t counted = 0;
    std::set<std::string> named;
    for (bool first = true;; first = false) {
      Block b;
      const Step step = NextBlock(&b, which, first ? number : 0, salt, why);
      if (step != Step::kCommit) return step;
      if (b.number != number) {
        *why = which + " missing: a block of commit " + std::to_string(b.number) + " in its place";
        return Step::kBad;
      }
      if (b.kind == kImagesBlock) {
        crc = Crc32Update(crc, b.bytes.data(), b.bytes.size());
        if (!ParseJournalRegions(b.body(), b.body_size(), b.count, which, sink, &named, why)) {
          return Step::kBad;
        }
        counted += b.count;
        continue;
      }
      const size_t end = b.bytes.size() - kJournalChecksumSize;
      crc = Crc32Update(crc, b.bytes.data(), end);
      if ((crc ^ 0xFFFFFFFFu) != Get32(b.bytes.data() + end)) {
        *why = which + ": checksum does not hold";
        return Step::kBad;
      }
      if (!CommitBody(b, which, head, why)) return Step::kBad;
      if (head->regions != counted) {
        *why = which + " gives " + std::to_string(head->regions) + " regions and holds " +
               std::to_string(counted);
        return Step::kBad;
      }
      for (const std::string& name : named) {
        bool listed = false;
        for (const JournalFile& f : head->files) listed = listed || f.name == name;
        if (!listed) {
          *why = which + " has a region of " + name + ", which its file table does not name";
          return Step::kBad;
        }
      }
      return Step::kCommit;
    }
  }

 private:
  // The block at the reading position. `first` is the number of the commit whose first
  // block it would be (0 inside a commit): there the end of the log is kEnd.
  Step NextBlock(Block* b, const std::string& which, uint32_t first, uint64_t salt,
                 std::string* why) {
    const int64_t left = source_.size - at_;
    if (left < static_cast<int64_t>(kJournalBlockHeaderSize)) {
      if (first != 0) return Step::kEnd;
      *why = which + " cut short";
      return Step::kBad;
    }
    uint8_t h[kJournalBlockHeaderSize];
    if ((error_ = source_.read(at_, h, sizeof h)) != 0) return Step::kFailed;
    b->kind = h[0];
    b->number = Get32(h + 8);
    const uint32_t length = Get32(h + 12);
    b->count = Get32(h + 16);
    const bool ours = Get32(h + 4) == static_cast<uint32_t>(salt);
    if (first != 0 && (!ours || b->number < first)) return Step::kEnd;
    if (!ours) {
      *why = which + " cut short";
      return Step::kBad;
    }
    if ((b->kind != kImagesBlock && b->kind != kCommitBlock) || h[1] != 0 || h[2] != 0 ||
        h[3] != 0) {
      *why = which + ": no block at offset " + std::to_string(at_);
      return Step::kBad;
    }
    const size_t least = b->kind == kCommitBlock ? kJournalCommitFixedSize + kJournalChecksumSize : 1;
    if (length < least || length > kMaxBlockBody) {
      *why = which + ": a block of " + std::to_string(length) + " bytes";
      return Step::kBad;
    }
    if (left - static_cast<int64_t>(kJournalBlockHeaderSize) < length) {
      *why = which + " cut short";
      return Step::kBad;
    }
    b->bytes.resize(kJournalBlockHeaderSize + length);
    std::memcpy(b->bytes.data(), h, sizeof h);
    if ((error_ = source_.read(at_ + kJournalBlockHeaderSize, b->bytes.data() + sizeof h, length)) !=
        0) {
      return Step::kFailed;
    }
    at_ += static_cast<int64_t>(b->bytes.size());
    return Step::kCommit;
  }

  static bool CommitBody(const Block& b, const std::string& which, CommitHead* head,
                         std::string* why) {
    const uint8_t* p = b.body();
    const size_t end = b.body_size() - kJournalChecksumSize;
    head->sequence = Get32(p);
    head->regions = Get32(p + 4);
    head->files.clear();
    if (b.count < 1 || b.count > kMaxJournalFiles) {
      *why = which + " with a file table of " + std::to_string(b.count) + " files";
      return false;
    }
    if (head->regions > kMaxJournalRegions) {
      *why = which + " with more regions than any commit writes";
      return false;
    }
    size_t at = kJournalCommitFixedSize;
    if (!ParseFileTable(p, end, &at, b.count, which, &head->files, why)) return false;
    if (at != end) {
      *why = which + ": bytes after its file table";
      return false;
    }
    return true;
  }

  const LogSource& source_;
  int64_t at_ = 0;
  int error_ = 0;
};

LogSource MemorySource(const std::string& bytes) {
  LogSource s;
  s.size = static_cast<int64_t>(bytes.size());
  s.read = [&bytes](int64_t offset, void* out, size_t n) {
    std::memcpy(out, bytes.data() + offset, n);
    return 0;
  };
  return s;
}


// ---------------------------------------------------------------------------------------
// Recovery.

JournalRecovery Discard(const std::string& journal, std::string why, uint32_t commits = 0) {
  JournalRecovery r;
  r.outcome = JournalRecovery::Outcome::kDiscarded;
  r.commits = commits;
  r.detail = std::move(why);
  if (commits > 0) {
    r.detail += " (" + std::to_string(commits) + (commits == 1 ? " commit" : " commits") +
                " before it applied)";
  }
  const int rc = EmptyJournal(journal);
  if (rc != 0) {
    r.outcome = JournalRecovery::Outcome::kFailed;
    r.error = rc;
    r.file = journal;
  }
  WriteJournalReport(journal.c_str(), "discarded", r.detail.c_str());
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


// A file named by the log, open for recovery, and what the commits read so far say of it.
struct JournalTarget {
  OwnedHandle handle;
  int64_t record_size = 0;
  int64_t length = 0;
  FileIdentity now;      // as its status record holds it
  FileIdentity state;    // as the commits read so far leave it
  uint32_t first_sequence = 0;  // the first commit naming it
  std::set<std::pair<uint64_t, uint32_t>> states;  // as it may stand: before them or after one
  int64_t regions = 0;   // regions of it in the commits read so far
};

// What one commit's regions say of one file, gathered as they are read.
struct RegionSummary {
  int64_t count = 0;
  int64_t max_offset = -1;
  bool unaligned = false;  // a region not at a multiple of its length
  bool mixed = false;      // regions of different lengths
  size_t length = 0;
  std::vector<uint8_t> status;  // the last region at offset 0
};

// Opens a file named by the log (once) and reads its status record; a discard reason in
// *why, a failure or busy file as the result.
std::optional<JournalRecovery> OpenTarget(const std::string& dir, const std::string& name,
                                          std::map<std::string, JournalTarget>* targets,
                                          const std::string& which, std::string* why) {
  if (targets->count(name) != 0) return std::nullopt;
  if (!Fs()->Exists(dir + name)) {
    *why = which + " names no file of the set: " + name;
    return std::nullopt;
  }
  JournalTarget& t = (*targets)[name];
  const int rc = Fs()->Open(dir + name, platform::FileAccess::kReadWrite,
                            platform::FileSharing::kCompatibility, t.handle.Out());
  if (rc == platform::kDosAccessDenied) return Busy(dir + name);
  if (rc != 0) return Failed(rc, dir + name, "file of the journal cannot be opened");
  uint8_t status[kMaxRecordSize];
  const bool read = Fs()->Size(t.handle.get(), &t.length) == 0 && t.length >= kMinRecordSize &&
                    WholeRead(t.handle.get(), 0, status,
                              static_cast<size_t>(std::min<int64_t>(t.length, sizeof status))) == 0;
  const StatusRecord header = read ? StatusRecord::DecodeFrom(status) : StatusRecord{};
  if (!read || header.record_size < kMinRecordSize || header.record_size > kMaxRecordSize ||
      t.length < header.record_size) {
    *why = which + " names a file that is no record file: " + name;
    return std::nullopt;
  }
  t.record_size = header.record_size;
  t.now = FileIdentity::DecodeFrom(status, header.record_size);
  return std::nullopt;
}

// Recovery, steps 1 and 2: the commits read and checked, one after the other, against the
// files they name (opened into *targets). Sets *good_end to the end of the last good commit
// and *why to what ended the reading early ("" when every commit is good).
std::optional<JournalRecovery> CheckLog(const std::string& dir, const std::string& journal,
                                        const LogSource& source,
                                        std::map<std::string, JournalTarget>* targets,
                                        int64_t* good_end, uint32_t* commits,
                                        uint32_t* last_sequence, std::string* why) {
  LogReader reader(source);
  uint64_t salt = 0;
  Step step = reader.Header(&salt, why);
  if (step == Step::kFailed) return Failed(reader.error(), journal, "journal cannot be read");
  if (step == Step::kBad) return std::nullopt;
  *good_end = reader.at();
  for (uint32_t number = 1;; ++number) {
    const std::string which = "commit " + std::to_string(number);
    std::map<std::string, RegionSummary> summary;
    CommitHead head;
    step = reader.Commit(
        number, salt,
        [&](const std::string& name, int64_t offset, const uint8_t* bytes, size_t n) {
          RegionSummary& r = summary[name];
          if (r.count == 0) r.length = n;
          r.mixed = r.mixed || r.length != n;
          r.unaligned = r.unaligned || offset % static_cast<int64_t>(n) != 0;
          r.max_offset = std::max(r.max_offset, offset);
          ++r.count;
          if (offset == 0) r.status.assign(bytes, bytes + n);
        },
        &head, why);
    if (step == Step::kEnd) return std::nullopt;
    if (step == Step::kFailed) return Failed(reader.error(), journal, "journal cannot be read");
    if (step == Step::kBad) return std::nullopt;
    if (number > 1 && head.sequence <= *last_sequence) {
      *why = which + " out of order: sequence " + std::to_string(head.sequence) + " after " +
             std::to_string(*last_sequence);
      return std::nullopt;
    }
    for (const JournalFile& f : head.files) {
      if (auto stop = OpenTarget(dir, f.name, targets, which, why)) return stop;
      if (!why->empty()) return std::nullopt;
    }
    // Every region one whole record, none far past its file's end: commits add no more
    // records to a file than they have regions for it.
    for (const auto& [name, r] : summary) {
      const JournalTarget& t = targets->at(name);
      if (r.mixed || r.unaligned || static_cast<int64_t>(r.length) != t.record_size) {
        *why = which + " has a region that is not a record of " + name;
        return std::nullopt;
      }
      const int64_t records = (t.length + t.record_size - 1) / t.record_size;
      if (r.max_offset / t.record_size >= records + t.regions + r.count) {
        *why = which + " has a region that lies past the end of " + name;
        return std::nullopt;
      }
    }
    // Each file follows on from the commit before that named it.
    for (const JournalFile& f : head.files) {
      const JournalTarget& t = targets->at(f.name);
      if (t.first_sequence != 0 && f.before != t.state) {
        *why = which + " does not follow on from the commit before it in " + f.name;
        return std::nullopt;
      }
    }
    for (const JournalFile& f : head.files) {
      JournalTarget& t = targets->at(f.name);
      const auto it = summary.find(f.name);
      if (t.first_sequence == 0) {
        t.first_sequence = head.sequence;
        t.states.insert({f.before.identity, f.before.sequence});
      }
      t.state = it != summary.end() && !it->second.status.empty()
                    ? FileIdentity::DecodeFrom(it->second.status.data(), t.record_size)
                    : f.before;
      t.states.insert({t.state.identity, t.state.sequence});
      if (it != summary.end()) t.regions += it->second.count;
    }
    *good_end = reader.at();
    *commits = number;
    *last_sequence = head.sequence;
  }
}

// Recovery, step 3: every region of the good commits written in order, every file synced.
JournalRecovery ApplyLog(const std::string& dir, const std::string& journal,
                         const LogSource& source, int64_t good_end, uint32_t commits,
                         std::map<std::string, JournalTarget>* targets) {
  LogSource upto = source;
  upto.size = good_end;
  LogReader reader(upto);
  uint64_t salt = 0;
  std::string why;
  reader.Header(&salt, &why);
  int write_error = 0;
  std::string failed_file;
  uint32_t regions = 0;
  for (uint32_t number = 1; number <= commits; ++number) {
    CommitHead head;
    const Step step = reader.Commit(
        number, salt,
        [&](const std::string& name, int64_t offset, const uint8_t* bytes, size_t n) {
          if (write_error != 0) return;
          write_error = WholeWrite(targets->at(name).handle.get(), offset, bytes, n);
          if (write_error != 0) failed_file = dir + name;
          ++regions;
        },
        &head, &why);
    if (step == Step::kFailed) return Failed(reader.error(), journal, "journal cannot be read");
    if (write_error != 0) return Failed(write_error, failed_file, "journal region cannot be written");
    if (step != Step::kCommit) return Failed(kErrDiskRead, journal, "journal changed while read");
  }
  for (auto& [name, target] : *targets) {
    if (target.first_sequence == 0) continue;
    if (const int rc = Fs()->Sync(target.handle.get()); rc != 0) {
      return Failed(rc, dir + name, "file of the journal cannot be synced");
    }
  }
  JournalRecovery out;
  out.outcome = JournalRecovery::Outcome::kApplied;
  out.commits = commits;
  out.regions = regions;
  return out;
}

// Steps 2 and 3 over a log's bytes, then the log emptied (with a report when a commit was
// discarded).
JournalRecovery RecoverLog(const std::string& dir, const std::string& journal,
                           const LogSource& source, OwnedHandle* log, bool identified = true) {
  std::map<std::string, JournalTarget> targets;
  int64_t good_end = 0;
  uint32_t commits = 0;
  uint32_t last_sequence = 0;
  std::string why;
  if (auto stop = CheckLog(dir, journal, source, &targets, &good_end, &commits, &last_sequence,
                           &why)) {
    return *stop;
  }
  // Each file stands as the first commit naming it found it or as a commit leaves it, and
  // nothing else: a restored backup or another set's file is not the one the log was for.
  for (const auto& [name, t] : targets) {
    if (t.first_sequence == 0 || commits == 0 || !identified) continue;
    if (t.states.count({t.now.identity, t.now.sequence}) == 0) {
      const std::string why_not = "journal of another set discarded: " + name +
                                  " is not the file commit " + std::to_string(t.first_sequence) +
                                  " was written for";
      targets.clear();
      log->Close();
      return Discard(journal, why_not);
    }
  }
  JournalRecovery out;
  if (commits > 0) {
    out = ApplyLog(dir, journal, source, good_end, commits, &targets);
    if (out.outcome != JournalRecovery::Outcome::kApplied) return out;
    out.sequence = last_sequence;
    NoteCommitSequence(last_sequence);
  }
  targets.clear();
  log->Close();
  if (!why.empty()) {
    JournalRecovery r = Discard(journal, why, commits);
    r.sequence = last_sequence;
    r.regions = out.regions;
    return r;
  }
  if (const int rc = EmptyJournal(journal); rc != 0) {
    return Failed(rc, journal, "journal cannot be emptied");
  }
  if (!identified) {
    out.detail = "journal of the previous format applied: commit " + std::to_string(last_sequence) +
                 ", " + std::to_string(out.regions) + " regions";
    WriteJournalReport(journal.c_str(), "recovered", out.detail.c_str());
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// The engine's side: commits, spills, reads and checkpoints.

// The log is read and written through its descriptor, never a memory mapping of the file
// (platform/files/file_system.h): the pages of a mapping written to are made writable again
// by a fault after each sync, which costs more than the write, and the pages of a log a big
// command wrote and read back would stay in the process.
platform::FileHandle UnmappedLog(platform::FileHandle h) {
  Fs()->ThroughDescriptor(h);
  return h;
}

// The log of a directory, its file created (empty) at the first use of this run.
RedoLog* LogOf(const std::string& dir) {
  std::unique_ptr<RedoLog>& slot = State().logs[dir];
  if (slot == nullptr) {
    slot = std::make_unique<RedoLog>();
    slot->dir = dir;
    slot->path = dir + kJournalName;
  }
  if (slot->handle == platform::kNoHandle) {
    // Recovery left the log empty when the first file of the directory opened.
    if (const int rc = Fs()->Create(slot->path, &slot->handle); rc != 0) {
      slot->handle = platform::kNoHandle;
      Fail(rc, slot->path, 0);
      return nullptr;
    }
    UnmappedLog(slot->handle);
    slot->committed_end = slot->write_end = slot->length = 0;
    slot->commits = 0;
    slot->command_open = false;
  }
  return slot.get();
}

RedoLog* FoundLog(const std::string& dir) {
  auto it = State().logs.find(dir);
  return it == State().logs.end() || it->second->handle == platform::kNoHandle ? nullptr
                                                                               : it->second.get();
}

// A salt for a log starting empty: random, and never the same twice in one run.
uint64_t NewSalt() { return NewFileIdentity() ^ (0x9E3779B97F4A7C15u * ++State().salts); }

// The first blocks of a command: the log's header first when the log is empty.
void OpenCommand(RedoLog& log, std::vector<uint8_t>* out) {
  if (log.command_open) return;
  if (log.committed_end == 0) {
    log.salt = NewSalt();
    AppendHeader(out, log.salt);
  }
  log.crc = CommitCrcStart(log.salt);
  log.regions = 0;
  log.command_open = true;
}

// The bytes built so far, appended to the log at the end of what the command has written.
// A log that must grow grows by kLogGrowth at once, zeros after the bytes (in the same
// write), so that most commits write over bytes already there: the sync of a file that
// grows costs a metadata commit of the file system as well. Zeros after the last commit end
// the log. On a disk without room for the zeros they are cut off again and the bytes alone
// are written.
int AppendToLog(RedoLog& log, std::vector<uint8_t>* bytes) {
  if (bytes->empty()) return 0;
  const auto n = static_cast<int64_t>(bytes->size());
  if (log.write_end + n > kMaxJournalSize) return kErrDiskWrite;
  int rc = platform::kDosDiskFull;
  if (log.write_end + n > log.length) {
    const int64_t end =
        std::min(kMaxJournalSize, std::max(log.write_end + n, log.length + kLogGrowth));
    bytes->resize(static_cast<size_t>(end - log.write_end), 0);
    rc = WholeWrite(log.handle, log.write_end, bytes->data(), bytes->size());
    if (rc == 0) log.length = end;
    bytes->resize(static_cast<size_t>(n));
    // What the zeros took of the disk is given back before the bytes alone are tried.
    if (rc == platform::kDosDiskFull) Fs()->Truncate(log.handle, log.length);
  }
  if (rc == platform::kDosDiskFull) {
    rc = WholeWrite(log.handle, log.write_end, bytes->data(), bytes->size());
    if (rc == 0) log.length = std::max(log.length, log.write_end + n);
  }
  if (rc != 0) return rc;
  log.write_end += n;
  bytes->clear();
  return 0;
}

// A command that fails before its commit is durable is lost: what it wrote to the log is
// cut off (the space it took is free for the report).
void FailUnsaved(RedoLog& log, int code) {
  Fs()->Truncate(log.handle, log.committed_end);
  log.write_end = log.length = log.committed_end;
  log.command_open = false;
  Fail(code, log.path, 0);
}

// The file's pending images as regions of the command, each then found in the log.
void LogPendingImages(RedoLog& log, OpenFileEntry& e, BlockBuffer* blocks, int* rc) {
  const std::string name = BaseNameOf(e.name);
  const size_t n = e.file->record_size;
  for (const int32_t record : e.pending.Records()) {
    const int64_t base = log.write_end;
    const size_t at = blocks->Region(name, int64_t{record} * static_cast<int64_t>(n),
                                     e.pending.Find(record), n);
    e.spilled.Put(record, base + static_cast<int64_t>(at));
    ++log.regions;
    if (!blocks->block_open() && blocks->bytes().size() >= kChunk && *rc == 0) {
      *rc = AppendToLog(log, &blocks->bytes());
    }
  }
  e.pending.clear();
}

// The status record of an open file as a commit writes it; returns it.
std::vector<uint8_t> StageStatusRecord(OpenFileEntry& e) {
  DataFile& f = *e.file;
  if (e.index != nullptr) f.header.root_page = e.index->root_page;
  f.header.stored_count = f.record_count;
  f.header.record_size = f.record_size;
  std::vector<uint8_t> record(f.record_size, 0);
  f.header.EncodeTo(record.data());
  f.identity.EncodeTo(record.data(), f.record_size);
  WritePending(f, 0, record.data());
  return record;
}

// Space on the disk for the records a commit adds past the end of each file, taken before
// the commit is durable: a checkpoint then needs no new space.
int ReserveGrowth(const std::vector<OpenFileEntry*>& files, std::string* file) {
  for (OpenFileEntry* e : files) {
    const DataFile& f = *e->file;
    int64_t length = 0;
    if (const int rc = Fs()->Size(f.handle, &length); rc != 0) return rc;
    const std::vector<int32_t> records = e->pending.Records();
    const int32_t last = std::max(records.empty() ? -1 : records.back(), e->spilled.last());
    const int64_t end = (int64_t{last} + 1) * f.record_size;
    if (end <= length) continue;
    if (const int rc = Fs()->Reserve(f.handle, length, end - length); rc != 0) {
      *file = f.file_name;
      return rc;
    }
  }
  return 0;
}

// The log as a checkpoint reads it: a window of it in memory, as long as the images read
// lie close together (a bulk command's, one after the other) and as short as one image when
// they are scattered (index pages logged by many commits).
class LogWindow {
 public:
  LogWindow(const RedoLog& log, size_t image) : log_(log), image_(image), length_(image) {}

  // The image at `at`, or null with *rc set.
  const uint8_t* Image(int64_t at, int* rc) {
    const int64_t end = start_ + static_cast<int64_t>(bytes_.size());
    if (at < start_ || at + static_cast<int64_t>(image_) > end) {
      // An image soon after the window (the next of a run, past its region's header): a
      // longer one next; one elsewhere: a shorter one.
      const bool onward = !bytes_.empty() && at >= start_ &&
                          at - end < static_cast<int64_t>(std::max(length_, image_ * 2));
      length_ = onward ? std::min(kChunk, length_ * 2) : std::max(image_, length_ / 2);
      const int64_t left = log_.committed_end - at;
      bytes_.resize(static_cast<size_t>(
          std::max<int64_t>(std::min<int64_t>(static_cast<int64_t>(length_), left),
                            static_cast<int64_t>(image_))));
      start_ = at;
      if ((*rc = WholeRead(log_.handle, at, bytes_.data(), bytes_.size())) != 0) return nullptr;
    }
    return bytes_.data() + (at - start_);
  }

 private:
  const RedoLog& log_;
  size_t image_;
  size_t length_;
  int64_t start_ = 0;
  std::vector<uint8_t> bytes_;
};

// Writes the latest logged image of every record of a file in place, runs of consecutive
// records as one transfer.
int WriteLoggedInPlace(RedoLog& log, const OpenFileEntry& e, int32_t* failed_record) {
  const DataFile& f = *e.file;
  const size_t n = f.record_size;
  LogWindow window(log, n);
  std::vector<uint8_t> run;
  int32_t run_first = 0;
  int32_t run_next = 0;
  int rc = 0;
  auto flush = [&]() {
    if (run.empty() || rc != 0) return;
    rc = WholeWrite(f.handle, int64_t{run_first} * f.record_size, run.data(), run.size());
    if (rc != 0) *failed_record = run_first;
    run.clear();
  };
  e.logged.ForEach([&](int32_t record, int64_t at) {
    if (rc != 0) return;
    const uint8_t* image = window.Image(at, &rc);
    if (image == nullptr) {
      *failed_record = record;
      return;
    }
    if (run.empty() || record != run_next || run.size() >= kChunk) {
      flush();
      run_first = record;
    }
    run.insert(run.end(), image, image + n);
    run_next = record + 1;
  });
  flush();
  return rc;
}

// A failure once the commit is durable: the command is kept, and the next start completes it.
void FailKept(int code, const std::string& name, int32_t record) {
  Fail(code == platform::kDosDiskFull ? kErrDiskFullCommandKept : code, name, record);
}

// Every image the log holds reaches its file, each file is synced, then the log is emptied
// and synced.
void Checkpoint(RedoLog& log) {
  if (log.commits == 0) return;
  std::vector<OpenFileEntry*> files;
  for (OpenFileEntry* e : OpenFileEntries()) {
    if (e->log == &log && !e->logged.empty()) files.push_back(e);
  }
  for (OpenFileEntry* e : files) {
    int32_t failed = 0;
    if (const int rc = WriteLoggedInPlace(log, *e, &failed); rc != 0) {
      return FailKept(rc, e->file->file_name, failed);
    }
  }
  for (OpenFileEntry* e : files) {
    if (const int rc = Fs()->Sync(e->file->handle); rc != 0) {
      return FailKept(rc, e->file->file_name, 0);
    }
  }
  // Emptied: a header of a new salt, after which no block written before counts. The file
  // keeps its length, so that the commits after write over it instead of making it grow
  // (a sync of a file that grows costs a metadata commit of the file system too); one that a
  // big command made long is cut.
  if (log.length > 2 * kCheckpointLogSize) {
    if (const int rc = Fs()->Truncate(log.handle, kCheckpointLogSize); rc != 0) {
      return FailKept(rc, log.path, 0);
    }
    log.length = kCheckpointLogSize;
  }
  log.salt = NewSalt();
  std::vector<uint8_t> header;
  AppendHeader(&header, log.salt);
  log.write_end = 0;
  if (const int rc = AppendToLog(log, &header); rc != 0) return FailKept(rc, log.path, 0);
  if (const int rc = Fs()->Sync(log.handle); rc != 0) return FailKept(rc, log.path, 0);
  for (OpenFileEntry* e : files) e->logged.clear();
  log.committed_end = log.write_end;
  log.commits = 0;
}

// The commit of the open files of one directory that hold changes.
void CommitDirectory(const std::string& dir, const std::vector<OpenFileEntry*>& files) {
  JournalState& s = State();
  RedoLog* log = LogOf(dir);
  if (log == nullptr) return;
  const uint32_t sequence = ++s.sequence;
  // Each file changed carries the commit's sequence (and an identity, once) in its status
  // record; the commit's table says how each stood before.
  std::vector<JournalFile> table;
  std::vector<std::vector<uint8_t>> status;
  for (OpenFileEntry* e : files) {
    DataFile& f = *e->file;
    e->log = log;
    table.push_back({BaseNameOf(e->name), f.identity});
    f.identity.sequence = sequence;
    if (f.identity.identity == 0 && f.record_size >= FileIdentity::kEnd) {
      f.identity.identity = NewFileIdentity();
    }
    status.push_back(StageStatusRecord(*e));
    if (Latched()) return;
  }
  std::string full_file;
  if (const int rc = ReserveGrowth(files, &full_file); rc != 0) return Fail(rc, full_file, 0);

  std::vector<uint8_t> header;
  OpenCommand(*log, &header);
  BlockBuffer blocks(log->salt, log->commits + 1, &log->crc);
  blocks.bytes() = std::move(header);
  int rc = 0;
  for (OpenFileEntry* e : files) LogPendingImages(*log, *e, &blocks, &rc);
  blocks.Commit(sequence, log->regions, table);
  if (rc == 0) rc = AppendToLog(*log, &blocks.bytes());
  if (rc == 0) rc = Fs()->Sync(log->handle);
  if (rc != 0) return FailUnsaved(*log, rc);
  if (s.durable_dirs.count(dir) == 0) {
    if (rc = Fs()->SyncDirectory(DirectoryArgument(dir)); rc != 0) return FailUnsaved(*log, rc);
    s.durable_dirs.insert(dir);
  }
  // Durable: the command is saved.
  log->committed_end = log->write_end;
  ++log->commits;
  log->command_open = false;
  for (size_t i = 0; i < files.size(); ++i) {
    files[i]->logged.TakeFrom(files[i]->spilled);
    files[i]->disk_status = std::move(status[i]);
  }
  if (log->committed_end >= kCheckpointLogSize) Checkpoint(*log);
}

}  // namespace

bool SaneJournalName(const std::string& name) {
  if (name.empty() || name.size() > kFileNameMax || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == '\0') return false;
  }
  return name != kJournalName;
}

// Adds the starting value and the final inversion that Crc32Update leaves to its callers; an empty
// range gives 0.
uint32_t Crc32(const uint8_t* data, size_t size) {
  return Crc32Update(0xFFFFFFFFu, data, size) ^ 0xFFFFFFFFu;
}

std::string EncodeJournal(const Journal& journal) {
  std::vector<uint8_t> out;
  AppendHeader(&out, journal.salt);
  for (size_t i = 0; i < journal.commits.size(); ++i) {
    const JournalCommit& c = journal.commits[i];
    uint32_t crc = CommitCrcStart(journal.salt);
    BlockBuffer blocks(journal.salt, static_cast<uint32_t>(i + 1), &crc);
    for (const JournalRegion& r : c.regions) {
      blocks.Region(r.name, r.offset, r.bytes.data(), r.bytes.size());
    }
    blocks.Commit(c.sequence, static_cast<uint32_t>(c.regions.size()), c.files);
    out.insert(out.end(), blocks.bytes().begin(), blocks.bytes().end());
  }
  return std::string(out.begin(), out.end());
}

bool DecodeJournal(const std::string& bytes, Journal* journal, std::string* why) {
  *journal = Journal{};
  const LogSource source = MemorySource(bytes);
  LogReader reader(source);
  if (reader.Header(&journal->salt, why) != Step::kEnd) return false;
  for (uint32_t number = 1;; ++number) {
    JournalCommit c;
    CommitHead head;
    const Step step = reader.Commit(
        number, journal->salt,
        [&](const std::string& name, int64_t offset, const uint8_t* data, size_t n) {
          c.regions.push_back({name, offset, std::vector<uint8_t>(data, data + n)});
        },
        &head, why);
    if (step == Step::kEnd) return true;
    if (step != Step::kCommit) return false;
    c.sequence = head.sequence;
    c.files = std::move(head.files);
    journal->commits.push_back(std::move(c));
  }
}

std::string EncodeOneCommitJournal(const JournalCommit& commit) {
  std::vector<uint8_t> out(kOneCommitJournalMagic, kOneCommitJournalMagic + sizeof kOneCommitJournalMagic);
  uint64_t total = kOneCommitHeaderSize + kJournalChecksumSize;
  for (const JournalFile& f : commit.files) total += kJournalFileEntrySize + f.name.size();
  for (const JournalRegion& r : commit.regions) {
    total += kJournalRegionHeaderSize + r.name.size() + r.bytes.size();
  }
  Put32(&out, commit.sequence);
  Put32(&out, static_cast<uint32_t>(commit.regions.size()));
  Put64(&out, total);
  Put32(&out, static_cast<uint32_t>(commit.files.size()));
  for (const JournalFile& f : commit.files) {
    out.push_back(static_cast<uint8_t>(f.name.size()));
    out.insert(out.end(), f.name.begin(), f.name.end());
    Put64(&out, f.before.identity);
    Put32(&out, f.before.sequence);
  }
  for (const JournalRegion& r : commit.regions) {
    out.push_back(static_cast<uint8_t>(r.name.size()));
    out.insert(out.end(), r.name.begin(), r.name.end());
    Put64(&out, static_cast<uint64_t>(r.offset));
    Put32(&out, static_cast<uint32_t>(r.bytes.size()));
    out.insert(out.end(), r.bytes.begin(), r.bytes.end());
  }
  Put32(&out, Crc32(out.data(), out.size()));
  return std::string(out.begin(), out.end());
}

// Decodes a journal of the earlier format: one commit, its file table and regions.
namespace {
bool DecodeOneCommitJournal(const std::string& bytes, JournalCommit* journal, std::string* why) {
  *journal = JournalCommit{};
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  if (size < kOneCommitHeaderSize + kJournalChecksumSize) {
    *why = "journal shorter than its header";
    return false;
  }
  if (std::memcmp(p, kOneCommitJournalMagic, sizeof kOneCommitJournalMagic) != 0) {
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
  size_t at = kOneCommitHeaderSize;
  if (!ParseFileTable(p, body_end, &at, file_count, "the journal", &journal->files, why)) {
    return false;
  }
  std::set<std::string> names;
  for (const JournalFile& f : journal->files) names.insert(f.name);
  std::set<std::string> named;
  const bool regions = ParseJournalRegions(
      p + at, body_end - at, count, "the journal",
      [&](const std::string& name, int64_t offset, const uint8_t* data, size_t n) {
        journal->regions.push_back({name, offset, std::vector<uint8_t>(data, data + n)});
      },
      &named, why);
  if (!regions) return false;
  for (const std::string& name : named) {
    if (names.count(name) == 0) {
      *why = "the journal has a region of " + name + ", which its file table does not name";
      return false;
    }
  }
  return true;
}

}  // namespace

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
  const std::string journal = dir + kJournalName;
  // Another program working on the set is not disturbed: its journal is its own.
  const ScopedSetHold hold(file_path);
  if (hold.code() == platform::kDosAccessDenied) return Busy(journal);
  if (!Fs()->Exists(journal)) return JournalRecovery{};
  State().durable_dirs.insert(dir);
  OwnedHandle h;
  int rc = Fs()->Open(journal, platform::FileAccess::kReadWrite,
                      platform::FileSharing::kCompatibility, h.Out());
  if (rc == platform::kDosAccessDenied) return Busy(journal);
  if (rc != 0) return Failed(rc, journal, "journal cannot be opened");
  UnmappedLog(h.get());
  int64_t size = 0;
  if (rc = Fs()->Size(h.get(), &size); rc != 0) {
    return Failed(rc, journal, "journal length unknown");
  }
  if (size == 0) return JournalRecovery{};
  if (size > kMaxJournalSize) {
    h.Close();
    return Discard(journal, "journal longer than any checkpoint allows");
  }
  uint8_t magic[sizeof kJournalMagic] = {};
  if (size >= static_cast<int64_t>(sizeof magic)) {
    if (rc = WholeRead(h.get(), 0, magic, sizeof magic); rc != 0) {
      return Failed(rc, journal, "journal cannot be read");
    }
  }
  const bool old = std::memcmp(magic, kOldJournalMagic, sizeof magic) == 0;
  if (old || std::memcmp(magic, kOneCommitJournalMagic, sizeof magic) == 0) {
    // An earlier format: one commit, recovered as a log of that commit.
    std::string bytes(static_cast<size_t>(size), '\0');
    if (rc = WholeRead(h.get(), 0, bytes.data(), bytes.size()); rc != 0) {
      return Failed(rc, journal, "journal cannot be read");
    }
    JournalCommit commit;
    std::string why;
    const bool decoded = old ? DecodeOldJournal(bytes, &commit, &why)
                             : DecodeOneCommitJournal(bytes, &commit, &why);
    if (!decoded) {
      h.Close();
      return Discard(journal, why);
    }
    Journal log;
    log.commits.push_back(std::move(commit));
    const std::string converted = EncodeJournal(log);
    return RecoverLog(dir, journal, MemorySource(converted), &h, /*identified=*/!old);
  }
  LogSource source;
  source.size = size;
  const platform::FileHandle handle = h.get();
  source.read = [handle](int64_t offset, void* bytes, size_t n) {
    return WholeRead(handle, offset, bytes, n);
  };
  return RecoverLog(dir, journal, source, &h);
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
      if ((!e->pending.empty() || !e->spilled.empty()) && DirectoryOf(e->name) == dir) {
        files.push_back(e);
      }
    }
    if (!files.empty()) CommitDirectory(dir, files);
    if (Latched()) return;
  }
}

void SpillImages(OpenFileEntry& file) {
  if (Latched() || EngineMultiUser() || ChangesRefused() || file.pending.empty()) return;
  RedoLog* log = LogOf(DirectoryOf(file.name));
  if (log == nullptr) return;
  file.log = log;
  std::vector<uint8_t> header;
  OpenCommand(*log, &header);
  BlockBuffer blocks(log->salt, log->commits + 1, &log->crc);
  blocks.bytes() = std::move(header);
  int rc = 0;
  LogPendingImages(*log, file, &blocks, &rc);
  blocks.CloseImages();
  if (rc == 0) rc = AppendToLog(*log, &blocks.bytes());
  if (rc != 0) FailUnsaved(*log, rc);
}

void ReadLoggedImage(const OpenFileEntry& file, int64_t offset, void* buffer) {
  if (file.log == nullptr) return;
  if (const int rc = WholeRead(file.log->handle, offset, buffer, file.file->record_size); rc != 0) {
    Fail(rc, file.log->path, 0);
  }
}

void CheckpointStep(const char* name) {
  if (Latched() || EngineMultiUser() || ChangesRefused() || name == nullptr) return;
  if (RedoLog* log = FoundLog(DirectoryOf(name))) Checkpoint(*log);
}

void RecoverBeforeOpen(const char* name) {
  if (Latched() || name == nullptr || std::strlen(name) > kFileNameMax) return;
  // With files of the directory already open, recovery would write beneath them, so only the first
  // open of a directory runs it.
  if (DirectoryHasOpenFiles(name)) return;
  const JournalRecovery r = RecoverJournal(name);
  // Only a failure is latched. After a discard the open goes on, and a busy set is left for the
  // open itself to refuse.
  if (r.outcome == JournalRecovery::Outcome::kFailed) Fail(r.error, r.file, 0);
}

void NoteCommitSequence(uint32_t sequence) {
  if (sequence > State().sequence) State().sequence = sequence;
}

void ReleaseJournal(const char* name) {
  if (name == nullptr || EngineMultiUser() || DirectoryHasOpenFiles(name)) return;
  // Every close checkpoints and every recovery leaves the log empty; only a failure
  // (fatal, and then writes are refused) leaves one that holds commits, and that one stays
  // for the next open.
  if (Latched() || ChangesRefused()) return;
  const std::string dir = DirectoryOf(name);
  const std::string journal = dir + kJournalName;
  auto it = State().logs.find(dir);
  if (it != State().logs.end()) {
    const bool empty = it->second->commits == 0 && !it->second->command_open;
    const platform::FileHandle handle = it->second->handle;
    State().logs.erase(it);
    if (handle != platform::kNoHandle) {
      if (const int rc = Fs()->Close(handle); rc != 0) return Fail(rc, journal, 0);
    }
    if (!empty) return;
  }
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
    for (OpenFileEntry* e : entries) {
      e->pending.clear();
      e->spilled.clear();
    }
    // What the command wrote to the logs is cut off: the next command writes after the
    // last commit. (Should the cut not reach the disk, the blocks left carry the number of
    // the commit expected there and no commit block: recovery discards them.)
    for (auto& [dir, log] : State().logs) {
      if (log->handle == platform::kNoHandle || !log->command_open) continue;
      Fs()->Truncate(log->handle, log->committed_end);
      log->write_end = log->length = log->committed_end;
      log->command_open = false;
    }
    DropCachedPages();
    for (OpenFileEntry* e : entries) {
      ReadHeader(*e->file);
      if (Latched()) return;
      // Records the log adds past the file's end are there all the same.
      e->file->record_count = std::max(e->file->record_count, e->logged.last() + 1);
      if (e->index != nullptr) {
        e->index->root_page = e->file->header.root_page;
        e->index->path_depth = 0;
      }
    }
  });
}

void ResetJournalForTest() { State() = JournalState{}; }

}  // namespace tarno::engine
