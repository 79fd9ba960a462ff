/*
 * Runs one set of behaviour tests against two FileSystem implementations, one on disk and one in
 * memory, through a typed fixture whose Env supplies the file system and builds the paths. Calls
 * return a DOS error code, 0 for success, and hand back handles and byte counts through
 * out-parameters or a PositionedResult. Separate tests cover errno mapping, descriptor flags, the
 * mapping budget, foreign locks, host paths, and a fault-injecting wrapper over the in-memory
 * system. The mapping budget, the current file system and the working directory reach beyond one
 * test, so the tests that change them set them back at their end.
 */
#include "platform/files/file_system.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/dos_errors.h"
#include "platform/files/host_paths.h"
#include "platform/testing/fault_file_system.h"
#include "platform/testing/memory_file_system.h"

namespace tarno::platform {
namespace {

// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  // mkdtemp writes the chosen name over the X's, so it needs a string it may modify. If it fails,
  // path_ is empty, which a test can check and the destructor takes as nothing to remove.
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarno-fs-XXXXXX").string();
    path_ = mkdtemp(tmpl.data()) != nullptr ? tmpl : "";
  }
  // The error_code overload reports file errors without throwing; an exception leaving a
  // destructor would end the program.
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Even errno 0 maps to 31, so a failure that left no errno is still reported as an error and not
// as 0, which means success.
TEST(DosErrors, ErrnoValuesMapToDosCodes) {
  const struct {
    int err;
    int dos;
  } kCases[] = {
      {ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4},  {ENFILE, 4},  {EACCES, 5},
      {EPERM, 5},  {EROFS, 5},   {EISDIR, 5},  {EBADF, 6},   {ENOMEM, 8},
      {EIO, 31},   {ENOSPC, 39}, {EDQUOT, 39}, {EINVAL, 31}, {0, 31},
  };
  for (const auto& c : kCases) EXPECT_EQ(DosErrorFromErrno(c.err), c.dos) << "errno " << c.err;
}

// ENOENT alone does not say whether the last name or a folder before it is missing, so the result
// depends on whether the parent is an existing directory.
TEST(DosErrors, MissingFileIsTwoMissingDirectoryIsThree) {
  TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  const std::string d = tmp.path();
  ASSERT_EQ(mkdir((d + "/sub").c_str(), 0700), 0);
  // The temporary stream creates an empty file and closes it at the end of the statement.
  ASSERT_TRUE(std::ofstream(d + "/plain").good());
  EXPECT_EQ(DosErrorForPath(ENOENT, d + "/sub/missing"), 2);
  EXPECT_EQ(DosErrorForPath(ENOENT, d + "/nodir/missing"), 3);
  EXPECT_EQ(DosErrorForPath(ENOENT, d + "/plain/missing"), 3) << "a file is no directory";
  // A bare name has the working directory as its parent and the next path has the root. Both
  // exist, so it is the file that is missing.
  EXPECT_EQ(DosErrorForPath(ENOENT, "missing-in-cwd"), 2);
  EXPECT_EQ(DosErrorForPath(ENOENT, "/missing-in-root"), 2);
  EXPECT_EQ(DosErrorForPath(ENOENT, ""), 3);
  EXPECT_EQ(DosErrorForPath(EACCES, d + "/nodir/missing"), 5) << "only ENOENT looks at the path";
}

// The same cases run against the POSIX file system in a temporary directory and against
// the in-memory one.
struct PosixEnv {
  TempDir tmp;
  FileSystem* fs() { return PosixFileSystem(); }
  std::string Path(const std::string& name) const { return tmp.path() + "/" + name; }
};

// The whole file system is a member and goes away with the fixture. The /mem/ folder is not
// created first: files can be made under it straight away.
struct MemoryEnv {
  MemoryFileSystem mem;
  FileSystem* fs() { return &mem; }
  std::string Path(const std::string& name) const { return "/mem/" + name; }
};

template <typename Env>
class FileSystemTest : public ::testing::Test {
 protected:
  // Returns the handle still open, with its pointer after the last byte written; the caller closes
  // it. The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
  FileHandle CreateWith(const std::string& name, const std::string& bytes) {
    FileHandle h = kNoHandle;
    EXPECT_EQ(fs()->Create(env_.Path(name), &h), 0);
    size_t moved = 0;
    EXPECT_EQ(fs()->Write(h, bytes.data(), bytes.size(), &moved), 0);
    EXPECT_EQ(moved, bytes.size());
    return h;
  }
  // Reads from the start whatever the pointer was, and leaves the pointer after the bytes read.
  // One read of 64 bytes is made, so a longer file would come back cut to 64. The '?' filler shows
  // up in a comparison if bytes are counted as moved but not stored.
  std::string ReadAll(FileHandle h) {
    int64_t pos = -1;
    EXPECT_EQ(fs()->Seek(h, 0, SeekOrigin::kStart, &pos), 0);
    std::string out(64, '?');
    size_t moved = 0;
    EXPECT_EQ(fs()->Read(h, out.data(), out.size(), &moved), 0);
    out.resize(moved);
    return out;
  }
  // Shares fully, so that a test can hold several handles on the same file.
  FileHandle OpenAs(const std::string& name, FileAccess access) {
    FileHandle h = kNoHandle;
    EXPECT_EQ(fs()->Open(env_.Path(name), access, FileSharing::kDenyNone, &h), 0);
    return h;
  }
  FileSystem* fs() { return env_.fs(); }
  std::string Path(const std::string& name) { return env_.Path(name); }

