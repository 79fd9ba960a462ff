/*
 * Supplies the launcher with the program's usage, help text and start-up check. ResourceFilesReady
 * takes a fixed table of files through CheckResourceFile and stops at the first that fails, so the
 * user sees one message at a time. CheckResourceFile walks the paths from Candidates, which has to
 * give the same order as the program's own file search: if the two drift apart, the check can pass
 * one file while the program opens another.
 */
#include "app/command_line.h"

#include <cstring>

#include "app/shared_space.h"
#include "platform/files/host_paths.h"
#include "support/dos_paths.h"

namespace tarno::app {
namespace {

constexpr char kUsage[] =
    "usage: tarno [DATA-PATH] [-LCD] [-CS] [-K] [-MOUSE] [-QUIET]\n"
    "       tarno --headless [--keys FILE] [--rows 25..50] [--clock 2026-12-21T13:05:07]\n"
    "             [--screen-out DIR] [--tones-out FILE] [DATA-PATH] [options]\n"
    "       tarno --help | --version\n";

// "/opt/tarno//" becomes "/opt/tarno", while "/" alone stays, as the loop keeps at least one
// character.
std::string WithoutSlash(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string Help() {
  std::string settings = platform::SettingsFilePath();
  // With no path to name, the help shows the usual place with $HOME left as it is.
  if (settings.empty()) settings = "$HOME/.config/tarno/settings";
  return "Keeps a file of cartridge-load calculations and shows for each the velocity at\n"
         "every barrel length from 1 to 30 inches, in this terminal. See tarno(1).\n"
         "\n"
         "Options:\n"
         "  DATA-PATH           folder of the record files (default: the current folder)\n"
         "  -LCD                monochrome colours\n"
         "  -MOUSE              use the mouse: left button Enter, right button Esc\n"
         "  -K                  leave out F11 and F12\n"
         "  -QUIET              no bell for the error tone\n"
         "  -CS                 snow-safe screen writes (no effect in a terminal)\n" +
         std::string(platform::kHeadlessOptionsHelp) +
         "\n"
         "Files:\n"
         "  TARNO1.DAT, TARNO1.K1  the records and their index, in DATA-PATH; made there\n"
         "                      when missing, with the journal FTJOURNL.JNL beside them\n"
         "  TARNO.MEN, TARNO.FTW, TARNO.FTH, TARNO.MAN\n"
         "                      menus, screens, help and manual, looked for in order in\n" +
         ResourceSearchText() +
         "  FTATTR.SET          field colours, read from the current folder when there\n"
         "  " +
         settings +
         "\n"
         "                      menu layout and screen-saver delay\n"
         "\n"
         "Environment: FTPATH (folders searched first), TERM, NO_COLOR, FTBRIGHT.\n"
         "\n"
         "Exit codes:\n"
         "  0  normal end\n"
         "  1  fatal error (a record file cannot be read or written, out of memory)\n"
         "  2  bad command line, or a menu, window, help or manual file that cannot be read\n"
         "  3  the record files can be neither opened nor created\n";
}

// The shown form of a path: a bare name with the current folder in front, control
// characters (which could drive the terminal) as '?'.
std::string Shown(std::string text) {
  // The folder goes in front before the loop, so that control characters in its name are replaced
  // too. The cast in the loop keeps bytes from 0x80 up, and with them UTF-8 names.
  if (text.find('/') == std::string::npos) text = platform::CurrentDirectory() + '/' + text;
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

// Where the search goes for a bare name, as the run time's SearchFile looks: the
// current folder, then each folder of the list; too long a candidate is passed over.
std::vector<std::string> Candidates(const std::string& name) {
  if (name.find('/') != std::string::npos) return {name};
  std::vector<std::string> out{name};
  const std::string list = ProcessFileSearchPath(platform::ExecutableDir());
  size_t start = 0;
  // The test is <= so that the text after the last separator gets its turn: "/a:/b;" gives "/a",
  // "/b" and an empty entry at 6, after which start is 7 and the loop ends.
  while (start <= list.size()) {
    size_t end = list.find_first_of(":;", start);
    if (end == std::string::npos) end = list.size();
    const std::string dir = list.substr(start, end - start);
    start = end + 1;
    // An empty entry adds nothing, since the bare name at the head of the list already stands for
    // the current folder.
    if (dir.empty()) continue;
    std::string candidate = dir.back() == '/' ? dir + name : dir + '/' + name;
    // Left out here because the search passes it over: checking it could approve a file that the
    // program never opens.
    if (candidate.size() <= support::kDosPathMax) out.push_back(std::move(candidate));
  }
  return out;
}

bool InDataDir(const std::string& path) {
  const std::string data = platform::InstalledDataDir();
  // An empty folder would turn into the prefix "/" and match any absolute path. The added slash
  // keeps "/usr/share/tarno-old/x" from counting as inside "/usr/share/tarno".
  return !data.empty() && path.rfind(data + '/', 0) == 0;
}

}  // namespace

platform::LaunchProgram TarnoLaunchProgram() {
  return platform::LaunchProgram{"tarno", kUsage, Help(), ResourceFilesReady};
}

std::string ResourceSearchText() {
  constexpr char kIndent[] = "                      ";
  return std::string(kIndent) + "the current folder, FTPATH, PATH, the program's folder\n" +
         kIndent + WithoutSlash(platform::ExecutableDir()) + ", then " +
         platform::InstalledDataDir() + "\n";
}

bool CheckResourceFile(const std::string& name, const char* what, bool needed, std::string* error) {
  std::string not_a_file;
  for (const std::string& path : Candidates(name)) {
    const platform::PathKind kind = platform::PathKindOf(path);
    if (kind == platform::PathKind::kFile) {
      // The first regular file settles the matter, even if a later folder holds a readable one,
      // because the search would take this one. An optional file that is there but cannot be read
      // therefore stops the start as well.
      const int err = platform::ReadOpenError(path);
      if (err == 0) return true;
      *error = std::string("cannot read the ") + what + " " + Shown(path) + " (" +
               std::strerror(err) + "): let this user read it, or remove it";
      if (InDataDir(path)) *error += " and install tarno again";
      return false;
    }
    // Folders and other non-files do not end the walk; the first is remembered for the message in
    // case no regular file turns up.
    if (kind != platform::PathKind::kNone && not_a_file.empty()) not_a_file = path;
  }
  if (!not_a_file.empty()) {
    *error = Shown(not_a_file) + " is " +
             (platform::PathKindOf(not_a_file) == platform::PathKind::kDirectory
                  ? "a folder"
                  : "not a regular file") +
             ", not the " + what + ": remove it, and put the " + what + " there or install " +
             "tarno again";
    return false;
  }
  // Reached only when nothing goes by that name, so `needed` excuses absence alone: a folder
  // called TARNO.FTH has already been refused above.
  if (!needed) return true;
  if (name.find('/') != std::string::npos) {
    *error = std::string("the ") + what + " " + Shown(name) + " does not exist";
    return false;
  }
  const std::string data = platform::InstalledDataDir();
  // Tells a missing installation folder from a folder that merely lacks this file, since the user
  // has something different to look for in each case.
  if (platform::PathKindOf(data) != platform::PathKind::kDirectory) {
    *error = "the folder " + Shown(data) + ", where the " + what + " " + name +
             " is installed, is missing, and no other folder searched holds it: install "
             "tarno again, or set FTPATH to a folder that holds " +
             name;
  } else {
    *error = std::string("the ") + what + " " + name + " is neither in " + Shown(data) +
             " nor in the current folder, FTPATH, PATH or the program's folder: install "
             "tarno again, or set FTPATH to a folder that holds it";
  }
  return false;
}

bool ResourceFilesReady(const std::vector<std::string>& /*args*/, std::string* error) {
  static constexpr struct {
    const char* name;
    const char* what;
    bool needed;
  } kFiles[] = {
      {"TARNO.MEN", "menu file", true},
      {"TARNO.FTW", "window file", true},
      {"TARNO.FTH", "help file", false},
      {"TARNO.MAN", "manual file", false},
  };
  for (const auto& f : kFiles) {
    if (!CheckResourceFile(f.name, f.what, f.needed, error)) return false;
  }
  return true;
}

}  // namespace tarno::app
