// The one way the program ends. Every stop, normal or fatal, runs the registered exit
// routines in reverse order of registration, gives the front end back and ends the
// process. Under test it throws ProgramExit instead, so a test can watch a fatal stop.
#ifndef TARNO_PLATFORM_EXIT_H_
#define TARNO_PLATFORM_EXIT_H_

#include <string>

namespace tarno::platform {

using ExitRoutine = void (*)();

// The exit codes, so that a script or a parent menu can tell how a run ended.
inline constexpr int kExitNormal = 0;  // a normal end (the operator quit, the script ran out)
inline constexpr int kExitFatal = 1;   // a fatal error: the engine's fatal screen, the
                                       // memory stop, no shared space
inline constexpr int kExitUsage = 2;   // a command line the program cannot run with
inline constexpr int kExitStartupRefused = 3;  // the start-up failure: the file set could not
                                               // be opened or created

// Registers a routine to run when the program ends. The name is for diagnostics and
// for tests that check the order.
void RegisterExitRoutine(const char* name, ExitRoutine routine);

// Ends the program with this exit code. Never returns.
[[noreturn]] void ExitProgram(int code);

// Ends the program as a closed terminal would: the hang-up hook first (it closes the
// open record files as a fatal error does), then ExitProgram(kExitNormal).
[[noreturn]] void EndOrderly();

// The routine EndOrderly runs first; null until the program installs one.
void SetHangupHook(ExitRoutine hook);

// Thrown by ExitProgram in test mode, after the exit routines have run.
struct ProgramExit {
  int code;
};

// In test mode ExitProgram throws ProgramExit instead of ending the process.
void SetExitTestMode(bool on);

// Names of the exit routines still registered, oldest first.
std::string RegisteredExitRoutines();
// Forgets every registered routine and the hang-up hook (tests).
void ResetExitRoutinesForTest();

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_EXIT_H_