  // GoogleTest builds a new fixture for each test, so each starts with an empty directory or an
  // empty memory file system.
  Env env_;
};

using Implementations = ::testing::Types<PosixEnv, MemoryEnv>;
TYPED_TEST_SUITE(FileSystemTest, Implementations);

TYPED_TEST(FileSystemTest, TransfersMoveTheFilePointer) {
  // The fixture is a base class that depends on the type parameter, so its members are found only
  // through this->.
  FileSystem* fs = this->fs();
  FileHandle h = this->CreateWith("a.dat", "hello world");
  int64_t size = 0, pos = -1;
  ASSERT_EQ(fs->Size(h, &size), 0);
  EXPECT_EQ(size, 11);
  ASSERT_EQ(fs->Seek(h, 6, SeekOrigin::kStart, &pos), 0);
  EXPECT_EQ(pos, 6);
  char buf[16] = {};
  size_t moved = 0;
  // Asks for 16 bytes with 5 left: 5 are moved and the pointer stops at 11.
  ASSERT_EQ(fs->Read(h, buf, sizeof buf, &moved), 0);
  EXPECT_EQ(std::string(buf, moved), "world") << "a read near the end moves what is there";
  ASSERT_EQ(fs->Read(h, buf, sizeof buf, &moved), 0);
  EXPECT_EQ(moved, 0u) << "a read at the end moves nothing and succeeds";
  // Five back from 11 is 6, which also shows that the empty read left the pointer in place.
  ASSERT_EQ(fs->Seek(h, -5, SeekOrigin::kCurrent, &pos), 0);
  EXPECT_EQ(pos, 6);
  ASSERT_EQ(fs->Seek(h, -1, SeekOrigin::kEnd, &pos), 0);
  EXPECT_EQ(pos, 10);

  // From 10, eleven back would be -1, before the start of the file.
  EXPECT_EQ(fs->Seek(h, -11, SeekOrigin::kCurrent, &pos), kDosGeneralFailure);
  // A seek by 0 from the current position is the way to ask where the pointer is.
  ASSERT_EQ(fs->Seek(h, 0, SeekOrigin::kCurrent, &pos), 0);
  EXPECT_EQ(pos, 10) << "a failed seek leaves the pointer alone";

  // Writing past the end fills the gap with zeros.
  ASSERT_EQ(fs->Seek(h, 14, SeekOrigin::kStart, &pos), 0);
  ASSERT_EQ(fs->Write(h, "!", 1, &moved), 0);
  // The length is given because the literal contains zero bytes, at which the string would
  // otherwise end: 11 bytes of text, 3 of gap and 1 written make 15.
  EXPECT_EQ(this->ReadAll(h), std::string("hello world\0\0\0!", 15));
  EXPECT_EQ(fs->Commit(h), 0);
  EXPECT_EQ(fs->Close(h), 0);
}

TYPED_TEST(FileSystemTest, CreateTruncatesAndOpenNeverCreates) {
  FileSystem* fs = this->fs();
  EXPECT_EQ(fs->Close(this->CreateWith("t.dat", "abcdef")), 0);
  FileHandle h = kNoHandle;
  ASSERT_EQ(fs->Create(this->Path("t.dat"), &h), 0);
  int64_t size = -1;
  ASSERT_EQ(fs->Size(h, &size), 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(fs->Close(h), 0);

  EXPECT_EQ(
      fs->Open(this->Path("missing.dat"), FileAccess::kReadWrite, FileSharing::kCompatibility, &h),
      kDosFileNotFound);
  // h still held the number of the handle closed above, so this shows that a failed open
  // overwrites it.
  EXPECT_EQ(h, kNoHandle);
  EXPECT_FALSE(fs->Exists(this->Path("missing.dat")));
  EXPECT_EQ(fs->Open("", FileAccess::kRead, FileSharing::kCompatibility, &h), kDosPathNotFound);
}

TYPED_TEST(FileSystemTest, ClosedAndUnknownHandlesAreInvalid) {
  FileSystem* fs = this->fs();
  FileHandle h = this->CreateWith("c.dat", "x");
  // No file may be opened between this close and the checks below. POSIX handles are descriptors,
  // and a new file could take the freed number and make h valid again.
  ASSERT_EQ(fs->Close(h), 0);
  char c;
  // Starts nonzero so that the check after the read proves the failing call set it to 0.
  size_t moved = 7;
  int64_t value = 0;
  EXPECT_EQ(fs->Read(h, &c, 1, &moved), kDosInvalidHandle);
  EXPECT_EQ(moved, 0u);
  EXPECT_EQ(fs->Write(h, "y", 1, &moved), kDosInvalidHandle);
  EXPECT_EQ(fs->Seek(h, 0, SeekOrigin::kStart, &value), kDosInvalidHandle);
  EXPECT_EQ(fs->Size(h, &value), kDosInvalidHandle);
  EXPECT_EQ(fs->Commit(h), kDosInvalidHandle);
  EXPECT_EQ(fs->Close(h), kDosInvalidHandle);
  EXPECT_EQ(fs->LockRegion(h, 0, 1), kDosInvalidHandle);
  EXPECT_EQ(fs->Close(kNoHandle), kDosInvalidHandle);
  EXPECT_EQ(fs->Read(123456, &c, 1, &moved), kDosInvalidHandle);
}

TYPED_TEST(FileSystemTest, AccessModeIsEnforced) {
  FileSystem* fs = this->fs();
  EXPECT_EQ(fs->Close(this->CreateWith("m.dat", "abc")), 0);
  char buf[4];
  size_t moved = 9;
  FileHandle w = this->OpenAs("m.dat", FileAccess::kWrite);
  // POSIX read() on a descriptor opened only for writing sets EBADF, which the errno table maps to
  // 6. The access-denied result therefore cannot come from that errno alone.
  EXPECT_EQ(fs->Read(w, buf, 3, &moved), kDosAccessDenied);
  EXPECT_EQ(moved, 0u);
  // Opening for writing keeps the contents and starts at offset 0, so only the first byte of "abc"
  // changes.
  EXPECT_EQ(fs->Write(w, "X", 1, &moved), 0);
  FileHandle r = this->OpenAs("m.dat", FileAccess::kRead);
  EXPECT_EQ(fs->Write(r, "Y", 1, &moved), kDosAccessDenied);
  ASSERT_EQ(fs->Read(r, buf, 3, &moved), 0);
  EXPECT_EQ(std::string(buf, moved), "Xbc") << "the write through the other handle is seen";
  EXPECT_EQ(fs->Close(w), 0);
  EXPECT_EQ(fs->Close(r), 0);
}

TYPED_TEST(FileSystemTest, DeleteAndRename) {
  FileSystem* fs = this->fs();
  FileHandle h = this->CreateWith("d.dat", "kept");
  EXPECT_TRUE(fs->Exists(this->Path("d.dat")));
  EXPECT_EQ(fs->Delete(this->Path("d.dat")), 0);
  EXPECT_FALSE(fs->Exists(this->Path("d.dat")));
  EXPECT_EQ(this->ReadAll(h), "kept") << "an open handle outlives the name";
  EXPECT_EQ(fs->Close(h), 0);
  EXPECT_EQ(fs->Delete(this->Path("d.dat")), kDosFileNotFound);

  EXPECT_EQ(fs->Close(this->CreateWith("from.dat", "one")), 0);
  EXPECT_EQ(fs->Close(this->CreateWith("other.dat", "two")), 0);
  // Plain POSIX rename() replaces an existing target silently, so an implementation that relied on
  // it alone would fail this check.
  EXPECT_EQ(fs->Rename(this->Path("from.dat"), this->Path("other.dat")), kDosAccessDenied)
      << "an existing target is not replaced";
  EXPECT_EQ(fs->Rename(this->Path("nothing.dat"), this->Path("x.dat")), kDosFileNotFound);
  ASSERT_EQ(fs->Rename(this->Path("from.dat"), this->Path("to.dat")), 0);
  EXPECT_FALSE(fs->Exists(this->Path("from.dat")));
  FileHandle t = this->OpenAs("to.dat", FileAccess::kRead);
  EXPECT_EQ(this->ReadAll(t), "one");
  // Reading the target back shows that the refused rename left its contents alone.
  FileHandle o = this->OpenAs("other.dat", FileAccess::kRead);
  EXPECT_EQ(this->ReadAll(o), "two");
  EXPECT_EQ(fs->Close(t), 0);
  EXPECT_EQ(fs->Close(o), 0);
}

TYPED_TEST(FileSystemTest, ManyFilesOpenAtOnce) {
  FileSystem* fs = this->fs();
  std::vector<FileHandle> handles;
  for (int i = 0; i < 100; ++i) {
    // Each file holds its own number, and all are written before the first is read, so a handle
    // leading to another's file would be noticed.
    handles.push_back(this->CreateWith("f" + std::to_string(i), std::to_string(i)));
    ASSERT_NE(handles.back(), kNoHandle);
  }
  for (int i = 0; i < 100; ++i) EXPECT_EQ(this->ReadAll(handles[i]), std::to_string(i));
  for (FileHandle h : handles) EXPECT_EQ(fs->Close(h), 0);
}

// Both handles belong to one process, where classic fcntl record locks do not conflict with each
// other. These tests need locks that belong to the handle.
TYPED_TEST(FileSystemTest, RegionLocksConflictBetweenHandles) {
  FileSystem* fs = this->fs();
  EXPECT_EQ(fs->Close(this->CreateWith("l.dat", std::string(32, 'x'))), 0);
  FileHandle a = this->OpenAs("l.dat", FileAccess::kReadWrite);
  FileHandle b = this->OpenAs("l.dat", FileAccess::kReadWrite);
  EXPECT_EQ(fs->LockRegion(a, 0, 4), 0);
  EXPECT_EQ(fs->LockRegion(a, 0, 4), 0) << "a handle may lock its own range again";
  // Bytes 2 to 5 overlap the locked bytes 0 to 3. The next call takes 4 to 7, which begins just
  // after them.
  EXPECT_EQ(fs->LockRegion(b, 2, 4), kDosLockViolation);
  EXPECT_EQ(fs->LockRegion(b, 4, 4), 0) << "adjacent ranges do not overlap";
  EXPECT_EQ(fs->UnlockRegion(a, 0, 4), 0);
  EXPECT_EQ(fs->LockRegion(b, 0, 4), 0);
  // b now holds 0 to 3 and 4 to 7 through two separate locks, and byte 6 lies in the second.
  EXPECT_EQ(fs->LockRegion(a, 6, 1), kDosLockViolation);
  EXPECT_EQ(fs->Close(b), 0);
  EXPECT_EQ(fs->LockRegion(a, 0, 8), 0) << "closing a handle releases its locks";

  // Readers share; a writer's lock excludes them.
  FileHandle r1 = this->OpenAs("l.dat", FileAccess::kRead);
  FileHandle r2 = this->OpenAs("l.dat", FileAccess::kRead);
  // The kind of lock follows the handle's access: one opened only for reading takes a shared lock,
  // one that can write takes an exclusive lock.
  EXPECT_EQ(fs->LockRegion(r1, 16, 4), 0);
  EXPECT_EQ(fs->LockRegion(r2, 16, 4), 0);
  EXPECT_EQ(fs->LockRegion(a, 18, 1), kDosLockViolation);
  // Byte 7 is the last one of a's exclusive lock on 0 to 7, which shuts out a reader as well.
  EXPECT_EQ(fs->LockRegion(r1, 7, 1), kDosLockViolation);

  // To fcntl a length of 0 means up to the end of the file and beyond; in this interface it is an
  // error.
  EXPECT_EQ(fs->LockRegion(a, 0, 0), kDosGeneralFailure) << "an empty range";
  EXPECT_EQ(fs->LockRegion(a, -1, 4), kDosGeneralFailure);
  // The end would be 1 + INT64_MAX, which does not fit in a signed 64-bit offset.
  EXPECT_EQ(fs->LockRegion(a, 1, INT64_MAX), kDosGeneralFailure) << "a range past any offset";
  for (FileHandle h : {a, r1, r2}) EXPECT_EQ(fs->Close(h), 0);
}

TYPED_TEST(FileSystemTest, PositionedTransfers) {
  FileSystem* fs = this->fs();
  FileHandle h = this->CreateWith("p.dat", "0123456789");
  char buf[8] = {};
  // Positioning and transfer report separately: seek_error for the offset or handle, error for the
  // transfer, moved for the bytes. With 8 bytes asked for at 6 of 10, moved is 4.
  PositionedResult r = fs->ReadAt(h, 6, buf, sizeof buf);
  EXPECT_EQ(r.seek_error, 0);
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(std::string(buf, r.moved), "6789") << "a read near the end moves what is there";
  EXPECT_EQ(fs->ReadAt(h, 10, buf, 4).moved, 0u);
  // The file ends at 10, so bytes 10 and 11 become the gap and the new length is 14.
  r = fs->WriteAt(h, 12, "ab", 2);
  EXPECT_EQ(r.moved, 2u);
  EXPECT_EQ(this->ReadAll(h), std::string("0123456789\0\0ab", 14)) << "the gap is zeros";
  // A negative offset fails as a positioning error, for reads and writes alike.
  EXPECT_EQ(fs->ReadAt(h, -1, buf, 1).seek_error, kDosGeneralFailure);
  EXPECT_EQ(fs->WriteAt(h, -1, buf, 1).seek_error, kDosGeneralFailure);
  EXPECT_EQ(fs->Close(h), 0);
  EXPECT_EQ(fs->ReadAt(h, 0, buf, 1).seek_error, kDosInvalidHandle);
}

// Positioned transfers of files opened without sharing may take a faster path (the
// POSIX file system maps them): whatever path a transfer takes, every handle, every kind
// of transfer and every length the file goes through must agree with a plain model.
void CheckTransfersAgainstAModel(FileSystem* fs, const std::string& path) {
  FileHandle a = kNoHandle;
  // ASSERT in a helper returns from the helper only; the calling test runs on, already marked as
  // failed.
  ASSERT_EQ(fs->Create(path, &a), 0);
  std::string model;
  // A fixed seed repeats the same offsets and lengths on every run, so a failure can be
  // reproduced. Unsigned arithmetic makes the wrap at 32 bits well defined.
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  // Appends through WriteAt take the file past several mapping sizes.
  std::string chunk(4096, '\0');
  for (int i = 0; i < 800; ++i) {
    // Takes the top byte because the low bits of such a generator are poor: with an odd multiplier
    // and increment, the lowest bit just alternates.
    for (char& c : chunk) c = static_cast<char>(next() >> 24);
    // 800 chunks of 4096 bytes bring the file to 3,276,800 bytes.
    ASSERT_EQ(fs->WriteAt(a, static_cast<int64_t>(model.size()), chunk.data(), chunk.size()).moved,
              chunk.size());
    model += chunk;
  }
  FileHandle b = kNoHandle;
  ASSERT_EQ(fs->Open(path, FileAccess::kRead, FileSharing::kCompatibility, &b), 0);
  std::string buf;
  for (int i = 0; i < 2000; ++i) {
    const size_t len = 1 + next() % 3000;
    // The offset can be up to 99 bytes past the end, so some writes leave a gap that has to read
    // as zeros.
    const int64_t at = static_cast<int64_t>(next() % (model.size() + 100));
    if (i % 2 == 0) {
      // An overwrite inside, or an append that grows the file by a little.
      std::string bytes(len, static_cast<char>(i));
      const size_t end = static_cast<size_t>(at) + len;
      ASSERT_EQ(fs->WriteAt(a, at, bytes.data(), len).moved, len);
      // The model grows first, which zero-fills the gap and gives replace() a valid position. With
      // 100 bytes, a write of 10 at 120 makes it 130 long, with zeros from 100 to 119.
      if (end > model.size()) model.resize(end, '\0');
      model.replace(static_cast<size_t>(at), len, bytes);
    }
    // When i is a multiple of 6, the bytes just written through a are read back through b at the
    // same offset, so a view of the file that is stale in b would be caught.
    FileHandle h = i % 3 == 0 ? b : a;
    buf.assign(len, '?');
    const PositionedResult r = fs->ReadAt(h, at, buf.data(), len);
    ASSERT_EQ(r.error, 0);
    // Testing for the end first keeps the unsigned subtraction below from wrapping to a huge
    // count.
    const size_t expect = static_cast<size_t>(at) >= model.size()
                              ? 0
                              : std::min(len, model.size() - static_cast<size_t>(at));
    ASSERT_EQ(r.moved, expect) << "read " << len << " at " << at << " of " << model.size();
    ASSERT_EQ(buf.substr(0, r.moved), model.substr(static_cast<size_t>(at), r.moved));
  }
  // A sequential write past the end, then a positioned read of what it added.
  int64_t pos = 0;
  // pos receives the old length, which is where "tail" will start. The pointer of a must be moved
  // first, since Write works at the pointer while the transfers above gave their own offsets.
  ASSERT_EQ(fs->Seek(a, 0, SeekOrigin::kEnd, &pos), 0);
  size_t moved = 0;
  ASSERT_EQ(fs->Write(a, "tail", 4, &moved), 0);
  model += "tail";
  char tail[4] = {};
  EXPECT_EQ(fs->ReadAt(a, pos, tail, 4).moved, 4u);
  EXPECT_EQ(std::string(tail, 4), "tail");
  EXPECT_EQ(fs->ReadAt(b, pos, tail, 4).moved, 4u) << "another handle sees the new length";
  // The file created again over the open handles: they see it empty, and nothing breaks.
  FileHandle c = kNoHandle;
  // Creating truncates the file under a and b. Touching a mapped page that lies wholly past the
  // new end raises SIGBUS, so a mapping used without regard to the new length could kill the
  // process here.
  ASSERT_EQ(fs->Create(path, &c), 0);
  EXPECT_EQ(fs->ReadAt(b, 100, tail, 4).moved, 0u);
  EXPECT_EQ(fs->ReadAt(a, 0, tail, 4).moved, 0u);
  EXPECT_EQ(fs->WriteAt(c, 0, "new!", 4).moved, 4u);
  // b was opened before the truncation and still reads what c wrote afterwards: the handles refer
  // to one file, not to copies.
  EXPECT_EQ(fs->ReadAt(b, 0, tail, 4).moved, 4u);
  EXPECT_EQ(std::string(tail, 4), "new!");
  EXPECT_EQ(fs->Close(a), 0);
  EXPECT_EQ(fs->Close(b), 0);
  EXPECT_EQ(fs->Close(c), 0);
}

TYPED_TEST(FileSystemTest, TransfersAgreeAcrossHandlesWhileTheFileGrowsAndShrinks) {
  CheckTransfersAgainstAModel(this->fs(), this->Path("grow.dat"));
}

// The resident file pages of this process, in kB.
long ResidentFileKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The prefix is 8 characters long; strtol then skips the blanks and stops before the unit. If
    // the line is absent, the function returns -1.
    if (line.rfind("RssFile:", 0) == 0) return std::strtol(line.c_str() + 8, nullptr, 10);
  }
  return -1;
}

