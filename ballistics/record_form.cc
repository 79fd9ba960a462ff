/*
 * Draws the record's variables in the form window and runs a step-driven editor over the input
 * ones. Steps 1 to 10 each edit and check one field, step 11 calculates the velocities, and the
 * step after that ends the run or wraps to the first field. Everything shares one FormState, so
 * the window, help set and status positions must be installed before they can show. Field text
 * lives in the record buffer and passes through VarText and SetVarText. While the line editor
 * waits for a key, its hook keeps the status display current.
 */
#include "ballistics/record_form.h"

#include <string>

#include "ballistics/calculation.h"
#include "ballistics/record_layout.h"
#include "fieldedit/line_editor.h"
#include "fieldedit/message_box.h"
#include "fieldedit/picture.h"
#include "platform/key_event.h"
#include "platform/video.h"
#include "screen/field_attributes.h"
#include "screen/sound.h"
#include "support/dates.h"
#include "support/modules.h"
#include "util/edit_legend.h"

namespace tarno::ballistics {
namespace {

namespace key = platform::key;

// Survives between runs: the last key and step stay readable after EditRecordForm returns. The
// form window and help set are borrowed, while the legend window is opened and closed within one
// run.
struct FormState {
  int step = 0;
  int previous_step = 0;
  bool backward = false;
  // Set after F10. The remaining steps are then checked without opening the editor, until a check
  // fails and clears it.
  bool accept = false;
  // Covers one pass, being set again at step 1, whereas never_edited covers the whole run.
  bool nothing_edited = true;
  bool never_edited = true;
  // True when the editor ran in this turn of the loop and so has already chosen the next step.
  bool visited = false;
  bool valid = true;
  bool done = false;
  int page = 1;
  screen::KeyCode last_key = 0;
  screen::TextWindow* form_window = nullptr;
  screen::TextWindow* legend = nullptr;
  const screen::WindowSet* help = nullptr;
  screen::StatusPosition clock_pos;
  screen::StatusPosition lock_pos;
};

// The function-local static is built on first use, so it does not depend on the initialization
// order of other source files.
FormState& State() {
  static FormState state;
  return state;
}

void ResetRecordForm() { State() = FormState(); }

// Exists only for its initializer, which registers the reset during static initialization.
[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kRecordList, ResetRecordForm);

constexpr std::array<FormField, kInputSteps> kInputFields = {{
    {kVarName, 29, 2},
    {kVarPeak, 24, 4},
    {kVarM, 24, 5},
    {kVarCharge, 24, 6},
    {kVarDiam, 24, 7},
    {kVarFriction, 24, 8},
    {kVarVel, 24, 9},
    {kVarX, 24, 10},
    {kVarCaseLength, 24, 11},
    {kVarSeatDepth, 24, 12},
}};

// V1 to V15 fill column 41 and V16 to V30 column 55, both from row 4. V17, for instance, gives 3 +
// 16 % 15 + 1 = row 5 in column 55.
constexpr std::array<FormField, 32> MakeShownFields() {
  std::array<FormField, 32> f{};
  for (int n = 1; n <= 30; ++n) {
    f[static_cast<size_t>(n - 1)] = {VelocityVar(n), n <= 15 ? 41 : 55, 3 + (n - 1) % 15 + 1};
  }
  f[30] = {kVarA, 11, 15};
  f[31] = {kVarB, 11, 16};
  return f;
}
constexpr std::array<FormField, 32> kShownFields = MakeShownFields();
static_assert(kShownFields[0].row == 4 && kShownFields[14].row == 18 &&
              kShownFields[15].col == 55 && kShownFields[15].row == 4);

void DrawField(const FormField& f, uint8_t attr) {
  const GlobalVarEntry& e = VarEntry(f.var);
  fieldedit::ShowField(f.col, f.row, VarText(f.var), e.type, e.picture, 0, 0, attr,
                       State().form_window);
}

// The line editor's key hook during the form: the status display while no key waits.
void StatusKeyHook(int, int, screen::TextWindow*) { WaitForKeyWithStatus(); }

// Written on every poll: a window closed meanwhile may have put older cells back.
void WriteStatus(const screen::StatusPosition& pos, const std::string& text) {
  if (pos.col == 0) return;
  // Attribute 0: characters only, straight onto the screen.
  screen::WindowWrite(text, 0, pos.col, pos.row, nullptr);
}

// Edits and checks step k, repeating until the value passes or the operator leaves by Esc, Up or
// F1. In an F10 walk the first turn only checks. A refusal clears accept, so the next turn opens
// the editor on that same field.
void EditFormField(int k) {
  FormState& s = State();
  const FormField& f = kInputFields[static_cast<size_t>(k - 1)];
  const GlobalVarEntry& e = VarEntry(f.var);
  do {
    s.valid = true;
    if (!s.accept) {
      std::string value = VarText(f.var);
      fieldedit::SetCurrentField(static_cast<uint16_t>(s.step));
      fieldedit::EditField(f.col, f.row, &value, e.type, e.picture, 0, screen::CurrentFieldAttr(),
                           s.form_window);
      // Stored before the check, which is given only the step number. Text left by Esc, Up or F1
      // therefore stays in the record buffer unchecked.
      SetVarText(f.var, value);
      s.step = fieldedit::CurrentField();
      s.last_key = fieldedit::EditExitKey();
      if (fieldedit::BackwardExit()) s.backward = true;
      s.nothing_edited = false;
      s.visited = true;
      s.never_edited = false;
      if (s.last_key == key::kF1) {
        screen::TextWindow* help = FormHelpWindow(k);
        // Turns the row inside the window into a screen row: a window at row 3 with the field on
        // row 4 gives 6.
        const int field_row = s.form_window != nullptr ? s.form_window->row + f.row - 1 : f.row;
        util::ShowEditHelp(help, field_row);
      }
    }
    if (s.last_key == key::kEsc || s.last_key == key::kUp || s.last_key == key::kF1) break;
    const FieldCheckResult check = CheckInputField(k);
    s.valid = check.passed;
    if (!s.valid) {
      // The refusal goes in the banner, away from the form window.
      screen::BeepKind(1);
      screen::ShowBanner(s.form_window, check.message);
    }
    DrawField(f, screen::CurrentFieldAttr());
    if (!s.valid) {
      s.step = k;
      s.accept = false;
    }
  } while (!s.valid);
  screen::ShowBanner(nullptr, "");
}

}  // namespace

const std::array<FormField, kInputSteps>& FormInputFields() { return kInputFields; }
const std::array<FormField, 32>& FormShownFields() { return kShownFields; }

void SetFormWindow(screen::TextWindow* window) { State().form_window = window; }
screen::TextWindow* FormWindow() { return State().form_window; }
void SetFormHelpSet(const screen::WindowSet* help) { State().help = help; }
// Slot 0 is never handed out, since topics are the step numbers and start at 1.
screen::TextWindow* FormHelpWindow(int topic) {
  const screen::WindowSet* help = State().help;
  if (help == nullptr || topic < 1 || topic >= screen::kWindowSlots) return nullptr;
  return help->windows[static_cast<size_t>(topic)];
}
void SetStatusPositions(screen::StatusPosition clock, screen::StatusPosition lock_keys) {
  State().clock_pos = clock;
  State().lock_pos = lock_keys;
}

void ShowRecordForm(int file, int page) {
  FormState& s = State();
  if (s.form_window == nullptr || page != 1) return;
  (void)file;
  for (const FormField& f : kShownFields) DrawField(f, screen::IV());
  for (const FormField& f : kInputFields) DrawField(f, screen::CurrentFieldAttr());
  // The step is the one left by the last edit run. An accepted run finishes at 13, so drawing
  // after it does not calculate again.
  if (s.step == kCalculationStep) CalculateVelocities();
}

void RedrawRecordForm(int file, int page) {
  screen::TextWindow* w = State().form_window;
  if (w == nullptr) return;
  const bool shown = w->shown != 0;
  if (shown) screen::SetWindowShown(false, w);
  ShowRecordForm(file, page);
  // Shows the window even if it was hidden on entry.
  screen::SetWindowShown(true, w);
}

void EditRecordForm(int start_step) {
  FormState& s = State();
  fieldedit::SetFieldKeyHook(StatusKeyHook);
  const int rows = platform::ScreenRows();
  const int width = static_cast<int>(kFormLegend.size());
  // Right-aligned on the bottom row: the 36-character legend would start at column 45 of an
  // 80-column screen. If the window cannot be opened, editing goes on without it.
  s.legend = screen::OpenWindow({.col = platform::kScreenCols - width + 1,
                                 .row = rows,
                                 .width = width,
                                 .height = 1,
                                 .fill_attr = kFormLegendAttr,
                                 .border_attr = kFormLegendAttr,
                                 .border = screen::kNoBorder});
  if (s.legend != nullptr) {
    screen::WindowWrite(kFormLegend, kFormLegendAttr, 1, 1, s.legend);
    screen::SetWindowShown(true, s.legend);
  }

  screen::SetCurrentFieldAttr(screen::AV());
  s.last_key = 0;
  s.page = 1;
  s.never_edited = s.nothing_edited = true;
  s.accept = false;
  s.backward = false;
  s.done = false;
  s.previous_step = 0;
  s.step = start_step == 0 ? 1 : start_step;

  while (!s.done) {
    if (s.step == 1) s.nothing_edited = true;
    // On a different field a nonzero resume position goes back to 1. Returning to the same step,
    // as after help, keeps it.
    if (s.step != s.previous_step && fieldedit::ResumePosition() != 0) {
      fieldedit::SetResumePosition(1);
    }
    s.previous_step = s.step;
    s.visited = false;
    if (s.page == 1) {
      if (s.step >= 1 && s.step <= kInputSteps) {
        EditFormField(s.step);
      } else if (s.step == kCalculationStep) {
        CalculateVelocities();
      } else if (s.nothing_edited) {
        s.done = true;
        // Reached only when the run started outside steps 1 to 10. Reporting Esc makes the caller
        // treat it as abandoned.
        if (s.never_edited) {
          s.last_key = key::kEsc;
          fieldedit::ErrorMessage("No fields may be edited due to Security or Skip conditions");
        }
      } else if (s.last_key == key::kF10) {
        s.done = true;
      } else {
        // The increment below turns this into step 1, so without F10 the form cycles.
        s.step = 0;
      }
    }
    // An edited field has already set its next step from CurrentField; checked-only fields and the
    // calculation move by one here.
    if (s.accept || !s.visited) s.step = s.backward && s.step > 1 ? s.step - 1 : s.step + 1;
    // Takes effect from the next turn, so F10 on field 3 still sends the following fields through
    // their checks and the calculation before the run ends.
    if (s.last_key == key::kF10) s.accept = true;
    if (s.last_key == key::kEsc) s.done = true;
    if (s.step > s.previous_step) s.backward = false;
  }

  if (s.legend != nullptr) screen::CloseWindow(&s.legend);
  fieldedit::SetFieldKeyHook(nullptr);
}

screen::KeyCode FormLastKey() { return State().last_key; }
int FormStep() { return State().step; }

bool WaitForKeyWithStatus() {
  FormState& s = State();
  // With a key already waiting the body is skipped and nothing is written.
  while (!screen::KeyAvailable()) {
    WriteStatus(s.clock_pos, support::ClockText(s.clock_pos.extra));
    WriteStatus(s.lock_pos, screen::LockIndicator());
  }
  return true;
}

void ResetRecordFormForTest() { ResetRecordForm(); }

}  // namespace tarno::ballistics
