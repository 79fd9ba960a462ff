// The field-editing module: its initialiser, which also reads the parameter setup file,
// and the editing defaults it sets, among them the screen-saver delay that the screen
// saver above this module reads.
#ifndef TARNO_FIELDEDIT_FIELD_EDIT_H_
#define TARNO_FIELDEDIT_FIELD_EDIT_H_

#include <cstdint>

#include "screen/keyboard.h"

namespace tarno::fieldedit {

// The field-editing initialiser's own work (its needs are brought up by the start-up
// table), in this order:
// 1. the line editor's hooks cleared, the screen cleared, the text cursor at row 10,
//    column 1;
// 2. the editing defaults: screen-saver delay 150 seconds, the saver's restart flag set,
//    the screen-saver hook installed as the keyboard's idle hook; the settings block read;
// 3. the parameter setup file "FTATTR.SET" read;
// 4. the current field attribute set to AV;
// 5. the data path set to the working directory;
// 6. the set of picture characters that take input built.
void FieldEditModuleWork();

// Seconds without a key before the screen saver starts; 0 switches it off.
uint16_t ScreenSaveDelay();
void SetScreenSaveDelay(uint16_t seconds);
// Set when the screen saver must start timing afresh.
bool ScreenSaverRestart();
void SetScreenSaverRestart(bool on);

// The screen saver lives above this module: the program names it here before start-up,
// and the initialiser installs it as the keyboard's idle hook (none while it is unset).
void SetScreenSaverRoutine(screen::IdleRoutine routine);

// Back to the state before the initialiser ran (tests).
void ResetFieldEditForTest();

}  // namespace tarno::fieldedit

#endif  // TARNO_FIELDEDIT_FIELD_EDIT_H_
