// The version every program of the project reports, and the two options every program
// answers the same way: --help and --version. The version is the project's own, set by
// the build; no program keeps a number of its own.
#ifndef TARNO_PLATFORM_VERSION_H_
#define TARNO_PLATFORM_VERSION_H_

#include <string>
#include <string_view>

namespace tarno::platform {

// The project's version, "0.1" and the like.
const char* ProjectVersion();

// The text of a program's --version: its name, a blank, the version and a line end.
std::string VersionText(std::string_view program);

// Answers --help (prints `help` on standard output) or --version (prints VersionText)
// when either stands among the arguments after argument 0, the first one found winning,
// and returns the exit code then: 0, or 1 when standard output cannot be written.
// Returns -1 when neither was given. Every program asks this before anything else, so
// both work whatever else is wrong with the command line or the machine.
int AnswerHelpOrVersion(int argc, const char* const* argv, std::string_view program,
                        std::string_view help);

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_VERSION_H_
