// ftman: reads a manual file in the manual viewer, for checking a manual in a terminal
// without going through the program's menus and help. The manual file itself is made by
// ftres (ftres compile tarno.man.txt TARNO.MAN).
//   ftman [--headless --keys FILE ...] MANUAL
#include <cstdio>
#include <string>
#include <vector>

#include "app/startup.h"
#include "manual/manual_file.h"
#include "manual/manual_viewer.h"
#include "platform/exit.h"
#include "platform/launch.h"
#include "platform/video.h"
#include "support/modules.h"

namespace {

constexpr char kUsage[] =
    "usage: ftman [--headless --keys FILE ...] MANUAL\n"
    "Shows the manual file MANUAL (a TARNO.MAN made by ftres) in the manual viewer; Esc\n"
    "ends. The viewer's keys are those of the program's manual (F1 lists them).\n";

}  // namespace

int main(int argc, char** argv) {
  const int early =
      tarno::platform::Launch(argc, argv, tarno::platform::LaunchProgram{"ftman", kUsage});
  if (early >= 0) return early;
  // The front end has taken its options; what is left is the program name and the manual.
  tarno::platform::LaunchOptions options;
  std::string error;
  tarno::platform::ParseLaunchOptions(argc, argv, &options, &error);
  std::vector<std::string> rest = options.program_args;
  if (!rest.empty()) rest.erase(rest.begin());
  if (rest.size() != 1) {
    std::fputs(kUsage, stderr);
    tarno::platform::ExitProgram(2);
  }
  tarno::app::BindStartupTable();
  tarno::support::InitModule(tarno::support::Module::kManual);
  tarno::manual::LoadManual(rest[0]);
  if (tarno::manual::ManualState() != tarno::manual::kManualOpenNotLoaded) {
    std::fprintf(stderr, "ftman: %s is not a manual file that can be read\n", rest[0].c_str());
    tarno::platform::ExitProgram(1);
  }
  tarno::manual::ShowManual();
  tarno::platform::ClearScreen();
  tarno::platform::ExitProgram(0);
}
