/*
 * Turns a typed output name into a path and opens such a path for writing. ResolveOutputName tries
 * CON, then the device table, then the file system, so a device name wins over a file of the same
 * name.
 */
#include "platform/files/devices.h"

#include <errno.h>
#include <fcntl.h>
#include <strings.h>

#include <array>

#include "platform/files/dos_errors.h"

namespace tarno::platform {
namespace {

struct DeviceName {
  const char* name;
  const char* variable;
  bool printer_default;  // falls back to the local printer port
};

constexpr std::array<DeviceName, 9> kDevices = {{
    {"PRN", "FTPRN", true},
    {"LPT1", "FTLPT1", true},
    {"LPT2", "FTLPT2", false},
    {"LPT3", "FTLPT3", false},
    {"AUX", "FTAUX", false},
    {"COM1", "FTCOM1", false},
    {"COM2", "FTCOM2", false},
    {"COM3", "FTCOM3", false},
    {"COM4", "FTCOM4", false},
}};

bool Exists(const std::string& path) { return PathKindOf(path) != PathKind::kNone; }

}  // namespace

OutputTarget ResolveOutputName(const std::string& name, const EnvGetter& env) {
  std::string bare = name;
  // Only one colon comes off: "LPT1:" is the device, "LPT1::" is not.
  if (!bare.empty() && bare.back() == ':') bare.pop_back();
  if (bare.size() == 3 && strcasecmp(bare.c_str(), "CON") == 0) return {OutputKind::kRefused, {}};
  for (const DeviceName& d : kDevices) {
    // The length check keeps an embedded NUL from passing as the device name.
    if (bare.size() != std::char_traits<char>::length(d.name) ||
        strcasecmp(bare.c_str(), d.name) != 0) {
      continue;
    }
    std::string path = env(d.variable);
    // The default stands in only for an empty setting. A setting that names a missing path ends as
    // kNotReady instead of moving on to the local port.
    if (path.empty() && d.printer_default) {
      path = Exists("/dev/usb/lp0") ? "/dev/usb/lp0" : "/dev/lp0";
    }
    if (path.empty() || !Exists(path)) return {OutputKind::kNotReady, {}};
    return {OutputKind::kDevice, path};
  }
  // A name that ends with ':' but is no device is still looked up as typed.
  if (PathKindOf(name) == PathKind::kFile || PathKindOf(name) == PathKind::kOther) {
    return {OutputKind::kFile, name};
  }
  return {OutputKind::kNotFound, {}};
}

int OpenOutputPath(const std::string& path, FileHandle* handle) {
  *handle = kNoHandle;
  FileSystem* fs = CurrentFileSystem();
  // Another file system has handles of its own, so the raw open below is kept for the POSIX one.
  if (fs != PosixFileSystem()) return fs->Open(path, FileAccess::kWrite, FileSharing::kDenyNone, handle);
  int fd;
  do {
    // O_NOCTTY keeps a serial line from becoming the controlling terminal. Without O_CREAT a
    // missing path fails with ENOENT.
    fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return DosErrorForPath(errno, path);
  *handle = fd;
  return kDosOk;
}

}  // namespace tarno::platform
