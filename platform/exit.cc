#include "platform/exit.h"

#include <cstdlib>
#include <vector>

#include "platform/front_end.h"

namespace tarno::platform {
namespace {

struct Registered {
  const char* name;
  ExitRoutine routine;
};

struct ExitState {
  std::vector<Registered> routines;
  ExitRoutine hangup_hook = nullptr;
  bool test_mode = false;
  bool exiting = false;
};

ExitState& State() {
  static ExitState state;
  return state;
}

}  // namespace

void RegisterExitRoutine(const char* name, ExitRoutine routine) {
  State().routines.push_back({name, routine});
}

void ExitProgram(int code) {
  ExitState& s = State();
  if (!s.exiting) {
    s.exiting = true;
    CurrentFrontEnd().BeforeExit();
  }
  // Each routine is taken off the list before it runs, so one that itself ends the
  // program (a fatal error inside an exit routine) cannot run twice.
  while (!s.routines.empty()) {
    Registered r = s.routines.back();
    s.routines.pop_back();
    r.routine();
  }
  CurrentFrontEnd().Shutdown();
  code = CurrentFrontEnd().ExitCode(code);
  s.exiting = false;
  if (s.test_mode) throw ProgramExit{code};
  std::exit(code);
}

void EndOrderly() {
  ExitRoutine hook = State().hangup_hook;
  State().hangup_hook = nullptr;  // a hook that ends the program itself must not run again
  if (hook != nullptr) hook();
  ExitProgram(kExitNormal);
}

void SetHangupHook(ExitRoutine hook) { State().hangup_hook = hook; }

void SetExitTestMode(bool on) { State().test_mode = on; }

std::string RegisteredExitRoutines() {
  std::string names;
  for (const Registered& r : State().routines) {
    if (!names.empty()) names += ',';
    names += r.name;
  }
  return names;
}

void ResetExitRoutinesForTest() {
  State().routines.clear();
  State().hangup_hook = nullptr;
  State().exiting = false;
}

}  // namespace tarno::platform
