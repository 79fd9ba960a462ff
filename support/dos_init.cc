#include "support/dos_init.h"

#include "platform/exit.h"
#include "platform/files/file_limits.h"

namespace tarno::support {
namespace {

constexpr int kWantedOpenFiles = 255;
int g_start_limit = -1;

void RestoreHandleTable() {
  if (g_start_limit > 0) platform::SetOpenFileLimit(g_start_limit);
}

}  // namespace

void HandleTableModuleWork() {
  g_start_limit = platform::OpenFileLimit();
  if (g_start_limit > 0 && g_start_limit < kWantedOpenFiles) {
    platform::SetOpenFileLimit(kWantedOpenFiles);
  }
  platform::RegisterExitRoutine("handle table", RestoreHandleTable);
}

void MemoryModuleWork() {}

void BreakModuleWork() {}

}  // namespace tarno::support
