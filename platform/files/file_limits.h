// The process's limit of open files.
#ifndef TARNO_PLATFORM_FILES_FILE_LIMITS_H_
#define TARNO_PLATFORM_FILES_FILE_LIMITS_H_

namespace tarno::platform {

// The current (soft) limit, or -1 when it cannot be read.
int OpenFileLimit();
// Sets the soft limit, no higher than the hard one; false when refused.
bool SetOpenFileLimit(int limit);

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_FILES_FILE_LIMITS_H_