// The mapped files together keep to the budget: a file that grows past it goes on through
// its descriptor with every transfer still agreeing, and a big file read all over leaves no
// more of itself in the process than the budget allows.
TEST(PosixMappingBudget, AFileGrowingPastItAgreesAndStaysOutOfTheProcess) {
  TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  FileSystem* fs = PosixFileSystem();
  // Returns the previous budget, which the last line of the test puts back. With 1 MiB allowed,
  // the file in the next call begins within the budget and outgrows it while handles are open.
  const size_t budget = SetMappingBudget(size_t{1} << 20);
  CheckTransfersAgainstAModel(fs, tmp.path() + "/grow.dat");  // grows to 3 MB

  const std::string path = tmp.path() + "/big.dat";
  constexpr size_t kBig = size_t{24} << 20;
  FileHandle h = kNoHandle;
  ASSERT_EQ(fs->Create(path, &h), 0);
  const std::string block(1 << 20, 'b');
  for (size_t at = 0; at < kBig; at += block.size()) {
    ASSERT_EQ(fs->WriteAt(h, static_cast<int64_t>(at), block.data(), block.size()).moved,
              block.size());
  }
  // The writing handle is gone before the measurements, each of which opens the file anew.
  ASSERT_EQ(fs->Close(h), 0);
  // Kilobytes of the file resident in the process after reading it all over, under a budget.
  auto resident_after_reading = [&](size_t limit) {
    SetMappingBudget(limit);
    FileHandle r = kNoHandle;
    EXPECT_EQ(fs->Open(path, FileAccess::kReadWrite, FileSharing::kCompatibility, &r), 0);
    // Taken after the open, so that the difference counts what the reads bring in.
    const long before = ResidentFileKb();
    char page[4096];
    // Reads every 4096-byte block once, 6144 in all, so a fully mapped file could add about 24,576
    // kB.
    for (size_t at = 0; at < kBig; at += sizeof page) {
      EXPECT_EQ(fs->ReadAt(r, static_cast<int64_t>(at), page, sizeof page).moved, sizeof page);
      EXPECT_EQ(page[100], 'b');
    }
    const long grown = ResidentFileKb() - before;
    EXPECT_EQ(fs->Close(r), 0);
    return grown;
  };
  // The limits are loose because the kernel decides which pages stay resident: at least 16,384 of
  // the 24,576 kB when the file fits the budget, and under 4,096 kB when 1,024 kB are allowed.
  EXPECT_GT(resident_after_reading(size_t{64} << 20), 16 * 1024) << "within the budget: mapped";
  EXPECT_LT(resident_after_reading(size_t{1} << 20), 4 * 1024) << "past it: read through";
  SetMappingBudget(budget);
}

