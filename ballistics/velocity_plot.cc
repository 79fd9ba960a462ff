// The velocity plot: the current load's curve across barrel lengths 1 ... 30", the measured
// velocity marked at X, lengths not longer than the case left empty, and a cursor that
// shows the velocity and its gain per inch at one barrel length.
#include <algorithm>

#include "ballistics/curve_window.h"
#include "ballistics/load_windows.h"
#include "support/strings.h"

namespace tarno::ballistics {
namespace {

constexpr char kTitle[] = " Velocity Plot ";

// Gathers the chart's input for one cursor position: the curve's value for each plot column, the
// largest of them for the scale, and the measured point when there is a solution.
PlotSpec VelocitySpec(const Load& load, int cursor, Units u) {
  PlotSpec spec;
  double largest = 0;
  for (int c = 0; c < kPlotColumns; ++c) {
    const double v = FigureIn(Quantity::kVelocity, VelocityAtBarrel(load, PlotBarrelOf(c)), u);
    spec.first[static_cast<size_t>(c)] = v;
    largest = std::max(largest, v);
  }
  if (load.curve.solved) {
    spec.marker_column = PlotColumnOf(load.in.x);
    spec.marker_value = FigureIn(Quantity::kVelocity, load.in.vel, u);
    // The measured velocity can lie above the curve, so it takes part in the scale. A negative
    // column means X has no place on the plot, and then it must not stretch the scale.
    if (spec.marker_column >= 0) largest = std::max(largest, spec.marker_value);
  }
  spec.scale = NiceScale(largest);
  spec.cursor_barrel = cursor;
  SetBarrelLabels(&spec, u);
  return spec;
}

void Draw(screen::TextWindow* w, const Load& load, int cursor) {
  // The units are read at each drawing, so a change made while the window is open shows at the
  // next one.
  const Units u = CurveUnits();
  const std::string vel_unit = UnitName(Quantity::kVelocity, u);
  RowText head;
  head.Add(" ").Add(support::PadText(CurrentLoadName(), 21, true), kCurveHeadingAttr);
  if (load.curve.solved) {
    head.Add("A = " + FigureText(Quantity::kVelocity, load.curve.a, u) + " " + vel_unit +
             "   B = " + FigureText(Quantity::kTravel, load.curve.b, u) + " " +
             UnitName(Quantity::kTravel, u));
  } else {
    head.Add("No solution: every velocity is 0.  F4 tells why.", kCurveHeadingAttr);
  }
  PutRow(w, 1, head);

  RowText units_row;
  units_row.Add(support::PadText(vel_unit, kPlotLabelWidth, false), kCurveUnitAttr);
  if (load.curve.solved) {
    const std::string measured =
        "X measured " + FigureText(Quantity::kVelocity, load.in.vel, u) + " " + vel_unit + " at " +
        FigureText(Quantity::kLength, load.in.x, u) + " " + UnitName(Quantity::kLength, u);
    units_row.To(kCurveWidth - static_cast<int>(measured.size())).Add(measured, kCurveUnitAttr);
  }
  PutRow(w, 2, units_row);
  PutChart(w, RenderPlot(VelocitySpec(load, cursor, u)));

  RowText at = BarrelReadout(cursor, u);
  // The cursor counts inches from 1 and the array from 0: 20 inches reads v[19].
  const double v = load.curve.v[static_cast<size_t>(cursor - 1)];
  // Tested first, because without a solution every velocity is 0 and the next branch would blame
  // the case length. That branch tests for zero in stored units, so the message does not depend on
  // the units shown.
  if (!load.curve.solved) {
    at.Add("no velocity");
  } else if (FigureIn(Quantity::kVelocity, v, Units::kStored) == 0.0) {
    at.Add("no velocity: not longer than the case (" +
           FigureText(Quantity::kLength, load.in.case_length, u) + " " +
           UnitName(Quantity::kLength, u) + ")");
  } else {
    at.Add(FigureText(Quantity::kVelocity, v, u) + " " + vel_unit + ",  gaining " +
           FigureText(Quantity::kGain, GainPerInch(load, cursor), u) + " " +
           UnitName(Quantity::kGain, u));
  }
  PutRow(w, kCurveHeight - 1, at);
  PutRow(w, kCurveHeight, KeyHints(true));
}

}  // namespace

// Works on its own copy of the load, so the plotted load stays the same while the window is open.
// The cursor is shared: RunCurveWindow gets its address and the drawing function reads it by
// reference.
void ShowVelocityPlot() {
  const Load load = CurrentLoad();
  int cursor = FirstCursor(load.in);
  screen::TextWindow* w = OpenLargeCurveWindow(kTitle);
  RunCurveWindow(w, &cursor, kVelocityPlotHelp, [&] { Draw(w, load, cursor); });
  screen::CloseWindow(&w);
}

}  // namespace tarno::ballistics
