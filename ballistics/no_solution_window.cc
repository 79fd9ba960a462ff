// Why a load has no solution: the reason in words with the figure to check, in a box over
// the form. It opens by its key, and once by itself after a form ended with F10 on a load
// whose A, B and velocities came out 0.
#include <algorithm>
#include <vector>

#include "ballistics/curve_window.h"
#include "ballistics/load_windows.h"
#include "ballistics/record_form.h"
#include "platform/key_event.h"
#include "support/strings.h"

namespace tarno::ballistics {
namespace {

constexpr char kTitle[] = " Why No Solution ";
constexpr int kWidth = 62;
constexpr int kTextWidth = kWidth - 4;
constexpr int kCol = 9;
constexpr int kRow = 8;

void Draw(screen::TextWindow* w, const LoadInputs& in, const NoSolution& why) {
  PutRow(w, 1, RowText().Add(" ").Add(CurrentLoadName(), kCurveHeadingAttr));
  PutRow(w, 2, "");
  const std::vector<std::string> lines = NoSolutionLines(in, why, CurveUnits(), kTextWidth);
  int row = 3;
  for (const std::string& line : lines) PutRow(w, row++, "  " + line);
  while (row < w->height) PutRow(w, row++, "");
  PutRow(w, w->height, KeyHints(false));
}

}  // namespace

void ShowWhyNoSolution() {
  const LoadInputs in = ReadLoadInputs();
  const NoSolution why = ExplainNoSolution(in);
  // Tall enough for the words in either units.
  size_t lines = 0;
  for (Units u : {Units::kStored, Units::kMetric}) {
    lines = std::max(lines, NoSolutionLines(in, why, u, kTextWidth).size());
  }
  screen::TextWindow* w = OpenCurveBox(kCol, kRow, kWidth, static_cast<int>(lines) + 4, kTitle);
  RunCurveWindow(w, nullptr, kWhyNoSolutionHelp, [&] { Draw(w, in, why); });
  screen::CloseWindow(&w);
}

void ShowWhyNoSolutionAfterForm() {
  if (FormLastKey() != platform::key::kF10) return;
  if (!CurrentLoad().curve.solved) ShowWhyNoSolution();
}

}  // namespace tarno::ballistics
