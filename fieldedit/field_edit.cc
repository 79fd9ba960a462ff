/*
 * Brings the field editor to its start-up state and holds the screen-saver settings behind small
 * accessors. The settings share one static record; the initialiser overwrites the delay and the
 * restart flag in it but only reads the saver routine. The defaults go in before the settings
 * block and the parameter file are read.
 */
#include "fieldedit/field_edit.h"

#include <string>

#include "fieldedit/line_editor.h"
#include "fieldedit/parameter_file.h"
#include "fieldedit/picture.h"
#include "platform/video.h"
#include "screen/field_attributes.h"
#include "screen/keyboard.h"
#include "support/dos_paths.h"
#include "support/modules.h"
#include "support/process_env.h"
#include "support/settings_block.h"

namespace tarno::fieldedit {
namespace {

struct FieldEditState {
  uint16_t screen_save_delay = support::kDefaultScreenSaveDelay;
  bool screen_saver_restart = false;
  screen::IdleRoutine screen_saver = nullptr;
};

FieldEditState& State() {
  static FieldEditState state;
  return state;
}

}  // namespace

uint16_t ScreenSaveDelay() { return State().screen_save_delay; }
void SetScreenSaveDelay(uint16_t seconds) { State().screen_save_delay = seconds; }
bool ScreenSaverRestart() { return State().screen_saver_restart; }
void SetScreenSaverRestart(bool on) { State().screen_saver_restart = on; }
void SetScreenSaverRoutine(screen::IdleRoutine routine) { State().screen_saver = routine; }
void ResetFieldEditForTest() { State() = FieldEditState{}; }

void FieldEditModuleWork() {
  ClearEditHooks();
  platform::ClearScreen();
  platform::GotoXY(1, 10);

  SetScreenSaveDelay(support::kDefaultScreenSaveDelay);
  SetScreenSaverRestart(true);
  // The pointer is handed over here, so a routine named later has no effect until this runs again.
  screen::SetIdleHook(State().screen_saver);
  support::ReadSettingsBlock();
  SetBlankEmptyValues(true);

  ReadParameterFile(kParameterFileName);
  // Must follow the parameter file, whose AV= line can change the attribute taken here.
  screen::SetCurrentFieldAttr(screen::AV());

  bool ok = false;
  const std::string current = support::CurrentDirOf(0, &ok);
  // If the lookup fails, the data path is left as it was.
  if (ok) support::SetDataPath(current);

  BuildPlaceholderSet();
}

namespace {
[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kFieldEdit, ResetFieldEditForTest);
}  // namespace

}  // namespace tarno::fieldedit
