// The journal: a redo log through which a command's changes reach the files whole or not
// at all, with one sync for a command.
//
// In single-user mode the engine holds every change of a record command in memory
// (engine/pending_images.h); a command that changes more than memory should hold writes the
// images it has so far to the log as it goes, unsynced. CommitEngineFiles appends the rest of
// the command's new record images to the log beside the files (FTJOURNL.JNL) and a commit
// block with the checksum of the whole command, and syncs the log once: that sync is the
// commit. The images reach the data and index files at a checkpoint: after a commit that
// takes the log past kCheckpointLogSize, and at every flush and close. A checkpoint writes
// the latest image of every record in place, syncs each file, then empties the log (a header
// of a new salt) and syncs it. Until then a read of a record the log holds gets its logged image.
//
// On open (and in the verifier) the log beside the files is recovered before anything is
// read: every commit that is complete, checksummed and belongs to the files beside it is
// applied again in order, up to the first that is not; that one and whatever follows it are
// discarded with a report in FTIOERR.OR. A commit is never applied in part. The files are
// synced and the log emptied; a crash during recovery simply recovers again.
//
// A commit belongs to the files it names when every file of its table is there, is a
// record file and its status record's identity and sequence follow on from the commit
// before it in the log that names the file (or from the file itself for the first), and every
// region is one whole record of a file of the table, the records past a file's end following
// on from its end as commits add them. After the commits are read, each file named must stand
// as the first commit naming it found it or as one of the commits leaves it: otherwise the log
// is another set's (a backup restored beside it, another set's files) and is discarded whole.
//
// A journal of either earlier format, left by a crash of an earlier version, is recovered the
// same way, as a log of its one commit: the journal of one commit ("FTJRNL" 0x1A 0x02, applied
// in place before it was emptied), and the previous format ("FTJRNL" 0x1A 0x01, written before
// journals named their set: the same without the file count and the file table, the regions
// following the header at offset 24, each naming its file; DecodeOldJournal), whose files are
// the ones its regions name and which, holding no identity, passes only the checks of a
// region's file and bounds; applied, it is reported as recovered.
//
// Log format (integers little-endian). The header:
//
//   OFFSET  SIZE  DESCRIPTION
//    0      8     magic: "FTJRNL" 0x1A 0x03
//    8      8     salt: a random number chosen each time the log starts empty
//   16      4     CRC-32 of bytes 0 to 15
//   20      ...   blocks, one after the other
//
// A block:
//
//   OFFSET  SIZE  DESCRIPTION
//    0      1     kind: 1 images, 2 commit
//    1      3     zero
//    4      4     the low 32 bits of the log's salt
//    8      4     number of the commit it belongs to: 1 for the first after the header, one
//                 more for each commit after it
//   12      4     body length b, 1 to kMaxBlockBody
//   16      4     count: regions in an images block, files in a commit block
//   20      b     body
//
// The body of an images block: its regions, one after the other:
//
//   OFFSET  SIZE  DESCRIPTION
//    0      1     name length n, 1 to 66
//    1      n     file name beside the log (no '/', not "." or "..", not the log)
//   1+n     8     offset of the region in that file, 0 to kMaxRegionEnd - length
//   9+n     4     length l of the region, 1 to 4096
//   13+n    l     the bytes
//
// The body of a commit block, which ends a commit (after its images blocks, if any):
//
//   OFFSET  SIZE  DESCRIPTION
//    0      4     sequence number of the commit (above every sequence its files hold)
//    4      4     region count of the whole commit, at most kMaxJournalRegions
//    8      ...   the file table, one entry a file the commit changes (count of them)
//   b-4     4     CRC-32 (IEEE) of the salt (8 bytes) followed by every byte of the
//                 commit's blocks before this field
//
// A file of the table:
//
//   OFFSET  SIZE  DESCRIPTION
//    0      1     name length n, 1 to 66
//    1      n     file name beside the log
//   1+n     8     the identity its status record held before the commit
//   9+n     4     the sequence its status record held before the commit
//
// A later image of a record in the log replaces an earlier one. The log ends where a commit
// would begin and the file ends or holds no block of the log's salt and of that commit's
// number or above: a checkpoint empties the log by writing a header of a new salt over the
// old one, and the commits after it write over the old blocks. A log longer than
// kMaxJournalSize (more than any command and checkpoint leave) is discarded whole.
//
// Shared mode writes through and never journals: several programs cannot share one
// journal without a protocol for it, so crash safety is a single-user promise.
#ifndef TARNO_ENGINE_JOURNAL_H_
#define TARNO_ENGINE_JOURNAL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data_file.h"

