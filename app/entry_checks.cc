/*
 * Two yes-or-no gates stand before the main flow: the first looks at whether a shared space was
 * inherited, the second at the first argument. A refused gate reports through Refuse and returns
 * false; ending the run is left to the caller.
 */
#include "app/entry_checks.h"

#include <string>

#include "fieldedit/message_box.h"
#include "screen/keyboard.h"
#include "support/dos_paths.h"
#include "support/environment.h"
#include "support/process_env.h"

namespace tarno::app {
namespace {

void Refuse(const char* text) {
  screen::BeepKind(1);
  fieldedit::MessageBox("ERROR", text, 4.0);
}

}  // namespace

bool MustStartFromMenuCheck(bool must_start_from_menu) {
  if (!must_start_from_menu || support::SharedSpaceInherited()) return true;
  Refuse("*** You Must enter the system via a menu - Program Aborted ***");
  return false;
}

bool CheckDataPathArgument() {
  std::string arg = support::ArgCount() > 1 ? support::ArgText(1) : std::string();
  // A missing or empty argument becomes "-", so it passes as an option, arg[0] can be read, and
  // the data path stays unchanged.
  if (arg.empty()) arg.assign(1, '-');
  // Options begin with '-'; a leading '/' starts an absolute path here.
  if (arg[0] == '-') return true;
  const std::string path = support::NormalizePath(arg);
  if (!path.empty()) {
    support::SetDataPath(path);
    return true;
  }
  Refuse("*** You have supplied an invalid path - Program Aborted ***");
  return false;
}

}  // namespace tarno::app
