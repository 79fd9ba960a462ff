#include "fieldedit/field_edit.h"

#include "support/dos_paths.h"
#include "support/process_env.h"

namespace tarno::fieldedit {

void FieldEditModuleWork() {
  // Placeholder: the editing defaults (screen-saver delay 150), "FTATTR.SET" and the
  // screen-saver idle hook come with the configuration and line-editor steps.
  bool ok = false;
  const std::string current = support::CurrentDirOf(0, &ok);
  if (ok) support::SetDataPath(current);
}

}  // namespace tarno::fieldedit