namespace tarno::engine {

inline constexpr const char* kJournalName = "FTJOURNL.JNL";
inline constexpr uint8_t kJournalMagic[8] = {'F', 'T', 'J', 'R', 'N', 'L', 0x1A, 0x03};
// The magics of the earlier formats: the journal of one commit, and the previous format.
inline constexpr uint8_t kOneCommitJournalMagic[8] = {'F', 'T', 'J', 'R', 'N', 'L', 0x1A, 0x02};
inline constexpr uint8_t kOldJournalMagic[8] = {'F', 'T', 'J', 'R', 'N', 'L', 0x1A, 0x01};
inline constexpr size_t kOldJournalHeaderSize = 24;
inline constexpr size_t kJournalHeaderSize = 20;
inline constexpr size_t kJournalBlockHeaderSize = 20;
inline constexpr size_t kJournalCommitFixedSize = 8;    // plus the file table and checksum
inline constexpr size_t kJournalFileEntrySize = 13;     // plus the name
inline constexpr size_t kJournalRegionHeaderSize = 13;  // plus the name
inline constexpr size_t kJournalChecksumSize = 4;
inline constexpr uint8_t kImagesBlock = 1;
inline constexpr uint8_t kCommitBlock = 2;
inline constexpr uint32_t kMaxJournalFiles = 1u << 16;
inline constexpr uint32_t kMaxJournalRegions = 1u << 24;
inline constexpr size_t kMaxRegionLength = kMaxRecordSize;
// Room for a commit block of kMaxJournalFiles entries; an images block is about 1 MB.
inline constexpr size_t kMaxBlockBody = size_t{8} << 20;
// No engine file reaches past 2^31 records of 4096 bytes.
inline constexpr int64_t kMaxRegionEnd = (int64_t{1} << 31) * kMaxRecordSize;
// A commit that leaves the log longer than this is followed by a checkpoint.
inline constexpr int64_t kCheckpointLogSize = int64_t{16} << 20;
// No log is longer: a command whose images would take it further fails (101).
inline constexpr int64_t kMaxJournalSize = int64_t{1} << 34;
static_assert(kJournalHeaderSize == 8 + 8 + 4);
static_assert(kJournalBlockHeaderSize == 1 + 3 + 4 + 4 + 4 + 4);
static_assert(kJournalFileEntrySize == 1 + 8 + 4);
static_assert(kJournalRegionHeaderSize == 1 + 8 + 4);
static_assert(kFileNameMax <= 255, "a name length is one byte");

// Commits every change the open files hold (single-user mode): the images and a commit
// block appended to the log, the log synced, a checkpoint when the log has grown past
// kCheckpointLogSize. Does nothing in shared mode or when nothing changed. Runs under
// RetryOrFail as the data-file operations do: a failure ends the program, and the log left
// behind is recovered at the next open. The application calls it after every record
// command; the flush and close operations of both file kinds call it and then checkpoint.
void CommitEngineFiles();

// Abandons the command in progress (single-user mode): every change the open files hold
// is dropped, the cached pages with it, each file's status record is read again from the
// disk (an index's root with it) and every index position is cleared, so the files and
// the engine stand as at the last commit. Does nothing in shared mode, where every change
// is already on the disk. Runs under RetryOrFail as the data-file operations do.
void DiscardEngineChanges();

// What recovery found beside a file.
struct JournalRecovery {
  enum class Outcome {
    kNone,       // no journal, or an empty one
    kApplied,    // every commit of the log was applied again and the log emptied
    kDiscarded,  // a commit that is incomplete, damaged or not of these files was emptied
                 // with what followed it, with a report line (`commits` were applied first)
    kFailed,     // the journal or a file could not be read or written: `error`
    kBusy,       // another program holds the journal or a file of it: left alone
  };
  Outcome outcome = Outcome::kNone;
  int error = 0;     // DOS code, or 100 / 101 for a failed or short read / write
  std::string file;  // the file concerned by the failure
  std::string detail;
  uint32_t sequence = 0;  // of the last commit applied
  uint32_t commits = 0;   // commits applied
  uint32_t regions = 0;   // regions written
};

// Recovers the journal in the directory of `file_path` (which itself need not exist),
// holding that folder's set meanwhile (engine/set_lock.h): a set another program holds
// is left alone (kBusy). Never takes the fatal path and keeps no engine state; the
// engine's opens, the verifier and the tools all recover through it. Run it only while
// no file of that directory is open in this program (the engine's opens check that
// themselves).
JournalRecovery RecoverJournal(const std::string& file_path);

// A file of a commit's table: its name and its identity as the commit found it.
struct JournalFile {
  std::string name;
  FileIdentity before;
};

// One changed region, as the log holds it.
struct JournalRegion {
  std::string name;
  int64_t offset = 0;
  std::vector<uint8_t> bytes;
};

struct JournalCommit {
  uint32_t sequence = 0;
  std::vector<JournalFile> files;
  std::vector<JournalRegion> regions;
};

struct Journal {
  uint64_t salt = 0;
  std::vector<JournalCommit> commits;
};

// The log bytes of `journal`: the header, then for each commit one images block (none for a
// commit without regions) and its commit block.
std::string EncodeJournal(const Journal& journal);
// Decodes a whole log; false with the reason in *why at the first block that is cut short,
// damaged or not sane (the commits before it are in *journal). Checks lengths, counts, names,
// offsets and the checksums; never reads past `bytes`.
bool DecodeJournal(const std::string& bytes, Journal* journal, std::string* why);
// The bytes of a journal of one commit (the format before the log) holding `commit`, for
// tests of its recovery.
std::string EncodeOneCommitJournal(const JournalCommit& commit);

// Whether `bytes` begin with the previous format's magic.
bool IsOldJournal(const std::string& bytes);
// Decodes a whole journal of the previous format into *commit (its file table the files its
// regions name, with no identity); false with the reason in *why.
bool DecodeOldJournal(const std::string& bytes, JournalCommit* commit, std::string* why);

// The table entry of the record file at `path` as it stands on disk, named by its base
// name (for tools and tests that write a journal of their own); false when it cannot be
// read.
bool DescribeJournalFile(const std::string& path, JournalFile* file);

// CRC-32 (IEEE, reflected, as zlib computes it).
uint32_t Crc32(const uint8_t* data, size_t size);

}  // namespace tarno::engine

#endif  // TARNO_ENGINE_JOURNAL_H_
