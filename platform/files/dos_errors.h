// The DOS error codes the program reports, and the mapping from POSIX errno values to
// them. The program's error-text table knows 2 to 8 and 39; kDosGeneralFailure and
// kDosLockViolation are codes it does not know, so they read "UnRecognized".
#ifndef TARNO_PLATFORM_FILES_DOS_ERRORS_H_
#define TARNO_PLATFORM_FILES_DOS_ERRORS_H_

#include <string_view>

namespace tarno::platform {

inline constexpr int kDosOk = 0;
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyOpenFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosInvalidHandle = 6;
inline constexpr int kDosNotEnoughMemory = 8;
// No space left on the disk (ENOSPC) or in the user's quota (EDQUOT); DOS's own code for
// a full disk.
inline constexpr int kDosDiskFull = 39;
// Every failure without a code of its own (EIO, EINVAL ...).
inline constexpr int kDosGeneralFailure = 31;
// A region lock that conflicts with a lock held through another handle.
inline constexpr int kDosLockViolation = 33;

// Maps an errno value: ENOENT → 2, ENOTDIR → 3, EMFILE/ENFILE → 4,
// EACCES/EPERM/EROFS/EISDIR → 5 (DOS refuses to open or delete a directory as a file
// with "access denied"), EBADF → 6, ENOMEM → 8, ENOSPC/EDQUOT → 39, anything else
// (0 included) → 31.
int DosErrorFromErrno(int err);

// As DosErrorFromErrno, for a call that named `path`: ENOENT becomes 3 when the
// directory part of the path does not exist as a directory (so the file could not even
// be looked for), and stays 2 when only the last component is missing. The empty path
// names no file at all and gives 3. The directory is checked after the failed call, so
// a directory removed in between reads as missing, which is what the caller met.
int DosErrorForPath(int err, std::string_view path);

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_FILES_DOS_ERRORS_H_
