/*
 * Turns the inputs of a load into a velocity curve and into the figures and text shown for it.
 * AnalyseLoad fits the curve, v = a t / (t + b) with t the bullet's travel, and velocity, gain and
 * pressure are then derived from a and b alone. When there is no curve, ExplainNoSolution finds
 * the reason and NoSolutionLines words it. Figures pass through FigureIn, which rounds before it
 * converts, so that text and comparisons agree. Nothing is kept between calls.
 */
#include "ballistics/load_analysis.h"

#include <algorithm>
#include <cmath>

#include "ballistics/record_layout.h"
#include "support/numbers.h"
#include "support/strings.h"

namespace tarno::ballistics {
namespace {

// A few tenths above the computed least pressure at most: the rounding of the typed text
// can only lose a hair of what the root needs.
constexpr int kLeastPeakTries = 20;
constexpr int kMostFriction = 999;  // what FRICTION's picture holds

// Newton's law for the bullet in inch units: pressure = r * (mb * acceleration + friction).
struct Model {
  double mb = 0;  // bullet mass
  double r = 0;   // (1 + mc / (2 mb)) / Ab
};

// Half of the charge is taken to move with the bullet: 42 gr behind 168 gr gives a factor of 1 +
// 42 / 336 = 1.125. Bullet weight and diameter are divisors and must be above 0, which
// ExplainNoSolution checks before it calls this.
Model ModelOf(const LoadInputs& in) {
  Model m;
  const double mc = in.charge / kGrainsPerPound / kGravity;
  m.mb = in.m / kGrainsPerPound / kGravity;
  const double ab = in.diam * in.diam / 4.0 * kPi;
  m.r = (1.0 + mc / (2.0 * m.mb)) / ab;
  return m;
}

// NaN and infinity become 0, so the rounding and text routines get a finite number.
double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

// Takes the inputs by value, so trying another peak leaves the caller's load as it was.
bool Solves(LoadInputs in, double peak) {
  in.peak = peak;
  return AnalyseLoad(in).curve.solved;
}

// The PEAK text's value of a pressure in kpsi (one decimal, as it is typed).
double AsTyped(double kpsi) { return std::round(kpsi * 10.0) / 10.0; }

// The least typed PEAK from which the load has a solution, starting from the pressure the
// root needs; 0 when none that PEAK holds does.
double LeastTypedPeak(const LoadInputs& in, double needed_kpsi) {
  if (!std::isfinite(needed_kpsi)) return 0;
  // Rounds up to a tenth, as rounding down would fall below what is needed: 62.04 becomes 62.1.
  // The 1e-9 keeps a value such as 62.3, stored a hair too high, from moving up to 62.4.
  double peak = AsTyped(std::ceil(needed_kpsi * 10.0 - 1e-9) / 10.0);
  peak = std::max(peak, 0.1);
  // The computed pressure is only a starting point; the curve calculation itself decides which
  // typed value is enough.
  for (int i = 0; i < kLeastPeakTries && peak <= kLargestPeakKpsi; ++i) {
    if (Solves(in, peak)) return peak;
    // Rounding at each step keeps the error of adding 0.1 from building up, so each value tried is
    // one that can be typed.
    peak = AsTyped(peak + 0.1);
  }
  return 0;
}

// Rounds by way of the text conversion that FixedText also uses, so a value used in arithmetic
// equals the one that is shown.
double Rounded(double value, int decimals) {
  return support::TextToReal(support::RealToText(Finite(value), 40, decimals));
}

struct QuantityUnits {
  int stored_decimals;
  const char* stored_unit;
  int metric_decimals;
  const char* metric_unit;
  double factor;  // metric = stored * factor
};

QuantityUnits UnitsOf(Quantity q) {
  switch (q) {
    case Quantity::kVelocity:
      return {0, "ft/s", 1, "m/s", kMetresPerFoot};
    case Quantity::kGain:
      // The divisor is the centimetres in an inch, 2.54, which makes the factor 0.12: 50 ft/s per
      // in is 6.0 m/s per cm.
      return {0, "ft/s per in", 1, "m/s per cm", kMetresPerFoot / (kMillimetresPerInch / 10.0)};
    case Quantity::kBarrel:
      return {0, "in", 0, "mm", kMillimetresPerInch};
    case Quantity::kLength:
      return {1, "in", 1, "mm", kMillimetresPerInch};
    case Quantity::kTravel:
      return {2, "in", 1, "mm", kMillimetresPerInch};
    case Quantity::kDiameter:
      return {3, "in", 2, "mm", kMillimetresPerInch};
    case Quantity::kBulletWeight:
      return {0, "gr", 2, "g", kGramsPerGrain};
    case Quantity::kChargeWeight:
      return {1, "gr", 3, "g", kGramsPerGrain};
    case Quantity::kPressure:
      return {1, "kpsi", 1, "MPa", kMegapascalsPerKpsi};
  }
  return {0, "", 0, "", 1.0};
}

// Breaks the words into lines of at most `width` characters.
std::vector<std::string> Wrap(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    // Blanks in a row give empty words, which are dropped, so each gap comes out as one blank.
    if (word.empty()) continue;
    // Needs a width of at least 1, because each pass shortens the word by that many characters.
    while (static_cast<int>(word.size()) > width) {  // a word longer than a line is cut
      if (!line.empty()) lines.push_back(line);
      line.clear();
      lines.push_back(word.substr(0, static_cast<size_t>(width)));
      word.erase(0, static_cast<size_t>(width));
    }
    if (line.empty()) {
      line = word;
    } else if (static_cast<int>(line.size() + 1 + word.size()) <= width) {
      line += ' ' + word;
    } else {
      lines.push_back(line);
      line = word;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The inputs that must be above 0, or (may_be_zero) at least not negative, in form order.
struct InputLabel {
  int var;
  Quantity q;
  const char* label;
  bool may_be_zero;
};
// The order matters: ExplainNoSolution reports the first row that fails. A charge of 0 is allowed
// because its mass is only added to the bullet's and is never a divisor.
constexpr InputLabel kInputLabels[] = {
    {kVarPeak, Quantity::kPressure, "peak pressure", false},
    {kVarM, Quantity::kBulletWeight, "bullet weight", false},
    {kVarCharge, Quantity::kChargeWeight, "charge weight", true},
    {kVarDiam, Quantity::kDiameter, "bullet diameter", false},
    {kVarVel, Quantity::kVelocity, "measured velocity", false},
    {kVarX, Quantity::kLength, "barrel length of the measured velocity", false},
};

double InputValue(const LoadInputs& in, int var) {
  switch (var) {
    case kVarPeak:
      return in.peak;
    case kVarM:
      return in.m;
    case kVarCharge:
      return in.charge;
    case kVarDiam:
      return in.diam;
    case kVarVel:
      return in.vel;
    case kVarX:
      return in.x;
    default:
      return 0;
  }
}

// "62.0 kpsi", "168 gr" ...
std::string With(Quantity q, double stored_value, Units u) {
  return FigureText(q, stored_value, u) + " " + UnitName(q, u);
}

}  // namespace

Load AnalyseLoad(const LoadInputs& in) {
  Load load;
  load.in = in;
  load.curve = ComputeCurve(in);
  // Written as a negation so that a NaN b is dropped as well as one too large to show.
  if (!(load.curve.b < kLargestShownB)) load.curve = CurveResult();
  return load;
}

Load CurrentLoad() { return AnalyseLoad(ReadLoadInputs()); }

// The bullet's base starts seat_depth inside the case, so a 24 in barrel with a 2.0 in case and
// 0.3 in of seating leaves 22.3 in of travel.
double TravelAt(const LoadInputs& in, double barrel) {
  return barrel - in.case_length + in.seat_depth;
}

// With a = 3000, b = 5 and 20 in of travel this gives 3000 * 20 / 25 = 2400 ft/s. A barrel no
// longer than the case gives 0 even where the seating depth makes the travel positive.
double VelocityAtBarrel(const Load& load, double barrel) {
  const double t = TravelAt(load.in, barrel);
  if (!load.curve.solved || !(t > 0.0) || barrel <= load.in.case_length) return 0.0;
  return Finite(load.curve.a * t / (t + load.curve.b));
}

// The slope of the velocity curve, a b / (t + b)^2. With a = 3000, b = 5 and 20 in of travel it is
// 15000 / 625 = 24 ft/s per inch.
double GainPerInch(const Load& load, double barrel) {
  const double t = TravelAt(load.in, barrel);
  if (!load.curve.solved || !(t > 0.0) || barrel <= load.in.case_length) return 0.0;
  const double tb = t + load.curve.b;
  return Finite(load.curve.a * load.curve.b / (tb * tb));
}

double PressureAtTravel(const Load& load, double travel) {
  if (!load.curve.solved || !(travel > 0.0)) return 0.0;
  const Model m = ModelOf(load.in);
  // Feet per second become inches per second, to go with travel in inches.
  const double v0 = 12.0 * load.curve.a;
  const double y = load.curve.b;
  const double ty = travel + y;
  // Acceleration along the barrel is v dv/dx, the product of the curve and its slope.
  const double accel = v0 * v0 * y * travel / (ty * ty * ty);
  const double psi = m.r * (m.mb * accel + load.in.friction);
  // A negative friction could bring the sum below 0; the result is held at 0.
  return std::max(0.0, Finite(psi / 1000.0));
}

PressurePeak PeakPressure(const Load& load) {
  PressurePeak p;
  if (!load.curve.solved) return p;
  // The acceleration goes as t / (t + b)^3, whose slope is 0 at t = b / 2, so the peak needs no
  // search.
  p.travel = load.curve.b / 2.0;
  p.kpsi = PressureAtTravel(load, p.travel);
  // The reverse of TravelAt, from travel back to barrel length.
  p.barrel = p.travel + load.in.case_length - load.in.seat_depth;
  return p;
}

// Tests the simplest causes first, and the order must stay: the later formulas divide by bullet
// weight, diameter, velocity and travel, which the earlier steps have shown to be above 0.
NoSolution ExplainNoSolution(const LoadInputs& in) {
  NoSolution why;
  if (AnalyseLoad(in).curve.solved) return why;
  for (const InputLabel& l : kInputLabels) {
    const double v = InputValue(in, l.var);
    // The negated test also catches NaN, which fails every comparison.
    if (l.may_be_zero ? v < 0.0 : !(v > 0.0)) {
      why.reason = NoSolutionReason::kInputNotPositive;
      why.var = l.var;
      return why;
    }
  }
  const double x = TravelAt(in, in.x);
  if (!(x > 0.0)) {
    why.reason = NoSolutionReason::kNoTravel;
    why.least_barrel = in.case_length - in.seat_depth;
    return why;
  }
  const double v = 12.0 * in.vel;
  // The limiting velocity v (x + y) / x is above v for any positive y, so a measured velocity at
  // the limit leaves no curve at any pressure. It would also make y_max below 0 or 0, and y_max is
  // used in a division further down.
  if (v >= kMaxLimitingVelocity) {
    why.reason = NoSolutionReason::kVelocityBeyond;
    return why;
  }
  const Model m = ModelOf(in);
  // Comes from putting the peak at travel y / 2 into the acceleration, which gives 4 V0^2 / (27
  // y), and then V0 = v (x + y) / x.
  const double k = 4.0 * v * v * m.mb / (27.0 * x * x);
  // The force the bullet needs beyond friction at the peak is k (x + y)^2 / y, least at
  // y = x (the double root); the limit on V0 = v (x + y) / x allows y up to y_max only.
  const double y_max = x * (kMaxLimitingVelocity / v - 1.0);
  // With x = 20, (x + y)^2 / y is 80 at y = 20, but if the limit allows only y = 5 it is 125, so
  // the limit on V0 raises the pressure needed.
  const double y_best = std::min(x, y_max);
  const double needed = k * (x + y_best) * (x + y_best) / y_best;
  why.least_peak = LeastTypedPeak(in, m.r * (needed + in.friction) / 1000.0);

  // Whether a curve exists at this pressure, only its V0 passing the limit.
  const double q = (1000.0 * in.peak / m.r - in.friction) / k;
  // Here q is the value (x + y)^2 / y must take at this pressure. Its least value is 4 x, so a
  // smaller q has no real root.
  if (y_max < x && q >= 4.0 * x) {
    const double b = 2.0 * x - q;
    // The smaller root of y^2 + (2 x - q) y + x^2 = 0, which has the lower limiting velocity of
    // the two. With x = 20 and q = 125, b is -85 and y = 42.5 - 37.5 = 5. This b is the equation's
    // coefficient, not the curve's constant.
    const double y = -std::sqrt(b * b / 4.0 - x * x) - b / 2.0;
    why.reason = NoSolutionReason::kVelocityBeyond;
    why.limiting_velocity = Finite(v * (x + y) / x / 12.0);
    return why;
  }
  LoadInputs frictionless = in;
  frictionless.friction = 0;
  // Friction is named as the cause only when taking it away, with nothing else changed, gives a
  // curve.
  if (in.friction > 0.0 && AnalyseLoad(frictionless).curve.solved) {
    why.reason = NoSolutionReason::kFrictionTooHigh;
    // The force left over at this peak once the bullet's need is met, in whole units. The clamp
    // comes before the conversion to int, so a huge or negative value cannot overflow it.
    int most = static_cast<int>(std::clamp(std::floor(1000.0 * in.peak / m.r - needed), 0.0,
                                           static_cast<double>(kMostFriction)));
    // The estimate may be slightly high, so it is lowered until the calculation agrees. Ending at
    // 0 is still a true answer, since the load without friction was solved above.
    for (; most > 0; --most) {
      LoadInputs tried = in;
      tried.friction = most;
      if (AnalyseLoad(tried).curve.solved) break;
    }
    why.most_friction = most;
    return why;
  }
  // When the pressure seems sufficient by this estimate and there is still no curve, pressure is
  // not blamed.
  why.reason = 1000.0 * in.peak / m.r - in.friction < needed ? NoSolutionReason::kPressureTooLow
                                                             : NoSolutionReason::kUnexplained;
  return why;
}

// Rounds in stored units first, so the metric figure is the conversion of the stored figure as
// shown: 2650.4 ft/s becomes 2650 and then 807.7 m/s, where a direct conversion would give 807.8.
double FigureIn(Quantity q, double stored_value, Units units) {
  const QuantityUnits u = UnitsOf(q);
  const double stored = Rounded(stored_value, u.stored_decimals);
  if (units == Units::kStored) return stored;
  return Rounded(stored * u.factor, u.metric_decimals);
}

int FigureDecimals(Quantity q, Units units) {
  const QuantityUnits u = UnitsOf(q);
  return units == Units::kStored ? u.stored_decimals : u.metric_decimals;
}

const char* UnitName(Quantity q, Units units) {
  const QuantityUnits u = UnitsOf(q);
  return units == Units::kStored ? u.stored_unit : u.metric_unit;
}

std::string FixedText(double value, int decimals) {
  std::string t = support::TrimLeft(support::RealToText(Finite(value), 40, decimals));
  // A small negative value can round to "-0.0"; without a digit other than 0 it loses its sign.
  if (!t.empty() && t[0] == '-' && t.find_first_of("123456789") == std::string::npos) {
    t.erase(0, 1);
  }
  return t;
}

std::string SignedText(double value, int decimals) {
  const std::string t = FixedText(value, decimals);
  // The plus also depends on the rounded text: 0.04 with one decimal stays "0.0", while 12 becomes
  // "+12".
  return t[0] != '-' && t.find_first_of("123456789") != std::string::npos ? "+" + t : t;
}

std::string FigureText(Quantity q, double stored_value, Units units, int width) {
  const std::string t = FixedText(FigureIn(q, stored_value, units), FigureDecimals(q, units));
  return width > 0 ? support::PadText(t, width, false) : t;
}

std::array<CompareRow, kBarrelSteps> CompareLoads(const Load& first, const Load& second,
                                                  Units units) {
  std::array<CompareRow, kBarrelSteps> rows{};
  const int decimals = FigureDecimals(Quantity::kVelocity, units);
  for (int n = 1; n <= kBarrelSteps; ++n) {
    CompareRow& row = rows[static_cast<size_t>(n - 1)];
    row.barrel = n;
    row.first = FigureIn(Quantity::kVelocity, first.curve.v[static_cast<size_t>(n - 1)], units);
    row.second = FigureIn(Quantity::kVelocity, second.curve.v[static_cast<size_t>(n - 1)], units);
    // A velocity of 0 stands for no figure at this length. The test follows the rounding, so a
    // velocity that would show as 0 counts as empty too.
    row.first_empty = row.first == 0.0;
    row.second_empty = row.second == 0.0;
    if (!row.first_empty && !row.second_empty) {
      // Subtracts the figures as shown, so a reader who checks the row gets the same result. The
      // second rounding removes the binary remainder of the subtraction.
      row.difference = Rounded(row.first - row.second, decimals);
    }
  }
  return rows;
}

std::vector<std::string> NoSolutionLines(const LoadInputs& in, const NoSolution& why, Units units,
                                         int width) {
  std::string text;
  const std::string pressure = With(Quantity::kPressure, in.peak, units);
  // An empty text means no peak that can be typed is enough, and the sentences below change their
  // wording on it.
  const std::string least =
      why.least_peak > 0.0 ? With(Quantity::kPressure, why.least_peak, units) : "";
  const std::string limit = With(Quantity::kVelocity, kVelocityLimitFtps, units);
  switch (why.reason) {
    case NoSolutionReason::kSolved: {
      // The explanation does not carry the curve, so it is computed again for its A and B.
      const Load load = AnalyseLoad(in);
      text = "This load has a solution: A = " + With(Quantity::kVelocity, load.curve.a, units) +
             ", B = " + With(Quantity::kTravel, load.curve.b, units) + ".";
      break;
    }
    case NoSolutionReason::kInputNotPositive:
      for (const InputLabel& l : kInputLabels) {
        if (l.var != why.var) continue;
        text = "The " + std::string(l.label) + " is " + With(l.q, InputValue(in, l.var), units) +
               (l.may_be_zero ? ": it may not be negative." : ": it must be above 0.");
      }
      break;
    case NoSolutionReason::kNoTravel:
      text = "The barrel of the measured velocity, " + With(Quantity::kLength, in.x, units) +
             ", is not longer than the case length minus the seating depth, " +
             With(Quantity::kLength, why.least_barrel, units) +
             ": the bullet has not moved. The barrel must be longer than " +
             With(Quantity::kLength, why.least_barrel, units) + ".";
      break;
    case NoSolutionReason::kVelocityBeyond:
      // ExplainNoSolution sets a limiting velocity only when a curve exists at this pressure but
      // passes the limit; otherwise the measured velocity itself is the obstacle.
      if (why.limiting_velocity <= 0.0) {
        text = "The measured velocity, " + With(Quantity::kVelocity, in.vel, units) +
               ", is beyond the limit of " + limit + ": no curve reaches it.";
      } else {
        text = "At " + pressure + " the limiting velocity would be " +
               With(Quantity::kVelocity, why.limiting_velocity, units) + ", beyond the limit of " +
               limit + ".";
        text += least.empty()
                    ? " No peak pressure up to " +
                          With(Quantity::kPressure, kLargestPeakKpsi, units) + " brings it within."
                    : " A peak pressure of at least " + least + " brings it within.";
      }
      break;
    case NoSolutionReason::kFrictionTooHigh:
      text = "The friction of " + FixedText(in.friction, 0) + " is too high for " + pressure +
             ": at most " + std::to_string(why.most_friction) + " gives a solution";
      text += least.empty() ? "." : ", or a peak pressure of at least " + least + ".";
      break;
    case NoSolutionReason::kPressureTooLow:
      text = "The peak pressure, " + pressure + ", is below the least that " +
             With(Quantity::kVelocity, in.vel, units) + " needs at " +
             With(Quantity::kLength, in.x, units) + " of barrel: ";
      text += least.empty()
                  ? "more than " + With(Quantity::kPressure, kLargestPeakKpsi, units) + "."
                  : "at least " + least + ".";
      break;
    case NoSolutionReason::kUnexplained:
      text = "The calculation finds no velocity curve for these inputs.";
      break;
  }
  return Wrap(text, width);
}

std::vector<std::string> LoadSheetLines(const std::string& name, const Load& load, Units units,
                                        const std::string& date) {
  std::vector<std::string> lines;
  lines.push_back(support::PadText("TARNO Load Sheet", 40, true) +
                  support::PadText(support::TrimRight(date), 37, false));
  lines.push_back("");
  lines.push_back("Load: " + support::TrimRight(name));
  lines.push_back("");
  lines.push_back("Load data");
  const LoadInputs& in = load.in;
  auto input = [&](const char* label, Quantity q, double value) {
    lines.push_back("  " + std::string(label) + FigureText(q, value, units, 7) + " " +
                    UnitName(q, units));
  };
  input("Peak pressure ......", Quantity::kPressure, in.peak);
  input("Bullet weight ......", Quantity::kBulletWeight, in.m);
  input("Charge weight ......", Quantity::kChargeWeight, in.charge);
  input("Bullet diameter ....", Quantity::kDiameter, in.diam);
  // Friction has no unit here, so it does not go through the helper; the same width of 7 keeps it
  // in the column.
  lines.push_back("  Friction ..........." + support::PadText(FixedText(in.friction, 0), 7, false));
  input("Measured velocity ..", Quantity::kVelocity, in.vel);
  input("  at barrel length .", Quantity::kLength, in.x);
  input("Case length ........", Quantity::kLength, in.case_length);
  input("Seating depth ......", Quantity::kLength, in.seat_depth);
  lines.push_back("");
  lines.push_back("Velocity curve");
  // Without a curve the sheet ends with the reason, as the peak and the table would have nothing
  // to show.
  if (!load.curve.solved) {
    for (const std::string& l : NoSolutionLines(in, ExplainNoSolution(in), units, 72)) {
      lines.push_back("  " + l);
    }
    return lines;
  }
  lines.push_back("  A = " + With(Quantity::kVelocity, load.curve.a, units) + " limiting velocity");
  lines.push_back("  B = " + With(Quantity::kTravel, load.curve.b, units) + " travel constant");
  const PressurePeak peak = PeakPressure(load);
  lines.push_back("  Pressure peak " + With(Quantity::kPressure, peak.kpsi, units) + " after " +
                  With(Quantity::kTravel, peak.travel, units) + " of travel (barrel " +
                  With(Quantity::kTravel, peak.barrel, units) + ")");
  lines.push_back("");
  lines.push_back("Velocity at barrel length");
  // Each heading is 6 + 1 + 7 characters, the same as a barrel length, a blank and a velocity in
  // the rows below; a change to one needs the other changed too.
  const std::string head = std::string(units == Units::kStored ? "   in." : "    mm") + " " +
                           support::PadText(UnitName(Quantity::kVelocity, units), 7, false);
  lines.push_back("  " + head + "     " + head + "     " + head);
  // The number of steps must divide by 3, or the last lengths would be left out of the table.
  constexpr int kRows = kBarrelSteps / 3;
  for (int row = 1; row <= kRows; ++row) {
    std::string line = " ";
    for (int col = 0; col < 3; ++col) {
      // Lengths run down the columns: with 30 steps the first row holds 1, 11 and 21.
      const int n = row + col * kRows;
      const std::string barrel = units == Units::kStored
                                     ? support::PadText(std::to_string(n), 5, false) + "\""
                                     : FigureText(Quantity::kBarrel, n, units, 6);
      line += (col > 0 ? "     " : " ") + barrel + " " +
              FigureText(Quantity::kVelocity, load.curve.v[static_cast<size_t>(n - 1)], units, 7);
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> PagedLines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  int on_page = 0;
  for (const std::string& line : lines) {
    out.push_back(line);
    if (++on_page == kSheetPageLines) {
      out.push_back("\x0C");
      on_page = 0;
    }
  }
  // A last page that is exactly full has its form feed already, and a second would eject a blank
  // sheet. An empty list still gives one form feed.
  if (out.empty() || out.back() != "\x0C") out.push_back("\x0C");
  return out;
}

}  // namespace tarno::ballistics