TYPED_TEST(FileSystemTest, LockTestSeesOnlyOtherHandlesLocks) {
  FileSystem* fs = this->fs();
  EXPECT_EQ(fs->Close(this->CreateWith("t.dat", std::string(32, 'x'))), 0);
  FileHandle a = this->OpenAs("t.dat", FileAccess::kReadWrite);
  FileHandle b = this->OpenAs("t.dat", FileAccess::kReadWrite);
  FileHandle r1 = this->OpenAs("t.dat", FileAccess::kRead);
  ASSERT_EQ(fs->LockRegion(a, 8, 4), 0);
  ASSERT_EQ(fs->LockRegion(r1, 20, 4), 0);  // a shared lock of a reader
  struct Case {
    FileHandle who;
    int64_t offset, length;
    bool for_write;
    int expected;
  };
  // a holds 8 to 11 exclusively and r1 shares 20 to 23. A range of 8 bytes from 0 stops at byte 7
  // and is free, while 9 bytes reach byte 8 and conflict. a passes over its own lock, and r1's
  // shared lock stops a test for writing but not one for reading.
  for (const Case c :
       {Case{b, 0, 8, false, 0}, Case{b, 0, 9, false, kDosLockViolation},
        Case{b, 11, 5, true, kDosLockViolation}, Case{b, 12, 4, true, 0}, Case{a, 8, 4, true, 0},
        Case{b, 20, 4, false, 0}, Case{b, 20, 4, true, kDosLockViolation}}) {
    EXPECT_EQ(fs->TestRegion(c.who, c.offset, c.length, c.for_write), c.expected)
        << c.offset << "+" << c.length << (c.for_write ? " write" : " read");
  }
  uint8_t probe = 0;
  // Byte 8 is locked by a, yet b may read it: region locks affect other lock requests and tests,
  // not transfers.
  EXPECT_EQ(fs->ReadAt(b, 8, &probe, 1).error, 0) << "the test takes no lock and stops nothing";
  EXPECT_EQ(fs->LockRegion(b, 0, 4), 0) << "nor does it leave a lock behind";
  for (FileHandle h : {a, b, r1}) EXPECT_EQ(fs->Close(h), 0);
}

