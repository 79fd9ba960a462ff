/*
 * Raises the open-file limit at start-up and puts it back at exit; the initialiser and the exit
 * routine share the start limit through one static state.
 */
#include "support/dos_init.h"

#include "platform/exit.h"
#include "platform/files/file_limits.h"

namespace tarno::support {
namespace {

struct HandleTableState {
  int start_limit = -1;  // the open-file limit the process started with
};

HandleTableState& State() {
  static HandleTableState state;
  return state;
}

constexpr int kWantedOpenFiles = 255;

void RestoreHandleTable() {
  if (State().start_limit > 0) platform::SetOpenFileLimit(State().start_limit);
}

}  // namespace

void HandleTableModuleWork() {
  State().start_limit = platform::OpenFileLimit();
  // A limit of 255 or more stays as it is, and -1 or 0 is neither raised nor restored.
  if (State().start_limit > 0 && State().start_limit < kWantedOpenFiles) {
    platform::SetOpenFileLimit(kWantedOpenFiles);
  }
  platform::RegisterExitRoutine("handle table", RestoreHandleTable);
}

void MemoryModuleWork() {}

void BreakModuleWork() {}

}  // namespace tarno::support
