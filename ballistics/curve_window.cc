/*
 * Provides what the curve windows share: the unit choice, rows of coloured text, chart placement
 * and the key loop. A caller opens a window, passes RunCurveWindow a draw callback, and closes the
 * window itself afterwards. The loop owns the movement of the cursor and the unit switch, then
 * calls draw again, so draw must read the cursor and CurveUnits afresh each time. The units live
 * in one static state, so a switch made in one window carries over to the next.
 */
#include "ballistics/curve_window.h"

#include <algorithm>
#include <cmath>

#include "ballistics/load_windows.h"
#include "ballistics/record_form.h"
#include "ballistics/record_layout.h"
#include "platform/key_event.h"
#include "screen/context_help.h"
#include "screen/sound.h"
#include "support/modules.h"
#include "support/settings_block.h"
#include "support/strings.h"

namespace tarno::ballistics {
namespace {

namespace key = platform::key;

struct CurveWindowState {
  bool units_read = false;
  Units units = Units::kStored;
};

CurveWindowState& State() {
  static CurveWindowState state;
  return state;
}

Units SettingsUnits() {
  return support::ViewSettings().units == support::kMetricUnits ? Units::kMetric : Units::kStored;
}

constexpr int kLabelledBarrels[7] = {1, 5, 10, 15, 20, 25, 30};
// The record form's frame: double lines all round.
constexpr screen::BorderChars kDoubleBorder = {205, 187, 186, 188, 205, 200, 186, 201};

}  // namespace

Units CurveUnits() {
  CurveWindowState& s = State();
  // The setting is read at the first request and then kept, so a later change to the setting does
  // not alter the units here.
  if (!s.units_read) {
    s.units_read = true;
    s.units = SettingsUnits();
  }
  return s.units;
}

void SetCurveUnits(Units units) {
  // Marks the setting as read, or the first CurveUnits call would replace this choice with it.
  State().units_read = true;
  State().units = units;
}

// Compares with the setting as it stands now, not as it was when first read.
bool CurveUnitsChanged() { return CurveUnits() != SettingsUnits(); }

namespace {

screen::WindowDefinition CurveDefinition(int col, int row, int width, int height) {
  return {.col = col,
          .row = row,
          .width = width,
          .height = height,
          .fill_attr = kCurveFillAttr,
          .border_attr = kCurveBorderAttr,
          .border = screen::kSingleBorder,
          .title_pos = screen::kTitleTopCentre};
}

}  // namespace

screen::TextWindow* OpenLargeCurveWindow(std::string_view title) {
  screen::WindowDefinition def = CurveDefinition(kCurveCol, kCurveRow, kCurveWidth, kCurveHeight);
  def.border = kDoubleBorder;
  return screen::OpenWindow(def, title);
}

screen::TextWindow* OpenCurveBox(int col, int row, int width, int height, std::string_view title) {
  screen::WindowDefinition def = CurveDefinition(col, row, width, height);
  def.shadow_attr = kCurveShadowAttr;
  return screen::OpenWindow(def, title);
}

// One attribute is added per character; PutRow relies on both strings having the same length.
RowText& RowText::Add(std::string_view text, uint8_t attr) {
  chars_.append(text);
  attrs_.append(text.size(), static_cast<char>(attr));
  return *this;
}

RowText& RowText::AddCells(std::string_view chars, std::string_view attrs) {
  chars_.append(chars);
  // Surplus attributes are cut and missing ones filled in, so the two strings stay equally long
  // whatever the caller passes.
  attrs_.append(attrs.substr(0, chars.size()));
  attrs_.resize(chars_.size(), static_cast<char>(kCurveFillAttr));
  return *this;
}

// Columns count from 1: To(9) pads to 8 characters, and the next text starts in column 9. A row
// already longer is left alone.
RowText& RowText::To(int col) {
  const size_t at = static_cast<size_t>(std::max(col - 1, 0));
  if (chars_.size() < at) Add(std::string(at - chars_.size(), ' '));
  return *this;
}

void PutRow(screen::TextWindow* w, int row, const RowText& text) {
  if (w == nullptr) return;
  RowText padded = text;
  // Filling the full width overwrites whatever a longer text left in this row before.
  padded.To(w->width + 1);
  screen::WindowWriteCells(1, row, w->width, padded.chars(), padded.attrs(), w);
}

void PutRow(screen::TextWindow* w, int row, std::string_view text, uint8_t attr) {
  PutRow(w, row, RowText().Add(text, attr));
}

void PutChart(screen::TextWindow* w, const PlotCells& chart) {
  for (size_t i = 0; i < chart.chars.size(); ++i) {
    PutRow(w, kChartRow + static_cast<int>(i),
           RowText().To(kChartCol).AddCells(chart.chars[i], chart.attrs[i]));
  }
}

void SetBarrelLabels(PlotSpec* spec, Units units) {
  for (size_t i = 0; i < 7; ++i) {
    // The index ties each text to a tick in RenderPlot, so this list of lengths must match the one
    // used there.
    spec->barrel_labels[i] = FigureText(Quantity::kBarrel, kLabelledBarrels[i], units);
  }
  spec->barrel_unit = UnitName(Quantity::kBarrel, units);
}

int FirstCursor(const LoadInputs& in) {
  const double x = std::round(in.x);
  // The nearest whole inch within the table: 24.4 gives 24, 0 gives 1 and 45 gives 30. A NaN or
  // infinity is replaced by 1 before the conversion to int, which could not represent it.
  return static_cast<int>(std::clamp(std::isfinite(x) ? x : 1.0, 1.0, double{kBarrelSteps}));
}

std::string CurrentLoadName() { return support::TrimRight(VarText(kVarName)); }

RowText BarrelReadout(int cursor, Units units) {
  return RowText().Add(" Barrel " + FigureText(Quantity::kBarrel, cursor, units) + " " +
                           UnitName(Quantity::kBarrel, units) + ":  ",
                       kCurveHeadingAttr);
}

RowText KeyHints(bool cursor, std::string_view extra) {
  RowText row;
  row.Add(" ");
  if (cursor) row.Add("\x1B \x1A", kCurveHeadingAttr).Add(" Barrel length   ", kCurveUnitAttr);
  if (!extra.empty()) row.Add(extra, kCurveUnitAttr).Add("   ", kCurveUnitAttr);
  row.Add("F7", kCurveHeadingAttr)
      .Add(CurveUnits() == Units::kStored ? " Metric units   " : " Stored units   ",
           kCurveUnitAttr);
  row.Add("F1", kCurveHeadingAttr).Add(" Help   ", kCurveUnitAttr);
  row.Add("Esc", kCurveHeadingAttr).Add(" Close", kCurveUnitAttr);
  return row;
}

void ShowCurveHelp(int topic) { screen::ShowContextHelp(FormHelpWindow(topic)); }

// Blocks until Esc or Enter and leaves the window open. The other callback sees only keys not
// handled here, and returns true when the window needs drawing again. A null cursor means the
// window has no barrel cursor, and the movement keys then just beep.
void RunCurveWindow(screen::TextWindow* w, int* cursor, int topic,
                    const std::function<void()>& draw,
                    const std::function<bool(screen::KeyCode)>& other) {
  if (w == nullptr) return;
  auto redraw = [&] {
    screen::SetWindowShown(false, w);
    draw();
    screen::SetWindowShown(true, w);
  };
  redraw();
  for (;;) {
    WaitForKeyWithStatus();
    const screen::KeyCode k = screen::GetKey();
    // Must follow GetKey, as it describes the key last read. Extended and plain keys are told
    // apart by this flag as well as by their code.
    const bool extended = screen::LastKeyExtended();
    if (!extended && (k == key::kEsc || k == key::kEnter)) return;
    if (extended && (k == key::kLeft || k == key::kRight || k == key::kHome || k == key::kEnd)) {
      const int before = cursor != nullptr ? *cursor : 0;
      int after = before;
      if (k == key::kLeft) after = before - 1;
      if (k == key::kRight) after = before + 1;
      if (k == key::kHome) after = 1;
      if (k == key::kEnd) after = kBarrelSteps;
      // A move past either end, or Home and End when already there, beeps and leaves both cursor
      // and window as they were.
      if (cursor == nullptr || after < 1 || after > kBarrelSteps || after == before) {
        screen::BeepKind(2);
        continue;
      }
      *cursor = after;
      redraw();
    } else if (extended && k == kMetricUnitsKey) {
      SetCurveUnits(CurveUnits() == Units::kStored ? Units::kMetric : Units::kStored);
      redraw();
    } else if (extended && k == key::kF1) {
      ShowCurveHelp(topic);
    } else if (other && other(k)) {
      redraw();
    }
  }
}

// The next CurveUnits call reads the setting again.
void ResetCurveWindowsForTest() { State() = CurveWindowState(); }

namespace {
// The constant exists for its initializer, which registers the reset at program start.
[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kRecordList, ResetCurveWindowsForTest);
}  // namespace

}  // namespace tarno::ballistics
