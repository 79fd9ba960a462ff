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
// is read: a complete one (its length and checksum hold, every region names a record file
// beside it and is one whole record of it) is applied again and emptied; anything else is discarded
// with a line in the report file FTIOERR.OR and never applied in part. Either way the files are as
// one whole command left them. It is a redo journal: it holds the new images, so recovery only ever
// writes forward, and a crash during recovery simply recovers again.
//
// Journal format (integers little-endian):
//
//   OFFSET  SIZE  DESCRIPTION
//    0      8     magic: "FTJRNL" 0x1A 0x01
//    8      4     sequence number of the commit (counts up within a run)
//   12      4     region count, at most kMaxJournalRegions
//   16      8     total length of the journal in bytes, checksum included
//   24      ...   the regions, one after the other
//   end-4   4     CRC-32 (IEEE) of every byte before it
//
// A region:
//
//   OFFSET  SIZE  DESCRIPTION
//    0      1     name length n, 1 to 66
//    1      n     file name beside the journal (no '/', not "." or "..")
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
inline constexpr uint8_t kJournalMagic[8] = {'F', 'T', 'J', 'R', 'N', 'L', 0x1A, 0x01};
inline constexpr size_t kJournalHeaderSize = 24;
inline constexpr size_t kJournalRegionHeaderSize = 13;  // plus the name
inline constexpr size_t kJournalChecksumSize = 4;
inline constexpr uint32_t kMaxJournalRegions = 1u << 24;
inline constexpr size_t kMaxRegionLength = kMaxRecordSize;
// No engine file reaches past 2^31 records of 4096 bytes.
inline constexpr int64_t kMaxRegionEnd = (int64_t{1} << 31) * kMaxRecordSize;
inline constexpr int64_t kMaxJournalSize = int64_t{1} << 30;
static_assert(kJournalHeaderSize == 8 + 4 + 4 + 8);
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

// Recovers the journal in the directory of `file_path` (which itself need not exist).
// Never takes the fatal path and keeps no engine state; the engine's opens, the verifier
// and the tools all recover through it. Run it only while no file of that directory is
// open in this program (the engine's opens check that themselves).
JournalRecovery RecoverJournal(const std::string& file_path);

// One changed region, as the journal holds it.
struct JournalRegion {
  std::string name;
  int64_t offset = 0;
  std::vector<uint8_t> bytes;
};

// The journal bytes for a commit.
std::string EncodeJournal(uint32_t sequence, const std::vector<JournalRegion>& regions);
// Decodes a whole journal; false with the reason in *why when it is incomplete, damaged
// or not sane. Checks lengths, counts, names, offsets and the checksum; never reads past
// `bytes`.
bool DecodeJournal(const std::string& bytes, uint32_t* sequence,
                   std::vector<JournalRegion>* regions, std::string* why);

// CRC-32 (IEEE, reflected, as zlib computes it).
uint32_t Crc32(const uint8_t* data, size_t size);

}  // namespace tarno::engine

#endif  // TARNO_ENGINE_JOURNAL_H_
