// The program's command line as the program sees it: argument 0 is the program path,
// then the arguments that are not front-end options.
#ifndef TARNO_PLATFORM_ARGUMENTS_H_
#define TARNO_PLATFORM_ARGUMENTS_H_

#include <string>
#include <vector>

namespace tarno::platform {

void SetProgramArguments(std::vector<std::string> args);
const std::vector<std::string>& ProgramArguments();

// True when some argument after the program path is one or two dashes followed by this
// option name, letter case ignored: HasOption("LCD") for "-lcd" or "--LCD".
bool HasOption(const char* name);

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_ARGUMENTS_H_
