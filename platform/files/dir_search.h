// Directory search in the DOS manner (find-first / find-next) on POSIX directories.
//
// The pattern is a directory part and a last component holding the name to look for,
// which may use the DOS wildcards '*' (any run of characters) and '?' (exactly one).
// A pattern ending in ".*" also matches the names without that extension, so "*.*" and
// "*" match every name, with or without a dot, and "DATA.*" matches "DATA". A pattern
// without a '/' searches the working directory. Names compare case-sensitively.
//
// Found: regular files always; directories only when the mask has kAttrDirectory; names
// beginning with '.' only when it has kAttrHidden. "." and ".." are never returned, nor
// anything that is neither a regular file nor a directory (devices, pipes, sockets,
// dangling links). Symbolic links count as what they point to. Entries come in byte
// order of their names, so a search gives the same sequence on every run.
//
// FindFirst reads the whole directory at once: no descriptor stays open between calls,
// and a search given up half-way frees everything with its FindData.
#ifndef TARNO_PLATFORM_FILES_DIR_SEARCH_H_
#define TARNO_PLATFORM_FILES_DIR_SEARCH_H_

#include <cstdint>
#include <string>
#include <vector>

namespace tarno::platform {

inline constexpr uint8_t kAttrReadOnly = 0x01;  // not writable by this process
inline constexpr uint8_t kAttrHidden = 0x02;    // the name begins with '.'
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;  // set on every file, never on a directory

struct FoundEntry {
  uint8_t attribute = 0;
  uint16_t time = 0;  // DOS packed local mtime: hour << 11 | minute << 5 | second / 2
  uint16_t date = 0;  // (year - 1980) << 9 | month << 5 | day, clamped to 1980 ... 2107
  int32_t size = 0;   // bytes, clamped to the int32 range; 0 for a directory
  std::string name;   // the name in the directory, without any directory part
};

// The entry found last, and what the search still has to give.
struct FindData : FoundEntry {
  std::vector<FoundEntry> pending;  // the next entry is at the back
};

// Starts a search. True with the first entry in `data`; false (and `data` cleared) when
// nothing matches or the directory cannot be read.
bool FindFirst(const std::string& pattern, uint8_t attribute_mask, FindData* data);

// The next entry of the search FindFirst began; false when there is none left.
bool FindNext(FindData* data);

// True when `name` matches the DOS wildcard `pattern` as described above.
bool WildcardMatch(const std::string& pattern, const std::string& name);

// The DOS time and date words of a time in seconds since 1970 (local time).
uint16_t DosTimeOf(int64_t seconds);
uint16_t DosDateOf(int64_t seconds);

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_FILES_DIR_SEARCH_H_
