// The journal: how a command's changes reach the files whole or not at all.
//
// In single-user mode the engine holds every change of a record command in memory
// (engine/pending_images.h). CommitEngineFiles makes them durable in three steps:
//   1. the new image of every changed record of every open file of a directory goes into
//      the journal beside the files (FTJOURNL.JNL), which is then synced; creating the
//      journal also syncs the directory, so its entry survives a crash;
//   2. the images are written in place and each changed file is synced;
//   3. the journal is emptied (not synced: applying it again is harmless).
// The journal stays open from step 1 to 3, so another program never reads it half made.
// That is at most three fdatasync calls for a command on a data file and its index.
//
// On open (and in the verifier) a journal beside the files is recovered before anything
// is read: a complete one that belongs to the files beside it is applied again and
// emptied; anything else is discarded with a report in FTIOERR.OR and never applied in
// part. Either way the files are as one whole command left them. It is a redo journal:
// it holds the new images, so recovery only ever writes forward, and a crash during
// recovery simply recovers again.
//
// A journal belongs to the files it names when its length and checksum hold, every file of
// its file table is there, is a record file and stands exactly as the commit found it or
// as the commit leaves it (the identity and sequence of its status record, data_file.h,
// equal the table's or those of the status record the journal holds for it), and every
// region is one whole record of a file of the table, the records past a file's end
// following on from its end as a commit adds them. A journal beside a restored backup or
// beside another set's files is discarded ("journal of another set discarded"), as is one
// naming records far past a file's end.
//
// Journal format (integers little-endian):
//
//   OFFSET  SIZE  DESCRIPTION
//    0      8     magic: "FTJRNL" 0x1A 0x02
//    8      4     sequence number of the commit (above every sequence its files hold)
//   12      4     region count, at most kMaxJournalRegions
//   16      8     total length of the journal in bytes, checksum included
//   24      4     file count, 1 to kMaxJournalFiles
//   28      ...   the file table, then the regions, one after the other
//   end-4   4     CRC-32 (IEEE) of every byte before it
//
// A file of the table (every file of the folder the program had open at the commit):
//
//   OFFSET  SIZE  DESCRIPTION
//    0      1     name length n, 1 to 66
//    1      n     file name beside the journal (no '/', not "." or "..", not the journal)
//   1+n     8     the identity its status record held before the commit
//   9+n     4     the sequence its status record held before the commit
//
// A region:
//
//   OFFSET  SIZE  DESCRIPTION
//    0      1     name length n, 1 to 66
//    1      n     the name of a file of the table
//   1+n     8     offset of the region in that file, 0 to kMaxRegionEnd - length
//   9+n     4     length l of the region, 1 to 4096
//   13+n    l     the bytes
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
inline constexpr uint8_t kJournalMagic[8] = {'F', 'T', 'J', 'R', 'N', 'L', 0x1A, 0x02};
inline constexpr size_t kJournalHeaderSize = 28;
inline constexpr size_t kJournalFileEntrySize = 13;     // plus the name
inline constexpr size_t kJournalRegionHeaderSize = 13;  // plus the name
inline constexpr size_t kJournalChecksumSize = 4;
inline constexpr uint32_t kMaxJournalFiles = 1u << 16;
inline constexpr uint32_t kMaxJournalRegions = 1u << 24;
inline constexpr size_t kMaxRegionLength = kMaxRecordSize;
// No engine file reaches past 2^31 records of 4096 bytes.
inline constexpr int64_t kMaxRegionEnd = (int64_t{1} << 31) * kMaxRecordSize;
inline constexpr int64_t kMaxJournalSize = int64_t{1} << 30;
static_assert(kJournalHeaderSize == 8 + 4 + 4 + 8 + 4);
static_assert(kJournalFileEntrySize == 1 + 8 + 4);
static_assert(kJournalRegionHeaderSize == 1 + 8 + 4);
static_assert(kFileNameMax <= 255, "a name length is one byte");

// Commits every change the open files hold (single-user mode): journal, in place, journal
// emptied, as above. Does nothing in shared mode or when nothing changed. Runs under
// RetryOrFail as the data-file operations do: a failure ends the program, and the journal
// left behind is recovered at the next open. The application calls it after every record
// command; the flush and close operations of both file kinds call it too.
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
    kApplied,    // a complete journal was applied again and emptied
    kDiscarded,  // an incomplete or damaged journal was emptied, with a report line
    kFailed,     // the journal or a file could not be read or written: `error`
    kBusy,       // another program holds the journal or a file of it: left alone
  };
  Outcome outcome = Outcome::kNone;
  int error = 0;     // DOS code, or 100 / 101 for a failed or short read / write
  std::string file;  // the file concerned by the failure
  std::string detail;
  uint32_t sequence = 0;
  uint32_t regions = 0;
};

// Recovers the journal in the directory of `file_path` (which itself need not exist),
// holding that folder's set meanwhile (engine/set_lock.h): a set another program holds
// is left alone (kBusy). Never takes the fatal path and keeps no engine state; the
// engine's opens, the verifier and the tools all recover through it. Run it only while
// no file of that directory is open in this program (the engine's opens check that
// themselves).
JournalRecovery RecoverJournal(const std::string& file_path);

// A file of the journal's table: its name and its identity as the commit found it.
struct JournalFile {
  std::string name;
  FileIdentity before;
};

// One changed region, as the journal holds it.
struct JournalRegion {
  std::string name;
  int64_t offset = 0;
  std::vector<uint8_t> bytes;
};

struct Journal {
  uint32_t sequence = 0;
  std::vector<JournalFile> files;
  std::vector<JournalRegion> regions;
};

// The journal bytes for a commit.
std::string EncodeJournal(const Journal& journal);
// Decodes a whole journal; false with the reason in *why when it is incomplete, damaged
// or not sane. Checks lengths, counts, names, offsets and the checksum; never reads past
// `bytes`.
bool DecodeJournal(const std::string& bytes, Journal* journal, std::string* why);

// The table entry of the record file at `path` as it stands on disk, named by its base
// name (for tools and tests that write a journal of their own); false when it cannot be
// read.
bool DescribeJournalFile(const std::string& path, JournalFile* file);

// CRC-32 (IEEE, reflected, as zlib computes it).
uint32_t Crc32(const uint8_t* data, size_t size);

}  // namespace tarno::engine

#endif  // TARNO_ENGINE_JOURNAL_H_