// A foreign lock belongs to none of the handles opened here and is set on the file by name. It
// refuses even a test for reading, so it acts as an exclusive lock. Setting one on a file that
// does not exist returns false.
TEST(MemoryFileSystem, ForeignLockConflictsWithEveryHandle) {
  MemoryFileSystem mem;
  EXPECT_FALSE(mem.SetForeignLock("none", 0, 4));
  mem.SetContents("f", std::string(16, 'x'));
  ASSERT_TRUE(mem.SetForeignLock("f", 4, 4));
  FileHandle h = kNoHandle;
  ASSERT_EQ(mem.Open("f", FileAccess::kReadWrite, FileSharing::kDenyNone, &h), 0);
  // The lock covers 4 to 7: five bytes from 0 touch its first byte, the range from 8 misses it,
  // and byte 7 is its last.
  EXPECT_EQ(mem.TestRegion(h, 0, 5, false), kDosLockViolation);
  EXPECT_EQ(mem.TestRegion(h, 8, 8, true), 0);
  EXPECT_EQ(mem.LockRegion(h, 7, 1), kDosLockViolation);
  mem.ClearForeignLocks("f");
  EXPECT_EQ(mem.TestRegion(h, 0, 16, true), 0);
  EXPECT_EQ(mem.Close(h), 0);
}

