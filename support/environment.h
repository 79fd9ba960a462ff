// The environment and the command line as the rest of the run time reads them.
#ifndef TARNO_SUPPORT_ENVIRONMENT_H_
#define TARNO_SUPPORT_ENVIRONMENT_H_

#include <cstddef>
#include <string>

namespace tarno::support {

// Longest environment value handed out; a longer one is cut to this length.
inline constexpr size_t kEnvTextMax = 255;

// The value of an environment variable, or the empty text when it is not set.
std::string GetEnvText(const std::string& name);

// Number of command-line arguments, the program path (argument 0) included.
int ArgCount();

// The n-th argument (0 = the program path); empty when n is out of range.
std::string ArgText(int n);

}  // namespace tarno::support

#endif  // TARNO_SUPPORT_ENVIRONMENT_H_
