// ftres: the resource compiler. Compiles a resource source (docs/resources.md) into the
// binary file the program reads, and decompiles any such file back into its source.
//
//   ftres compile [--kind KIND] SOURCE OUTPUT
//   ftres decompile [--kind KIND] INPUT [OUTPUT]      (standard output without OUTPUT)
//   ftres --help | --version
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
#include "platform/version.h"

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

// The usage lines and the kinds with their extensions.
std::string UsageText() {
  std::string text =
      "usage: ftres compile [--kind KIND] SOURCE OUTPUT\n"
      "       ftres decompile [--kind KIND] INPUT [OUTPUT]\n"
      "       ftres --help | --version\n"
      "kinds:";
  for (const Format& f : Formats()) {
    text += " " + std::string(f.kind) + " (";
    for (size_t i = 0; i < f.extensions.size(); ++i) text += (i ? " " : "") + f.extensions[i];
    text += ")";
  }
  return text + "\n";
}

std::string Help() {
  return UsageText() +
         "\n"
         "The resource compiler: compiles the source of a menu, window, help or manual file\n"
         "into the file the program reads, and decompiles such a file back into its source.\n"
         "See ftres(1).\n"
         "\n"
         "Options:\n"
         "  compile SOURCE OUTPUT      compile SOURCE into OUTPUT\n"
         "  decompile INPUT [OUTPUT]   decompile INPUT into OUTPUT (standard output without)\n"
         "  --kind KIND                the kind of the binary file, when its extension does\n"
         "                             not tell it\n"
         "  --help                     show this text\n"
         "  --version                  show the name and version\n"
         "\n"
         "Files: only those named; OUTPUT is written whole or not at all.\n"
         "\n"
         "Exit codes:\n"
         "  0  done\n"
         "  1  a source with an error, or a file that cannot be read, decompiled or written\n"
         "  2  bad command line\n";
}

int Usage() {
  std::cerr << UsageText();
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int answered = tarno::platform::AnswerHelpOrVersion(argc, argv, "ftres", Help());
  if (answered >= 0) return answered;
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string kind;
  for (size_t i = 0; i < args.size();) {
    if (args[i] == "--kind" && i + 1 < args.size()) {
      kind = args[i + 1];
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
    } else if (args[i].size() > 2 && args[i].rfind("--", 0) == 0) {
      std::cerr << "ftres: unknown option " << args[i] << "\n";
      return Usage();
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
