// Fuzz target for journal recovery: arbitrary bytes as the journal beside a small data
// file and its index (on the in-memory file system), recovered as an open recovers it,
// then the files opened, walked and handed to the verifier.
//
// Input layout:
//   byte 0      bit 0: write the input's length and checksum into it, so that the regions
//               themselves are what the recovery judges; bit 1: give every entry of the
//               file table that names F.DAT or F.K1 the identity and sequence that file
//               holds (before the checksum), so that the journal belongs to the files
//   bytes 1...  the journal, in the current format or the previous one (journal.h)
//
// The base files get a fixed identity, so an input recovers the same way in every run.
//
// Recovery must apply a journal whole or discard it, never crash; a fatal stop of the
// later open (the journal wrote garbage over a file) is an accepted outcome.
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

// Gives the file table's entries for the base files their identity and sequence (a journal
// of the current format; the walk stops where the table is cut short).
void FillIdentities(std::string& journal, const Images& base) {
  if (journal.size() < engine::kJournalHeaderSize ||
      journal.compare(0, 8, reinterpret_cast<const char*>(engine::kJournalMagic), 8) != 0) {
    return;
  }
  uint32_t files = 0;
  for (int i = 3; i >= 0; --i) files = files << 8 | static_cast<uint8_t>(journal[24 + i]);
  size_t at = engine::kJournalHeaderSize;
  for (uint32_t i = 0; i < files && at < journal.size(); ++i) {
    const size_t n = static_cast<uint8_t>(journal[at]);
    if (journal.size() - at < engine::kJournalFileEntrySize + n) return;
    const std::string name = journal.substr(at + 1, n);
    at += 1 + n;
    for (const engine::JournalFile* f : {&base.data_entry, &base.index_entry}) {
      if (f->name != name) continue;
      Put(journal, at, f->before.identity, 8);
      Put(journal, at + 8, f->before.sequence, 4);
    }
    at += engine::kJournalFileEntrySize - 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  const Images& base = BaseImages();
  std::string journal(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 2) != 0) FillIdentities(journal, base);
  if ((data[0] & 1) != 0 && journal.size() >= engine::kJournalHeaderSize + 4) {
    Put(journal, 16, journal.size(), 8);
    const size_t body = journal.size() - 4;
    Put(journal, body, engine::Crc32(reinterpret_cast<const uint8_t*>(journal.data()), body), 4);
  }

  platform::MemoryFileSystem fs;
  platform::FileSystem* previous = platform::SetFileSystem(&fs);
  fs.SetContents(kDataName, base.data);
  fs.SetContents(kIndexName, base.index);
  fs.SetContents(engine::kJournalName, journal);
  fuzz::FreshEngine();

  const engine::JournalRecovery r = engine::RecoverJournal(kDataName);
  if (r.outcome == engine::JournalRecovery::Outcome::kDiscarded &&
      (fs.Contents(kDataName) != base.data || fs.Contents(kIndexName) != base.index)) {
    __builtin_trap();  // a discarded journal was applied in part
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
