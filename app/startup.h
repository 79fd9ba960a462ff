// The program's entry routine: brings every module up in the start-up table's order,
// checks that the application may run, opens the file set, runs the main menu and
// closes the files again. The exit routines the modules registered undo the rest when
// the program ends.
#ifndef TARNO_APP_STARTUP_H_
#define TARNO_APP_STARTUP_H_

namespace tarno::app {

// Binds every module's own work to the start-up table.
void BindStartupTable();

// Brings the modules up: rows 1 to 15 of the table in order, each after its needs.
void StartModules();

// The whole main flow, from the module start-up to the cleared screen at the end. Returns
// the exit code: platform::kExitNormal, or kExitStartupRefused after the start-up failure
// box.
int RunProgram();

}  // namespace tarno::app

#endif  // TARNO_APP_STARTUP_H_
