/*
 * Keeps two small records, the settings block and the view block, in one settings file, where each
 * is found by searching for its marker. Settings and ViewSettings load their record on first use
 * and then hand out a reference to the cached copy, which holds built-in values when the file
 * gives nothing usable. The write functions open or create the file and overwrite the record where
 * its marker stands. They differ when the marker is missing: a view block is appended, while a
 * settings block is not written.
 */
#include "support/settings_block.h"

#include <algorithm>
#include <cstring>

#include "platform/files/file_system.h"
#include "platform/files/host_paths.h"
#include "support/modules.h"

namespace tarno::support {
namespace {

struct SettingsState {
  SettingsBlock block;
  // Set once a read was tried, successful or not; the view block has its own flag because it is
  // loaded separately.
  bool read = false;
  ViewBlock view;
  bool view_read = false;
  // When not empty, takes the place of the platform's path for reads and writes alike.
  std::string test_path;
};

SettingsState& State() {
  static SettingsState state;
  return state;
}

std::string SettingsPath() {
  if (!State().test_path.empty()) return State().test_path;
  return platform::SettingsFilePath();
}

}  // namespace

// The delay is stored low byte first whatever the host's byte order: 300 becomes 44 and 1. The
// buffer must hold at least 12 bytes.
void EncodeSettingsBlock(const SettingsBlock& block, uint8_t* bytes) {
  std::memcpy(bytes, block.marker.data(), block.marker.size());
  bytes[9] = block.layout_count;
  bytes[10] = static_cast<uint8_t>(block.screen_save_delay & 0xFF);
  bytes[11] = static_cast<uint8_t>(block.screen_save_delay >> 8);
}

// Checks no values; ReadSettingsBlock judges the layout count afterwards.
SettingsBlock DecodeSettingsBlock(const uint8_t* bytes) {
  SettingsBlock block;
  std::memcpy(block.marker.data(), bytes, block.marker.size());
  block.layout_count = bytes[9];
  block.screen_save_delay = static_cast<uint16_t>(bytes[10] | (bytes[11] << 8));
  return block;
}

// Searches window by window from the end of the file towards its start and returns the marker's
// offset, or -1 when it is absent or a seek or read fails. Windows nearer the end go first, but
// within one window the lowest offset wins. A marker lying across a window edge is seen whole only
// while the step is at most the window size less the marker size plus one.
int64_t FindMarker(platform::FileHandle handle, int64_t size,
                   const std::array<uint8_t, kSettingsMarkerBytes>& marker) {
  platform::FileSystem* fs = platform::CurrentFileSystem();
  uint8_t window[kSettingsSearchWindow];
  int64_t start = std::max<int64_t>(0, size - kSettingsSearchWindow);
  for (;;) {
    int64_t at = 0;
    size_t moved = 0;
    // A file shorter than the window is read in a single pass from offset 0.
    const size_t want = static_cast<size_t>(std::min(kSettingsSearchWindow, size - start));
    if (fs->Seek(handle, start, platform::SeekOrigin::kStart, &at) != 0 ||
        fs->Read(handle, window, want, &moved) != 0) {
      return -1;
    }
    moved = std::min(moved, want);
    // Adding on the left keeps the test right when fewer bytes than a marker were read; an
    // unsigned subtraction would wrap.
    for (size_t i = 0; i + kSettingsMarkerBytes <= moved; ++i) {
      if (std::memcmp(window + i, marker.data(), kSettingsMarkerBytes) == 0) {
        return start + static_cast<int64_t>(i);
      }
    }
    if (start == 0) return -1;
    start = std::max<int64_t>(0, start - kSettingsSearchStep);
  }
}

namespace {

// Reads `length` bytes from where the marker starts in the settings file; false when the
// file, the marker or the bytes are not there.
bool ReadMarkedBytes(const std::array<uint8_t, kSettingsMarkerBytes>& marker, uint8_t* bytes,
                     size_t length) {
  const std::string path = SettingsPath();
  if (path.empty()) return false;
  platform::FileSystem* fs = platform::CurrentFileSystem();
  platform::FileHandle handle = platform::kNoHandle;
  if (fs->Open(path, platform::FileAccess::kRead, platform::FileSharing::kDenyNone, &handle) != 0) {
    return false;
  }
  bool read = false;
  int64_t size = 0;
  if (fs->Size(handle, &size) == 0) {
    const int64_t at = FindMarker(handle, size, marker);
    size_t moved = 0;
    int64_t pos = 0;
    // A marker too close to the end of the file for a whole record counts as not found. The buffer
    // may be partly filled by then, so callers use it only on true.
    read = at >= 0 && fs->Seek(handle, at, platform::SeekOrigin::kStart, &pos) == 0 &&
           fs->Read(handle, bytes, length, &moved) == 0 && moved == length;
  }
  fs->Close(handle);
  return read;
}

// Opens the settings file for reading and writing; a missing one (and its folders) is
// created holding the built-in block.
bool OpenSettingsFile(platform::FileHandle* handle) {
  const std::string path = SettingsPath();
  if (path.empty()) return false;
  platform::FileSystem* fs = platform::CurrentFileSystem();
  int rc =
      fs->Open(path, platform::FileAccess::kReadWrite, platform::FileSharing::kDenyWrite, handle);
  // Only these two results lead to creation; after any other failure the file is left as it is.
  if (rc == 2 || rc == 3) {
    // Folders are made only on the real POSIX file system; any other one gets just the Create
    // call.
    if (fs == platform::PosixFileSystem() && !platform::EnsureParentDirectories(path)) return false;
    if (fs->Create(path, handle) != 0) return false;
    uint8_t built_in[kSettingsBlockBytes];
    EncodeSettingsBlock(SettingsBlock{}, built_in);
    size_t moved = 0;
    if (fs->Write(*handle, built_in, sizeof built_in, &moved) != 0 || moved != sizeof built_in) {
      // Callers close the handle only after a true result, so it has to be closed here.
      fs->Close(*handle);
      return false;
    }
    rc = 0;
  }
  return rc == 0;
}

}  // namespace

void ReadSettingsBlock() {
  SettingsState& s = State();
  // Set before the attempt, so a missing file is not tried again at every Settings call. Calling
  // this function directly reads again and drops unsaved changes made through the Settings
  // reference.
  s.read = true;
  s.block = SettingsBlock{};
  uint8_t bytes[kSettingsBlockBytes];
  if (ReadMarkedBytes(kSettingsMarker, bytes, sizeof bytes)) {
    const SettingsBlock found = DecodeSettingsBlock(bytes);
    // A layout count out of range is damage, not a setting: keep the built-in block.
    if (found.layout_count <= kMaxLayoutCount) s.block = found;
  }
}

ViewBlock& ViewSettings() {
  SettingsState& s = State();
  if (!s.view_read) {
    s.view_read = true;
    s.view = ViewBlock{};
    uint8_t bytes[kViewBlockBytes];
    // Besides the marker, the byte right after it must be 0 and the units must be in range;
    // otherwise the built-in view stays.
    if (ReadMarkedBytes(kViewMarker, bytes, sizeof bytes) && bytes[kSettingsMarkerBytes] == 0 &&
        bytes[9] <= kMetricUnits) {
      s.view.units = bytes[9];
    }
  }
  return s.view;
}

bool WriteViewBlock(const ViewBlock& block) {
  platform::FileHandle handle = platform::kNoHandle;
  if (!OpenSettingsFile(&handle)) return false;
  platform::FileSystem* fs = platform::CurrentFileSystem();
  uint8_t bytes[kViewBlockBytes] = {};
  std::memcpy(bytes, kViewMarker.data(), kSettingsMarkerBytes);
  bytes[9] = block.units;
  bool written = false;
  int64_t size = 0;
  if (fs->Size(handle, &size) == 0) {
    int64_t at = FindMarker(handle, size, kViewMarker);
    // Without a marker the block goes at the end: in a file of 12 bytes it starts at offset 12,
    // behind what is already there.
    if (at < 0) at = size;
    int64_t pos = 0;
    size_t moved = 0;
    written = fs->Seek(handle, at, platform::SeekOrigin::kStart, &pos) == 0 &&
              fs->Write(handle, bytes, sizeof bytes, &moved) == 0 && moved == sizeof bytes;
  }
  if (fs->Close(handle) != 0) written = false;
  // The cached copy changes only after the write and the close both succeeded, so a failure leaves
  // the old view in use.
  if (written) State().view = block;
  return written;
}

SettingsBlock& Settings() {
  if (!State().read) ReadSettingsBlock();
  return State().block;
}

// Writes the first length bytes of the encoded block: 10 stores the marker and layout count and
// leaves the delay in the file unchanged. Lengths above the block size are cut to it. The cache
// behind Settings is not updated here.
bool WriteSettingsBlock(const SettingsBlock& block, size_t length) {
  const auto* marker = reinterpret_cast<const char*>(block.marker.data());
  // Refuses a block whose marker has fewer than two characters before its first zero byte.
  if (strnlen(marker, block.marker.size()) < 2) return false;
  length = std::min(length, kSettingsBlockBytes);
  platform::FileHandle handle = platform::kNoHandle;
  if (!OpenSettingsFile(&handle)) return false;
  platform::FileSystem* fs = platform::CurrentFileSystem();

  bool written = false;
  int64_t size = 0;
  if (fs->Size(handle, &size) == 0) {
    const int64_t at = FindSettingsMarker(handle, size);
    uint8_t bytes[kSettingsBlockBytes];
    EncodeSettingsBlock(block, bytes);
    int64_t pos = 0;
    size_t moved = 0;
    written = at >= 0 && fs->Seek(handle, at, platform::SeekOrigin::kStart, &pos) == 0 &&
              fs->Write(handle, bytes, length, &moved) == 0 && moved == length;
  }
  if (fs->Close(handle) != 0) written = false;
  return written;
}

std::string SettingsFileInUse() { return SettingsPath(); }

void SetSettingsFileForTest(std::string path) { State().test_path = std::move(path); }

// Clearing both flags makes the next access read the file again. The test path stays set, so that
// read still goes to the same file.
void ResetSettingsForTest() {
  State().block = SettingsBlock{};
  State().read = false;
  State().view = ViewBlock{};
  State().view_read = false;
}

namespace {
[[maybe_unused]] const bool kResetRegistered =
    RegisterTestReset(Module::kFieldEdit, ResetSettingsForTest);
}  // namespace

}  // namespace tarno::support
