#include "engine/set_lock.h"

#include <map>

#include "engine/errors.h"
#include "engine/pending_images.h"
#include "platform/files/file_system.h"
#include "support/modules.h"

namespace tarno::engine {
namespace {

struct Hold {
  platform::FileSystem* fs = nullptr;  // the file system the lock was taken on
  platform::FileHandle handle = platform::kNoHandle;
  int count = 0;
};

struct SetLockState {
  std::map<std::string, Hold> holds;  // by folder, as DirectoryOf gives it
};

SetLockState& State() {
  static SetLockState state;
  return state;
}

[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kEngine, ResetSetLocksForTest);

// The folder as LockFolder takes it: without its trailing '/', "" for the current one.
std::string FolderArgument(const std::string& dir) {
  if (dir.size() <= 1) return dir;
  return dir.substr(0, dir.size() - 1);
}

}  // namespace

int HoldFileSet(const std::string& path) {
  const std::string dir = DirectoryOf(path);
  auto& holds = State().holds;
  if (auto it = holds.find(dir); it != holds.end()) {
    ++it->second.count;
    return 0;
  }
  Hold h;
  h.fs = platform::CurrentFileSystem();
  const int code = h.fs->LockFolder(FolderArgument(dir), !EngineMultiUser(), &h.handle);
  if (code != 0) return code;
  h.count = 1;
  holds.emplace(dir, h);
  return 0;
}

void ReleaseFileSet(const std::string& path) {
  auto& holds = State().holds;
  auto it = holds.find(DirectoryOf(path));
  if (it == holds.end() || --it->second.count > 0) return;
  it->second.fs->UnlockFolder(it->second.handle);
  holds.erase(it);
}

bool HoldsFileSet(const std::string& path) { return State().holds.count(DirectoryOf(path)) != 0; }

void ResetSetLocksForTest() {
  // A test's in-memory file system may be gone already: only the one in use now (and
  // the POSIX one, which never goes) is asked to give a lock back.
  for (auto& [dir, h] : State().holds) {
    if (h.fs == platform::PosixFileSystem() || h.fs == platform::CurrentFileSystem()) {
      h.fs->UnlockFolder(h.handle);
    }
  }
  State() = SetLockState{};
}

}  // namespace tarno::engine
