/*
 * Builds the version line from the TARNO_VERSION macro and scans a program's arguments for the two
 * common options, writing the matching text to standard output and turning the outcome into an
 * exit code.
 */
#include "platform/version.h"

#include <cstdio>
#include <cstring>

#ifndef TARNO_VERSION
#error "the build sets TARNO_VERSION from the project's version"
#endif

namespace tarno::platform {

const char* ProjectVersion() { return TARNO_VERSION; }

std::string VersionText(std::string_view program) {
  return std::string(program) + " " + ProjectVersion() + "\n";
}

int AnswerHelpOrVersion(int argc, const char* const* argv, std::string_view program,
                        std::string_view help) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) continue;
    std::string text;
    if (std::strcmp(argv[i], "--help") == 0) {
      text = help;
    } else if (std::strcmp(argv[i], "--version") == 0) {
      text = VersionText(program);
    } else {
      continue;
    }
    // A closed or full standard output is a failure, not a silent success.
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // fwrite may only fill the buffer, so an unwritable output can first show when fflush runs;
    // both must succeed for 0.
    return written && std::fflush(stdout) == 0 ? 0 : 1;
  }
  return -1;
}

}  // namespace tarno::platform
