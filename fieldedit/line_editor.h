// The line editor: edits one value in place on the screen under its picture. The cursor
// moves over the picture's placeholder positions only, each typed character is checked
// against the placeholder under it, and the edit ends on an exit key, which is handed
// back with the new value, a changed flag and the step to the next or previous field.
//
// Exit keys: Enter, Esc, Tab (reported as Down), Shift-Tab (reported as Up), Ctrl-Enter
// (reported as F10), and any extended key of support::ExitKeySet(). Numeric fields ('N')
// are cleared by the first digit typed, keep their integer part right-aligned, and are
// handed back formatted in the picture's width and decimals (Esc gives zero).
//
// Not re-entrant: the editor's state is module-global while a call runs. InsertMode,
// ResumePosition and the character chart's cell persist between calls.
#ifndef TARNO_FIELDEDIT_LINE_EDITOR_H_
#define TARNO_FIELDEDIT_LINE_EDITOR_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/keyboard.h"
#include "screen/text_window.h"

namespace tarno::fieldedit {

inline constexpr int kRejectBeepHz = 1000;
inline constexpr double kRejectBeepSeconds = 0.1;
inline constexpr int kEdgeClickHz = 6000;
inline constexpr double kEdgeClickSeconds = 0.01;

// Edits *value at (col, row) of the window (of the screen when null), both 1-based.
// type 'N' is numeric, anything else character; for a character field the value should
// be at least PictureDataLength long (shorter values are padded with blanks). A display
// width above 0 shows only that many characters and scrolls (ignored for 'N'). The field
// is shown in EV while edited and in exit_colour afterwards (0 = DefaultFieldColour).
// On return *value, EditExitKey, FieldChanged, BackwardExit and CurrentField are set.
void EditField(int col, int row, std::string* value, char type, std::string_view picture,
               int display_width, uint8_t exit_colour, screen::TextWindow* window);

// The key that ended the last edit, after the Tab / Shift-Tab / Ctrl-Enter mapping; 0
// when an empty picture ended it.
screen::KeyCode EditExitKey();
// Whether the last edit changed the value.
bool FieldChanged();
// Whether the last edit left upward (Up, or Shift-Tab).
bool BackwardExit();
// The 1-based field number of the form: one higher after Enter, Down or Tab, one lower
// (never below 1) after Up or Shift-Tab.
uint16_t CurrentField();
void SetCurrentField(uint16_t field);

// Insert mode (block cursor) or overwrite (the start-up cursor shape); Ins toggles it.
bool InsertMode();
void SetInsertMode(bool on);

// When non-zero, the placeholder the cursor starts on; the final cursor position is
// stored back into it.
uint8_t ResumePosition();
void SetResumePosition(uint8_t position);

// Called before every key read with the cursor's screen column and row and the window;
// null (none) at start-up.
using FieldKeyRoutine = void (*)(int col, int row, screen::TextWindow* window);
void SetFieldKeyHook(FieldKeyRoutine hook);
FieldKeyRoutine FieldKeyHook();
// Removes the field-key hook (the field-editing initialiser's first step).
void ClearEditHooks();

// Everything back to its start-up state (tests).
void ResetLineEditorForTest();

}  // namespace tarno::fieldedit

#endif  // TARNO_FIELDEDIT_LINE_EDITOR_H_
