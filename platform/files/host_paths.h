// The host's directories and paths: working directory, the program's own file, the
// installed data and settings locations, and simple questions about a path. Paths use
// '/' and are taken as given, letter case included. No call here ends the program: a
// failure is an empty text or false.
#ifndef TARNO_PLATFORM_FILES_HOST_PATHS_H_
#define TARNO_PLATFORM_FILES_HOST_PATHS_H_

#include <functional>
#include <string>

namespace tarno::platform {

// Reads an environment variable: its value, or the empty text when it is not set.
// Modules that read the environment take one of these so that tests can fake it.
using EnvGetter = std::function<std::string(const char* name)>;

// The process environment as an EnvGetter.
std::string ProcessEnvValue(const char* name);

// The working directory (no trailing '/' except for the root); empty when it cannot be
// read, for example when it has been removed.
std::string CurrentDirectory();

// Makes `path` the working directory; false (and nothing changed) on failure.
bool ChangeDirectory(const std::string& path);

// Remembers the working directory and goes back to it when destroyed or asked to, even
// when its name has changed or is too long to read back: it holds the directory itself.
class SavedDirectory {
 public:
  SavedDirectory();
  ~SavedDirectory();
  SavedDirectory(const SavedDirectory&) = delete;
  SavedDirectory& operator=(const SavedDirectory&) = delete;

  // False when the working directory could not be remembered; Restore is then a no-op.
  bool ok() const { return fd_ >= 0; }
  // Returns to the remembered directory; true on success.
  bool Restore();

 private:
  int fd_ = -1;
};

// The program file: /proc/self/exe resolved, or argument 0 when that cannot be read.
std::string ExecutablePath();

// The folder of the program file with its trailing '/'; empty when it is not known.
std::string ExecutableDir();

// The directory of the installed data files: share/tarno beside the folder of the
// program file (/usr/bin/tarno looks in /usr/share/tarno), whether or not it exists;
// empty when the program file is not known.
std::string InstalledDataDir();

// 0 when this process can open `path` for reading, else the errno of the attempt.
int ReadOpenError(const std::string& path);

// Where the settings block is kept: $XDG_CONFIG_HOME/tarno/settings, or
// $HOME/.config/tarno/settings when XDG_CONFIG_HOME is unset, empty or not absolute;
// empty when neither gives a place.
std::string SettingsFilePath(const EnvGetter& env = ProcessEnvValue);

// Creates the folders above the file `path` that are missing (mode 0700 for the new
// ones). True when the folder of `path` exists as a directory afterwards; a path
// without a '/' lives in the working directory and needs nothing.
bool EnsureParentDirectories(const std::string& path);

// What a path names, following symbolic links. kOther is anything that exists and is
// neither a regular file nor a directory (a device, a pipe, a socket).
enum class PathKind { kNone, kFile, kDirectory, kOther };
PathKind PathKindOf(const std::string& path);

// True when `path` is a regular file that this process may write.
bool IsWritableFile(const std::string& path);

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_FILES_HOST_PATHS_H_
