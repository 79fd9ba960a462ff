/*
 * Checks DOS-style directory searches: which entries a pattern and attribute mask select, what
 * each found entry reports, and how host times become packed DOS words. The fixture fills a
 * temporary folder with one entry of each interesting sort, and Names drives FindFirst and
 * FindNext to the end of a search. WildcardMatch and the time words are also tested alone, without
 * a folder. The last test counts open descriptors to show that finished, abandoned and failed
 * searches all give theirs back.
 */
#include "platform/files/dir_search.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tarno::platform {
namespace {

namespace fs = std::filesystem;

int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // A negative value lets mktime work out whether daylight saving applies on that day; 0 would
  // shift summer times by the offset.
  t.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&t));
}

uint16_t DosTime(int hour, int minute, int second) {
  // The hour starts at bit 11, the minute at bit 5, and seconds are stored halved. 13:05:08 gives
  // 26624 + 160 + 4 = 26788, and an odd second loses its last unit.
  return static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2);
}
uint16_t DosDate(int year, int month, int day) {
  // The year counts from 1980 in the top seven bits. 2026-12-21 gives 46 * 512 + 12 * 32 + 21 =
  // 23957.
  return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}

// A directory with files, hidden names, subdirectories and entries that are no files:
//   README  a.dat (5 bytes)  b.txt  c.lnk -> a.dat  .hidden  sub/  .hdir/  fifo  dangling -> x
class DirSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "tarno-dir-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    Write("README", "");
    Write("a.dat", "12345");
    Write("b.txt", "b");
    Write(".hidden", "h");
    fs::create_directory(dir_ + "/sub");
    fs::create_directory(dir_ + "/.hdir");
    fs::create_symlink("a.dat", dir_ + "/c.lnk");
    fs::create_symlink("missing", dir_ + "/dangling");
    ASSERT_EQ(mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name) << bytes;
  }

  // Collects names in the order the search returns them. The callers compare whole lists, so the
  // search must deliver byte order: dot names first, then capitals, then small letters.
  std::vector<std::string> Names(const std::string& pattern, uint8_t mask) {
    std::vector<std::string> names;
    FindData data;
    for (bool ok = FindFirst(pattern, mask, &data); ok; ok = FindNext(&data)) {
      names.push_back(data.name);
    }
    EXPECT_FALSE(FindNext(&data)) << "an ended search stays ended";
    return names;
  }

  std::string dir_;
};

TEST_F(DirSearchTest, PatternsAndMasks) {
  using V = std::vector<std::string>;
  const struct {
    const char* pattern;
    uint8_t mask;
    V names;
  } kCases[] = {
      {"*.*", 0, {"README", "a.dat", "b.txt", "c.lnk"}},
      {"*", 0, {"README", "a.dat", "b.txt", "c.lnk"}},
      {"*.*", kAttrDirectory, {"README", "a.dat", "b.txt", "c.lnk", "sub"}},
      {"*.*", kAttrHidden, {".hidden", "README", "a.dat", "b.txt", "c.lnk"}},
      {"*",
       kAttrDirectory | kAttrHidden,
       {".hdir", ".hidden", "README", "a.dat", "b.txt", "c.lnk", "sub"}},
      {"*.dat", 0, {"a.dat"}},
      {"?.txt", 0, {"b.txt"}},
      {"README.*", 0, {"README"}},
      {"readme", 0, {}},
      {"a.dat", 0, {"a.dat"}},
      {"sub", 0, {}},
      {"sub", kAttrDirectory, {"sub"}},
      {".hidden", 0, {}},
      {"fifo", 0xFF, {}},
      {"dangling", 0xFF, {}},
      {".", 0xFF, {}},
      {"..", 0xFF, {}},
      {"", 0xFF, {}},
  };
  // Ordinary files match under any mask; the directory and hidden bits only add entries. A hidden
  // directory needs both bits, and a fifo or dangling link stays out even with 0xFF.
  for (const auto& c : kCases) {
    EXPECT_EQ(Names(dir_ + "/" + c.pattern, c.mask), c.names)
        << "pattern " << c.pattern << " mask " << int{c.mask};
  }
  EXPECT_EQ(Names(dir_ + "/nodir/*.*", 0xFF), V{});
  EXPECT_EQ(Names(dir_ + "/a.dat/*", 0xFF), V{}) << "a file is no directory";
}

