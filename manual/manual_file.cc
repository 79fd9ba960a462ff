#include "manual/manual_file.h"

#include "platform/exit.h"

namespace tarno::manual {
namespace {

// Placeholder: closes the manual file and frees its buffers once there are any.
void CloseManual() {}

}  // namespace

void ManualModuleWork() { platform::RegisterExitRoutine("manual", CloseManual); }

// Placeholder until the manual file reader is built.
bool LoadManual(std::string_view) { return false; }

}  // namespace tarno::manual
