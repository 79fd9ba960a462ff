// What the velocity curve of a load says beyond its thirty velocities: the velocity and
// its gain per inch at any barrel length, the chamber pressure along the bullet's travel
// with its peak, why a load has no solution (with the least pressure it would need), two
// loads side by side, the load sheet's text, and every figure in the stored units or in
// metric ones. Nothing here draws or reads a file: the windows of ballistics/ show it.
//
// The pressure comes from the same model the curve was fitted with. With the bullet's mass
// mb and the charge's mc (slugs of the inch-pound system: grains / 7000 / g), the bore area
// Ab, r = (1 + mc / (2 mb)) / Ab and the friction f, the curve v(t) = V0 t / (t + y) gives
// the bullet's acceleration v dv/dt = V0^2 y t / (t + y)^3 and the pressure
//   P(t) = r (mb V0^2 y t / (t + y)^3 + f),
// which is greatest at t = y / 2, where it is the peak pressure the curve was solved for.
#ifndef TARNO_BALLISTICS_LOAD_ANALYSIS_H_
#define TARNO_BALLISTICS_LOAD_ANALYSIS_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ballistics/calculation.h"

namespace tarno::ballistics {

// A load with its curve as the record shows it (ComputeCurve with the rule of the texts
// that a B too wide for its field is no solution).
struct Load {
  LoadInputs in;
  CurveResult curve;
};
Load AnalyseLoad(const LoadInputs& in);
// The load of the variables.
Load CurrentLoad();

// Bullet travel to the muzzle of a barrel of that length, inches.
double TravelAt(const LoadInputs& in, double barrel);
// The curve at a barrel length: velocity in ft/s, and its gain in ft/s per inch of barrel
// (A B / (t + B)^2). 0 where the bullet has not moved or the load has no solution.
double VelocityAtBarrel(const Load& load, double barrel);
double GainPerInch(const Load& load, double barrel);
// The pressure in kpsi after t inches of travel; 0 before the bullet moves (t <= 0) and for
// a load without a solution; never below 0, never a NaN.
double PressureAtTravel(const Load& load, double travel);

struct PressurePeak {
  double kpsi = 0;
  double travel = 0;  // inches of travel: B / 2
  double barrel = 0;  // the barrel length whose muzzle the bullet then passes
};
// The greatest pressure of a solved load (all 0 without a solution).
PressurePeak PeakPressure(const Load& load);

// Why a load has no solution, with the figure to check.
enum class NoSolutionReason {
  kSolved,            // it has one
  kInputNotPositive,  // `var` is 0 or negative (CASELENGTH: negative)
  kNoTravel,          // the barrel is not longer than case length minus seating depth
  kVelocityBeyond,    // the measured velocity, or the limiting velocity, passes the limit
  kFrictionTooHigh,   // the same load with less friction has a solution
  kPressureTooLow,    // below the least pressure this velocity needs at this barrel
  kUnexplained,       // none of the above (a curve too long for its field)
};
inline constexpr double kVelocityLimitFtps = kMaxLimitingVelocity / 12.0;  // 10000 ft/s
inline constexpr double kLargestPeakKpsi = 999.9;  // what PEAK's picture holds

struct NoSolution {
  NoSolutionReason reason = NoSolutionReason::kSolved;
  int var = -1;             // kInputNotPositive: the variable
  double least_barrel = 0;  // kNoTravel: X must be longer than this (inches)
  // The least PEAK, in tenths of a kpsi as it is typed, that gives the load a solution; 0
  // when no pressure does (or none that PEAK can hold).
  double least_peak = 0;
  double limiting_velocity = 0;  // kVelocityBeyond: the A the pressure gives (ft/s), or 0
  int most_friction = 0;         // kFrictionTooHigh: the largest FRICTION with a solution
};
NoSolution ExplainNoSolution(const LoadInputs& in);

// Stored units or metric (m/s, mm, g, MPa).
enum class Units : uint8_t { kStored = 0, kMetric = 1 };

inline constexpr double kMetresPerFoot = 0.3048;
inline constexpr double kMillimetresPerInch = 25.4;
inline constexpr double kGramsPerGrain = 0.06479891;
inline constexpr double kMegapascalsPerKpsi = 6.894757;

// The kinds of figure shown, each with its stored precision and a metric one fine enough
// that the metric figure, converted back, gives the stored figure again.
enum class Quantity {
  kVelocity,      // ft/s, 0 decimals | m/s, 1
  kGain,          // ft/s per inch, 0 | m/s per cm, 1
  kBarrel,        // whole inches of barrel | mm, 0
  kLength,        // X, CASELENGTH, SEAT_DEPTH: in, 1 | mm, 1
  kTravel,        // B and travels: in, 2 | mm, 1
  kDiameter,      // in, 3 | mm, 2
  kBulletWeight,  // gr, 0 | g, 2
  kChargeWeight,  // gr, 1 | g, 3
  kPressure,      // kpsi, 1 | MPa, 1
};
// The figure rounded to its stored precision, then, in metric, converted and rounded to
// the metric precision.
double FigureIn(Quantity q, double stored_value, Units units);
int FigureDecimals(Quantity q, Units units);
const char* UnitName(Quantity q, Units units);
// A number with its decimals and the country's decimal character, no minus sign on a value
// that shows as 0; SignedText puts "+" before one above 0.
std::string FixedText(double value, int decimals);
std::string SignedText(double value, int decimals);
// The figure as text, right-aligned in `width` (no padding with 0).
std::string FigureText(Quantity q, double stored_value, Units units, int width = 0);

// One line of the comparison: the velocities of both loads at a barrel length and their
// difference (first minus second), each as shown, so that the columns add up. A length
// where a load has no velocity is empty for it (and the difference then too).
struct CompareRow {
  int barrel = 0;
  bool first_empty = true, second_empty = true;
  double first = 0, second = 0, difference = 0;
};
std::array<CompareRow, kBarrelSteps> CompareLoads(const Load& first, const Load& second,
                                                  Units units);

// The words of why-no-solution: a few lines, each at most `width` characters.
std::vector<std::string> NoSolutionLines(const LoadInputs& in, const NoSolution& why, Units units,
                                         int width);

// The load sheet: the load's name, the inputs, A and B, the pressure peak and the thirty
// velocities (or why there are none), as text lines without line ends.
inline constexpr int kSheetPageLines = 60;
std::vector<std::string> LoadSheetLines(const std::string& name, const Load& load, Units units,
                                        const std::string& date);
// The lines as printed: a line holding a form feed after every 60 lines and at the end.
std::vector<std::string> PagedLines(const std::vector<std::string>& lines);

}  // namespace tarno::ballistics

#endif  // TARNO_BALLISTICS_LOAD_ANALYSIS_H_
