/*
 * Resolves, splits and searches paths, with an empty string as the sign of failure that callers
 * test before appending to a result. Directories are resolved in two ways: CanonicalDir enters the
 * directory and reads back where it landed, so the directory must exist, while NormalizePath works
 * on the text and asks the system at most for the working directory. FullPathName and SearchFile
 * build on the first way, so they can move the process-wide working directory for a moment.
 */
#include "support/dos_paths.h"

#include <vector>

#include "platform/files/host_paths.h"

namespace tarno::support {
namespace {

// A result that may be handed out; anything longer is no result at all.
std::string Checked(std::string s) {
  if (s.size() > kDosPathMax) return {};
  return s;
}

bool AllDots(const std::string& component) {
  return !component.empty() && component.find_first_not_of('.') == std::string::npos;
}

std::string LastComponent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// ok is what tells a real root from the "/" given on failure. The length is tested after the slash
// is added, so a directory of 255 characters without one already fails.
std::string CurrentDirOf(int drive, bool* ok) {
  if (ok != nullptr) *ok = false;
  if (drive != 0) return "/";
  std::string dir = platform::CurrentDirectory();
  if (dir.empty()) return "/";
  if (dir.back() != '/') dir += '/';
  if (dir.size() > kDosPathMax) return "/";
  if (ok != nullptr) *ok = true;
  return dir;
}

bool SelectDrive(char /*letter*/) { return false; }

bool ChangeDir(const std::string& path) {
  if (path.empty()) return false;
  std::string dir = path;
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return platform::ChangeDirectory(dir);
}

std::string CanonicalDir(const std::string& path) {
  if (path.empty()) return {};
  platform::SavedDirectory saved;
  // Without a way back the working directory must not move at all.
  if (!saved.ok()) return {};
  if (!ChangeDir(path)) return {};
  bool ok = false;
  // Must be read before Restore, since afterwards it would name the old directory; if going back
  // fails, the result is dropped.
  std::string dir = CurrentDirOf(0, &ok);
  if (!saved.Restore()) return {};
  return ok ? dir : std::string();
}

std::string FullPathName(const std::string& path) {
  if (path.empty()) return {};
  if (path == "/") return path;
  if (path.back() == '/') return CanonicalDir(path);
  // "." and ".." are never found by a search, but always name a directory.
  if (AllDots(LastComponent(path)) && LastComponent(path).size() <= 2) return CanonicalDir(path);

  FindData found;
  if (!FindFirst(path, kAttrDirectory | kAttrHidden, &found)) return {};
  size_t slash = path.find_last_of('/');
  std::string dir_part = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  // Uses the name that was found, not the pattern: when "/a/b*" first matches the directory "bin",
  // "/a/bin" is resolved.
  if ((found.attribute & kAttrDirectory) != 0) return CanonicalDir(dir_part + found.name);
  if (dir_part.empty()) return Checked(found.name);
  std::string dir = CanonicalDir(dir_part);
  if (dir.empty()) return {};
  return Checked(dir + found.name);
}

std::string SearchFile(const std::string& name, const std::string& dir_list) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return FullPathName(name);
  if (platform::PathKindOf(name) == platform::PathKind::kFile) {
    bool ok = false;
    std::string here = CurrentDirOf(0, &ok);
    // A name too long to be a result is no result, wherever it is found.
    if (ok && here.size() + name.size() <= kDosPathMax) return here + name;
  }
  size_t start = 0;
  // start ends one past the size: for "a:b" it runs 0, 2, 4 and stops. An empty list makes one
  // pass with an empty entry, which is skipped.
  while (start <= dir_list.size()) {
    size_t end = dir_list.find_first_of(":;", start);
    if (end == std::string::npos) end = dir_list.size();
    std::string dir = dir_list.substr(start, end - start);
    start = end + 1;
    // An empty entry would be the working directory, which has been searched already.
    if (dir.empty()) continue;
    std::string candidate = dir.back() == '/' ? dir + name : dir + '/' + name;
    if (candidate.size() > kDosPathMax) continue;
    if (platform::PathKindOf(candidate) == platform::PathKind::kFile) return candidate;
  }
  return {};
}

PathParts SplitPath(const std::string& path) {
  PathParts parts;
  if (path.size() > kDosPathMax) return parts;
  size_t slash = path.find_last_of('/');
  size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  parts.dir = path.substr(0, name_start);
  std::string last = path.substr(name_start);
  size_t dot = last.find_last_of('.');
  // A dot at the front (after any other dots) starts a hidden name, not an extension.
  size_t first_other = last.find_first_not_of('.');
  // In ".config.old" the last dot is at 7 and the first other character at 1, so the split falls
  // at 7. In ".config" the dot at 0 comes before 1, and ".." has no other character, so both stay
  // whole names.
  if (dot == std::string::npos || first_other == std::string::npos || dot < first_other) {
    parts.name = last;
  } else {
    parts.name = last.substr(0, dot);
    parts.ext = last.substr(dot);
  }
  return parts;
}

std::string AbsolutePath(const std::string& path) {
  if (path.size() > kDosPathMax) return {};
  // The empty path is not absolute, so it falls through and gives the working directory with its
  // slash.
  if (!path.empty() && path[0] == '/') return path;
  bool ok = false;
  std::string here = CurrentDirOf(0, &ok);
  if (!ok) return {};
  return Checked(here + path);
}

std::string NormalizePath(const std::string& path) {
  std::string abs = AbsolutePath(path);
  if (abs.empty()) return {};
  std::vector<std::string> kept;
  bool trailing = false;
  size_t pos = 0;
  while (pos < abs.size()) {
    size_t end = abs.find('/', pos);
    if (end == std::string::npos) end = abs.size();
    std::string component = abs.substr(pos, end - pos);
    pos = end + 1;
    if (component.empty()) continue;
    // Overwritten by each component, so after the loop it tells whether the last one was dots.
    trailing = AllDots(component);
    if (!trailing) {
      kept.push_back(std::move(component));
      continue;
    }
    // One level fewer than there are dots: "/a/b/c/..." drops c and b and leaves "/a/", while "."
    // drops nothing. An empty list is the root, where climbing stops.
    for (size_t up = component.size() - 1; up > 0 && !kept.empty(); --up) kept.pop_back();
  }
  if (abs.back() == '/') trailing = true;
  std::string result = "/";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) result += '/';
    result += kept[i];
  }
  if (trailing && !kept.empty()) result += '/';
  return Checked(std::move(result));
}

bool FindFirst(const std::string& pattern, uint8_t attribute_mask, FindData* data) {
  // The qualifier is needed: an unqualified call would pick this function again and recurse
  // without end.
  return platform::FindFirst(pattern, attribute_mask, data);
}

bool FindNext(FindData* data) { return platform::FindNext(data); }

bool DirHasEntries(const std::string& dir) {
  std::string pattern = dir.empty() || dir.back() == '/' ? dir + "*.*" : dir + "/*.*";
  FindData data;
  return FindFirst(pattern, kAttrDirectory | kAttrHidden, &data);
}

bool FileWritable(const std::string& path) { return platform::IsWritableFile(path); }

}  // namespace tarno::support
