// Drive, directory and path operations of the run time, on POSIX paths with '/'.
//
// There are no drive letters: the current directory "of the default drive" is the
// working directory, drive 0 is the only drive, and selecting a drive never succeeds.
// Names are case-sensitive and nothing upper-cases a path. A directory text produced
// here ends with '/' (the root is just "/").
//
// Failure is an empty result or false, never fatal. No result is longer than
// kDosPathMax characters: a path that would be longer gives no result rather than a
// cut, different path. Inputs of any length are safe.
#ifndef TARNO_SUPPORT_DOS_PATHS_H_
#define TARNO_SUPPORT_DOS_PATHS_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files/dir_search.h"

namespace tarno::support {

inline constexpr size_t kDosPathMax = 255;

// Find data and attribute bits as the platform search gives them. A type of its own, so
// that unqualified calls here pick these functions over the platform ones.
struct FindData : platform::FindData {};
using platform::kAttrArchive;
using platform::kAttrDirectory;
using platform::kAttrHidden;
using platform::kAttrReadOnly;

// The current directory of `drive` (0 = the current drive) with a trailing '/'. Any
// other drive, or a working directory that cannot be read or is too long, gives "/"
// and *ok false.
std::string CurrentDirOf(int drive, bool* ok = nullptr);

// Always false: there is no drive to select.
bool SelectDrive(char letter);

// Changes the working directory. False for the empty path. One trailing '/' is dropped
// unless the path is the root.
bool ChangeDir(const std::string& path);

// The directory `path` names, as an absolute path with a trailing '/' and symbolic
// links resolved; the working directory is the same afterwards as before, also on
// failure. Empty when the path is empty or cannot be entered.
std::string CanonicalDir(const std::string& path);

// The full name of an existing file or directory. A path ending in '/' (other than "/"
// itself) and a directory give their CanonicalDir; a file gives the CanonicalDir of its
// directory part followed by its name, and a bare file name without a directory part is
// returned unchanged. The last component may hold wildcards: the first match (byte
// order) is taken. Names beginning with '.' are found. Empty when nothing is found.
std::string FullPathName(const std::string& path);

// Looks for a file. A name with a directory part gives its FullPathName. A bare name
// is looked for in the working directory first (result: that directory and the name),
// then in each directory of `dir_list` in order (separated by ':' or ';'; result: the
// directory as listed, '/', the name). The first regular file found wins; empty when
// there is none. The process environment is not touched.
std::string SearchFile(const std::string& name, const std::string& dir_list);

// The standard split: directory with its trailing '/' (empty when there is none), name,
// and extension from the last '.' of the last component with its dot. A leading dot
// begins a name, not an extension: ".config" is a name, ".config.old" has extension
// ".old". All three are empty for a path longer than kDosPathMax.
struct PathParts {
  std::string dir;
  std::string name;
  std::string ext;
};
PathParts SplitPath(const std::string& path);

// `path` made absolute: a path beginning with '/' is kept, anything else goes after
// the working directory. Empty when the working directory cannot be read.
std::string AbsolutePath(const std::string& path);

// AbsolutePath, then resolved component by component without looking at the disk:
// repeated '/' become one, "." is dropped, ".." goes up one level, k dots go up k - 1
// levels, never above the root. A component that only begins with dots (".config",
// "..x") is an ordinary name. A trailing '/' is kept, and a path that ends with a dots
// component ends with '/': "/a/b/.." gives "/a/".
std::string NormalizePath(const std::string& path);

// Directory search; see platform/files/dir_search.h.
bool FindFirst(const std::string& pattern, uint8_t attribute_mask, FindData* data);
bool FindNext(FindData* data);

// True when the directory holds any entry: a file or a subdirectory, names beginning
// with '.' included. The empty path is the working directory.
bool DirHasEntries(const std::string& dir);

// True when `path` is an existing file this process may write.
bool FileWritable(const std::string& path);

}  // namespace tarno::support

#endif  // TARNO_SUPPORT_DOS_PATHS_H_
