// ftman: compiles the manual's text source into TARNO.MAN and back.
//   ftman compile SOURCE OUTPUT
//   ftman decompile MANUAL OUTPUT
// Placeholder: the resource tool takes over both commands; until then the build makes
// TARNO.MAN with this program.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "manual/manual_source.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::string(argv[1]) != "compile" && std::string(argv[1]) != "decompile")) {
    std::cerr << "usage: ftman compile SOURCE OUTPUT | ftman decompile MANUAL OUTPUT\n";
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
    std::cerr << (compile ? "" : "ftman: ") << (compile ? "" : std::string(argv[2]) + ": ")
              << error << "\n";
    return 1;
  }
  if (!WriteWhole(argv[3], output)) {
    std::cerr << "ftman: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
