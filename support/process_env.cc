/*
 * Holds one process-wide record that the getters and setters read and replace without any locking.
 * The shared space is kept only as a raw pointer, so its bytes are read afresh at each call and
 * whoever set it must keep it alive.
 */
#include "support/process_env.h"

#include <cstring>

#include "support/modules.h"

namespace tarno::support {
namespace {

struct ProcessEnv {
  uint8_t* space = nullptr;
  bool inherited = false;
  ProgramPathParts program;
  std::string search_path;
  std::string data_path;
};

// Built on first use, so it is ready even for a caller in another file's static initialiser.
ProcessEnv& State() {
  static ProcessEnv state;
  return state;
}

std::string FieldText(int offset, size_t width) {
  const uint8_t* s = SharedSpace();
  if (s == nullptr) return {};
  const char* p = reinterpret_cast<const char*>(s + offset);
  // The bound stops the read at the field's end when the text fills it with no zero byte.
  return std::string(p, strnlen(p, width));
}

}  // namespace

uint8_t* SharedSpace() { return State().space; }
void SetSharedSpace(uint8_t* space) { State().space = space; }
bool SharedSpaceInherited() { return State().inherited; }
void SetSharedSpaceInherited(bool inherited) { State().inherited = inherited; }

std::string OperatorName() { return FieldText(kSpaceOperatorName, 8); }
uint8_t OperatorAccessLevel() {
  const uint8_t* s = SharedSpace();
  return s == nullptr ? 0 : s[kSpaceAccessLevel];
}

const ProgramPathParts& ProgramPath() { return State().program; }
void SetProgramPath(ProgramPathParts parts) { State().program = std::move(parts); }

const std::string& FileSearchPath() { return State().search_path; }
void SetFileSearchPath(std::string path) { State().search_path = std::move(path); }

const std::string& DataPath() { return State().data_path; }
void SetDataPath(std::string path) {
  // Kept without a trailing '/' (the root excepted), so that names join on one '/'.
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // Measured after the slashes are gone; a path still too long leaves the former one in place.
  if (path.size() <= kDosPathMax) State().data_path = std::move(path);
}

void ResetProcessEnvForTest() { State() = ProcessEnv(); }

namespace {
[[maybe_unused]] const bool kResetRegistered =
    RegisterTestReset(Module::kSharedSpace, ResetProcessEnvForTest);
}  // namespace

}  // namespace tarno::support
