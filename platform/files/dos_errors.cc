/*
 * Turns the errno of a failed POSIX call into a DOS error code by a fixed switch, and for a call
 * that named a path first checks the file system to split ENOENT in two.
 */
#include "platform/files/dos_errors.h"

#include <errno.h>
#include <sys/stat.h>

#include <string>

namespace tarno::platform {

int DosErrorFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kDosAccessDenied;
    case EBADF:
      return kDosInvalidHandle;
    case ENOMEM:
      return kDosNotEnoughMemory;
    case ENOSPC:
    case EDQUOT:
      return kDosDiskFull;
    default:
      return kDosGeneralFailure;
  }
}

int DosErrorForPath(int err, std::string_view path) {
  if (err != ENOENT) return DosErrorFromErrno(err);
  if (path.empty()) return kDosPathNotFound;
  size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return kDosFileNotFound;  // the directory is "."
  // "/name" lives in the root, which always exists.
  if (slash == 0) return kDosFileNotFound;
  // For "data/x/f.dat" the last slash is at 6, so dir is "data/x"; the copy supplies the
  // terminating null that stat needs and a string_view lacks.
  std::string dir(path.substr(0, slash));
  struct stat st;
  // stat follows symbolic links, so a link to a directory passes; a failure for any reason, not
  // just absence, gives 3.
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kDosPathNotFound;
  return kDosFileNotFound;
}

}  // namespace tarno::platform
