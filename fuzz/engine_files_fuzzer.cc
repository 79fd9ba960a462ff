// Fuzz target for the record engine's readers of outside bytes: an arbitrary index file
// image and data file image, opened on the in-memory file system and worked on (walks
// both ways, searches, inserts, removals, record reads and writes, closes), then handed
// to the structural verifier.
//
// Input layout:
//   byte 0      key length (taken modulo 42)
//   byte 1      bit 0: duplicates allowed; bit 1: shared mode; bit 2: write the right
//               page size into the index's status record, so the walk gets past the
//               page-size check and into the pages
//   bytes 2-3   length n of the index image, little-endian (cut to what follows)
//   n bytes     the index image; the rest is the data image (none when empty)
//
// A fatal stop (ProgramExit) is an accepted outcome; the sanitizers' findings, a hang
// or a crash are not.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/data_file.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/index_page.h"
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

constexpr const char* kIndexName = "F.K1";
constexpr const char* kDataName = "F.DAT";
constexpr size_t kMaxImage = 1 << 16;

struct Key {
  char b[64] = {};
  explicit Key(const uint8_t* p, size_t n) {
    if (n > 50) n = 50;
    std::memcpy(b, p, n);
  }
};

void Work(uint8_t key_length, bool dups, const std::string& keys, bool with_data) {
  engine::IndexFile ix;
  engine::OpenIndexFile(ix, kIndexName, key_length, dups);
  if (!engine::EngineOk()) return;
  int32_t ref = 0;
  char out[64];
  for (int i = 0; i < 3000; ++i) {
    engine::ReadNextKey(ix, &ref, out);
    if (!engine::EngineOk()) break;
  }
  for (int i = 0; i < 3000; ++i) {
    engine::ReadPreviousKey(ix, &ref, out);
    if (!engine::EngineOk()) break;
  }
  const auto* k = reinterpret_cast<const uint8_t*>(keys.data());
  for (size_t at = 0; at + 4 <= keys.size() && at < 64; at += 4) {
    Key a(k + at, 4);
    engine::FindExactKey(ix, &ref, a.b);
    Key b(k + at, 3);
    engine::FindKeyAtOrAfter(ix, &ref, b.b);
    engine::ReadNextKey(ix, &ref, out);
    engine::ReadPreviousKey(ix, &ref, out);
  }
  // Enough inserts to split a page, then removals to borrow and merge.
  for (int i = 0; i < 80; ++i) {
    char key[4] = {static_cast<char>('a' + i % 26), static_cast<char>('a' + i / 26), 0, 0};
    engine::InsertKey(ix, 1 + i, key);
  }
  for (int i = 0; i < 80; i += 3) {
    char key[4] = {static_cast<char>('a' + i % 26), static_cast<char>('a' + i / 26), 0, 0};
    int32_t r = 1 + i;
    engine::RemoveKey(ix, &r, key);
  }
  engine::CloseIndexFile(ix);

  if (!with_data) return;
  engine::DataFile data;
  engine::OpenDataFile(data, kDataName, 24);
  if (!engine::EngineOk()) return;
  uint8_t record[24] = {};
  const int32_t count = engine::FileRecordCount(data);
  for (int32_t n = 1; n < count && n < 40; ++n) engine::ReadRecord(data, n, record);
  std::memset(record, 0, 4);
  int32_t added = 0;
  engine::AddRecord(data, &added, record);
  engine::AddRecord(data, &added, record);
  engine::DeleteRecord(data, added);
  engine::CloseDataFile(data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t key_length = static_cast<uint8_t>(data[0] % (engine::kMaxKeyLength + 1));
  const bool dups = (data[1] & 1) != 0;
  const bool shared = (data[1] & 2) != 0;
  const bool fix_page_size = (data[1] & 4) != 0;
  size_t n = data[2] | size_t{data[3]} << 8;
  const uint8_t* rest = data + 4;
  size_t left = size - 4;
  if (n > left) n = left;
  std::string index(reinterpret_cast<const char*>(rest), n);
  std::string image(reinterpret_cast<const char*>(rest + n), left - n);
  if (index.size() > kMaxImage) index.resize(kMaxImage);
  if (image.size() > kMaxImage) image.resize(kMaxImage);
  if (fix_page_size && index.size() >= 20) {
    const int32_t page = engine::PageSize(key_length);
    engine::EncodeInt32(reinterpret_cast<uint8_t*>(index.data()) + 16, page);
  }

  platform::MemoryFileSystem fs;
  platform::FileSystem* previous = platform::SetFileSystem(&fs);
  fs.SetContents(kIndexName, index);
  if (!image.empty()) fs.SetContents(kDataName, image);

  fuzz::FreshEngine();
  engine::SetEngineMultiUser(shared);
  try {
    Work(key_length, dups, index.substr(0, 64), !image.empty());
  } catch (const platform::ProgramExit&) {
  }

  // The verifier reads the images as they were given.
  fs.SetContents(kIndexName, index);
  if (!image.empty()) fs.SetContents(kDataName, image);
  engine::VerifyOptions o;
  o.index_name = kIndexName;
  o.key_length = key_length;
  o.allow_duplicates = dups;
  if (!image.empty()) o.data_name = kDataName;
  engine::VerifyResult r = engine::VerifyFiles(o);
  if (r.Report().empty()) __builtin_trap();

  platform::SetFileSystem(previous == platform::PosixFileSystem() ? nullptr : previous);
  return 0;
}
