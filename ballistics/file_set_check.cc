/*
 * Decides from a look at the disk whether a file set is to be opened, created or refused, and
 * words the refusal. LookAt sorts one path into a kind by its type, its length and whether it
 * opens for reading. CheckFileSet then weighs the data file against its indexes and returns at the
 * first reason to refuse. No state is kept between calls, and no file stays open afterwards.
 */
#include "ballistics/file_set_check.h"

#include <cstdint>
#include <utility>

#include "engine/data_file.h"
#include "engine/errors.h"
#include "engine/index_page.h"
#include "platform/files/dos_errors.h"
#include "platform/files/file_system.h"

namespace tarno::ballistics {
namespace {

// What one file of the set is.
struct Look {
  enum class Kind { kMissing, kRefused, kEmpty, kShort, kWhole };
  Kind kind = Kind::kMissing;
  int64_t size = 0;
  int32_t root_page = -1;  // of a whole file's status record; -1 when it cannot be read
  std::string why;         // for kRefused: what is wrong with it, after its name
};

// The file at `path`, which holds its first record from `whole` bytes on.
Look LookAt(const std::string& path, int64_t whole) {
  platform::FileSystem* fs = platform::CurrentFileSystem();
  const platform::PathStatus st = fs->Inspect(path);
  Look look;
  switch (st.type) {
    case platform::PathType::kMissing:
      // Only these two errors count as absence. Another error leaves it unknown whether the file
      // exists, and calling it missing could lead to a new set being created over it.
      if (st.error == platform::kDosFileNotFound || st.error == platform::kDosPathNotFound) {
        return look;
      }
      look.kind = Look::Kind::kRefused;
      look.why = "cannot be looked at (" + std::string(engine::EngineErrorText(st.error)) + ")";
      return look;
    case platform::PathType::kDirectory:
      look.kind = Look::Kind::kRefused;
      look.why = "is a folder, not a file";
      return look;
    case platform::PathType::kOther:
      look.kind = Look::Kind::kRefused;
      look.why = "is a FIFO or a device, not a file";
      return look;
    case platform::PathType::kRegular:
      break;
  }
  platform::FileHandle handle = platform::kNoHandle;
  const int rc =
      fs->Open(path, platform::FileAccess::kRead, platform::FileSharing::kDenyNone, &handle);
  if (rc != 0) {
    look.kind = Look::Kind::kRefused;
    look.why = "cannot be read (" + std::string(engine::EngineErrorText(rc)) + ")";
    return look;
  }
  uint8_t head[engine::StatusRecord::kEncodedSize];
  // A file too short for a status record, or a short read, leaves root_page at -1. CheckFileSet
  // tests for a root other than 0, so an unreadable root counts as holding keys.
  if (st.size >= static_cast<int64_t>(sizeof head) &&
      fs->ReadAt(handle, 0, head, sizeof head).moved == sizeof head) {
    look.root_page = engine::StatusRecord::DecodeFrom(head).root_page;
  }
  fs->Close(handle);
  look.size = st.size;
  // Whole speaks of length alone: at least one record or one page is there.
  look.kind = st.size == 0      ? Look::Kind::kEmpty
              : st.size < whole ? Look::Kind::kShort
                                : Look::Kind::kWhole;
  return look;
}

// How a file that is not whole is said, after its name.
std::string NotWhole(Look::Kind kind, const char* unit) {
  if (kind == Look::Kind::kMissing) return "is missing";
  if (kind == Look::Kind::kEmpty) return "is empty";
  return std::string("is shorter than one ") + unit;
}

FileSetCheck Refuse(std::string reason) {
  return FileSetCheck{FileSetCheck::Plan::kRefuse, std::move(reason)};
}

}  // namespace

FileSetCheck CheckFileSet(const std::string& prefix, const FileSpec& spec) {
  const std::string data_name = spec.data_name;
  const Look data = LookAt(prefix + data_name, spec.record_length);
  if (data.kind == Look::Kind::kRefused) return Refuse(data_name + " " + data.why);

  // The first index that holds keys, if any.
  std::string keyed;
  for (const IndexSpec& ix : spec.indexes) {
    if (ix.key_length == 0) continue;
    const int64_t page = engine::PageSize(ix.key_length);
    const Look index = LookAt(prefix + ix.file_name, page);
    const std::string name = ix.file_name;
    if (index.kind == Look::Kind::kRefused) return Refuse(name + " " + index.why);
    if (data.kind == Look::Kind::kWhole && index.kind != Look::Kind::kWhole) {
      return Refuse(name + ", the index of " + data_name + ", " + NotWhole(index.kind, "page"));
    }
    // Keys need a page besides the status record, and a root.
    if (keyed.empty() && index.size >= 2 * page && index.root_page != 0) keyed = name;
  }
  // A whole data file gets here only when each index in use was whole too, since the loop has
  // returned otherwise. The default plan is kOpen.
  if (data.kind == Look::Kind::kWhole) return FileSetCheck{};
  // Keys in an index mean there were records once, and creating the set would replace that index.
  if (!keyed.empty()) {
    return Refuse(data_name + " " + NotWhole(data.kind, "record") + ", but its index " + keyed +
                  " holds keys");
  }
  return FileSetCheck{FileSetCheck::Plan::kCreate, {}};
}

// The check has already opened the file for reading, so an access refusal at this point is worded
// as one of writing.
std::string OpenRefusal(const char* file_name, int dos_error) {
  const std::string text(engine::EngineErrorText(dos_error));
  if (dos_error == platform::kDosAccessDenied) {
    return std::string(file_name) + " cannot be opened for writing (" + text + ")";
  }
  return std::string(file_name) + " cannot be opened (" + text + ")";
}

}  // namespace tarno::ballistics
