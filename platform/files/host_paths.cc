#include "platform/files/host_paths.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/arguments.h"

#ifndef TARNO_DATA_DIR_FROM_BIN
#define TARNO_DATA_DIR_FROM_BIN "../share/tarno"
#endif

namespace tarno::platform {

std::string ProcessEnvValue(const char* name) {
  if (name == nullptr) return {};
  const char* v = getenv(name);
  return v == nullptr ? std::string() : std::string(v);
}

std::string CurrentDirectory() {
  std::vector<char> buf(PATH_MAX);
  // getcwd reports ERANGE for a directory deeper than the buffer: grow and try again.
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE || buf.size() >= (size_t{1} << 20)) return {};
    buf.resize(buf.size() * 2);
  }
  std::string dir(buf.data());
  // Linux marks a removed directory "(unreachable)"; it is no usable path.
  if (dir.empty() || dir[0] != '/') return {};
  return dir;
}

bool ChangeDirectory(const std::string& path) { return !path.empty() && chdir(path.c_str()) == 0; }

SavedDirectory::SavedDirectory() {
  // O_PATH needs no read permission on the directory; fchdir accepts it.
  fd_ = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) fd_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

SavedDirectory::~SavedDirectory() {
  Restore();
  if (fd_ >= 0) close(fd_);
}

bool SavedDirectory::Restore() { return fd_ >= 0 && fchdir(fd_) == 0; }

std::string ExecutablePath() {
  std::vector<char> buf(PATH_MAX);
  while (true) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) break;
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    if (buf.size() >= (size_t{1} << 20)) break;
    buf.resize(buf.size() * 2);  // the name filled the buffer: it may have been cut
  }
  return ProgramArguments().empty() ? std::string() : ProgramArguments()[0];
}

std::string ExecutableDir() {
  const std::string exe = ExecutablePath();
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

std::string InstalledDataDir() {
  const std::string bin = ExecutableDir();
  if (bin.empty()) return {};
  // Lexically: /usr/bin/../share/tarno is /usr/share/tarno whether or not it exists.
  std::string dir =
      (std::filesystem::path(bin) / TARNO_DATA_DIR_FROM_BIN).lexically_normal().string();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string SettingsFilePath(const EnvGetter& env) {
  // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
  std::string base = env("XDG_CONFIG_HOME");
  std::string below = "/tarno/settings";
  if (base.empty() || base[0] != '/') {
    base = env("HOME");
    if (base.empty()) return {};
    below = "/.config" + below;
  }
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + below;
}

bool EnsureParentDirectories(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return true;
  std::string dir = path.substr(0, slash);
  if (dir.empty()) return true;  // the root
  // Create each level from the top; a level that exists already is fine.
  for (size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos != dir.size() && dir[pos] != '/') continue;
    std::string level = dir.substr(0, pos);
    if (level.back() == '/') continue;  // "a//b"
    if (mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return PathKindOf(dir) == PathKind::kDirectory;
}

PathKind PathKindOf(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return PathKind::kNone;
  if (S_ISREG(st.st_mode)) return PathKind::kFile;
  if (S_ISDIR(st.st_mode)) return PathKind::kDirectory;
  return PathKind::kOther;
}

bool IsWritableFile(const std::string& path) {
  return PathKindOf(path) == PathKind::kFile &&
         faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

int ReadOpenError(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

}  // namespace tarno::platform
