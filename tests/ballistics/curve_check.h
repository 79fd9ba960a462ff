// An evaluation of the velocity curve written from the physics, independent of the code
// under test, and the loads the tests type.
#ifndef TARNO_TESTS_BALLISTICS_CURVE_CHECK_H_
#define TARNO_TESTS_BALLISTICS_CURVE_CHECK_H_

#include <cmath>
#include <cstdio>
#include <string>

#include "ballistics/calculation.h"
#include "ballistics/record_layout.h"
#include "support/numbers.h"

namespace tarno::ballistics {

struct Expected {
  std::string a, b;
  std::string v[30];
};

inline std::string Fmt(const char* format, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

// The curve V(t) = V0 t / (t + y) through the measured point (x, v): the bullet's energy
// balance gives the quadratic y^2 + b y + x^2 = 0 with b as below; y is its smaller root
// and V0 = v (x + y) / x.
inline Expected Independent(const LoadInputs& in) {
  const long double g = 386.089L, pi = 3.14159L;
  const long double travel = in.x - in.case_length + in.seat_depth;
  const long double v = 12.0L * in.vel;
  const long double bullet = in.m / (7000.0L * g), powder = in.charge / (7000.0L * g);
  const long double area = pi * in.diam * in.diam / 4.0L;
  long double y = 0, v0 = 0;
  if (travel > 0) {
    const long double k = 4.0L * v * v * bullet / (27.0L * travel * travel);
    const long double r = (1.0L + powder / (2.0L * bullet)) / area;
    const long double b = 2.0L * travel - 1000.0L * in.peak / (r * k) + in.friction / k;
    const long double disc = b * b - 4.0L * travel * travel;
    if (disc >= 0) {
      y = (-b - std::sqrt(disc)) / 2.0L;
      v0 = v * (travel + y) / travel;
    }
    if (y < 0 || v0 < 0 || v0 > 120000.0L) y = v0 = 0;
  }
  Expected e;
  e.a = Fmt("%5.0f", static_cast<double>(v0 / 12.0L));
  e.b = Fmt("%5.2f", static_cast<double>(y));
  for (int n = 1; n <= 30; ++n) {
    const long double t = n - in.case_length + in.seat_depth;
    const long double vn = n > in.case_length && t > 0 ? v0 * t / (t + y) / 12.0L : 0.0L;
    e.v[n - 1] = Fmt("%5.0f", static_cast<double>(vn));
  }
  return e;
}

inline LoadInputs Load308() { return {62.0, 168, 44.0, 0.308, 0, 2650, 24.0, 2.0, 0.3}; }
inline LoadInputs Load9mm() { return {35.0, 115, 5.0, 0.355, 0, 1150, 4.0, 0.8, 0.1}; }
inline LoadInputs Load45Acp() { return {21.0, 230, 5.0, 0.452, 0, 850, 5.0, 0.9, 0.2}; }

inline void PutInputs(const LoadInputs& in) {
  ClearRecordVariables();
  SetVarText(kVarName, "LOAD");
  SetVarText(kVarPeak, support::RealToText(in.peak, 5, 1));
  SetVarText(kVarM, support::RealToText(in.m, 5, 0));
  SetVarText(kVarCharge, support::RealToText(in.charge, 5, 1));
  SetVarText(kVarDiam, support::RealToText(in.diam, 5, 3));
  SetVarText(kVarFriction, support::RealToText(in.friction, 3, 0));
  SetVarText(kVarVel, support::RealToText(in.vel, 5, 0));
  SetVarText(kVarX, support::RealToText(in.x, 5, 1));
  SetVarText(kVarCaseLength, support::RealToText(in.case_length, 5, 1));
  SetVarText(kVarSeatDepth, support::RealToText(in.seat_depth, 5, 1));
}

}  // namespace tarno::ballistics

#endif  // TARNO_TESTS_BALLISTICS_CURVE_CHECK_H_
