// ftman: reads a manual file in the manual viewer, for checking a manual in a terminal
// without going through the program's menus and help. The manual file itself is made by
// ftres (ftres compile tarno.man.txt TARNO.MAN).
//   ftman [--headless --keys FILE ...] MANUAL
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/startup.h"
#include "manual/manual_file.h"
#include "manual/manual_viewer.h"
#include "platform/arguments.h"
#include "platform/exit.h"
#include "platform/launch.h"
#include "platform/video.h"
#include "support/modules.h"

namespace {

constexpr char kUsage[] =
    "usage: ftman [--headless --keys FILE ...] MANUAL\n"
    "       ftman --help | --version\n";

std::string Help() {
  return "Shows the manual file MANUAL (a .MAN file made by ftres) in the manual viewer;\n"
         "Esc ends. The viewer's keys are those of the program's manual (F1 lists them).\n"
         "See ftman(1).\n"
         "\n"
         "Options:\n"
         "  MANUAL              the manual file: a path, or a bare name such as TARNO.MAN\n"
         "                      looked for in order in\n" +
         tarno::app::ResourceSearchText() + tarno::platform::kHeadlessOptionsHelp +
         "\n"
         "Exit codes:\n"
         "  0  ended with Esc\n"
         "  1  MANUAL is not a manual file that can be read\n"
         "  2  bad command line, or MANUAL missing, a folder or unreadable\n";
}

// One manual, and one that can be read, before the screen is taken.
bool ManualReady(const std::vector<std::string>& args, std::string* error) {
  if (args.size() != 2) {
    *error = "give one manual file, such as TARNO.MAN";
    return false;
  }
  return tarno::app::CheckResourceFile(args[1], "manual file", true, error);
}

}  // namespace

int main(int argc, char** argv) {
  const int early = tarno::platform::Launch(
      argc, argv, tarno::platform::LaunchProgram{"ftman", kUsage, Help(), ManualReady});
  if (early >= 0) return early;
  const std::string manual = tarno::platform::ProgramArguments()[1];
  tarno::app::BindStartupTable();
  tarno::support::InitModule(tarno::support::Module::kManual);
  tarno::manual::LoadManual(manual);
  if (tarno::manual::ManualState() != tarno::manual::kManualOpenNotLoaded) {
    std::fprintf(stderr, "ftman: %s is not a manual file that can be read\n", manual.c_str());
    tarno::platform::ExitProgram(1);
  }
  tarno::manual::ShowManual();
  tarno::platform::ClearScreen();
  tarno::platform::ExitProgram(0);
}
