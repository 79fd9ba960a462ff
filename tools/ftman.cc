// ftman: compiles the manual's text source into TARNO.MAN and back, and shows a manual
// file in the viewer for reading it in a terminal.
//   ftman compile SOURCE OUTPUT
//   ftman decompile MANUAL OUTPUT
//   ftman view MANUAL [--headless --keys FILE ...]
// Placeholder: the resource tool takes over both commands; until then the build makes
// TARNO.MAN with this program.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "manual/manual_file.h"
#include "manual/manual_source.h"
#include "manual/manual_viewer.h"
#include "platform/exit.h"
#include "platform/launch.h"
#include "platform/video.h"
#include "support/modules.h"

namespace {

bool ReadWhole(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *bytes = s.str();
  return true;
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

// Brings up the modules the viewer needs and shows the manual until Esc.
int View(int argc, char** argv) {
  std::vector<const char*> args = {argv[0]};
  for (int i = 3; i < argc; ++i) args.push_back(argv[i]);
  const int early = tarno::platform::Launch(static_cast<int>(args.size()), args.data());
  if (early >= 0) return early;
  tarno::app::BindStartupTable();
  tarno::support::InitModule(tarno::support::Module::kManual);
  tarno::manual::LoadManual(argv[2]);
  if (tarno::manual::ManualState() != tarno::manual::kManualOpenNotLoaded) {
    tarno::platform::ExitProgram(1);
  }
  tarno::manual::ShowManual();
  tarno::platform::ClearScreen();
  tarno::platform::ExitProgram(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "view") return View(argc, argv);
  if (argc != 4 || (std::string(argv[1]) != "compile" && std::string(argv[1]) != "decompile")) {
    std::cerr << "usage: ftman compile SOURCE OUTPUT | ftman decompile MANUAL OUTPUT | "
                 "ftman view MANUAL\n";
    return 2;
  }
  const bool compile = std::string(argv[1]) == "compile";
  std::string input, output, error;
  if (!ReadWhole(argv[2], &input)) {
    std::cerr << "ftman: cannot read " << argv[2] << "\n";
    return 1;
  }
  const bool ok = compile ? tarno::manual::CompileManualSource(input, argv[2], &output, &error)
                          : tarno::manual::DecompileManual(input, &output, &error);
  if (!ok) {
    std::cerr << (compile ? "" : "ftman: ") << (compile ? "" : std::string(argv[2]) + ": ") << error
              << "\n";
    return 1;
  }
  if (!WriteWhole(argv[3], output)) {
    std::cerr << "ftman: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
