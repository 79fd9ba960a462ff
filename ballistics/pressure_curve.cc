// The pressure along the bullet's travel, from the same constants as the velocity curve:
// the chart over the barrel lengths, the peak and the travel where it lies, and the
// pressure at the muzzle of the cursor's barrel length.
#include <algorithm>
#include <cmath>

#include "ballistics/curve_window.h"
#include "ballistics/load_windows.h"
#include "support/strings.h"

namespace tarno::ballistics {
namespace {

constexpr char kTitle[] = " Pressure Along the Barrel ";

// The highest pressure over the half inch of barrel a column stands for: at its ends, or
// the peak when it lies inside (the curve rises to one peak and falls).
double ColumnPressure(const Load& load, int column, const PressurePeak& peak) {
  const double from = PlotBarrelOf(column) - 0.5, to = PlotBarrelOf(column);
  double p = std::max(PressureAtTravel(load, TravelAt(load.in, from)),
                      PressureAtTravel(load, TravelAt(load.in, to)));
  if (peak.barrel > from && peak.barrel <= to) p = std::max(p, peak.kpsi);
  return p;
}

void Draw(screen::TextWindow* w, const Load& load, int cursor) {
  const Units u = CurveUnits();
  const PressurePeak peak = PeakPressure(load);
  const std::string p_unit = UnitName(Quantity::kPressure, u);
  const std::string t_unit = UnitName(Quantity::kTravel, u);
  RowText head;
  head.Add(" ").Add(support::PadText(CurrentLoadName(), 21, true), kCurveHeadingAttr);
  if (load.curve.solved) {
    head.Add("Peak " + FigureText(Quantity::kPressure, peak.kpsi, u) + " " + p_unit + " after " +
             FigureText(Quantity::kTravel, peak.travel, u) + " " + t_unit + " of travel (barrel " +
             FigureText(Quantity::kTravel, peak.barrel, u) + " " + t_unit + ")");
  } else {
    head.Add("No solution: no pressure curve.  F4 tells why.", kCurveHeadingAttr);
  }
  PutRow(w, 1, head);
  PutRow(w, 2, support::PadText(p_unit, kPlotLabelWidth, false), kCurveUnitAttr);

  PlotSpec spec;
  for (int c = 0; c < kPlotColumns; ++c) {
    spec.first[static_cast<size_t>(c)] =
        FigureIn(Quantity::kPressure, ColumnPressure(load, c, peak), u);
  }
  spec.scale = NiceScale(FigureIn(Quantity::kPressure, peak.kpsi, u));
  spec.cursor_barrel = cursor;
  SetBarrelLabels(&spec, u);
  PutChart(w, RenderPlot(spec));

  RowText at = BarrelReadout(cursor, u);
  const double travel = TravelAt(load.in, cursor);
  if (!load.curve.solved) {
    at.Add("no pressure");
  } else if (!(travel > 0.0) || cursor <= load.in.case_length) {
    at.Add("the bullet has not left the case here");
  } else {
    at.Add(FigureText(Quantity::kPressure, PressureAtTravel(load, travel), u) + " " + p_unit +
           " at the muzzle, after " + FigureText(Quantity::kTravel, travel, u) + " " + t_unit +
           " of travel");
  }
  PutRow(w, kCurveHeight - 1, at);
  PutRow(w, kCurveHeight, KeyHints(true));
}

}  // namespace

void ShowPressureCurve() {
  const Load load = CurrentLoad();
  int cursor = FirstCursor(load.in);
  screen::TextWindow* w = OpenLargeCurveWindow(kTitle);
  RunCurveWindow(w, &cursor, kPressureCurveHelp, [&] { Draw(w, load, cursor); });
  screen::CloseWindow(&w);
}

}  // namespace tarno::ballistics
