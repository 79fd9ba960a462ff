// The program's face on the command line: its usage and --help, and the check, made
// before the screen is taken, that the menu, window, help and manual files it will read
// can be read where the file search finds them.
#ifndef TARNO_APP_COMMAND_LINE_H_
#define TARNO_APP_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "platform/launch.h"

namespace tarno::app {

// The name, usage, --help text and start-up check of tarno, for platform::Launch.
platform::LaunchProgram TarnoLaunchProgram();

// Where the file search looks for a bare name, for --help: the current folder, FTPATH,
// PATH, the program's folder and the installed data folder, as two indented lines.
std::string ResourceSearchText();

// Finds the file `name` as the program will (a bare name on the file search path, a
// name with a '/' as given) and checks that it can be read. `what` names it in a
// message ("menu file"). False with a message naming the path and what to do when the
// file the search would take cannot be read, when only folders or other non-files go
// by that name, or, when `needed`, when it is nowhere.
bool CheckResourceFile(const std::string& name, const char* what, bool needed, std::string* error);

// CheckResourceFile for each of TARNO.MEN and TARNO.FTW (needed) and TARNO.FTH and
// TARNO.MAN (the program runs without help or manual).
bool ResourceFilesReady(const std::vector<std::string>& args, std::string* error);

}  // namespace tarno::app

#endif  // TARNO_APP_COMMAND_LINE_H_
