/*
 * Checks the path helpers on a small real directory tree, with drive numbers and wildcards laid
 * over the host's file system. The fixture makes that tree the working directory, since relative
 * paths, ChangeDir and SearchFile depend on this process-wide state, and restores the old one
 * afterwards. Path text functions such as NormalizePath and SplitPath are checked on names that
 * need not exist, while FullPathName and CanonicalDir need real entries. Failures are reported as
 * an empty string or false, and the last test shows the length limit applied throughout.
 */
#include "support/dos_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace tarno::support {
namespace {

namespace fs = std::filesystem;

// Works in a fresh directory that it makes the working directory, and puts the old
// working directory back afterwards:
//   file.txt  .hidden  sub/file.txt  sub/note.txt  link -> sub  empty/  hidden_only/.x
class DosPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    // A name no other run uses: create_directory fails on one that exists.
    const std::string tmp = fs::canonical(fs::temp_directory_path()).string();
    std::random_device random;
    do {
      // The base is built on the canonical temporary path, so it equals the text of the working
      // directory even where the temporary directory is reached through a link.
      base_ = tmp + "/tarno-paths-" + std::to_string(random());
    } while (!fs::create_directory(base_));
    fs::create_directory(base_ + "/sub");
    fs::create_directory(base_ + "/empty");
    fs::create_directory(base_ + "/hidden_only");
    // The target is relative to the directory that holds the link, so it leads to base_/sub
    // wherever the process stands.
    fs::create_directory_symlink("sub", base_ + "/link");
    Touch("file.txt");
    Touch(".hidden");
    Touch("sub/file.txt");
    Touch("sub/note.txt");
    Touch("hidden_only/.x");
    fs::current_path(base_);
  }
  void TearDown() override {
    // Leave the tree before deleting it, or the process would be left in a directory that no
    // longer exists.
    fs::current_path(saved_);
    fs::remove_all(base_);
  }
  void Touch(const std::string& name) { std::ofstream(base_ + "/" + name) << "x"; }
  std::string Cwd() { return fs::current_path().string(); }

  fs::path saved_;
  std::string base_;
};

TEST_F(DosPathsTest, NormalizePath) {
  const struct {
    std::string in;
    std::string out;
  } kCases[] = {
      {"/a/b/../c/./d", "/a/c/d"},
      {"/..", "/"},
      {"/../../x", "/x"},
      {"/", "/"},
      {"/a/.config/b", "/a/.config/b"},
      {"/a/..x/b", "/a/..x/b"},
      {"/a/b/c/.../d", "/a/d"},
      {"/a/b/c/.....", "/"},
      {"//a///b", "/a/b"},
      {"/a/b/", "/a/b/"},
      {"/a/b/..", "/a/"},
      {"/a/.", "/a/"},
      {"/A/b", "/A/b"},
      {"x/../y", base_ + "/y"},
      {"sub", base_ + "/sub"},
      {"", base_ + "/"},
  };
  // Normalizing is done on the text alone. A component of n dots climbs n - 1 levels: "..." after
  // /a/b/c drops b and c, so /d then gives /a/d. Climbing stops at the root, and names such as
  // .config or ..x that only begin with dots are kept. A final dot component leaves a trailing
  // slash.
  for (const auto& c : kCases) EXPECT_EQ(NormalizePath(c.in), c.out) << c.in;
  // AbsolutePath only puts the working directory in front of a relative path; dots stay as they
  // are.
  EXPECT_EQ(AbsolutePath("/x/../y"), "/x/../y");
  EXPECT_EQ(AbsolutePath("rel/x"), base_ + "/rel/x");
}

TEST_F(DosPathsTest, DrivesAndChangeDir) {
  bool ok = false;
  // Drive 0 means the current one. Drive 3 does not exist here, and its result is "/" with ok set
  // to false, so callers must look at ok and not at the text.
  EXPECT_EQ(CurrentDirOf(0, &ok), base_ + "/");
  EXPECT_TRUE(ok);
  EXPECT_EQ(CurrentDirOf(3, &ok), "/");
  EXPECT_FALSE(ok);
  EXPECT_FALSE(SelectDrive('C'));
  EXPECT_FALSE(SelectDrive('a'));

  EXPECT_FALSE(ChangeDir(""));
  EXPECT_FALSE(ChangeDir("missing/"));
  // A failed change must leave the working directory where it was.
  EXPECT_EQ(Cwd(), base_);
  EXPECT_FALSE(ChangeDir("file.txt"));
  EXPECT_TRUE(ChangeDir("sub/"));
  EXPECT_EQ(Cwd(), base_ + "/sub");
  EXPECT_TRUE(ChangeDir("/"));
  EXPECT_EQ(Cwd(), "/");
  EXPECT_EQ(CurrentDirOf(0, &ok), "/") << "the root is just '/'";
  EXPECT_TRUE(ok);
}

