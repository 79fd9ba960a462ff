// The journal's steps inside the engine's operations (engine/journal.h).
#ifndef TARNO_ENGINE_JOURNAL_INTERNAL_H_
#define TARNO_ENGINE_JOURNAL_INTERNAL_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace tarno::engine {

struct OpenFileEntry;

// A file's pending images of one command past this many bytes go on to the log, unsynced,
// so that a command holds at most this much of each file in memory.
inline constexpr size_t kSpillBytes = size_t{8} << 20;

// Writes the file's pending images to the log of its directory as part of the command in
// progress (not synced: only the commit makes them count) and keeps where each went.
void SpillImages(OpenFileEntry& file);

// Reads the image at `offset` of the file's log into `buffer` (record_size bytes); a
// failure latches its error.
void ReadLoggedImage(const OpenFileEntry& file, int64_t offset, void* buffer);

// The checkpoint of the directory of `name` (after its commit): every image its log holds
// written in place, the files synced, then the log emptied and synced.
void CheckpointStep(const char* name);

// The commit without the wrapper: returns at once while an error is latched, latches the
// first failure itself.
void CommitStep();

// Before a create or open: recovers the journal beside `name` unless a file of that
// directory is already open here. A journal that cannot be read or applied latches its
// error (fatal).
void RecoverBeforeOpen(const char* name);

// A file was opened whose status record holds `sequence`: every later commit numbers
// itself above it.
void NoteCommitSequence(uint32_t sequence);

// After the last file of the directory of `name` has closed (single-user mode): closes the
// log there and removes it when it is empty, so a closed set leaves only its own files.
void ReleaseJournal(const char* name);

// A region of a journal, handed over as it is read: its file's name, offset and bytes.
using JournalRegionSink =
    std::function<void(const std::string& name, int64_t offset, const uint8_t* bytes, size_t n)>;

// Reads the `count` regions that fill p[0, end) (name length, name, offset, length, bytes),
// each handed to `sink` and its name added to *named; false with the reason in *why
// (`which` names what holds them).
bool ParseJournalRegions(const uint8_t* p, size_t end, uint32_t count, const std::string& which,
                         const JournalRegionSink& sink, std::set<std::string>* named,
                         std::string* why);

// Whether a journal may name `name`: a plain file name beside it, not the journal itself.
bool SaneJournalName(const std::string& name);

// Forgets the journals' bookkeeping (registered with the start-up table's test resets).
void ResetJournalForTest();

}  // namespace tarno::engine

#endif  // TARNO_ENGINE_JOURNAL_INTERNAL_H_
