// Steps of the error discipline that only the engine's own files use.
#ifndef TARNO_ENGINE_ERRORS_INTERNAL_H_
#define TARNO_ENGINE_ERRORS_INTERNAL_H_

namespace tarno::engine {

// Shared mode, after 1000 failed attempts of an index operation: asks on row 1 whether to
// retry ('R' or 'r', true) or abort ('A' or 'a', false), and clears the row again.
bool AskLockedIndexRetry();

// Writes a report of what recovery did with a journal (`what`: "discarded", or "recovered"
// for one of the previous format applied) to FTIOERR.OR, replacing any earlier report: the
// time, the reason and the journal's name. Failures are silent.
void WriteJournalReport(const char* journal_name, const char* what, const char* reason);

}  // namespace tarno::engine

#endif  // TARNO_ENGINE_ERRORS_INTERNAL_H_