TEST_F(DosPathsTest, CanonicalDirComesBack) {
  EXPECT_EQ(CanonicalDir("sub"), base_ + "/sub/");
  EXPECT_EQ(CanonicalDir("sub/"), base_ + "/sub/");
  EXPECT_EQ(CanonicalDir("link"), base_ + "/sub/") << "links resolved";
  EXPECT_EQ(CanonicalDir("sub/.."), base_ + "/");
  EXPECT_EQ(CanonicalDir("/"), "/");
  EXPECT_EQ(Cwd(), base_);
  for (const char* bad : {"missing", "file.txt", ""}) {
    EXPECT_EQ(CanonicalDir(bad), "") << bad;
    // The working directory is checked after a failure too, because a caller's relative paths
    // would otherwise point elsewhere.
    EXPECT_EQ(Cwd(), base_) << bad;
  }
}

TEST_F(DosPathsTest, FullPathName) {
  const struct {
    std::string in;
    std::string out;
  } kCases[] = {
      {"missing.txt", ""},
      {"sub/missing.txt", ""},
      {"nodir/file.txt", ""},
      {"", ""},
      {"file.txt", "file.txt"},  // a bare file name stays as it is
      {".hidden", ".hidden"},
      {"sub/file.txt", base_ + "/sub/file.txt"},
      {"link/note.txt", base_ + "/sub/note.txt"},
      {base_ + "/sub/../file.txt", base_ + "/file.txt"},
      {"sub/*.txt", base_ + "/sub/file.txt"},
      {"sub", base_ + "/sub/"},
      {"sub/", base_ + "/sub/"},
      {".", base_ + "/"},
      {"sub/..", base_ + "/"},
      {"/", "/"},
  };
  for (const auto& c : kCases) EXPECT_EQ(FullPathName(c.in), c.out) << c.in;
  EXPECT_EQ(Cwd(), base_);
}

TEST_F(DosPathsTest, SearchFileOrder) {
  // This h is a directory, so a search for the file h has to pass over d1 and go on to d2.
  fs::create_directories(base_ + "/d1/h");
  fs::create_directories(base_ + "/d2");
  Touch("d1/file.txt");
  Touch("d1/g");
  Touch("d2/g");
  Touch("d2/h");
  const char* path_before = std::getenv("PATH");
  // Copied into a string, because the pointer from getenv may no longer hold the old text once the
  // environment changes.
  const std::string path_text = path_before == nullptr ? "" : path_before;

  const struct {
    const char* name;
    const char* list;
    std::string out;
  } kCases[] = {
      {"file.txt", "d1:d2", base_ + "/file.txt"},  // the working directory comes first
      {"g", "d2:d1", "d2/g"},
      {"g", "d1;d2", "d1/g"},
      {"g", "nowhere:;d2;d1", "d2/g"},
      {"g", "d1/", "d1/g"},
      {"h", "d1:d2", "d2/h"},  // d1/h is a directory
      {"missing", "d1:d2", ""},
      {"g", "", ""},
      {"", "d1", ""},
      {"d1/g", "d2", base_ + "/d1/g"},  // a directory part: no search
      {"sub", "d1", ""},
  };
  // List entries are separated by colon or semicolon, empty and missing ones are skipped, and a
  // slash is added only where the entry lacks one. The first match in list order wins, and it
  // stays relative if its entry was.
  for (const auto& c : kCases) EXPECT_EQ(SearchFile(c.name, c.list), c.out) << c.name;
  const char* path_after = std::getenv("PATH");
  EXPECT_EQ(path_after == nullptr ? "" : path_after, path_text) << "the environment is untouched";
}

