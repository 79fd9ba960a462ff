// What the curve says beyond its thirty velocities: the pressure along the travel against a
// numerical derivative of the velocity curve and the entered peak, why a load has no
// solution and the least pressure it names, metric figures against the stored ones, the
// comparison of two loads and the pages of the load sheet.
#include "ballistics/load_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/ballistics/app_test_env.h"
#include "tests/ballistics/curve_check.h"

namespace tarno::ballistics {
namespace {

class LoadAnalysisTest : public AppTest {};

struct NamedLoad {
  const char* name;
  LoadInputs in;
};

// The loads of the calculation tests that have a solution, with friction 0.
std::vector<NamedLoad> SolvedLoads() {
  LoadInputs long_case = Load308();
  long_case.case_length = 2.5;
  LoadInputs fast = Load308();
  fast.peak = 900.0;
  fast.vel = 9000;
  return {{".308 Win", Load308()},
          {"9 mm", Load9mm()},
          {".45 ACP", Load45Acp()},
          {"long case", long_case},
          {"fast", fast}};
}

bool Solves(LoadInputs in, double peak) {
  in.peak = peak;
  return AnalyseLoad(in).curve.solved;
}

TEST_F(LoadAnalysisTest, PressurePeakGivesBackTheEnteredPeakAtHalfB) {
  for (const NamedLoad& l : SolvedLoads()) {
    SCOPED_TRACE(l.name);
    const Load load = AnalyseLoad(l.in);
    ASSERT_TRUE(load.curve.solved);
    const PressurePeak peak = PeakPressure(load);
    EXPECT_NEAR(peak.kpsi, l.in.peak, 0.1);
    EXPECT_DOUBLE_EQ(peak.travel, load.curve.b / 2.0);
    EXPECT_DOUBLE_EQ(peak.barrel, peak.travel + l.in.case_length - l.in.seat_depth);
    // Nowhere along the barrel is the pressure higher.
    for (double t = 0.01; t < 30.0; t += 0.01) {
      ASSERT_LE(PressureAtTravel(load, t), peak.kpsi + 1e-9) << "t = " << t;
    }
  }
  // With friction the peak is still the entered one: the friction is part of the fit.
  LoadInputs rough = Load308();
  rough.friction = 400;
  EXPECT_NEAR(PeakPressure(AnalyseLoad(rough)).kpsi, rough.peak, 0.1);
}

TEST_F(LoadAnalysisTest, PressureFollowsTheBulletsAccelerationAlongTheCurve) {
  // An independent pressure: the acceleration v dv/dt from a central difference of the
  // velocity curve, times the masses and over the bore as the curve was fitted.
  for (const NamedLoad& l : SolvedLoads()) {
    SCOPED_TRACE(l.name);
    const Load load = AnalyseLoad(l.in);
    const double g = 386.089, pi = 3.14159;
    const double mb = l.in.m / 7000 / g, mc = l.in.charge / 7000 / g;
    const double r = (1 + mc / (2 * mb)) / (pi * l.in.diam * l.in.diam / 4);
    auto v = [&](double t) { return 12.0 * load.curve.a * t / (t + load.curve.b); };
    for (double t : {0.05, 0.3, 1.0, 4.0, 12.0, 27.5}) {
      const double h = 1e-5;
      const double accel = v(t) * (v(t + h) - v(t - h)) / (2 * h);
      EXPECT_NEAR(PressureAtTravel(load, t), r * mb * accel / 1000.0, 1e-3) << "t = " << t;
    }
    EXPECT_EQ(PressureAtTravel(load, 0.0), 0.0) << "the bullet has not moved";
    EXPECT_EQ(PressureAtTravel(load, -1.0), 0.0);
  }
  EXPECT_EQ(PressureAtTravel(AnalyseLoad(LoadInputs{}), 1.0), 0.0) << "no solution, no curve";
}

TEST_F(LoadAnalysisTest, VelocityAndGainAlongTheBarrel) {
  const Load load = AnalyseLoad(Load308());
  for (int n = 1; n <= kBarrelSteps; ++n) {
    EXPECT_DOUBLE_EQ(VelocityAtBarrel(load, n), load.curve.v[static_cast<size_t>(n - 1)]) << n;
  }
  EXPECT_EQ(VelocityAtBarrel(load, 2.0), 0.0) << "not longer than the case";
  EXPECT_EQ(GainPerInch(load, 1.0), 0.0);
  // The gain is the slope of the curve: the velocity one inch on, less a little curvature.
  for (int n = 3; n < kBarrelSteps; ++n) {
    const double step = VelocityAtBarrel(load, n + 0.5) - VelocityAtBarrel(load, n - 0.5);
    EXPECT_NEAR(GainPerInch(load, n), step, step * 0.02 + 0.5) << n;
  }
}

TEST_F(LoadAnalysisTest, LeastPressureNamedGivesASolutionAndOneKpsiLessDoesNot) {
  struct Case {
    const char* name;
    LoadInputs in;
    NoSolutionReason reason;
  };
  std::vector<Case> cases;
  for (const NamedLoad& l : SolvedLoads()) {
    LoadInputs low = l.in;
    low.peak = 1.0;
    cases.push_back({l.name, low, NoSolutionReason::kPressureTooLow});
    LoadInputs rough = low;
    rough.friction = 25;
    cases.push_back({l.name, rough, NoSolutionReason::kPressureTooLow});
  }
  // Fast enough that the velocity limit, not the root, sets the least pressure.
  LoadInputs fast = Load308();
  fast.vel = 9000;
  fast.peak = 400.0;
  cases.push_back({"limit", fast, NoSolutionReason::kVelocityBeyond});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(c.in.friction);
    ASSERT_FALSE(AnalyseLoad(c.in).curve.solved);
    const NoSolution why = ExplainNoSolution(c.in);
    EXPECT_EQ(why.reason, c.reason);
    ASSERT_GT(why.least_peak, 0.0);
    EXPECT_DOUBLE_EQ(why.least_peak * 10, std::round(why.least_peak * 10)) << "as typed";
    EXPECT_TRUE(Solves(c.in, why.least_peak)) << why.least_peak;
    EXPECT_FALSE(Solves(c.in, why.least_peak - 1.0)) << why.least_peak;
    EXPECT_FALSE(Solves(c.in, why.least_peak - 0.1)) << "it is the least one";
  }
  // Typed into the form, the least pressure gives the velocities.
  LoadInputs low = Load9mm();
  low.peak = 2.0;
  PutInputs(low);
  SetVarText(kVarPeak, support::RealToText(ExplainNoSolution(low).least_peak, 5, 1));
  CalculateVelocities();
  EXPECT_NE(VarText(kVarA), "    0");
}

TEST_F(LoadAnalysisTest, EachReasonWithItsFigure) {
  struct Case {
    const char* name;
    LoadInputs in;
    NoSolutionReason reason;
    const char* words;  // found in the lines
  };
  auto with = [](auto change) {
    LoadInputs in = Load308();
    change(in);
    return in;
  };
  const Case cases[] = {
      {"solved", Load308(), NoSolutionReason::kSolved, "has a solution: A = 2996 ft/s"},
      {"no bullet", with([](LoadInputs& in) { in.m = 0; }), NoSolutionReason::kInputNotPositive,
       "bullet weight is 0 gr"},
      {"no bore", with([](LoadInputs& in) { in.diam = 0; }), NoSolutionReason::kInputNotPositive,
       "bullet diameter is 0.000 in"},
      {"no peak", with([](LoadInputs& in) { in.peak = -3; }), NoSolutionReason::kInputNotPositive,
       "peak pressure is -3.0 kpsi"},
      {"no velocity", with([](LoadInputs& in) { in.vel = 0; }), NoSolutionReason::kInputNotPositive,
       "measured velocity is 0 ft/s"},
      {"negative charge", with([](LoadInputs& in) { in.charge = -400; }),
       NoSolutionReason::kInputNotPositive, "charge weight is -400.0 gr: it may not be negative"},
      // The form refuses it, but the curve has no trouble with it.
      {"negative case", with([](LoadInputs& in) { in.case_length = -0.1; }),
       NoSolutionReason::kSolved, "has a solution"},
      {"short barrel", with([](LoadInputs& in) { in.x = 1.5; }), NoSolutionReason::kNoTravel,
       "must be longer than 1.7 in"},
      {"too fast", with([](LoadInputs& in) { in.vel = 10000; }), NoSolutionReason::kVelocityBeyond,
       "beyond the limit of 10000 ft/s"},
      {"limiting too fast", with([](LoadInputs& in) {
         in.peak = 900;
         in.vel = 9800;
       }),
       NoSolutionReason::kVelocityBeyond, "limiting velocity would be"},
      {"friction", with([](LoadInputs& in) {
         in.peak = 30;
         in.friction = 500;
       }),
       NoSolutionReason::kFrictionTooHigh, "friction of 500 is too high"},
      {"pressure", with([](LoadInputs& in) { in.peak = 5; }), NoSolutionReason::kPressureTooLow,
       "at least 25.4 kpsi"},
      {"all zero", LoadInputs{}, NoSolutionReason::kInputNotPositive, "peak pressure is 0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NoSolution why = ExplainNoSolution(c.in);
    EXPECT_EQ(why.reason, c.reason);
    std::string all;
    for (const std::string& line : NoSolutionLines(c.in, why, Units::kStored, 56)) {
      EXPECT_LE(line.size(), 56u) << line;
      all += line + " ";
    }
    EXPECT_NE(all.find(c.words), std::string::npos) << all;
    EXPECT_EQ(all.find("nan"), std::string::npos) << all;
    EXPECT_EQ(all.find("inf"), std::string::npos) << all;
    const std::string metric = NoSolutionLines(c.in, why, Units::kMetric, 56).front();
    EXPECT_EQ(metric.find("ft/s"), std::string::npos) << metric;
    EXPECT_EQ(metric.find("kpsi"), std::string::npos) << metric;
  }
  // The friction named is the most that still solves.
  LoadInputs rough = Load308();
  rough.peak = 30;
  rough.friction = 500;
  const NoSolution why = ExplainNoSolution(rough);
  ASSERT_GT(why.most_friction, 0);
  rough.friction = why.most_friction;
  EXPECT_TRUE(AnalyseLoad(rough).curve.solved);
  rough.friction = why.most_friction + 1;
  EXPECT_FALSE(AnalyseLoad(rough).curve.solved);
}

TEST_F(LoadAnalysisTest, MetricFiguresAgreeWithTheStoredOnes) {
  struct Known {
    Quantity q;
    double stored;
    const char* metric;
  };
  const Known known[] = {
      {Quantity::kVelocity, 2650, "807.7"},     {Quantity::kBulletWeight, 168, "10.89"},
      {Quantity::kChargeWeight, 44.0, "2.851"}, {Quantity::kPressure, 62.0, "427.5"},
      {Quantity::kDiameter, 0.308, "7.82"},     {Quantity::kLength, 24.0, "609.6"},
      {Quantity::kTravel, 2.92, "74.2"},        {Quantity::kBarrel, 30, "762"},
      {Quantity::kGain, 100, "12.0"},
  };
  for (const Known& k : known) {
    EXPECT_EQ(FigureText(k.q, k.stored, Units::kMetric), k.metric) << k.stored;
  }
  EXPECT_EQ(FigureText(Quantity::kVelocity, 2650.4, Units::kStored), "2650");
  EXPECT_STREQ(UnitName(Quantity::kPressure, Units::kMetric), "MPa");
  EXPECT_STREQ(UnitName(Quantity::kPressure, Units::kStored), "kpsi");

  // Every stored figure of the form's fields: the metric one, converted back, is the stored
  // one again at the stored precision.
  struct Sweep {
    Quantity q;
    double factor;
    int stored_decimals;
    int most;  // in steps of the stored precision
  };
  const Sweep sweeps[] = {
      {Quantity::kVelocity, 0.3048, 0, 12000},
      {Quantity::kBulletWeight, 0.06479891, 0, 2000},
      {Quantity::kChargeWeight, 0.06479891, 1, 3000},
      {Quantity::kPressure, 6.894757, 1, 9999},
      {Quantity::kDiameter, 25.4, 3, 2000},
      {Quantity::kLength, 25.4, 1, 9999},
      {Quantity::kTravel, 25.4, 2, 9999},
  };
  for (const Sweep& s : sweeps) {
    const double step = std::pow(10.0, -s.stored_decimals);
    for (int i = 0; i <= s.most; ++i) {
      const double stored = i * step;
      const double metric = FigureIn(s.q, stored, Units::kMetric);
      const double back = std::round(metric / s.factor / step) * step;
      ASSERT_NEAR(back, stored, step / 10) << UnitName(s.q, Units::kStored) << " " << stored;
      ASSERT_NEAR(metric, stored * s.factor, std::pow(10.0, -FigureDecimals(s.q, Units::kMetric)))
          << stored;
    }
  }
}

TEST_F(LoadAnalysisTest, CompareShowsBothColumnsAndDifferencesThatAddUp) {
  const Load rifle = AnalyseLoad(Load308());
  const Load pistol = AnalyseLoad(Load9mm());
  for (Units u : {Units::kStored, Units::kMetric}) {
    const auto rows = CompareLoads(rifle, pistol, u);
    for (const CompareRow& row : rows) {
      SCOPED_TRACE(row.barrel);
      EXPECT_EQ(row.first, FigureIn(Quantity::kVelocity, rifle.curve.v[row.barrel - 1], u));
      EXPECT_EQ(row.second, FigureIn(Quantity::kVelocity, pistol.curve.v[row.barrel - 1], u));
      if (!row.first_empty && !row.second_empty) {
        EXPECT_NEAR(row.difference, row.first - row.second, 1e-9);
      } else {
        EXPECT_EQ(row.difference, 0.0);
      }
    }
    // The rifle's case is 2", so its first two lengths are empty; the pistol's are not.
    EXPECT_TRUE(rows[0].first_empty);
    EXPECT_TRUE(rows[1].first_empty);
    EXPECT_FALSE(rows[0].second_empty);
    EXPECT_FALSE(rows[2].first_empty);
  }
  for (const CompareRow& row : CompareLoads(rifle, rifle, Units::kStored)) {
    EXPECT_EQ(row.difference, 0.0);
  }
  // A load without a solution is empty all along.
  for (const CompareRow& row : CompareLoads(rifle, AnalyseLoad({}), Units::kStored)) {
    EXPECT_TRUE(row.second_empty);
  }
}

TEST_F(LoadAnalysisTest, LoadSheetPages) {
  const std::vector<std::string> sheet =
      LoadSheetLines("308 WIN", AnalyseLoad(Load308()), Units::kStored, "Monday");
  ASSERT_LT(sheet.size(), static_cast<size_t>(kSheetPageLines));
  std::string all;
  for (const std::string& line : sheet) {
    EXPECT_LE(line.size(), 78u) << line;
    all += line + "\n";
  }
  for (const char* words :
       {"Load: 308 WIN", "A = 2996 ft/s", "Pressure peak 62.0 kpsi", "30\"    2717"}) {
    EXPECT_NE(all.find(words), std::string::npos) << words << "\n" << all;
  }
  const std::vector<std::string> why = LoadSheetLines("SLOW", AnalyseLoad({}), Units::kStored, "");
  EXPECT_NE(why.back().find("must be above 0"), std::string::npos) << why.back();

  struct Case {
    size_t lines;
    std::vector<size_t> feeds;  // where the form-feed lines stand
  };
  for (const Case& c : {Case{0, {0}}, Case{5, {5}}, Case{60, {60}}, Case{61, {60, 62}},
                        Case{130, {60, 121, 132}}}) {
    const std::vector<std::string> paged = PagedLines(std::vector<std::string>(c.lines, "x"));
    std::vector<size_t> feeds;
    for (size_t i = 0; i < paged.size(); ++i) {
      if (paged[i] == "\x0C") feeds.push_back(i);
    }
    EXPECT_EQ(feeds, c.feeds) << c.lines;
  }
}

}  // namespace
}  // namespace tarno::ballistics
