// A chart in text cells: up to two curves over the barrel lengths 0.5 ... 30 inches, two
// columns to the inch, each cell split into an upper and a lower half so that a curve moves
// by half a row. The first curve is filled down to the axis, the second drawn as a line
// over it; a cursor recolours the first curve over the columns of one barrel length, and a
// marker puts a character on one point. The result is the cells of the chart (labels,
// axes, curves) as rows of characters and attributes, for a window to write; nothing here
// draws.
#ifndef TARNO_BALLISTICS_CURVE_PLOT_H_
#define TARNO_BALLISTICS_CURVE_PLOT_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarno::ballistics {

inline constexpr int kPlotColumns = 60;  // two to the inch: column c ends at (c + 1) / 2 inches
inline constexpr int kPlotRows = 12;     // 24 half rows
inline constexpr int kPlotLabelWidth = 6;
inline constexpr int kPlotFirstColumn = kPlotLabelWidth + 1;  // after the labels and the axis
// Labels, axis, curves and the barrel unit after them: the width of every row of a chart.
inline constexpr int kPlotWidth = kPlotFirstColumn + kPlotColumns + 5;

// Colours (the first curve's and the background are background colours, 0-7, so that a
// cell can show two of them).
inline constexpr uint8_t kPlotBackground = 1;    // blue
inline constexpr uint8_t kPlotText = 15;         // white
inline constexpr uint8_t kPlotAxis = 11;         // light cyan
inline constexpr uint8_t kPlotFirstCurve = 3;    // cyan
inline constexpr uint8_t kPlotSecondCurve = 14;  // yellow
inline constexpr uint8_t kPlotCursor = 15;       // white
inline constexpr uint8_t kPlotMarker = 14;       // yellow

struct PlotScale {
  double top = 0;   // value at the top of the chart; 0: nothing to show, no labels
  double step = 0;  // between labelled values
  int ticks = 0;    // labelled values above 0
};
// The smallest round top at or above `largest` with 3, 4 or 6 labelled steps of 1, 2, 2.5
// or 5 times a power of ten; 0 or less (nothing to show) gives the empty scale.
PlotScale NiceScale(double largest);

struct PlotSpec {
  PlotScale scale;
  // Column values in the shown units; 0 or less leaves the column empty. The second curve
  // is a line: each column joins its value to the one before.
  std::array<double, kPlotColumns> first{};
  bool has_second = false;
  std::array<double, kPlotColumns> second{};
  int cursor_barrel = 0;   // whole inches 1 ... 30 whose two columns are the cursor; 0: none
  int marker_column = -1;  // the marker's column, -1: none
  double marker_value = 0;
  char marker = 'X';
  // Texts under the axis: the label of barrel lengths 1, 5, 10 ... 30 and the unit.
  std::array<std::string, 7> barrel_labels;
  std::string barrel_unit;
};

// The chart's rows, top to bottom: kPlotRows rows of curves, the axis, the barrel labels.
// Each row is kPlotWidth characters with an attribute for each.
struct PlotCells {
  std::vector<std::string> chars;
  std::vector<std::string> attrs;
};
PlotCells RenderPlot(const PlotSpec& spec);

// The column of a barrel length (inches), -1 outside 0.5 ... 30.
int PlotColumnOf(double barrel);
// The barrel length a column ends at.
inline double PlotBarrelOf(int column) { return (column + 1) / 2.0; }

// The text of a value under a scale: as many decimals as the step needs.
std::string ScaleLabel(const PlotScale& scale, double value);

}  // namespace tarno::ballistics

#endif  // TARNO_BALLISTICS_CURVE_PLOT_H_
