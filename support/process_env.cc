#include "support/process_env.h"

#include <cstring>

namespace tarno::support {
namespace {

struct ProcessEnv {
  uint8_t* space = nullptr;
  bool inherited = false;
  ProgramPathParts program;
  std::string search_path;
  std::string data_path;
};

ProcessEnv& E() {
  static ProcessEnv env;
  return env;
}

std::string FieldText(int offset, size_t width) {
  const uint8_t* s = SharedSpace();
  if (s == nullptr) return {};
  const char* p = reinterpret_cast<const char*>(s + offset);
  return std::string(p, strnlen(p, width));
}

}  // namespace

uint8_t* SharedSpace() { return E().space; }
void SetSharedSpace(uint8_t* space) { E().space = space; }
bool SharedSpaceInherited() { return E().inherited; }
void SetSharedSpaceInherited(bool inherited) { E().inherited = inherited; }

std::string OperatorName() { return FieldText(kSpaceOperatorName, 8); }
uint8_t OperatorAccessLevel() {
  const uint8_t* s = SharedSpace();
  return s == nullptr ? 0 : s[kSpaceAccessLevel];
}

const ProgramPathParts& ProgramPath() { return E().program; }
void SetProgramPath(ProgramPathParts parts) { E().program = std::move(parts); }

const std::string& FileSearchPath() { return E().search_path; }
void SetFileSearchPath(std::string path) { E().search_path = std::move(path); }

const std::string& DataPath() { return E().data_path; }
void SetDataPath(std::string path) {
  // Kept without a trailing '/' (the root excepted), so that names join on one '/'.
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.size() <= kDosPathMax) E().data_path = std::move(path);
}

void ResetProcessEnvForTest() { E() = ProcessEnv(); }

}  // namespace tarno::support
