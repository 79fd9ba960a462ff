// tarno: the program's entry point. The platform layer answers --help and --version,
// checks the command line and the files the program reads, and chooses the front end
// first; then the entry routine runs and the program ends through its exit routines.
#include "app/command_line.h"
#include "app/startup.h"
#include "platform/exit.h"
#include "platform/launch.h"

int main(int argc, char** argv) {
  const int early = tarno::platform::Launch(argc, argv, tarno::app::TarnoLaunchProgram());
  if (early >= 0) return early;
  tarno::platform::ExitProgram(tarno::app::RunProgram());
}
