// The windows that show what a load's curve says beyond its thirty velocities, each reached
// from the menu by a procedure number and from the main loop by a key of its own: the
// velocity plot, the pressure along the travel, why a load has no solution, a second load
// compared with this one, the load sheet printed, and the switch between the stored units
// and metric ones. None of them changes a record. Every one draws over the form and leaves
// the screen as it was when it closes.
#ifndef TARNO_BALLISTICS_LOAD_WINDOWS_H_
#define TARNO_BALLISTICS_LOAD_WINDOWS_H_

#include "platform/key_event.h"

namespace tarno::ballistics {

// Procedure numbers (the record commands use 1 ... 13 and 101 ... 116).
inline constexpr int kProcVelocityPlot = 20;
inline constexpr int kProcPressureCurve = 21;
inline constexpr int kProcWhyNoSolution = 22;
inline constexpr int kProcCompare = 23;
inline constexpr int kProcLoadSheet = 24;
inline constexpr int kProcMetricUnits = 25;

// Their keys in the main loop (extended codes the loop's key table leaves free).
inline constexpr uint8_t kVelocityPlotKey = platform::key::kF2;
inline constexpr uint8_t kPressureCurveKey = platform::key::kF3;
inline constexpr uint8_t kWhyNoSolutionKey = platform::key::kF4;
inline constexpr uint8_t kCompareKey = platform::key::kF5;
inline constexpr uint8_t kLoadSheetKey = platform::key::kF6;
inline constexpr uint8_t kMetricUnitsKey = platform::key::kF7;

// The procedure of a key (extended), 0 for any other.
int LoadWindowProcedure(uint8_t key);
// Runs procedure kProcVelocityPlot ... kProcMetricUnits; any other number does nothing.
void RunLoadWindow(int procedure);

// The help windows of the help set (TARNO.FTH) that the windows show on F1.
inline constexpr int kVelocityPlotHelp = 11;
inline constexpr int kPressureCurveHelp = 12;
inline constexpr int kWhyNoSolutionHelp = 13;
inline constexpr int kCompareHelp = 14;
inline constexpr int kLoadSheetHelp = 15;
inline constexpr int kMetricUnitsHelp = 16;

// The velocity curve of the current record across barrel lengths 1 ... 30", the measured
// velocity marked, with a cursor showing the velocity and its gain per inch.
void ShowVelocityPlot();
// The pressure along the travel with its peak, and the pressure at the muzzle of the
// cursor's barrel length.
void ShowPressureCurve();
// Why the current record has no solution, in words, with the figure to check (also for a
// record that has one: it says so).
void ShowWhyNoSolution();
// After a form ended with F10 on a load without a solution: the same window, once.
void ShowWhyNoSolutionAfterForm();
// A second load picked from the list of records beside the current one: both velocity
// columns with their difference, and both curves on one chart (Tab switches).
void CompareWithAnotherLoad();
// The current load's sheet printed to a device or a file, 60 lines to the page.
void PrintLoadSheet();
// Switches the curve windows and the load sheet between the stored and metric units and
// says so.
void SwitchCurveUnits();

// The view settings written back when the units changed during the run (at quit).
void WriteBackCurveUnits();

}  // namespace tarno::ballistics

#endif  // TARNO_BALLISTICS_LOAD_WINDOWS_H_
