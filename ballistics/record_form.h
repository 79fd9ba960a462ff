// The data-entry form: the record shown on its page window (window 1 of TARNO.FTW) and
// edited field by field with the input checks, F10 acceptance and the calculation, with a
// key legend on screen and the clock and lock-key indicator kept current while the
// operator thinks.
//
// The windows come from the window files, which the working loop loads: it installs the form
// window, the help window set (help topic k is window k) and the status positions here.
#ifndef TARNO_BALLISTICS_RECORD_FORM_H_
#define TARNO_BALLISTICS_RECORD_FORM_H_

#include <array>
#include <cstdint>
#include <string_view>

#include "screen/keyboard.h"
#include "screen/text_window.h"
#include "screen/window_set.h"

namespace tarno::ballistics {

inline constexpr int kInputSteps = 10;
inline constexpr int kCalculationStep = 11;

// One variable on page 1 (column and row inside the page window).
struct FormField {
  int var;
  int col;
  int row;
};
// Edit steps 1 ... 10: NAME, PEAK, M, CHARGE, DIAM, FRICTION, VEL, X, CASELENGTH,
// SEAT_DEPTH.
const std::array<FormField, kInputSteps>& FormInputFields();
// The shown-only fields in drawing order: V1 ... V30, A, B.
const std::array<FormField, 32>& FormShownFields();

inline constexpr std::string_view kFormLegend = "Esc - Abort, F10 - Accept, F1 - Help";
inline constexpr uint8_t kFormLegendAttr = screen::kWhiteOnRed;

// The windows the form draws in (null: none installed; the form then draws nothing).
void SetFormWindow(screen::TextWindow* window);
screen::TextWindow* FormWindow();
// The help windows of the input fields; null: none (F1 shows the standard no-help box).
void SetFormHelpSet(const screen::WindowSet* help);
// The help window `topic` of that set, null when there is none.
screen::TextWindow* FormHelpWindow(int topic);
// Where WaitForKeyWithStatus writes the clock (its extra byte is the time format) and the
// lock-key indicator, in screen cells; a column of 0 writes nothing.
void SetStatusPositions(screen::StatusPosition clock, screen::StatusPosition lock_keys);

// Draws every variable of the page at its place: the shown-only fields in IV, then the
// input fields in the current field attribute. Nothing without a form window. Runs the calculation
// afterwards when the edit step stands at 11.
void ShowRecordForm(int file, int page);
// Redraws the form with its window hidden while the fields are drawn, so that the screen
// is painted once.
void RedrawRecordForm(int file, int page);

// Runs the edit sequence on page 1 from the start step (0 = the first field) and returns
// when it ends; FormLastKey() then tells how (Esc = abandoned).
void EditRecordForm(int start_step);
screen::KeyCode FormLastKey();
// The edit step the form stands at (0 when no form has run).
int FormStep();

// Until a key is waiting, writes the time and the lock-key indicator at the status
// positions; then answers that a key is waiting.
bool WaitForKeyWithStatus();

// Back to the start-up state (tests).
void ResetRecordFormForTest();

}  // namespace tarno::ballistics

#endif  // TARNO_BALLISTICS_RECORD_FORM_H_
