// Fuzz target for journal recovery: arbitrary bytes as the log beside a small data file and
// its index (on the in-memory file system), recovered as an open recovers it, then the files
// opened, walked and handed to the verifier.
//
// Input layout:
//   byte 0      bit 0: write the checksums into it (the header's and each commit's, as far
//               as its blocks can be followed; for the earlier one-commit format its length
//               and checksum), so that the commits themselves are what the recovery judges;
//               bit 1: give every entry of a file table that names F.DAT or F.K1 the
//               identity and sequence that file holds (before the checksums), so that the
//               log belongs to the files
//   bytes 1...  the log, in the current format or either earlier one (journal.h)
//
// The base files get a fixed identity, so an input recovers the same way in every run.
//
// Recovery must apply whole commits or discard them, never crash, and leave the files as
// they were when it applies none; a fatal stop of the later open (a log wrote garbage over
// a file) is an accepted outcome.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/data_file.h"
#include "engine/data_file_internal.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/journal.h"
#include "engine/verify.h"
#include "fuzz/fuzz_env.h"
#include "platform/exit.h"
#include "platform/front_end.h"
#include "platform/testing/memory_file_system.h"
#include "platform/video.h"
#include "screen/keyboard.h"
#include "support/modules.h"

namespace {

using namespace tarno;

constexpr const char* kDataName = "F.DAT";
constexpr const char* kIndexName = "F.K1";
constexpr uint16_t kRecordSize = 24;
constexpr uint8_t kKeyLength = 8;

// The data and index images every input starts from: 40 records and keys.
struct Images {
  std::string data;
  std::string index;
  engine::JournalFile data_entry;
  engine::JournalFile index_entry;
};

const Images& BaseImages() {
  static const Images images = [] {
    platform::MemoryFileSystem fs;
    platform::FileSystem* previous = platform::SetFileSystem(&fs);
    fuzz::FreshEngine();
    engine::SetIdentitySourceForTest([]() -> uint64_t { return 0x5EED0F0F1DE71700u; });
    engine::DataFile data;
    engine::IndexFile index;
    engine::CreateDataFile(data, kDataName, kRecordSize);
    engine::CreateIndexFile(index, kIndexName, kKeyLength, false);
    for (int i = 0; i < 40; ++i) {
      char record[kRecordSize] = {};
      char key[kKeyLength + 1] = {};
      std::snprintf(key, sizeof key, "R%02d", i);
      std::memcpy(record + 4, key, 4);
      int32_t n = 0;
      engine::AddRecord(data, &n, record);
      engine::InsertKey(index, n, key);
    }
    engine::CloseIndexFile(index);
    engine::CloseDataFile(data);
    engine::SetIdentitySourceForTest(nullptr);
    Images out{*fs.Contents(kDataName), *fs.Contents(kIndexName)};
    engine::DescribeJournalFile(kDataName, &out.data_entry);
    engine::DescribeJournalFile(kIndexName, &out.index_entry);
    platform::SetFileSystem(previous == platform::PosixFileSystem() ? nullptr : previous);
    return out;
  }();
  return images;
}

void Put(std::string& bytes, size_t at, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

uint64_t Get(const std::string& bytes, size_t at, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v |= uint64_t{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
  return v;
}

const uint8_t* At(const std::string& bytes, size_t at) {
  return reinterpret_cast<const uint8_t*>(bytes.data()) + at;
}

// Gives the entries of the file table of `count` entries at `at` that name the base files
// their identity and sequence (the walk stops where the table is cut short).
void FillTable(std::string& log, size_t at, size_t end, uint32_t count, const Images& base) {
  for (uint32_t i = 0; i < count && at < end; ++i) {
    const size_t n = static_cast<uint8_t>(log[at]);
    if (end - at < engine::kJournalFileEntrySize + n) return;
    const std::string name = log.substr(at + 1, n);
    at += 1 + n;
    for (const engine::JournalFile* f : {&base.data_entry, &base.index_entry}) {
      if (f->name != name) continue;
      Put(log, at, f->before.identity, 8);
      Put(log, at + 8, f->before.sequence, 4);
    }
    at += engine::kJournalFileEntrySize - 1;
  }
}

// The file tables of every commit block of a log, or of a journal of one commit.
void FillIdentities(std::string& log, const Images& base) {
  using namespace engine;
  if (log.size() >= 28 && std::memcmp(log.data(), kOneCommitJournalMagic, 8) == 0) {
    FillTable(log, 28, log.size(), static_cast<uint32_t>(Get(log, 24, 4)), base);
    return;
  }
  if (log.size() < kJournalHeaderSize || std::memcmp(log.data(), kJournalMagic, 8) != 0) return;
  size_t at = kJournalHeaderSize;
  while (log.size() - at >= kJournalBlockHeaderSize) {
    const size_t end = at + kJournalBlockHeaderSize + Get(log, at + 12, 4);
    if (end > log.size()) return;
    if (log[at] == static_cast<char>(kCommitBlock)) {
      FillTable(log, at + kJournalBlockHeaderSize + kJournalCommitFixedSize, end,
                static_cast<uint32_t>(Get(log, at + 16, 4)), base);
    }
    at = end;
  }
}

// The checksums of a log written as the engine writes them.
void FixChecksums(std::string& log) {
  using namespace engine;
  const bool one_commit =
      log.size() >= 8 && std::memcmp(log.data(), kOneCommitJournalMagic, 8) == 0;
  const bool old = log.size() >= 8 && std::memcmp(log.data(), kOldJournalMagic, 8) == 0;
  if (one_commit || old) {
    if (log.size() < (old ? kOldJournalHeaderSize : 28) + 4) return;
    Put(log, 16, log.size(), 8);
    const size_t body = log.size() - 4;
    Put(log, body, Crc32(At(log, 0), body), 4);
    return;
  }
  if (log.size() < kJournalHeaderSize) return;
  Put(log, 16, Crc32(At(log, 0), 16), 4);
  // Each commit's checksum is the CRC-32 of the salt and its blocks: the commit blocks get
  // the one of the blocks before them.
  const std::string salt = log.substr(8, 8);
  std::string commit = salt;
  size_t at = kJournalHeaderSize;
  while (log.size() - at >= kJournalBlockHeaderSize) {
    const uint64_t length = Get(log, at + 12, 4);
    const size_t end = at + kJournalBlockHeaderSize + length;
    if (length < kJournalChecksumSize || end > log.size()) return;
    if (log[at] == static_cast<char>(kCommitBlock)) {
      commit += log.substr(at, end - kJournalChecksumSize - at);
      Put(log, end - kJournalChecksumSize, Crc32(At(commit, 0), commit.size()), 4);
      commit = salt;
    } else {
      commit += log.substr(at, end - at);
    }
    at = end;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  const Images& base = BaseImages();
  std::string journal(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 2) != 0) FillIdentities(journal, base);
  if ((data[0] & 1) != 0) FixChecksums(journal);

  platform::MemoryFileSystem fs;
  platform::FileSystem* previous = platform::SetFileSystem(&fs);
  fs.SetContents(kDataName, base.data);
  fs.SetContents(kIndexName, base.index);
  fs.SetContents(engine::kJournalName, journal);
  fuzz::FreshEngine();

  const engine::JournalRecovery r = engine::RecoverJournal(kDataName);
  if (r.commits == 0 &&
      (fs.Contents(kDataName) != base.data || fs.Contents(kIndexName) != base.index)) {
    __builtin_trap();  // a log without a good commit was applied in part
  }
  if (fs.Contents(engine::kJournalName).value_or("x") != "") __builtin_trap();
  try {
    engine::DataFile file;
    engine::IndexFile index;
    engine::OpenDataFile(file, kDataName, kRecordSize);
    engine::OpenIndexFile(index, kIndexName, kKeyLength, false);
    char key[64];
    int32_t ref = 0;
    for (int i = 0; i < 200; ++i) {
      engine::ReadNextKey(index, &ref, key);
      if (!engine::EngineOk()) break;
    }
    engine::CloseIndexFile(index);
    engine::CloseDataFile(file);
  } catch (const platform::ProgramExit&) {
  }
  engine::VerifyOptions o;
  o.data_name = kDataName;
  o.index_name = kIndexName;
  o.key_length = kKeyLength;
  if (engine::VerifyFiles(o).Report().empty()) __builtin_trap();

  platform::SetFileSystem(previous == platform::PosixFileSystem() ? nullptr : previous);
  return 0;
}
