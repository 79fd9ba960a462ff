// The ballistics calculation: from one measured muzzle velocity and the load's dimensions,
// a velocity-against-travel curve V(t) = V0 * t / (t + y), evaluated at every whole barrel
// length from 1 to 30 inches; and the input check of each form field.
#ifndef TARNO_BALLISTICS_CALCULATION_H_
#define TARNO_BALLISTICS_CALCULATION_H_

#include <array>
#include <string>
#include <string_view>

namespace tarno::ballistics {

inline constexpr double kGravity = 386.089;  // in/s^2
inline constexpr double kPi = 3.14159;       // five decimals, as the curve was fitted with
inline constexpr double kGrainsPerPound = 7000.0;
inline constexpr double kMaxLimitingVelocity = 120000.0;  // in/s
inline constexpr int kBarrelSteps = 30;
// B's slot holds 5 characters: a travel constant whose integer part needs more cannot be
// shown, and the load then counts as having no solution.
inline constexpr double kLargestShownB = 100000.0;

struct LoadInputs {
  double peak = 0;    // thousands of psi
  double m = 0;       // bullet weight, grains
  double charge = 0;  // grains
  double diam = 0;    // inches
  double friction = 0;
  double vel = 0;          // ft/s
  double x = 0;            // barrel length of the measurement, inches
  double case_length = 0;  // inches
  double seat_depth = 0;   // inches
};

struct CurveResult {
  bool solved = false;                   // false: the no-solution outcome, every value 0
  double a = 0;                          // limiting velocity, ft/s
  double b = 0;                          // travel constant y, inches
  std::array<double, kBarrelSteps> v{};  // ft/s at 1 ... 30 inches
};

// The curve in double precision, in the fixed order of operations. A load without a
// solution (no real root, a negative y or V0, V0 above 120000 in/s), a bullet travel of
// exactly 0 and any step that gives a NaN or an infinity all give the no-solution outcome.
// At a barrel length where the bullet has not travelled (t <= 0) the velocity is 0.
CurveResult ComputeCurve(const LoadInputs& in);

// The texts the result is written as: A and Vn "%5.0f", B "%5.2f" with the country's
// decimal character. A B too wide for its 5 characters keeps its first 5 characters, as
// the form shows any number too wide for its picture; one whose integer part alone does not
// fit (100000 inches or more) turns the whole result into the no-solution outcome.
struct CurveTexts {
  std::string a;
  std::string b;
  std::array<std::string, kBarrelSteps> v;
};
CurveTexts CurveToTexts(const CurveResult& result);

// PEAK, M, CHARGE, DIAM, FRICTION, VEL, X, CASELENGTH and SEAT_DEPTH as the variables hold
// them (a blank text reads as 0).
LoadInputs ReadLoadInputs();

// Reads the inputs from the variables and writes A, B and V1 ... V30. Draws nothing.
void CalculateVelocities();

// The verdict of an input check: passed, or refused with the field's message.
struct FieldCheckResult {
  bool passed = true;
  std::string_view message;
};

// The input check of form field 1 ... 10 of page 1, on the variables as they stand. Draws
// nothing: the form shows a refusal.
FieldCheckResult CheckInputField(int field);

}  // namespace tarno::ballistics

#endif  // TARNO_BALLISTICS_CALCULATION_H_
