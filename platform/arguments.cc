/*
 * Keeps the command line in one process-wide list: SetProgramArguments replaces it whole, and the
 * other functions read it live.
 */
#include "platform/arguments.h"

#include <strings.h>

namespace tarno::platform {
namespace {

struct ArgumentsState {
  std::vector<std::string> args{"tarno"};
};

ArgumentsState& State() {
  static ArgumentsState state;
  return state;
}

}  // namespace

void SetProgramArguments(std::vector<std::string> args) {
  // The list never becomes empty, so argument 0 can be read without a check.
  if (args.empty()) args.emplace_back("tarno");
  State().args = std::move(args);
}

const std::vector<std::string>& ProgramArguments() { return State().args; }

bool HasOption(const char* name) {
  const auto& args = State().args;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Options begin with one or two dashes; a leading '/' starts an absolute path.
    size_t skip = 0;
    if (a.size() > 1 && a[0] == '-') skip = (a[1] == '-') ? 2 : 1;
    // The whole name must match: "-lcd2" does not answer to "LCD".
    if (skip > 0 && strcasecmp(a.c_str() + skip, name) == 0) return true;
  }
  return false;
}

}  // namespace tarno::platform
