// What the windows that show a load's curve share: their units (stored or metric, kept in
// the view settings), their frame over the record form, rows of text in several colours,
// the chart's cells, and the key loop with a cursor along the barrel, the metric switch and
// their help. The windows themselves are ballistics/velocity_plot, pressure_curve,
// no_solution_window and compare_window; their entry points are in load_windows.h.
#ifndef TARNO_BALLISTICS_CURVE_WINDOW_H_
#define TARNO_BALLISTICS_CURVE_WINDOW_H_

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ballistics/curve_plot.h"
#include "ballistics/load_analysis.h"
#include "screen/colours.h"
#include "screen/keyboard.h"
#include "screen/text_window.h"

namespace tarno::ballistics {

// The units of the curve windows and the load sheet: the view settings' choice until the
// metric switch changes it.
Units CurveUnits();
void SetCurveUnits(Units units);
// Whether the units differ from the view settings read at start-up.
bool CurveUnitsChanged();

// Colours of the windows.
inline constexpr uint8_t kCurveFillAttr = screen::kWhiteOnBlue;
inline constexpr uint8_t kCurveBorderAttr = screen::kYellowOnBlue;
inline constexpr uint8_t kCurveShadowAttr = screen::kShadowColour;
inline constexpr uint8_t kCurveHeadingAttr = screen::kYellowOnBlue;  // the load's name, the reason
inline constexpr uint8_t kCurveUnitAttr = screen::kLightCyanOnBlue;  // units and key hints

// The large windows cover the record form exactly (78 x 18 cells from screen column 2,
// row 5, with a double frame and no shadow); the small ones stand over it with a
// single-line frame and a shadow.
inline constexpr int kCurveCol = 2;
inline constexpr int kCurveRow = 5;
inline constexpr int kCurveWidth = 78;
inline constexpr int kCurveHeight = 18;
inline constexpr int kChartRow = 3;  // the chart's first row inside the window
inline constexpr int kChartCol = 3;

// A hidden window in the curve windows' colours; null when it cannot be opened.
screen::TextWindow* OpenLargeCurveWindow(std::string_view title);
screen::TextWindow* OpenCurveBox(int col, int row, int width, int height, std::string_view title);

// A row of text made of parts in their own colours.
class RowText {
 public:
  RowText& Add(std::string_view text, uint8_t attr = kCurveFillAttr);
  // Cells with an attribute each (attrs as long as chars).
  RowText& AddCells(std::string_view chars, std::string_view attrs);
  // Blanks up to the column (from 1), when the row is not there yet.
  RowText& To(int col);
  const std::string& chars() const { return chars_; }
  const std::string& attrs() const { return attrs_; }

 private:
  std::string chars_, attrs_;
};
// Writes the row at (1, row) of the window, padded with blanks to the window's width.
void PutRow(screen::TextWindow* w, int row, const RowText& text);
void PutRow(screen::TextWindow* w, int row, std::string_view text, uint8_t attr = kCurveFillAttr);
// Writes the chart from window row kChartRow, column kChartCol, each row whole.
void PutChart(screen::TextWindow* w, const PlotCells& chart);

// The chart's barrel labels and unit in these units.
void SetBarrelLabels(PlotSpec* spec, Units units);

// The cursor's first place: the whole barrel length nearest the measured one, 1 ... 30.
int FirstCursor(const LoadInputs& in);
// The current record's name without its trailing blanks.
std::string CurrentLoadName();
// The start of the cursor's line: " Barrel 24 in:  ".
RowText BarrelReadout(int cursor, Units units);

// The key hints of a window (the arrows are given by `cursor`).
RowText KeyHints(bool cursor, std::string_view extra = {});

// Shows the window (drawn by `draw` first) and reads keys until Esc or Enter: Left and
// Right move the cursor over the whole barrel lengths 1 ... 30 (the short tone at either
// end), Home and End go to the ends, F7 switches the units, F1 shows help window `topic`
// of the help set; `other` may take any other key (true: taken, redraw). The window is
// redrawn hidden after each change so that the screen is painted once. With a null cursor
// the arrows only sound the short tone.
void RunCurveWindow(screen::TextWindow* w, int* cursor, int topic,
                    const std::function<void()>& draw,
                    const std::function<bool(screen::KeyCode)>& other = {});

// The help of a curve window: window `topic` of the form's help set, or the standard box.
void ShowCurveHelp(int topic);

// Back to the start-up state (tests).
void ResetCurveWindowsForTest();

}  // namespace tarno::ballistics

#endif  // TARNO_BALLISTICS_CURVE_WINDOW_H_