TEST_F(DirSearchTest, EntryDetails) {
  // The second is even because the DOS word cannot hold an odd one.
  const int64_t when = LocalSeconds(2026, 12, 21, 13, 5, 8);
  struct timeval times[2] = {{static_cast<time_t>(when), 0}, {static_cast<time_t>(when), 0}};
  ASSERT_EQ(utimes((dir_ + "/a.dat").c_str(), times), 0);

  FindData data;
  ASSERT_TRUE(FindFirst(dir_ + "/a.dat", 0, &data));
  EXPECT_EQ(data.attribute, kAttrArchive);
  EXPECT_EQ(data.size, 5);
  EXPECT_EQ(data.time, DosTime(13, 5, 8));
  EXPECT_EQ(data.date, DosDate(2026, 12, 21));

  ASSERT_TRUE(FindFirst(dir_ + "/sub", kAttrDirectory, &data));
  EXPECT_EQ(data.attribute, kAttrDirectory);
  EXPECT_EQ(data.size, 0);
  ASSERT_TRUE(FindFirst(dir_ + "/.hidden", kAttrHidden, &data));
  EXPECT_EQ(data.attribute, kAttrArchive | kAttrHidden);

  // A file larger than an int32 reports the largest int32.
  const std::string big = dir_ + "/big";
  Write("big", "");
  // 3 GiB is 3221225472 bytes, above INT32_MAX (2147483647). truncate sets the length without
  // writing data, and a host that refuses this size skips the check.
  if (truncate(big.c_str(), int64_t{3} << 30) == 0) {
    ASSERT_TRUE(FindFirst(big, 0, &data));
    EXPECT_EQ(data.size, INT32_MAX);
  }

  if (geteuid() != 0) {  // root may write any file
    ASSERT_EQ(chmod((dir_ + "/b.txt").c_str(), 0444), 0);
    ASSERT_TRUE(FindFirst(dir_ + "/b.txt", 0, &data));
    EXPECT_EQ(data.attribute, kAttrArchive | kAttrReadOnly);
  }

  EXPECT_FALSE(FindFirst(dir_ + "/nothing", 0xFF, &data));
  EXPECT_TRUE(data.name.empty()) << "a failed search leaves no stale entry";
}

TEST(DosTimeWords, ClampToTheRangeTheWordsHold) {
  EXPECT_EQ(DosDateOf(LocalSeconds(1980, 1, 1, 0, 0, 0)), DosDate(1980, 1, 1));
  // Second 59 is halved to 29 and reads back as 58.
  EXPECT_EQ(DosTimeOf(LocalSeconds(2000, 6, 15, 23, 59, 59)), DosTime(23, 59, 58));
  // Second 0 lies in 1970, before the first year the word can hold, so it becomes the start of
  // 1980 with time 0.
  EXPECT_EQ(DosDateOf(0), DosDate(1980, 1, 1));
  EXPECT_EQ(DosTimeOf(0), 0);
  const int64_t far_future = LocalSeconds(2200, 1, 1, 0, 0, 0);
  EXPECT_EQ(DosDateOf(far_future), DosDate(2107, 12, 31));
  EXPECT_EQ(DosTimeOf(far_future), DosTime(23, 59, 58));
}

TEST(WildcardMatch, DosWildcards) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } kCases[] = {
      {"*.*", "abc", true},      {"*.*", "a.b.c", true},     {"*", ".x", true},
      {"a*c", "abbbc", true},    {"a*c", "abcd", false},     {"*a", "*ba", true},
      {"a?c", "abc", true},      {"??", "a", false},         {"*x*y*", "axbyc", true},
      {"DATA.*", "DATA", true},  {"DATA.*", "DATAX", false}, {"DATA.*", "DATA.TXT", true},
      {"*.dat", "a.DAT", false}, {"a.dat", "a.dat", true},   {"a.dat", "a.dat2", false},
  };
  // A trailing ".*" also matches a name without a dot, so DATA.* finds DATA but not DATAX. Letter
  // case counts.
  for (const auto& c : kCases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
  // Many stars against a long name that almost matches: must answer, and answer no.
  EXPECT_FALSE(WildcardMatch("*a*a*a*a*a*a*a*a*b", std::string(5000, 'a')));
}

int OpenDescriptors() {
  int n = 0;
  // The iterator's own descriptor is counted as well, but equally in both calls, so the comparison
  // still holds.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST_F(DirSearchTest, SearchesLeakNoDescriptors) {
  const int before = OpenDescriptors();
  for (int i = 0; i < 50; ++i) {
    Names(dir_ + "/*", 0xFF);
    FindData abandoned;  // given up after the first entry
    // The search is still open when its FindData goes out of scope, so destroying that object must
    // release the descriptor.
    ASSERT_TRUE(FindFirst(dir_ + "/*", 0xFF, &abandoned));
    FindData failed;
    EXPECT_FALSE(FindFirst(dir_ + "/none/*", 0xFF, &failed));
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace tarno::platform
