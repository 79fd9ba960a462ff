#include "support/environment.h"

#include "platform/arguments.h"
#include "platform/files/host_paths.h"

namespace tarno::support {

std::string GetEnvText(const std::string& name) {
  // A name with a NUL in it would be looked up as a shorter, different name.
  if (name.empty() || name.find('\0') != std::string::npos) return {};
  std::string value = platform::ProcessEnvValue(name.c_str());
  if (value.size() > kEnvTextMax) value.resize(kEnvTextMax);
  return value;
}

int ArgCount() { return static_cast<int>(platform::ProgramArguments().size()); }

std::string ArgText(int n) {
  const auto& args = platform::ProgramArguments();
  if (n < 0 || static_cast<size_t>(n) >= args.size()) return {};
  return args[static_cast<size_t>(n)];
}

}  // namespace tarno::support
