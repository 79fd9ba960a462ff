/*
 * Draws a chart into memory as rows of characters and attributes. RenderPlot first paints a canvas
 * of half rows, counted upwards from the axis, then folds each pair of halves into one text cell.
 * Painting order decides what shows: the first curve, the second over it, and the marker last,
 * straight into the finished rows. NiceScale supplies the scale that the caller puts in the spec,
 * and Halves applies it to both curves and the marker so that they line up.
 */
#include "ballistics/curve_plot.h"

#include <algorithm>
#include <cmath>

#include "support/numbers.h"
#include "support/strings.h"

namespace tarno::ballistics {
namespace {

constexpr int kHalves = 2 * kPlotRows;
constexpr char kFullBlock = '\xDB';
constexpr char kUpperHalf = '\xDF';
constexpr char kLowerHalf = '\xDC';
constexpr char kAxisLine = '\xB3';
constexpr char kAxisTick = '\xB4';
constexpr char kAxisCorner = '\xC0';
constexpr char kAxisBottom = '\xC4';
constexpr char kAxisBottomTick = '\xC2';
// RenderPlot pairs these by index with spec.barrel_labels, so whoever fills the labels must use
// the same lengths in the same order.
constexpr int kLabelledBarrels[7] = {1, 5, 10, 15, 20, 25, 30};

// The foreground takes the low four bits and the background the three above: 1 and 15 give 0x1F.
// Masking the background keeps the top bit clear.
char Attr(uint8_t background, uint8_t foreground) {
  return static_cast<char>(((background & 7) << 4) | (foreground & 15));
}

// The half rows a value fills: at least one for any value above 0.
int Halves(double value, const PlotScale& scale) {
  if (!(value > 0.0) || !(scale.top > 0.0)) return 0;
  // With a top of 3000, 1500 fills 12 of the 24 halves. The clamp keeps a value above the top
  // inside the canvas column.
  const double h = std::round(value / scale.top * kHalves);
  return std::clamp(static_cast<int>(std::isfinite(h) ? h : 0), 1, kHalves);
}

// One cell from the colours of its two halves; a colour that has to stand as the cell's
// background must be one of 0-7.
void Cell(uint8_t upper, uint8_t lower, char* ch, char* attr) {
  // A half block shows its own half in the foreground and the other in the background, so the
  // block is chosen to put a bright colour in front. Upper 3 over lower 14 becomes a lower block,
  // 14 on 3. When both are bright, the lower one loses its top bit: 15 shows as 7.
  if (upper == lower) {
    *ch = upper == kPlotBackground ? ' ' : kFullBlock;
    *attr = Attr(kPlotBackground, upper == kPlotBackground ? kPlotText : upper);
  } else if (upper == kPlotBackground) {
    *ch = kLowerHalf;
    *attr = Attr(kPlotBackground, lower);
  } else if (lower == kPlotBackground || lower <= 7) {
    *ch = kUpperHalf;
    *attr = Attr(lower, upper);
  } else if (upper <= 7) {
    *ch = kLowerHalf;
    *attr = Attr(upper, lower);
  } else {
    *ch = kUpperHalf;
    *attr = Attr(lower & 7, upper);
  }
}

// Needs a wanted value above 0 for the logarithm. For 450 the power is 100 and the answer 500. The
// small tolerance keeps a rounding error from pushing an exact step up to the next one.
double NiceStepAtLeast(double wanted) {
  const double power = std::pow(10.0, std::floor(std::log10(wanted)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    if (m * power >= wanted * (1 - 1e-12)) return m * power;
  }
  return 10.0 * power;
}

}  // namespace

PlotScale NiceScale(double largest) {
  PlotScale best;
  if (!(largest > 0.0) || !std::isfinite(largest)) return best;
  // These counts divide the 12 rows evenly, so labels fall on whole rows. For 2700 they give tops
  // of 3000, 4000 and 3000; a tie keeps the earlier count, here 6 steps of 500.
  for (int ticks : {6, 4, 3}) {
    const double step = NiceStepAtLeast(largest / ticks);
    const double top = step * ticks;
    if (best.top == 0 || top < best.top * (1 - 1e-12)) {
      best.top = top;
      best.step = step;
      best.ticks = ticks;
    }
  }
  return best;
}

std::string ScaleLabel(const PlotScale& scale, double value) {
  int decimals = 0;
  // Counts the tenfold shifts that make the step whole, up to three: 0.25 becomes 2.5, then 25, so
  // two decimals.
  for (double s = scale.step; decimals < 3 && std::fabs(s - std::round(s)) > 1e-9; s *= 10) {
    ++decimals;
  }
  return support::TrimLeft(support::RealToText(value, 20, decimals));
}

int PlotColumnOf(double barrel) {
  // Lengths that round to the nearest half inch on the chart are accepted; a NaN fails the negated
  // test and gives -1.
  if (!(barrel >= 0.25) || barrel > 30.25) return -1;
  return std::clamp(static_cast<int>(std::lround(barrel * 2.0)) - 1, 0, kPlotColumns - 1);
}

PlotCells RenderPlot(const PlotSpec& spec) {
  std::array<std::array<uint8_t, kHalves>, kPlotColumns> canvas;
  for (auto& column : canvas) column.fill(kPlotBackground);
  for (int c = 0; c < kPlotColumns; ++c) {
    // Columns 18 and 19, ending at 9.5 and 10 inches, both give 10.
    const bool cursor = spec.cursor_barrel > 0 && (c + 2) / 2 == spec.cursor_barrel;
    const int filled = Halves(spec.first[static_cast<size_t>(c)], spec.scale);
    for (int h = 0; h < filled; ++h) {
      canvas[static_cast<size_t>(c)][static_cast<size_t>(h)] =
          cursor ? kPlotCursor : kPlotFirstCurve;
    }
    if (spec.has_second) {
      const int line = Halves(spec.second[static_cast<size_t>(c)], spec.scale);
      const int before = c > 0 ? Halves(spec.second[static_cast<size_t>(c - 1)], spec.scale) : 0;
      // A steep rise is drawn as a stroke, not as points apart.
      const int from = before > 0 ? std::min(before + 1, line) : line;
      // Going from 5 to 9 paints halves 6 to 9; falling from 9 to 5 paints 5 to 8. The previous
      // column's own half is not repeated.
      const int to = before > 0 ? std::max(before - 1, line) : line;
      // The line > 0 test matters after a filled column: an empty value would start at h = 0 and
      // index below the canvas.
      for (int h = from; line > 0 && h <= to; ++h) {
        canvas[static_cast<size_t>(c)][static_cast<size_t>(h - 1)] = kPlotSecondCurve;
      }
    }
  }

  PlotCells out;
  const int rows_per_tick = spec.scale.ticks > 0 ? kPlotRows / spec.scale.ticks : 0;
  const char text_attr = Attr(kPlotBackground, kPlotText);
  const char axis_attr = Attr(kPlotBackground, kPlotAxis);
  for (int r = 0; r < kPlotRows; ++r) {
    std::string chars(kPlotWidth, ' ');
    std::string attrs(kPlotWidth, text_attr);
    const int above = kPlotRows - r;  // rows from the axis up to this row's top edge
    // With 6 ticks every second row is labelled, and the top row, 12 above the axis, carries the
    // sixth step.
    const bool tick = rows_per_tick > 0 && above % rows_per_tick == 0;
    if (tick) {
      const std::string label = ScaleLabel(spec.scale, spec.scale.step * (above / rows_per_tick));
      const std::string padded = support::PadText(label, kPlotLabelWidth - 1, false);
      chars.replace(0, padded.size(), padded);
    }
    chars[kPlotLabelWidth] = tick ? kAxisTick : kAxisLine;
    attrs[kPlotLabelWidth] = axis_attr;
    const int lower_half = 2 * (kPlotRows - 1 - r);
    for (int c = 0; c < kPlotColumns; ++c) {
      const auto& column = canvas[static_cast<size_t>(c)];
      Cell(column[static_cast<size_t>(lower_half + 1)], column[static_cast<size_t>(lower_half)],
           &chars[static_cast<size_t>(kPlotFirstColumn + c)],
           &attrs[static_cast<size_t>(kPlotFirstColumn + c)]);
    }
    out.chars.push_back(chars);
    out.attrs.push_back(attrs);
  }
  const int marked = Halves(spec.marker_value, spec.scale);
  if (spec.marker_column >= 0 && spec.marker_column < kPlotColumns && marked > 0) {
    const int half = marked - 1;
    const size_t row = static_cast<size_t>(kPlotRows - 1 - half / 2);
    const size_t at = static_cast<size_t>(kPlotFirstColumn + spec.marker_column);
    // The marker fills a whole cell, so its background comes from the cell's lower half. For 12
    // filled halves, half is 11 and the colour is read from half 10.
    const uint8_t under =
        canvas[static_cast<size_t>(spec.marker_column)][static_cast<size_t>(half - half % 2)];
    out.chars[row][at] = spec.marker;
    out.attrs[row][at] = Attr(under, kPlotMarker);
  }

  std::string axis(kPlotWidth, ' ');
  axis.replace(0, kPlotLabelWidth, support::PadText("0", kPlotLabelWidth - 1, false) + " ");
  axis[kPlotLabelWidth] = kAxisCorner;
  std::string labels(kPlotWidth, ' ');
  for (int c = 0; c < kPlotColumns; ++c)
    axis[static_cast<size_t>(kPlotFirstColumn + c)] = kAxisBottom;
  for (size_t i = 0; i < 7; ++i) {
    const int at = kPlotFirstColumn + PlotColumnOf(kLabelledBarrels[i]);
    axis[static_cast<size_t>(at)] = kAxisBottomTick;
    const std::string& label = spec.barrel_labels[i];
    // Labels end under their tick: "10" has its 0 below the tick. One too long to fit on the left
    // is left out.
    const int start = at - static_cast<int>(label.size()) + 1;
    if (start >= 0) labels.replace(static_cast<size_t>(start), label.size(), label);
  }
  // Four characters are what remains after the gap, so the row keeps its width of kPlotWidth.
  const std::string unit = spec.barrel_unit.substr(0, 4);
  labels.replace(kPlotFirstColumn + kPlotColumns + 1, unit.size(), unit);
  std::string axis_attrs(kPlotWidth, axis_attr);
  axis_attrs.replace(0, kPlotLabelWidth, kPlotLabelWidth, text_attr);
  out.chars.push_back(axis);
  out.attrs.push_back(axis_attrs);
  out.chars.push_back(labels);
  out.attrs.push_back(std::string(kPlotWidth, text_attr));
  return out;
}

}  // namespace tarno::ballistics
