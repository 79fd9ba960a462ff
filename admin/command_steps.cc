/*
 * Opens a data set for a command in a fixed order: resolve the paths, check the folder, take the
 * hold, recover the journal. Each step relies on the one before, and the first that fails writes
 * its reason and gives the exit code. What the steps find is gathered in the caller's OpenedSet,
 * whose hold stays in force until that object goes. The remaining functions turn recovery results
 * and code page 437 text into messages.
 */
#include "admin/command_steps.h"

#include "platform/cp437.h"
#include "platform/files/host_paths.h"

namespace tarno::admin {

// Callers test for a result of 0 or more to stop, so -1 must stay distinct from every exit code.
// Keep `set` alive as long as the files are worked on, because its destructor gives up the hold.
int OpenSetForCommand(const std::string& data, DataSetHold::Mode mode, FolderUse use,
                      OpenedSet* set, TextSink& err) {
  std::string why;
  if (!ResolveDataSet(data, &set->paths, &why)) {
    PutLine(err, why);
    return kExitUnusable;
  }
  const DataSetPaths& p = set->paths;
  const platform::PathKind folder = platform::PathKindOf(p.folder);
  // With no folder there is nothing to lock or recover: the command goes on with an empty hold and
  // a default journal result.
  if (folder == platform::PathKind::kNone && use == FolderUse::kMayBeCreated) return -1;
  if (folder != platform::PathKind::kDirectory) {
    PutLine(err, p.folder + (folder == platform::PathKind::kNone ? " does not exist"
                                                                 : " is not a folder"));
    return kExitUnusable;
  }
  if (use == FolderUse::kExisting && platform::PathKindOf(p.data) == platform::PathKind::kNone) {
    // Shows the file name without its folder: for "/w/TARNO1.DAT" the last slash is at 2, so the
    // text from 3 on is used.
    PutLine(err, p.folder + " holds no data file " + p.data.substr(p.data.rfind('/') + 1));
    return kExitUnusable;
  }
  switch (set->hold.Take(p, mode)) {
    case DataSetHold::Outcome::kHeld:
      break;
    case DataSetHold::Outcome::kBusy:
      PutLine(err, set->hold.why() + ": nothing was done");
      return kExitInUse;
    case DataSetHold::Outcome::kUnusable:
      PutLine(err, set->hold.why());
      return kExitUnusable;
  }
  // Recovery can write to the files, so it comes after the hold. It also runs for commands that
  // only read, which otherwise would see the set without the commits the journal still carries.
  set->journal = engine::RecoverJournal(p.data);
  using Outcome = engine::JournalRecovery::Outcome;
  if (set->journal.outcome == Outcome::kBusy) {
    PutLine(err, p.folder + " is in use by another program: nothing was done");
    return kExitInUse;
  }
  if (set->journal.outcome == Outcome::kFailed) {
    PutLine(err, JournalNote(set->journal));
    return kExitFailed;
  }
  return -1;
}

std::string JournalNote(const engine::JournalRecovery& j) {
  using Outcome = engine::JournalRecovery::Outcome;
  switch (j.outcome) {
    case Outcome::kNone:
      return "";
    case Outcome::kApplied:
      return "a journal left by a command that was stopped after it committed was applied (" +
             std::to_string(j.regions) + " records written again)";
    case Outcome::kDiscarded:
      // Two cases share this outcome. With 2 commits and 5 regions the text says that the held
      // commands were applied, 5 records written again, and the rest discarded; with 0 commits it
      // says only that a half-written journal was discarded.
      return (j.commits > 0 ? "the commands a journal held were applied (" +
                                  std::to_string(j.regions) + " records written again), and " +
                                  "what followed them "
                            : std::string("a journal left half-written by a command that was "
                                          "stopped before it committed ")) +
             "was discarded (" + j.detail + "): the files are as the command before it left them";
    case Outcome::kFailed:
      return "the journal beside the files cannot be recovered: " + j.detail + " (" + j.file +
             ", " + DosErrorText(j.error) + ")";
    case Outcome::kBusy:
      return "the journal is held by another program";
  }
  return "";
}

void PutLine(TextSink& sink, const std::string& line) { sink.Put(line + "\n"); }

std::string Quoted(const std::string& cp437) {
  std::string out = "\"";
  size_t end = cp437.size();
  while (end > 0 && cp437[end - 1] == ' ') --end;
  // The cast matters where char is signed: a code above 127 would otherwise be negative instead of
  // an index from 128 to 255.
  for (size_t i = 0; i < end; ++i)
    out.append(platform::Cp437ToUtf8(static_cast<uint8_t>(cp437[i])));
  return out + "\"";
}

}  // namespace tarno::admin