TEST(PosixFileSystem, HandlesAreCloseOnExec) {
  TempDir tmp;
  FileHandle h = kNoHandle;
  ASSERT_EQ(PosixFileSystem()->Create(tmp.path() + "/e.dat", &h), 0);
  // The handle is passed to fcntl as the descriptor itself. Without this flag, a program started
  // through exec would inherit the open file.
  EXPECT_NE(fcntl(h, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(PosixFileSystem()->Close(h), 0);
  ASSERT_EQ(PosixFileSystem()->Open(tmp.path() + "/e.dat", FileAccess::kRead,
                                    FileSharing::kCompatibility, &h),
            0);
  EXPECT_NE(fcntl(h, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(PosixFileSystem()->Close(h), 0);
}

TEST(PosixFileSystem, PathErrors) {
  TempDir tmp;
  FileSystem* fs = PosixFileSystem();
  FileHandle h = kNoHandle;
  EXPECT_EQ(fs->Create(tmp.path() + "/nodir/x.dat", &h), kDosPathNotFound);
  EXPECT_EQ(
      fs->Open(tmp.path() + "/nodir/x.dat", FileAccess::kRead, FileSharing::kCompatibility, &h),
      kDosPathNotFound);
  // POSIX open() succeeds on a directory when only reading is asked for, so the refusal needs a
  // check of the file's type.
  EXPECT_EQ(fs->Open(tmp.path(), FileAccess::kRead, FileSharing::kCompatibility, &h),
            kDosAccessDenied)
      << "a directory is not a file";
  EXPECT_EQ(h, kNoHandle);
  EXPECT_EQ(fs->Delete(tmp.path()), kDosAccessDenied);
  // The directory is there, but Exists answers for files only.
  EXPECT_FALSE(fs->Exists(tmp.path()));
  EXPECT_EQ(fs->Delete(tmp.path() + "/nodir/x.dat"), kDosPathNotFound);
}

TEST(PosixFileSystem, ReadOnlyFileRefusesWriteAccess) {
  // Root passes over the permission bits, so the open below would succeed.
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  TempDir tmp;
  const std::string path = tmp.path() + "/ro.dat";
  FileHandle h = kNoHandle;
  ASSERT_EQ(PosixFileSystem()->Create(path, &h), 0);
  EXPECT_EQ(PosixFileSystem()->Close(h), 0);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(PosixFileSystem()->Open(path, FileAccess::kReadWrite, FileSharing::kCompatibility, &h),
            kDosAccessDenied);
}

TEST(CurrentFileSystem, DefaultsToPosixAndCanBeReplaced) {
  EXPECT_EQ(CurrentFileSystem(), PosixFileSystem());
  MemoryFileSystem mem;
  // SetFileSystem returns the one it replaces, so a caller can put it back later.
  EXPECT_EQ(SetFileSystem(&mem), PosixFileSystem());
  EXPECT_EQ(CurrentFileSystem(), &mem);
  // Null selects the POSIX default again. This has to happen before mem is destroyed, or the
  // current file system would point to a dead object.
  EXPECT_EQ(SetFileSystem(nullptr), &mem);
  EXPECT_EQ(CurrentFileSystem(), PosixFileSystem());
}

TEST(MemoryFileSystem, HandlesAreNeverReusedAndAllAreAccountedFor) {
  MemoryFileSystem mem;
  mem.SetContents("x", "abc");
  FileHandle first = kNoHandle, second = kNoHandle;
  ASSERT_EQ(mem.Open("x", FileAccess::kRead, FileSharing::kCompatibility, &first), 0);
  EXPECT_EQ(mem.OpenHandleCount(), 1);
  ASSERT_EQ(mem.Close(first), 0);
  ASSERT_EQ(mem.Open("x", FileAccess::kRead, FileSharing::kCompatibility, &second), 0);
  // Descriptors are reused by the kernel, but this implementation hands out a new number, so using
  // a closed handle shows up as an error even after another open.
  EXPECT_NE(first, second);
  char c;
  size_t moved = 0;
  EXPECT_EQ(mem.Read(first, &c, 1, &moved), kDosInvalidHandle);
  ASSERT_EQ(mem.Close(second), 0);
  EXPECT_EQ(mem.OpenHandleCount(), 0);

  FileHandle h = kNoHandle;
  ASSERT_EQ(mem.Create("x", &h), 0);
  ASSERT_EQ(mem.Write(h, "zz", 2, &moved), 0);
  EXPECT_EQ(mem.Contents("x"), "zz");
  int64_t pos = 0;
  // Seeking to the largest size is allowed; it is the write of one more byte from there that
  // fails.
  ASSERT_EQ(mem.Seek(h, MemoryFileSystem::kMaxFileSize, SeekOrigin::kStart, &pos), 0);
  EXPECT_EQ(mem.Write(h, "z", 1, &moved), kDosGeneralFailure) << "past the largest file";
  // The pointer is at the largest file size, and adding INT64_MAX to it would overflow the offset,
  // so the seek has to fail without computing that sum.
  EXPECT_EQ(mem.Seek(h, INT64_MAX, SeekOrigin::kCurrent, &pos), kDosGeneralFailure);
  ASSERT_EQ(mem.Close(h), 0);
  // The refused write did not extend the file to its offset either.
  EXPECT_EQ(mem.Contents("x"), "zz");
  EXPECT_EQ(mem.FileNames(), std::vector<std::string>{"x"});
  // The result is optional, which keeps a missing file apart from an empty one.
  EXPECT_FALSE(mem.Contents("y").has_value());
}

TEST(HostPaths, SettingsFileLocation) {
  // An absolute xdg wins over home and an empty one counts as not set. With neither, the result is
  // empty and not a path relative to the working directory.
  const struct {
    const char* xdg;
    const char* home;
    const char* path;
  } kCases[] = {
      {"/cfg", "/home/u", "/cfg/tarno/settings"},
      {"/cfg/", "/home/u", "/cfg/tarno/settings"},
      {"", "/home/u", "/home/u/.config/tarno/settings"},
      {"relative", "/home/u", "/home/u/.config/tarno/settings"},  // not absolute: ignored
      {"", "/", "/.config/tarno/settings"},
      {"/", "", "/tarno/settings"},
      {"", "", ""},
  };
  for (const auto& c : kCases) {
    // The variables come from a function passed in, so the cases leave the real environment of the
    // process untouched.
    auto env = [&c](const char* name) -> std::string {
      return std::string(name) == "XDG_CONFIG_HOME" ? c.xdg
             : std::string(name) == "HOME"          ? c.home
                                                    : "";
    };
    EXPECT_EQ(SettingsFilePath(env), c.path) << "XDG_CONFIG_HOME=" << c.xdg << " HOME=" << c.home;
  }
}

TEST(HostPaths, EnsureParentDirectoriesAndPathKinds) {
  TempDir tmp;
  const std::string d = tmp.path();
  // The last name is taken as the file and not created; the doubled slash counts as one.
  ASSERT_TRUE(EnsureParentDirectories(d + "/a/b//c/settings"));
  EXPECT_EQ(PathKindOf(d + "/a/b/c"), PathKind::kDirectory);
  struct stat st;
  ASSERT_EQ(stat((d + "/a/b").c_str(), &st), 0);
  // The mask 0077 picks the permission bits of group and others, which must all be off.
  EXPECT_EQ(st.st_mode & 0077, 0u) << "new folders are private";
  EXPECT_EQ(PathKindOf(d + "/a/b/c/settings"), PathKind::kNone) << "the file is not made";
  EXPECT_TRUE(EnsureParentDirectories(d + "/a/b/c/settings")) << "existing folders are fine";
  // A bare name has no folder to create, which counts as success.
  EXPECT_TRUE(EnsureParentDirectories("bare-name"));

  ASSERT_TRUE(std::ofstream(d + "/file").good());
  EXPECT_FALSE(EnsureParentDirectories(d + "/file/x/settings")) << "a file is in the way";
  EXPECT_EQ(PathKindOf(d + "/file"), PathKind::kFile);
  EXPECT_EQ(PathKindOf("/dev/null"), PathKind::kOther);
  EXPECT_EQ(PathKindOf(""), PathKind::kNone);
  EXPECT_TRUE(IsWritableFile(d + "/file"));
  // The folder itself can be written to by its owner, but it is not a regular file.
  EXPECT_FALSE(IsWritableFile(d + "/a"));
  EXPECT_FALSE(IsWritableFile(d + "/missing"));
  EXPECT_FALSE(IsWritableFile("/dev/null")) << "not a regular file";
  // The check means something only without root's rights, since root can write to a file with mode
  // 0444.
  if (geteuid() != 0) {
    ASSERT_EQ(chmod((d + "/file").c_str(), 0444), 0);
    EXPECT_FALSE(IsWritableFile(d + "/file"));
  }
}

TEST(HostPaths, WorkingDirectoryAndProgramFile) {
  const std::string start = CurrentDirectory();
  ASSERT_FALSE(start.empty());
  TempDir tmp;
  {
    // Goes back to the starting directory at the end of the inner block. tmp lives longer, so the
    // process has left the directory before it is removed.
    SavedDirectory saved;
    ASSERT_TRUE(saved.ok());
    ASSERT_TRUE(ChangeDirectory(tmp.path()));
    // The path is resolved first because the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(CurrentDirectory(), std::filesystem::canonical(tmp.path()).string());
    EXPECT_FALSE(ChangeDirectory(tmp.path() + "/missing"));
    EXPECT_FALSE(ChangeDirectory(""));
  }
  EXPECT_EQ(CurrentDirectory(), start) << "SavedDirectory goes back when it ends";

  const std::string exe = ExecutablePath();
  EXPECT_EQ(PathKindOf(exe), PathKind::kFile);
  EXPECT_EQ(exe[0], '/');
  EXPECT_FALSE(InstalledDataDir().empty());
}

// Fault injection, over the in-memory file system.
class FaultFileSystemTest : public ::testing::Test {
 protected:
  // Goes through the wrapper, so it counts as an open and can be made to fail.
  FileHandle Create(const std::string& path) {
    FileHandle h = kNoHandle;
    EXPECT_EQ(fault_.Create(path, &h), 0);
    return h;
  }
  int WriteText(FileHandle h, const std::string& s, size_t* moved) {
    return fault_.Write(h, s.data(), s.size(), moved);
  }

  // Declared before fault_ so that it outlives the wrapper that holds its address. Tests also use
  // it directly, to prepare files without counting operations and to see what was really stored.
  MemoryFileSystem mem_;
  FaultFileSystem fault_{&mem_};
};

TEST_F(FaultFileSystemTest, NthWriteFailsAndMovesNothing) {
  // Faults are counted for each kind of operation, so the Create on the next line does not use up
  // one of the two writes.
  fault_.FailNth(FaultOp::kWrite, 2, kDosGeneralFailure);
  FileHandle h = Create("w");
  size_t moved = 9;
  EXPECT_EQ(WriteText(h, "one ", &moved), 0);
  EXPECT_EQ(WriteText(h, "two ", &moved), kDosGeneralFailure);
  EXPECT_EQ(moved, 0u);
  EXPECT_EQ(WriteText(h, "three", &moved), 0);
  // The failed write did not move the pointer, so "three" follows "one " directly.
  EXPECT_EQ(mem_.Contents("w"), "one three");
  // The failed write is counted as well: calls are counted, not successes.
  EXPECT_EQ(fault_.Count(FaultOp::kWrite), 3);
  EXPECT_EQ(fault_.InjectedCount(), 1);

  // After a reset the count starts again, so the armed fault hits once more.
  fault_.ResetCounters();
  EXPECT_EQ(fault_.Count(FaultOp::kWrite), 0);
  EXPECT_EQ(WriteText(h, "a", &moved), 0);
  EXPECT_EQ(WriteText(h, "b", &moved), kDosGeneralFailure);
  fault_.ClearFaults();
  EXPECT_EQ(WriteText(h, "c", &moved), 0);
  EXPECT_EQ(fault_.Close(h), 0);
}

TEST_F(FaultFileSystemTest, StickyReadFaultAndShortRead) {
  mem_.SetContents("r", "0123456789");
  FileHandle h = kNoHandle;
  ASSERT_EQ(fault_.Open("r", FileAccess::kRead, FileSharing::kCompatibility, &h), 0);
  fault_.ShortNth(FaultOp::kRead, 1, 3);
  // With and_after set, the third read and those after it fail, not the third alone.
  fault_.FailNth(FaultOp::kRead, 3, kDosAccessDenied, /*and_after=*/true);
  char buf[16];
  size_t moved = 0;
  ASSERT_EQ(fault_.Read(h, buf, 8, &moved), 0);
  EXPECT_EQ(std::string(buf, moved), "012") << "the short read moves the pointer by 3 only";
  ASSERT_EQ(fault_.Read(h, buf, 4, &moved), 0);
  EXPECT_EQ(std::string(buf, moved), "3456");
  EXPECT_EQ(fault_.Read(h, buf, 4, &moved), kDosAccessDenied);
  EXPECT_EQ(fault_.Read(h, buf, 4, &moved), kDosAccessDenied);
  // The short read counts as injected too, along with the two failures.
  EXPECT_EQ(fault_.InjectedCount(), 3);
  EXPECT_EQ(fault_.Close(h), 0);
}

TEST_F(FaultFileSystemTest, ShortWriteStoresOnlyPartOfTheData) {
  fault_.ShortNth(FaultOp::kWrite, 1, 2);
  FileHandle h = Create("s");
  size_t moved = 0;
  EXPECT_EQ(WriteText(h, "abcdef", &moved), 0);
  // A short write still returns success, so a caller has to compare moved with the length it asked
  // for.
  EXPECT_EQ(moved, 2u);
  EXPECT_EQ(mem_.Contents("s"), "ab");
  EXPECT_EQ(fault_.Close(h), 0);
}

TEST_F(FaultFileSystemTest, FailingOpensOfOnePath) {
  mem_.SetContents("bad", "x");
  mem_.SetContents("good", "y");
  fault_.FailOpenOf("bad", kDosTooManyOpenFiles);
  // Starts as a plausible handle so that the check after the open proves the failing call
  // overwrote it.
  FileHandle h = 42;
  EXPECT_EQ(fault_.Open("bad", FileAccess::kRead, FileSharing::kCompatibility, &h),
            kDosTooManyOpenFiles);
  EXPECT_EQ(h, kNoHandle);
  EXPECT_EQ(fault_.Create("bad", &h), kDosTooManyOpenFiles);
  EXPECT_EQ(mem_.Contents("bad"), "x") << "the failing create did not truncate";
  ASSERT_EQ(fault_.Open("good", FileAccess::kRead, FileSharing::kCompatibility, &h), 0);
  EXPECT_EQ(fault_.Close(h), 0);
  // Create counts as an open: two refused calls on "bad" and one successful open of "good" make 3.
  EXPECT_EQ(fault_.Count(FaultOp::kOpen), 3);
  fault_.ClearFaults();
  ASSERT_EQ(fault_.Open("bad", FileAccess::kRead, FileSharing::kCompatibility, &h), 0);
  EXPECT_EQ(fault_.Close(h), 0);
}

TEST_F(FaultFileSystemTest, PositionedTransferCountsAsSeekAndTransfer) {
  FileHandle h = Create("p");
  fault_.FailNth(FaultOp::kSeek, 1, kDosAccessDenied);
  fault_.ShortNth(FaultOp::kWrite, 1, 2);
  PositionedResult r = fault_.WriteAt(h, 0, "abcd", 4);
  // The injected seek fault comes back in seek_error. The write was not attempted, so the short
  // write armed for the first one is still waiting and takes effect on the next call.
  EXPECT_EQ(r.seek_error, kDosAccessDenied);
  EXPECT_EQ(fault_.Count(FaultOp::kWrite), 0) << "a failed positioning transfers nothing";
  r = fault_.WriteAt(h, 0, "abcd", 4);
  EXPECT_EQ(r.seek_error, 0);
  EXPECT_EQ(r.moved, 2u);
  EXPECT_EQ(mem_.Contents("p"), "ab");
  fault_.FailNth(FaultOp::kRead, 1, kDosGeneralFailure);
  char buf[4];
  EXPECT_EQ(fault_.ReadAt(h, 0, buf, 2).error, kDosGeneralFailure);
  // One for each positioned call: the failed WriteAt, the short WriteAt and the ReadAt.
  EXPECT_EQ(fault_.Count(FaultOp::kSeek), 3);
  EXPECT_EQ(fault_.Close(h), 0);
}

TEST_F(FaultFileSystemTest, FailedCloseStillReleasesTheHandle) {
  fault_.FailNth(FaultOp::kClose, 1, kDosGeneralFailure);
  FileHandle h = Create("c");
  // The wrapper reports a failure although the file beneath was closed, as the handle count shows.
  // Closing again is therefore no retry: it meets a handle that no longer exists.
  EXPECT_EQ(fault_.Close(h), kDosGeneralFailure);
  EXPECT_EQ(mem_.OpenHandleCount(), 0);
  EXPECT_EQ(fault_.Close(h), kDosInvalidHandle);
}

}  // namespace
}  // namespace tarno::platform
