// The whole process as before start-up, every module's state included, for the application
// tests and the data-folder fuzzer (no test framework needed).
#ifndef TARNO_TESTS_BALLISTICS_RESET_EVERYTHING_H_
#define TARNO_TESTS_BALLISTICS_RESET_EVERYTHING_H_

#include "engine/engine.h"
#include "fieldedit/character_chart.h"
#include "fieldedit/field_edit.h"
#include "fieldedit/line_editor.h"
#include "fieldedit/picture.h"
#include "platform/exit.h"
#include "screen/choose_box.h"
#include "screen/context_help.h"
#include "screen/cursor.h"
#include "screen/field_attributes.h"
#include "screen/text_window.h"
#include "screen/video_setup.h"
#include "support/char_set.h"
#include "support/dates.h"
#include "support/memory.h"
#include "support/modules.h"
#include "support/settings_block.h"

namespace tarno::ballistics {

// Every module reset, exits thrown instead of ending the process, the settings file at a
// path nothing reads.
inline void ResetEverything() {
  support::ResetAllModulesForTest();
  platform::SetExitTestMode(true);
  screen::ResetWindowsForTest();
  screen::ResetVideoSetupForTest();
  screen::ResetCursorForTest();
  screen::ResetChooseBoxForTest();
  screen::ResetContextHelpForTest();
  screen::ResetFieldAttributesForTest();
  support::SetHeapLimitForTest(0);
  support::ResetExitKeySetForTest();
  support::ResetDatesForTest();
  support::ResetSettingsForTest();
  support::SetSettingsFileForTest("/nonexistent/tarno-test-settings");
  fieldedit::ResetFieldEditForTest();
  fieldedit::ResetLineEditorForTest();
  fieldedit::ResetPicturesForTest();
  fieldedit::ResetCharacterChartForTest();
  engine::ResetEngineForTest();
  support::ResetAllModulesForTest();
}

}  // namespace tarno::ballistics

#endif  // TARNO_TESTS_BALLISTICS_RESET_EVERYTHING_H_
