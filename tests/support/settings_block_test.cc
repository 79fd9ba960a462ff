// The settings block: kept across runs in the settings file, found there by its marker
// wherever it sits, created when missing, and left alone when it cannot be found or is
// damaged.
#include "support/settings_block.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files/file_system.h"
#include "platform/testing/memory_file_system.h"

namespace tarno::support {
namespace {

SettingsBlock Block(uint8_t layout, uint16_t delay) {
  SettingsBlock b;
  b.layout_count = layout;
  b.screen_save_delay = delay;
  return b;
}

std::string BlockBytes(uint8_t layout, uint16_t delay) {
  std::string out(kSettingsBlockBytes, '\0');
  EncodeSettingsBlock(Block(layout, delay), reinterpret_cast<uint8_t*>(out.data()));
  return out;
}

// Filler that never contains the marker's first byte.
std::string Junk(size_t n, char seed) {
  std::string s(n, '\0');
  // The seed shifts the alphabet: seed 1 starts at 'b', seed 7 at 'h'. Head and tail filler
  // therefore differ, and a write that mixed them up would show.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (seed + i) % 26);
  return s;
}

// Each test gets its own empty in-memory file system. ResetSettingsForTest drops the values held
// in memory, so the next use of Settings() takes them from the file again.
class SettingsBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = platform::SetFileSystem(&fs_);
    SetSettingsFileForTest("settings");
    ResetSettingsForTest();
  }
  void TearDown() override {
    SetSettingsFileForTest("");
    ResetSettingsForTest();
    // The global pointer must leave fs_ before the fixture, and fs_ with it, is destroyed. This
    // also undoes a test that installed another file system itself.
    platform::SetFileSystem(previous_);
  }
  platform::MemoryFileSystem fs_;
  platform::FileSystem* previous_ = nullptr;
};

TEST_F(SettingsBlockTest, EncodesTheTwelveBytesLittleEndian) {
  // Nine bytes of marker with its NUL, one byte of layout count, then the delay with its low byte
  // first: 0x1234 is stored as 34 12. The literal is split after \x94 because F is a hex digit and
  // would join the escape. The explicit 12 keeps the bytes after the NUL.
  EXPECT_EQ(BlockBytes(2, 0x1234), std::string("\x94"
                                               "FTPSKL_\0\x02\x34\x12",
                                               12));
  const std::string bytes = BlockBytes(3, 600);
  const SettingsBlock b = DecodeSettingsBlock(reinterpret_cast<const uint8_t*>(bytes.data()));
  EXPECT_EQ(b.layout_count, 3);
  EXPECT_EQ(b.screen_save_delay, 600);
}

TEST_F(SettingsBlockTest, WrittenAtQuitIsFoundAtTheNextStart) {
  // First run: no settings file, built-in values.
  EXPECT_EQ(Settings().layout_count, 0);
  EXPECT_EQ(Settings().screen_save_delay, kDefaultScreenSaveDelay);
  // Settings() gives access to the live block, so these assignments change what the write below
  // stores.
  Settings().layout_count = 2;
  Settings().screen_save_delay = 300;
  ASSERT_TRUE(WriteSettingsBlock(Settings(), kSettingsBlockBytes));
  EXPECT_EQ(fs_.Contents("settings"), BlockBytes(2, 300));

  // Next run.
  ResetSettingsForTest();
  ReadSettingsBlock();
  EXPECT_EQ(Settings().layout_count, 2);
  EXPECT_EQ(Settings().screen_save_delay, 300);
}

TEST_F(SettingsBlockTest, ShorterWriteOverANewFileKeepsTheBuiltInRest) {
  SettingsBlock b;
  b.layout_count = 1;
  b.screen_save_delay = 999;
  // Ten bytes reach through the layout count at index 9 but stop before the delay at 10 and 11.
  // The 999 is therefore not stored, yet the new file still has all twelve bytes.
  ASSERT_TRUE(WriteSettingsBlock(b, 10));
  EXPECT_EQ(fs_.Contents("settings"), BlockBytes(1, kDefaultScreenSaveDelay));
}

TEST_F(SettingsBlockTest, FoundByMarkerAtAnyOffsetOfACopy) {
  // The search reads overlapping windows backwards from the end; the block must be found
  // wherever it sits, across window edges included, in a copy under another name.
  SetSettingsFileForTest("copy-of-settings");
  for (size_t before : {size_t{0}, size_t{1}, size_t{235}, size_t{240}, size_t{244}, size_t{250},
                        size_t{481}, size_t{486}, size_t{700}}) {
    // The search starts at the end, so the length of the tail shifts the block against the window
    // edges just as the head does.
    for (size_t after : {size_t{0}, size_t{3}, size_t{300}}) {
      SCOPED_TRACE(std::to_string(before) + " before, " + std::to_string(after) + " after");
      const std::string head = Junk(before, 1), tail = Junk(after, 7);
      fs_.SetContents("copy-of-settings", head + BlockBytes(3, 45) + tail);
      ResetSettingsForTest();
      EXPECT_EQ(Settings().layout_count, 3);
      EXPECT_EQ(Settings().screen_save_delay, 45);

      SettingsBlock b = Settings();
      b.screen_save_delay = 0x0A0B;
      // The write must replace the block in place, leaving the bytes on both sides and the file
      // length as they were. 0x0A0B has two different bytes, so a swapped order would be noticed.
      ASSERT_TRUE(WriteSettingsBlock(b, kSettingsBlockBytes));
      EXPECT_EQ(fs_.Contents("copy-of-settings"), head + BlockBytes(3, 0x0A0B) + tail);
    }
  }
}

