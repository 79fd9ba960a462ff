// The settings block: the two settings the program keeps between runs, the main menu's
// layout count and the screen-saver delay. It lives in a small settings file of its own
// (platform::SettingsFilePath()) and is found there by its marker, not by its offset, so a
// copy of the file under another name, or a file with other bytes around the block, still
// works. 12 bytes, little-endian:
//
//   OFFSET  SIZE  DESCRIPTION
//        0     8  marker: the byte 148, then "FTPSKL_"
//        8     1  0, ending the marker
//        9     1  menu layout count, 0-3
//       10     2  screen-saver delay in seconds (0 switches the saver off)
//
// The same file keeps the view block, the settings of the windows that show a load's curve,
// under a marker of its own (the 12-byte block keeps its form, and a file written before
// the view block existed simply has none). 10 bytes, added at the end of the file when
// first written:
//
//   OFFSET  SIZE  DESCRIPTION
//        0     8  marker: the byte 148, then "TARNOVU"
//        8     1  0, ending the marker
//        9     1  units of the curve windows: 0 as the records store them, 1 metric
#ifndef TARNO_SUPPORT_SETTINGS_BLOCK_H_
#define TARNO_SUPPORT_SETTINGS_BLOCK_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files/file_system.h"

namespace tarno::support {

inline constexpr size_t kSettingsBlockBytes = 12;
inline constexpr size_t kSettingsMarkerBytes = 8;
inline constexpr std::array<uint8_t, kSettingsMarkerBytes> kSettingsMarker = {148, 'F', 'T', 'P',
                                                                              'S', 'K', 'L', '_'};
inline constexpr uint8_t kMaxLayoutCount = 3;
inline constexpr uint16_t kDefaultScreenSaveDelay = 150;
// The backward search reads windows of this size, each starting this much earlier than
// the one before, so that neighbouring windows overlap by the marker and two bytes.
inline constexpr int64_t kSettingsSearchWindow = 256;
inline constexpr int64_t kSettingsSearchStep = 246;
static_assert(kSettingsSearchWindow - kSettingsSearchStep == kSettingsMarkerBytes + 2);

struct SettingsBlock {
  std::array<uint8_t, kSettingsMarkerBytes + 1> marker{148, 'F', 'T', 'P', 'S', 'K', 'L', '_', 0};
  uint8_t layout_count = 0;
  uint16_t screen_save_delay = kDefaultScreenSaveDelay;
};

inline constexpr size_t kViewBlockBytes = 10;
inline constexpr std::array<uint8_t, kSettingsMarkerBytes> kViewMarker = {148, 'T', 'A', 'R',
                                                                          'N', 'O', 'V', 'U'};
inline constexpr uint8_t kStoredUnits = 0;
inline constexpr uint8_t kMetricUnits = 1;

struct ViewBlock {
  uint8_t units = kStoredUnits;
};

void EncodeSettingsBlock(const SettingsBlock& block, uint8_t* bytes);
SettingsBlock DecodeSettingsBlock(const uint8_t* bytes);

// The block in memory. The first use reads it from the settings file when that holds a
// whole, sound block (layout count 0-3); otherwise it keeps the built-in values.
SettingsBlock& Settings();
// Reads the settings file now (start-up), as the first use would.
void ReadSettingsBlock();

// Writes the first `length` bytes (at most 12) of the block over its copy in the settings
// file, found by searching the file backwards from its end for the marker. A missing file
// (and its folders) is created holding the built-in block first. Nothing is written when
// the block's marker is shorter than 2 characters, the file cannot be opened or created,
// or the marker is not found. True when the bytes were written; there is no message.
bool WriteSettingsBlock(const SettingsBlock& block, size_t length);

// The view block in memory: the first use reads it from the settings file when that holds
// one whose units are 0 or 1; otherwise units 0.
ViewBlock& ViewSettings();
// Writes the view block over its copy in the settings file, or at the end of the file when
// it has none (a missing file is created holding the built-in settings block first). True
// when written; there is no message.
bool WriteViewBlock(const ViewBlock& block);

// Where the marker starts in the open file of `size` bytes, or -1 when it is not there or
// a read fails. The search goes backwards from the end in overlapping windows.
int64_t FindMarker(platform::FileHandle handle, int64_t size,
                   const std::array<uint8_t, kSettingsMarkerBytes>& marker);
inline int64_t FindSettingsMarker(platform::FileHandle handle, int64_t size) {
  return FindMarker(handle, size, kSettingsMarker);
}

// The path of the settings file the block is read from and written to.
std::string SettingsFileInUse();

// The settings file used instead of the standard place, and back to the built-in block
// (tests). An empty path means the standard place.
void SetSettingsFileForTest(std::string path);
void ResetSettingsForTest();

}  // namespace tarno::support

#endif  // TARNO_SUPPORT_SETTINGS_BLOCK_H_
