/*
 * Runs a whole directory search in FindFirst and hands out the results one at a time. FindFirst
 * filters, packs and sorts the entries into FindData::pending, then calls FindNext for the first;
 * later FindNext calls only take from that list and never touch the disk. The caller's FindData
 * holds all the search state, so separate searches do not disturb each other.
 */
#include "platform/files/dir_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

namespace tarno::platform {
namespace {

// Glob matching without recursion: on a mismatch, let the last '*' take one character
// more. Linear in practice and never deeper than the stack allows on any input.
bool Glob(const std::string& p, const std::string& s) {
  size_t pi = 0, si = 0;
  size_t star = std::string::npos, star_s = 0;
  while (si < s.size()) {
    if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      star_s = si;
    } else if (pi < p.size() && (p[pi] == '?' || p[pi] == s[si])) {
      ++pi;
      ++si;
    } else if (star != std::string::npos) {
      // Retry just after the last '*', which now covers one character more. For "*ab" on "aab",
      // 'b' fails against the second 'a', matching restarts there, and "ab" fits.
      pi = star + 1;
      si = ++star_s;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

struct tm LocalTime(int64_t seconds) {
  struct tm t = {};
  time_t tt = static_cast<time_t>(seconds);
  // A failed conversion leaves year 1900, which DosRange then raises to 1 January 1980.
  if (localtime_r(&tt, &t) == nullptr) t = {};
  return t;
}

// A local time inside the range the DOS words can hold, clamped at both ends.
struct tm DosRange(int64_t seconds) {
  struct tm t = LocalTime(seconds);
  int year = t.tm_year + 1900;
  if (year < 1980) {
    t = {};
    t.tm_year = 80;
    t.tm_mday = 1;
  } else if (year > 2107) {
    t = {};
    // 207 counts from 1900, so it is 2107; less 80 it gives 127, the most the 7-bit year field
    // holds.
    t.tm_year = 207;
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 58;
  }
  return t;
}

}  // namespace

bool WildcardMatch(const std::string& pattern, const std::string& name) {
  if (Glob(pattern, name)) return true;
  // "NAME.*" also matches "NAME": DOS names have an empty extension there.
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0) {
    return Glob(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

uint16_t DosTimeOf(int64_t seconds) {
  struct tm t = DosRange(seconds);
  int sec = std::min(t.tm_sec, 59);  // a leap second still fits the 2-second field
  // 13:45:30 packs as 13 * 2048 + 45 * 32 + 15 = 28079.
  return static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (sec / 2));
}

uint16_t DosDateOf(int64_t seconds) {
  struct tm t = DosRange(seconds);
  // tm_mon counts from 0, the DOS month from 1. 15 March 2024 packs as 44 * 512 + 3 * 32 + 15 =
  // 22639.
  return static_cast<uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

bool FindFirst(const std::string& pattern, uint8_t attribute_mask, FindData* data) {
  *data = FindData();
  size_t slash = pattern.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : pattern.substr(0, slash);
  // "/name" leaves an empty directory part, which means the root.
  if (dir.empty()) dir.assign(1, '/');
  std::string wanted = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  // A pattern ending in '/' names nothing to look for.
  if (wanted.empty()) return false;

  int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return false;
  DIR* d = fdopendir(dir_fd);
  if (d == nullptr) {
    // fdopendir takes over the descriptor only when it succeeds, so this path must close it.
    close(dir_fd);
    return false;
  }
  std::vector<FoundEntry> found;
  while (struct dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    bool hidden = name[0] == '.';
    if (hidden && (attribute_mask & kAttrHidden) == 0) continue;
    if (!WildcardMatch(wanted, name)) continue;
    struct stat st;
    // Flag 0 follows symbolic links; a dangling one fails here and is skipped.
    if (fstatat(dir_fd, name.c_str(), &st, 0) != 0) continue;
    bool is_dir = S_ISDIR(st.st_mode);
    if (!is_dir && !S_ISREG(st.st_mode)) continue;
    if (is_dir && (attribute_mask & kAttrDirectory) == 0) continue;
    FoundEntry f;
    f.attribute = is_dir ? kAttrDirectory : kAttrArchive;
    if (hidden) f.attribute |= kAttrHidden;
    // AT_EACCESS asks with the effective user and group, as a real open would.
    if (faccessat(dir_fd, name.c_str(), W_OK, AT_EACCESS) != 0) f.attribute |= kAttrReadOnly;
    f.time = DosTimeOf(st.st_mtime);
    f.date = DosDateOf(st.st_mtime);
    if (!is_dir) {
      f.size =
          static_cast<int32_t>(std::min<int64_t>(st.st_size, std::numeric_limits<int32_t>::max()));
    }
    f.name = std::move(name);
    found.push_back(std::move(f));
  }
  closedir(d);  // closes dir_fd too

  if (found.empty()) return false;
  // Reverse byte order, so FindNext takes the next name from the back.
  std::sort(found.begin(), found.end(),
            [](const FoundEntry& a, const FoundEntry& b) { return a.name > b.name; });
  data->pending = std::move(found);
  return FindNext(data);
}

bool FindNext(FindData* data) {
  if (data->pending.empty()) {
    static_cast<FoundEntry&>(*data) = FoundEntry();
    return false;
  }
  // Assigning through the base type replaces the entry's fields and leaves pending alone.
  static_cast<FoundEntry&>(*data) = std::move(data->pending.back());
  data->pending.pop_back();
  return true;
}

}  // namespace tarno::platform
