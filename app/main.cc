// tarno: the program's entry point. The platform layer chooses the front end first;
// then the entry routine runs and the program ends through its exit routines.
#include "app/startup.h"
#include "platform/exit.h"
#include "platform/launch.h"

int main(int argc, char** argv) {
  const int early = tarno::platform::Launch(argc, argv);
  if (early >= 0) return early;
  tarno::platform::ExitProgram(tarno::app::RunProgram());
}