TEST_F(SettingsBlockTest, EveryOffsetOfALongFile) {
  // Runs from 0 to 888, the last start at which twelve bytes still fit in 900. The file length
  // stays 900 throughout.
  for (size_t before = 0; before + kSettingsBlockBytes <= 900; ++before) {
    const std::string bytes =
        Junk(before, 3) + BlockBytes(1, 77) + Junk(900 - before - kSettingsBlockBytes, 5);
    fs_.SetContents("settings", bytes);
    platform::FileHandle h = platform::kNoHandle;
    ASSERT_EQ(
        fs_.Open("settings", platform::FileAccess::kRead, platform::FileSharing::kDenyNone, &h), 0);
    // The result is the offset of the marker's first byte from the start of the file, although the
    // search runs from the end.
    EXPECT_EQ(FindSettingsMarker(h, 900), static_cast<int64_t>(before));
    fs_.Close(h);
  }
}

TEST_F(SettingsBlockTest, NothingWrittenWithoutAMarker) {
  const std::string other = Junk(500, 2);
  fs_.SetContents("settings", other);
  // A file that exists without a marker is refused and not extended; only a missing file is
  // created.
  EXPECT_FALSE(WriteSettingsBlock(Settings(), kSettingsBlockBytes));
  EXPECT_EQ(fs_.Contents("settings"), other);

  SettingsBlock no_marker;
  // The file below holds a whole block whose first byte would match this short marker at offset 0,
  // so the refusal has to come from the marker's length.
  no_marker.marker[1] = 0;  // a marker one character long
  fs_.SetContents("settings", BlockBytes(0, 150));
  EXPECT_FALSE(WriteSettingsBlock(no_marker, kSettingsBlockBytes));
  EXPECT_EQ(fs_.Contents("settings"), BlockBytes(0, 150));
}

TEST_F(SettingsBlockTest, DamagedOrCutBlocksGiveTheBuiltInValues) {
  // In turn: a layout count of 9, a block without its last byte, and a marker cut after six
  // characters. The first still has a usable delay and the second a usable count, but both fields
  // fall back, so a block is taken whole or not at all.
  for (const std::string& bytes : {BlockBytes(9, 300), BlockBytes(2, 300).substr(0, 11),
                                   std::string("\x94"
                                               "FTPSK",
                                               6)}) {
    fs_.SetContents("settings", Junk(20, 0) + bytes);
    ResetSettingsForTest();
    EXPECT_EQ(Settings().layout_count, 0);
    EXPECT_EQ(Settings().screen_save_delay, kDefaultScreenSaveDelay);
  }
}

TEST_F(SettingsBlockTest, ViewBlockSitsBesideTheSettingsBlockWithoutChangingIt) {
  const std::string view_metric = std::string(
      "\x94"
      "TARNOVU\0\x01",
      10);
  // No file: the settings block is made first, the view block after it.
  EXPECT_EQ(ViewSettings().units, kStoredUnits);
  ASSERT_TRUE(WriteViewBlock({kMetricUnits}));
  EXPECT_EQ(fs_.Contents("settings"), BlockBytes(0, kDefaultScreenSaveDelay) + view_metric);
  ResetSettingsForTest();
  EXPECT_EQ(ViewSettings().units, kMetricUnits);
  EXPECT_EQ(Settings().screen_save_delay, kDefaultScreenSaveDelay);

  // A file from before the view block: the 12 bytes stay, the view block is added; the
  // settings block is still written in place, and the view block over its own copy.
  const std::string old = Junk(30, 4) + BlockBytes(2, 90);
  fs_.SetContents("settings", old);
  ResetSettingsForTest();
  EXPECT_EQ(ViewSettings().units, kStoredUnits);
  ASSERT_TRUE(WriteViewBlock({kMetricUnits}));
  EXPECT_EQ(fs_.Contents("settings"), old + view_metric);
  ASSERT_TRUE(WriteSettingsBlock(Block(3, 91), kSettingsBlockBytes));
  ASSERT_TRUE(WriteViewBlock({kStoredUnits}));
  std::string view_stored = view_metric;
  view_stored[9] = 0;
  EXPECT_EQ(fs_.Contents("settings"), Junk(30, 4) + BlockBytes(3, 91) + view_stored);
  ResetSettingsForTest();
  EXPECT_EQ(Settings().layout_count, 3);

  // Units out of range are damage: as stored.
  std::string damaged = view_metric;
  damaged[9] = 7;
  fs_.SetContents("settings", BlockBytes(0, 150) + damaged);
  ResetSettingsForTest();
  EXPECT_EQ(ViewSettings().units, kStoredUnits);
}

TEST_F(SettingsBlockTest, CreatesTheFolderOnARealDisk) {
  // With no file system installed the write goes to the real disk. The process id in the folder
  // name keeps test processes running at the same time apart.
  platform::SetFileSystem(nullptr);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tarno_settings_" + std::to_string(getpid()));
  // Neither folder level exists yet, so the write has to create both before the file.
  const std::string path = (dir / "tarno" / "settings").string();
  SetSettingsFileForTest(path);
  SettingsBlock b;
  b.layout_count = 1;
  EXPECT_TRUE(WriteSettingsBlock(b, kSettingsBlockBytes));
  EXPECT_EQ(std::filesystem::file_size(path), kSettingsBlockBytes);
  ResetSettingsForTest();
  EXPECT_EQ(Settings().layout_count, 1);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tarno::support
