// The lock of a set of files: the record files of one folder and the journal beside them.
//
// One program at a time works on a set in single-user mode (several side by side in
// shared mode). The first create, open or journal recovery of a folder's file takes the
// folder's lock (platform FileSystem::LockFolder: exclusive in single-user mode, shared in
// shared mode) before the journal there is even looked at, and the last close gives it
// back; the lock goes with the process however it ends. A program that does not get it
// touches nothing there: its open or create answers EngineOk false with EngineError 5,
// as for a file another program holds, nothing is latched or reported, and recovery
// leaves the journal alone. So a program that holds a set never meets another one's
// recovery in its own journal.
//
// The application holds its set from before it looks at its files until it has closed
// them (HoldFileSet / ReleaseFileSet), so that its checks and its creates see the set as
// no other program changes it.
#ifndef TARNO_ENGINE_SET_LOCK_H_
#define TARNO_ENGINE_SET_LOCK_H_

#include <string>
#include <utility>

namespace tarno::engine {

// Holds the set of the folder of `path` (a file's path; a bare name is the current
// folder) for this program, once more: 0 when held, 5 when another program holds it, or
// the DOS code of a folder that cannot be reached (3 when it is missing). Nothing is
// latched.
int HoldFileSet(const std::string& path);
// Gives back one hold of that folder's set; the lock goes with the last one.
void ReleaseFileSet(const std::string& path);
// Whether this program holds the set of the folder of `path`.
bool HoldsFileSet(const std::string& path);

// One hold for the lifetime of the object.
class ScopedSetHold {
 public:
  explicit ScopedSetHold(std::string path) : path_(std::move(path)), code_(HoldFileSet(path_)) {}
  ~ScopedSetHold() {
    if (code_ == 0) ReleaseFileSet(path_);
  }
  ScopedSetHold(const ScopedSetHold&) = delete;
  ScopedSetHold& operator=(const ScopedSetHold&) = delete;
  // 0 when held, else what HoldFileSet answered.
  int code() const { return code_; }

 private:
  std::string path_;
  int code_;
};

// Forgets every hold (registered with the start-up table's test resets); locks taken on
// the POSIX file system or on the one in use are given back.
void ResetSetLocksForTest();

}  // namespace tarno::engine

#endif  // TARNO_ENGINE_SET_LOCK_H_
