// Output names as the operator types them (the print prompts): the DOS device names
// PRN, LPT1-LPT3, AUX and COM1-COM4 stand for device paths taken from the environment
// (FTPRN, FTLPT1 ... FTLPT3, FTAUX, FTCOM1 ... FTCOM4). Without a setting PRN and LPT1
// are /dev/usb/lp0 when it exists, else /dev/lp0; the others have no default. Device
// names ignore letter case and may end with ':'. CON is refused. Any other name is an
// ordinary file, which must exist already: output never creates a file.
//
// Nothing is run through a shell; the caller opens the path it gets.
#ifndef TARNO_PLATFORM_FILES_DEVICES_H_
#define TARNO_PLATFORM_FILES_DEVICES_H_

#include <string>

#include "platform/files/file_system.h"
#include "platform/files/host_paths.h"

namespace tarno::platform {

enum class OutputKind {
  kDevice,    // a device name mapped to an existing path
  kNotReady,  // a device name that maps to nothing, or to a path that does not exist
  kRefused,   // CON
  kFile,      // an existing file (not a directory), path as given
  kNotFound,  // any other name: the empty name, a missing file, a directory
};

struct OutputTarget {
  OutputKind kind = OutputKind::kNotFound;
  std::string path;  // what to open for kDevice and kFile; empty otherwise
};

OutputTarget ResolveOutputName(const std::string& name, const EnvGetter& env = ProcessEnvValue);

// Opens a resolved output path for writing, never creating it. On the POSIX file system
// it is opened without waiting (O_NONBLOCK): a printer that is off line or a pipe nobody
// reads fails its writes instead of hanging the program. Other file systems open it
// through the current one. Answers the DOS error code.
int OpenOutputPath(const std::string& path, FileHandle* handle);

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_FILES_DEVICES_H_
