/*
 * Maps an extended key to a procedure number and a procedure number to the function that runs it,
 * so that the main loop and the menu share one dispatcher. The curve units live outside this code:
 * one function switches them for the run, another stores them at quit.
 */
#include "ballistics/load_windows.h"

#include "ballistics/curve_window.h"
#include "fieldedit/message_box.h"
#include "support/settings_block.h"

namespace tarno::ballistics {

// The 0 for a foreign key is harmless to pass on: RunLoadWindow ignores it.
int LoadWindowProcedure(uint8_t key) {
  switch (key) {
    case kVelocityPlotKey:
      return kProcVelocityPlot;
    case kPressureCurveKey:
      return kProcPressureCurve;
    case kWhyNoSolutionKey:
      return kProcWhyNoSolution;
    case kCompareKey:
      return kProcCompare;
    case kLoadSheetKey:
      return kProcLoadSheet;
    case kMetricUnitsKey:
      return kProcMetricUnits;
    default:
      return 0;
  }
}

void RunLoadWindow(int procedure) {
  switch (procedure) {
    case kProcVelocityPlot:
      ShowVelocityPlot();
      break;
    case kProcPressureCurve:
      ShowPressureCurve();
      break;
    case kProcWhyNoSolution:
      ShowWhyNoSolution();
      break;
    case kProcCompare:
      CompareWithAnotherLoad();
      break;
    case kProcLoadSheet:
      PrintLoadSheet();
      break;
    case kProcMetricUnits:
      SwitchCurveUnits();
      break;
    default:
      break;
  }
}

void SwitchCurveUnits() {
  // `metric` names the units switched to, not those in use.
  const bool metric = CurveUnits() == Units::kStored;
  SetCurveUnits(metric ? Units::kMetric : Units::kStored);
  fieldedit::MessageBox("",
                        metric ? "Curves and load sheet in metric units: m/s, mm, g and MPa"
                               : "Curves and load sheet in the records' units: ft/s, in, gr, kpsi",
                        4.0);
}

// Without a change nothing is written, so the stored settings keep what they had.
void WriteBackCurveUnits() {
  if (!CurveUnitsChanged()) return;
  support::ViewBlock block;
  block.units = CurveUnits() == Units::kMetric ? support::kMetricUnits : support::kStoredUnits;
  support::WriteViewBlock(block);
}

}  // namespace tarno::ballistics
