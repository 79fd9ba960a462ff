// ftres: the resource compiler. Compiles a resource source (docs/resources.md) into the
// binary file the program reads, and decompiles any such file back into its source.
//
//   ftres compile [--kind KIND] SOURCE OUTPUT
//   ftres decompile [--kind KIND] INPUT [OUTPUT]      (standard output without OUTPUT)
//
// The kind comes from the binary file's extension (.MEN menus; .FTW and .FTH windows; .MAN
// the on-line manual) unless --kind names it. Errors go to standard error; on an error no
// output file is written.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "manual/manual_source.h"
#include "menu/menu_source.h"
#include "menu/window_source.h"

namespace {

using CompileFn = bool (*)(std::string_view text, std::string_view file_name, std::string* bytes,
                           std::string* error);
using DecompileFn = bool (*)(std::string_view bytes, std::string* text, std::string* error);

// One row per file format; a new format is one more row.
struct Format {
  const char* kind;
  std::vector<std::string> extensions;  // upper case, with the dot
  CompileFn compile;
  DecompileFn decompile;
};

const std::vector<Format>& Formats() {
  static const std::vector<Format> formats = {
      {"menus", {".MEN"}, tarno::menu::CompileMenuSource, tarno::menu::DecompileMenu},
      {"windows",
       {".FTW", ".FTH"},
       tarno::menu::CompileWindowSource,
       tarno::menu::DecompileWindows},
      {"manual", {".MAN"}, tarno::manual::CompileManualSource, tarno::manual::DecompileManual},
  };
  return formats;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

const Format* FindFormat(const std::string& kind, const std::string& binary_path) {
  for (const Format& f : Formats()) {
    if (!kind.empty()) {
      if (kind == f.kind) return &f;
      continue;
    }
    const std::string ext = Upper(std::filesystem::path(binary_path).extension().string());
    if (std::find(f.extensions.begin(), f.extensions.end(), ext) != f.extensions.end()) return &f;
  }
  return nullptr;
}

bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return !in.bad();
}

// Writes beside the target first, so that a failure leaves no partial file under its name.
bool WriteFile(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::remove(temp.c_str());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

int Usage() {
  std::cerr << "usage: ftres compile [--kind KIND] SOURCE OUTPUT\n"
               "       ftres decompile [--kind KIND] INPUT [OUTPUT]\n"
               "kinds:";
  for (const Format& f : Formats()) {
    std::cerr << " " << f.kind << " (";
    for (size_t i = 0; i < f.extensions.size(); ++i) std::cerr << (i ? " " : "") << f.extensions[i];
    std::cerr << ")";
  }
  std::cerr << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string kind;
  for (size_t i = 0; i < args.size();) {
    if (args[i] == "--kind" && i + 1 < args.size()) {
      kind = args[i + 1];
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
    } else {
      ++i;
    }
  }
  if (args.empty()) return Usage();
  const std::string command = args[0];
  if (command == "compile" && args.size() == 3) {
    const Format* format = FindFormat(kind, args[2]);
    if (format == nullptr) {
      std::cerr << "ftres: cannot tell the kind of " << args[2] << "; give --kind\n";
      return Usage();
    }
    std::string text, bytes, error;
    if (!ReadFile(args[1], &text)) {
      std::cerr << "ftres: cannot read " << args[1] << "\n";
      return 1;
    }
    if (!format->compile(text, args[1], &bytes, &error)) {
      std::cerr << error << "\n";
      return 1;
    }
    if (!WriteFile(args[2], bytes)) {
      std::cerr << "ftres: cannot write " << args[2] << "\n";
      return 1;
    }
    return 0;
  }
  if (command == "decompile" && (args.size() == 2 || args.size() == 3)) {
    const Format* format = FindFormat(kind, args[1]);
    if (format == nullptr) {
      std::cerr << "ftres: cannot tell the kind of " << args[1] << "; give --kind\n";
      return Usage();
    }
    std::string bytes, text, error;
    if (!ReadFile(args[1], &bytes)) {
      std::cerr << "ftres: cannot read " << args[1] << "\n";
      return 1;
    }
    if (!format->decompile(bytes, &text, &error)) {
      std::cerr << args[1] << ": " << error << "\n";
      return 1;
    }
    if (args.size() == 2) {
      std::cout << text;
      return std::cout ? 0 : 1;
    }
    if (!WriteFile(args[2], text)) {
      std::cerr << "ftres: cannot write " << args[2] << "\n";
      return 1;
    }
    return 0;
  }
  return Usage();
}
