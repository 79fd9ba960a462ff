// The journal's steps inside the engine's operations (engine/journal.h).
#ifndef TARNO_ENGINE_JOURNAL_INTERNAL_H_
#define TARNO_ENGINE_JOURNAL_INTERNAL_H_

#include <cstdint>

namespace tarno::engine {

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

// After the last file of the directory of `name` has closed (single-user mode): removes
// the journal there when it is empty, so a closed set leaves only its own files.
void ReleaseJournal(const char* name);

// Forgets the journals' bookkeeping (registered with the start-up table's test resets).
void ResetJournalForTest();

}  // namespace tarno::engine

#endif  // TARNO_ENGINE_JOURNAL_INTERNAL_H_
