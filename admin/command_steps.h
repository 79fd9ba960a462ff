// The steps every administration command begins with, and small helpers they share.
#ifndef TARNO_ADMIN_COMMAND_STEPS_H_
#define TARNO_ADMIN_COMMAND_STEPS_H_

#include <string>

#include "admin/data_set.h"
#include "admin/text_io.h"
#include "engine/journal.h"

namespace tarno::admin {

struct OpenedSet {
  DataSetPaths paths;
  DataSetHold hold;
  engine::JournalRecovery journal;
};

enum class FolderUse {
  kExisting,      // the folder and its data file must be there
  kMayBeCreated,  // a missing folder is fine (import makes it)
};

// Resolves the folder, checks it, takes the hold and recovers a journal beside the files.
// Returns -1 when the command shall go on; otherwise the exit code, after writing why to
// `err`. A journal that cannot be recovered stops the command.
int OpenSetForCommand(const std::string& data, DataSetHold::Mode mode, FolderUse use,
                      OpenedSet* set, TextSink& err);

// What recovery did, in a sentence; empty when there was no journal.
std::string JournalNote(const engine::JournalRecovery& journal);

// Writes the text and a line feed.
void PutLine(TextSink& sink, const std::string& line);

// A code page 437 text (a NAME, a key) as UTF-8, blanks at its end dropped, in quotes.
std::string Quoted(const std::string& cp437);

}  // namespace tarno::admin

#endif  // TARNO_ADMIN_COMMAND_STEPS_H_
