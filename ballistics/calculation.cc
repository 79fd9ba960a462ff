/*
 * Turns nine numbers held in the record's variables into a limiting velocity and a travel
 * constant, then tabulates the velocity at whole inches. Data runs one way: ReadLoadInputs gathers
 * the numbers, ComputeCurve solves, CurveToTexts formats, and CalculateVelocities stores the
 * texts. A load that cannot be solved travels the same path as zeros, so old results are still
 * overwritten. CheckInputField stands apart from this path, so ComputeCurve guards its own
 * arithmetic.
 */
#include "ballistics/calculation.h"

#include <cmath>

#include "ballistics/record_layout.h"
#include "support/numbers.h"
#include "support/strings.h"

namespace tarno::ballistics {
namespace {

bool Finite(std::initializer_list<double> values) {
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

struct FieldRule {
  int var;
  bool (*fails)(int var);
  const char* message;
};

// The negated comparison also refuses a NaN, which v <= 0.0 would let through.
bool NotPositive(int var) { return !(VarNumber(var) > 0.0); }
bool Negative(int var) { return VarNumber(var) < 0.0; }
bool Blank(int var) { return support::IsBlankText(VarText(var)); }

// The order is the form's field order, since CheckInputField indexes by field - 1. A null test
// accepts any value.
constexpr FieldRule kRules[10] = {
    {kVarName, Blank, "enter a name for the calculation"},
    {kVarPeak, NotPositive, "enter non-zero peak pressure"},
    {kVarM, NotPositive, "enter bullet weight"},
    {kVarCharge, NotPositive, "enter charge weight"},
    {kVarDiam, NotPositive, "enter bullet diameter"},
    {kVarFriction, nullptr, ""},
    {kVarVel, NotPositive, "enter measured velocity"},
    {kVarX, NotPositive, "enter barrel length corresponding to above vel"},
    {kVarCaseLength, Negative, "*** Error - Invalid Input ***"},
    {kVarSeatDepth, nullptr, ""},
};

}  // namespace

CurveResult ComputeCurve(const LoadInputs& in) {
  CurveResult out;
  const double p = 1000.0 * in.peak;
  const double v = 12.0 * in.vel;
  const double f = in.friction;
  const double l = in.case_length;
  const double s = in.seat_depth;

  // Grains become pounds, then inch-based mass units, matching the in/s velocity and psi pressure
  // above.
  const double mc = in.charge / kGrainsPerPound / kGravity;
  const double mb = in.m / kGrainsPerPound / kGravity;
  const double ab = in.diam * in.diam / 4.0 * kPi;
  // Bullet travel, not barrel length: 24 - 2 + 0.3 gives 22.3 inches.
  const double x = in.x - l + s;

  double y = 0.0;
  double v0 = 0.0;
  // No travel (x <= 0) has no curve; x = 0 would divide by zero below.
  if (x > 0.0 && Finite({p, v, f, l, s, mc, mb, ab, x})) {
    const double r = (1.0 + mc / (2.0 * mb)) / ab;
    const double k = 4.0 * v * v * mb / (27.0 * x * x);
    const double b = 2.0 * x - p / (r * k) + f / k;
    const double d = b * b / 4.0 - x * x;
    if (Finite({r, k, b, d}) && d >= 0.0) {
      // The smaller root of y * y + b * y + x * x = 0. With x = 20 and b = -50, d is 225, y is 10
      // and v0 is 1.5 * v. A positive b makes y negative, which the next test turns into no
      // solution.
      y = -std::sqrt(d) - b / 2.0;
      v0 = v * (x + y) / x;
    }
    if (!Finite({y, v0}) || y < 0.0 || v0 < 0.0 || v0 > kMaxLimitingVelocity) {
      y = 0.0;
      v0 = 0.0;
    }
  }
  out.solved = v0 != 0.0 || y != 0.0;
  out.a = v0 / 12.0;
  out.b = y;
  for (int n = 1; n <= kBarrelSteps; ++n) {
    double vn = 0.0;
    if (n > l) {
      const double t = n - l + s;
      // A bullet that has not yet moved (a negative seating depth) has no velocity.
      if (t > 0.0) vn = v0 * t / (t + y) / 12.0;
    }
    if (!std::isfinite(vn)) vn = 0.0;
    out.v[static_cast<size_t>(n - 1)] = vn;
  }
  return out;
}

CurveTexts CurveToTexts(const CurveResult& result) {
  CurveResult r = result;
  // Negated so that a NaN also clears the whole result.
  if (!(r.b < kLargestShownB)) r = CurveResult();
  CurveTexts t;
  t.a = support::RealToText(r.a, 5, 0);
  t.b = support::RealToText(r.b, 5, 2);
  for (int n = 0; n < kBarrelSteps; ++n) {
    t.v[static_cast<size_t>(n)] = support::RealToText(r.v[static_cast<size_t>(n)], 5, 0);
  }
  return t;
}

LoadInputs ReadLoadInputs() {
  LoadInputs in;
  in.peak = VarNumber(kVarPeak);
  in.m = VarNumber(kVarM);
  in.charge = VarNumber(kVarCharge);
  in.diam = VarNumber(kVarDiam);
  in.friction = VarNumber(kVarFriction);
  in.vel = VarNumber(kVarVel);
  in.x = VarNumber(kVarX);
  in.case_length = VarNumber(kVarCaseLength);
  in.seat_depth = VarNumber(kVarSeatDepth);
  return in;
}

void CalculateVelocities() {
  const CurveTexts t = CurveToTexts(ComputeCurve(ReadLoadInputs()));
  SetVarText(kVarA, t.a);
  SetVarText(kVarB, t.b);
  for (int n = 1; n <= kBarrelSteps; ++n) {
    SetVarText(VelocityVar(n), t.v[static_cast<size_t>(n - 1)]);
  }
}

FieldCheckResult CheckInputField(int field) {
  // A number outside the table passes, and the table is not read.
  if (field < 1 || field > 10) return {};
  const FieldRule& rule = kRules[field - 1];
  if (rule.fails == nullptr || !rule.fails(rule.var)) return {};
  return {false, rule.message};
}

}  // namespace tarno::ballistics