TEST_F(DosPathsTest, SplitPath) {
  const struct {
    const char* in;
    const char* dir;
    const char* name;
    const char* ext;
  } kCases[] = {
      {"/a/b/name.ext", "/a/b/", "name", ".ext"},
      {"name", "", "name", ""},
      {"a.b.c", "", "a.b", ".c"},
      {"/a/.config", "/a/", ".config", ""},
      {".config.old", "", ".config", ".old"},
      {"..", "", "..", ""},
      {"x.", "", "x", "."},
      {"dir/", "dir/", "", ""},
      {"", "", "", ""},
  };
  for (const auto& c : kCases) {
    // The extension starts at the last dot of the file name, but a leading dot does not count:
    // .config has none, while .config.old splits into .config and .old. The three parts joined
    // give the input again.
    PathParts p = SplitPath(c.in);
    EXPECT_EQ(p.dir, c.dir) << c.in;
    EXPECT_EQ(p.name, c.name) << c.in;
    EXPECT_EQ(p.ext, c.ext) << c.in;
  }
}

TEST_F(DosPathsTest, DirHasEntriesAndFileWritable) {
  EXPECT_TRUE(DirHasEntries("sub"));
  EXPECT_TRUE(DirHasEntries("sub/"));
  EXPECT_TRUE(DirHasEntries(""));
  EXPECT_TRUE(DirHasEntries("hidden_only")) << "a hidden file is an entry";
  fs::create_directory(base_ + "/empty/inner");
  EXPECT_TRUE(DirHasEntries("empty")) << "a subdirectory is an entry";
  fs::remove(base_ + "/empty/inner");
  // The directory's own "." and ".." do not count as entries.
  EXPECT_FALSE(DirHasEntries("empty"));
  EXPECT_FALSE(DirHasEntries("missing"));

  EXPECT_TRUE(FileWritable("file.txt"));
  EXPECT_FALSE(FileWritable("missing.txt"));
  EXPECT_FALSE(FileWritable("sub"));
  // Removing the file later still works, since deletion depends on the permissions of the
  // directory.
  fs::permissions("file.txt", fs::perms::owner_read | fs::perms::group_read);
  // Only when this process is really kept from writing (root is not) must the answer be no.
  if (!std::ofstream("file.txt", std::ios::app)) {
    EXPECT_FALSE(FileWritable("file.txt"));
  }
}

TEST_F(DosPathsTest, OverLongPathsGiveNoResult) {
  // A real directory whose absolute path is longer than any result may be.
  std::string deep = base_;
  while (deep.size() <= kDosPathMax) deep += "/" + std::string(40, 'd');
  // The 40-character components keep each name within usual file system limits, so only the total
  // length goes over the maximum.
  fs::create_directories(deep);
  // Touch puts base_ and a slash in front, so both are stripped here.
  Touch(deep.substr(base_.size() + 1) + "/f");

  EXPECT_EQ(CanonicalDir(deep), "");
  EXPECT_EQ(Cwd(), base_);
  EXPECT_EQ(FullPathName(deep + "/f"), "");
  // The file in deep exists, but its path is too long, and sub has no f yet, so nothing is found.
  EXPECT_EQ(SearchFile("f", deep + ":sub"), "");
  EXPECT_EQ(SearchFile("file.txt", deep + ":sub"), base_ + "/file.txt");
  Touch("sub/f");
  EXPECT_EQ(SearchFile("f", deep + ":sub"), "sub/f") << "a too-long candidate is passed over";

  const std::string long_path = "/" + std::string(300, 'x');
  EXPECT_EQ(NormalizePath(long_path), "");
  EXPECT_EQ(AbsolutePath(long_path), "");
  EXPECT_EQ(FullPathName(long_path), "");
  EXPECT_EQ(SplitPath(long_path + "/n.e").name, "");
  // The limit counts the text as given: collapsed, it would be just /a, yet the result is empty.
  EXPECT_EQ(NormalizePath(std::string(100000, '/') + "a"), "");

  // Inside the deep directory the working directory itself is too long to report.
  ASSERT_TRUE(ChangeDir(deep));
  // Starts as true so that the false below proves the call wrote it.
  bool ok = true;
  EXPECT_EQ(CurrentDirOf(0, &ok), "/");
  EXPECT_FALSE(ok);
  // One character is too long here, because the working directory is put in front.
  EXPECT_EQ(NormalizePath("x"), "");
  EXPECT_EQ(CanonicalDir("."), "");
  EXPECT_EQ(Cwd(), deep) << "even here CanonicalDir comes back";
  EXPECT_EQ(CanonicalDir(base_), base_ + "/");
  EXPECT_EQ(Cwd(), deep);
}

}  // namespace
}  // namespace tarno::support
