// Start-up of the platform layer, before any module of the program runs: reads the
// front-end options from the command line, chooses and installs the terminal or the
// headless front end, fixes the screen size and hands the remaining arguments to the
// program.
#ifndef TARNO_PLATFORM_LAUNCH_H_
#define TARNO_PLATFORM_LAUNCH_H_

#include <string>
#include <vector>

namespace tarno::platform {

struct LaunchOptions {
  bool headless = false;
  std::string keys_file;                  // --keys FILE ("-" reads standard input)
  int rows = 25;                          // --rows N (headless only)
  std::string clock;                      // --clock 2026-12-21T13:05:07 (headless only)
  std::string screen_out;                 // --screen-out DIR
  std::string tones_out;                  // --tones-out FILE
  std::vector<std::string> unknown_long;  // other --name arguments (refused with --headless)
  std::vector<std::string> program_args;  // argument 0 and everything not a front-end option
};

// Splits the command line. False with a message for a malformed front-end option, and
// with --headless for any --name it does not know (a mistyped option must not slip into
// a scripted run unnoticed). Any other argument, the program's own single-dash options
// included, is passed on untouched.
bool ParseLaunchOptions(int argc, const char* const* argv, LaunchOptions* options,
                        std::string* error);

// Who is starting: the name every message starts with, the usage lines (printed after a
// refusal, and first by --help) and the rest of --help (the options one a line, the files
// looked for, the exit codes).
struct LaunchProgram {
  const char* name;
  const char* usage;
  std::string help = {};
  // Run once the command line is read and before the front end takes the screen, with the
  // program's arguments (argument 0 first, the front-end options taken out): false with a
  // message refuses the start with exit code 2. Null when the program checks nothing.
  bool (*ready)(const std::vector<std::string>& args, std::string* error) = nullptr;
};

// The lines of --help that describe the front-end options, the same for every program.
extern const char kHeadlessOptionsHelp[];

// Answers --help and --version, parses the command line, runs the program's check and
// installs the front end. Returns -1 when the program shall run, otherwise the exit code
// to end with at once (after printing why).
int Launch(int argc, const char* const* argv, const LaunchProgram& program);

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_LAUNCH_H_
