// The front end of a program that works on the files without a screen (tarno-admin). No
// terminal is touched: nothing is shown, tones are silent, delays take no time, and the
// clock is the real one.
//
// The run time asks for a key only when it has something to tell the operator and cannot
// go on without them: the engine's fatal screen, the out-of-memory box. A batch run has no
// operator, so that request ends it at once: every row of the screen that is not blank is
// written to standard error behind the program's name, and the program ends with the
// stop code, through the one exit function (the files keep their last commit).
#ifndef TARNO_ADMIN_BATCH_FRONT_END_H_
#define TARNO_ADMIN_BATCH_FRONT_END_H_

#include <string>

namespace tarno::admin {

// Installs the batch front end for `program` (its name starts the messages).
void InstallBatchFrontEnd(const char* program, int stop_code);

// Brings up what every administration command needs, on the batch front end: the screen
// (never shown), strings, dates, memory and the engine in single-user mode. The program's
// start-up table must be bound first (app::BindStartupTable).
void StartBatchRun(const char* program, int stop_code);

// The rows of the screen that are not blank, blanks at their ends removed, one line each,
// as UTF-8.
std::string ScreenText();

}  // namespace tarno::admin

#endif  // TARNO_ADMIN_BATCH_FRONT_END_H_
