// The start-up table: every run-time module, the modules it needs, and its once-flag.
// InitModule brings a module up exactly once, after the modules it needs, so calling
// any one initialiser alone is safe and the whole program comes up in dependency
// order. A module's own work is bound to the table by the program (lower modules
// cannot name the ones above them, so the table holds the calls).
#ifndef TARNO_SUPPORT_MODULES_H_
#define TARNO_SUPPORT_MODULES_H_

#include <string>

namespace tarno::support {

enum class Module {
  kHandleTable = 1,  // DOS file-handle table
  kCursor = 2,
  kDates = 3,
  kStrings = 4,
  kMemory = 5,       // memory and messages
  kSharedSpace = 6,  // shared global space and paths
  kKeyboard = 7,
  kAccess = 8,      // operator access levels
  kVideo = 9,       // video and text windows
  kFieldEdit = 10,  // field editing and parameters
  kChooseBox = 11,
  kEngine = 12,  // record engine
  kRecordList = 13,
  kManual = 14,
  kMenus = 15,
  kBreak = 16,  // break and critical-error handling ("B" of the table)
};

inline constexpr int kModuleCount = 16;

using ModuleWork = void (*)();

// Binds the module's own work, run once by InitModule after its needs.
void BindModuleWork(Module module, ModuleWork work);

// Brings the module up: does nothing when its once-flag is set; otherwise sets it,
// brings up the modules it needs in the table's order, then runs its own work.
void InitModule(Module module);

// Whether the module has been brought up.
bool ModuleIsUp(Module module);

// The table's label of a module: "1" … "15", "B".
std::string ModuleLabel(Module module);

// Labels of the modules whose own work has run, in that order ("1,2,7,…"), for
// tests and diagnostics.
std::string ModuleStartOrder();

// Clears every once-flag, binding and the start order (tests).
void ResetModulesForTest();

// A module's reset for tests: puts its state back as it was before start-up.
using TestReset = void (*)();

// Registers a reset of the given module; answers true, so that a module registers by
// initialising a file-scope constant:
//   [[maybe_unused]] const bool kResetRegistered =
//       support::RegisterTestReset(Module::kEngine, ResetEngineForTest);
// A module with several files registers once from each.
bool RegisterTestReset(Module module, TestReset reset);

// Resets the platform's front end, video memory, exit routines and country settings,
// runs every registered reset, then clears the table's once-flags and bindings: the
// whole process as before start-up, in one call (tests).
void ResetAllModulesForTest();

}  // namespace tarno::support

#endif  // TARNO_SUPPORT_MODULES_H_
