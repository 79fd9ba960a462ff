// The ballistics calculation against an independent evaluation of the curve written here
// from the physics (the travel constant as the smaller root of y^2 + b*y + x^2 = 0), the
// loads that have no solution, the fields too wide for their slot, and the input checks.
#include "ballistics/calculation.h"

#include <gtest/gtest.h>

#include <string>

#include "ballistics/record_layout.h"
#include "tests/ballistics/app_test_env.h"
#include "tests/ballistics/curve_check.h"

namespace tarno::ballistics {
namespace {

void ExpectVariables(const Expected& e) {
  EXPECT_EQ(VarText(kVarA), e.a);
  EXPECT_EQ(VarText(kVarB), e.b);
  for (int n = 1; n <= 30; ++n) EXPECT_EQ(VarText(VelocityVar(n)), e.v[n - 1]) << "V" << n;
}

class CalculationTest : public AppTest {};

TEST_F(CalculationTest, LoadsAgreeWithTheIndependentCurve) {
  struct Case {
    const char* name;
    LoadInputs in;
  };
  for (const Case& c :
       {Case{".308 Win", Load308()}, Case{"9 mm", Load9mm()}, Case{".45 ACP", Load45Acp()}}) {
    SCOPED_TRACE(c.name);
    PutInputs(c.in);
    CalculateVelocities();
    const Expected e = Independent(c.in);
    ASSERT_NE(e.a, "    0") << "the load has a solution";
    ExpectVariables(e);
    // The curve passes through the measured point.
    EXPECT_NEAR(VarNumber(VelocityVar(static_cast<int>(c.in.x))), c.in.vel, 1.0);
    // No velocity above the limit, none lower than at a shorter barrel.
    double last = 0;
    for (int n = 1; n <= 30; ++n) {
      const double vn = VarNumber(VelocityVar(n));
      EXPECT_LE(vn, VarNumber(kVarA)) << "V" << n;
      EXPECT_GE(vn, last) << "V" << n;
      last = vn;
    }
  }
}

TEST_F(CalculationTest, FirstVelocityAfterTheCaseMouth) {
  LoadInputs in = Load308();
  in.case_length = 2.5;
  PutInputs(in);
  CalculateVelocities();
  EXPECT_EQ(VarText(VelocityVar(1)), "    0");
  EXPECT_EQ(VarText(VelocityVar(2)), "    0");
  EXPECT_NE(VarText(VelocityVar(3)), "    0") << "t = 0.8 inches at 3 inches";
  ExpectVariables(Independent(in));
}

TEST_F(CalculationTest, LoadsWithoutASolutionGiveZerosEverywhere) {
  struct Case {
    const char* name;
    LoadInputs in;
  };
  LoadInputs negative_x = Load308();
  negative_x.case_length = 30.0;  // more than X + SEAT_DEPTH
  LoadInputs zero_x = Load308();
  zero_x.x = 1.7;  // X + SEAT_DEPTH == CASELENGTH exactly
  zero_x.seat_depth = 0.3;
  zero_x.case_length = 2.0;
  LoadInputs no_root = Load308();
  no_root.peak = 5.0;  // far too little pressure for the measured velocity
  LoadInputs too_fast = Load308();
  too_fast.peak = 900.0;
  too_fast.vel = 9800;  // the limiting velocity passes 120000 in/s
  LoadInputs no_bullet = Load308();
  no_bullet.m = 0;  // 0/0 inside: never a NaN
  LoadInputs nothing;
  for (const Case& c :
       {Case{"x < 0", negative_x}, Case{"x = 0", zero_x}, Case{"D < 0", no_root},
        Case{"above the cap", too_fast}, Case{"no bullet", no_bullet}, Case{"all zero", nothing}}) {
    SCOPED_TRACE(c.name);
    const CurveResult r = ComputeCurve(c.in);
    EXPECT_FALSE(r.solved);
    PutInputs(c.in);
    SetVarText(kVarA, "12345");
    CalculateVelocities();
    EXPECT_EQ(VarText(kVarA), "    0");
    EXPECT_EQ(VarText(kVarB), " 0.00");
    for (int n = 1; n <= 30; ++n) EXPECT_EQ(VarText(VelocityVar(n)), "    0") << "V" << n;
  }
  // It is the cap that refuses it: a little slower, the same load has a solution.
  too_fast.vel = 9000;
  EXPECT_TRUE(ComputeCurve(too_fast).solved);
}

TEST_F(CalculationTest, ATravelConstantTooWideForItsFieldNeverRunsPastIt) {
  CurveResult r;
  r.solved = true;
  r.a = 2000;
  r.b = 123.456;
  r.v.fill(1000);
  CurveTexts t = CurveToTexts(r);
  EXPECT_EQ(t.b, "123.4") << "cut to the field as the form shows it";
  EXPECT_EQ(t.a, " 2000");
  r.b = 123456.0;
  t = CurveToTexts(r);
  EXPECT_EQ(t.b, " 0.00") << "an integer part that cannot be shown: no solution";
  EXPECT_EQ(t.a, "    0");
  EXPECT_EQ(t.v[29], "    0");
  // Neighbouring slots stay as they were.
  ClearRecordVariables();
  SetVarText(kVarB, "99999.99");
  EXPECT_EQ(VarText(kVarCaseLength), "  0.0");
}

TEST_F(CalculationTest, InputChecksRefuseWithTheirMessage) {
  struct Case {
    int field;
    int var;
    const char* bad;
    const char* good;
    const char* message;
  };
  const Case cases[] = {
      {1, kVarName, "", "SMITH", "enter a name for the calculation"},
      {2, kVarPeak, "  0.0", " 62.0", "enter non-zero peak pressure"},
      {3, kVarM, "   -1", "  168", "enter bullet weight"},
      {4, kVarCharge, "  0.0", " 44.0", "enter charge weight"},
      {5, kVarDiam, "0.000", "0.308", "enter bullet diameter"},
      {7, kVarVel, "    0", " 2650", "enter measured velocity"},
      {8, kVarX, "  0.0", " 24.0", "enter barrel length corresponding to above vel"},
      {9, kVarCaseLength, " -0.1", "  0.0", "*** Error - Invalid Input ***"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ClearRecordVariables();
    SetVarText(c.var, c.bad);
    const FieldCheckResult refused = CheckInputField(c.field);
    EXPECT_FALSE(refused.passed);
    EXPECT_EQ(refused.message, c.message);
    SetVarText(c.var, c.good);
    EXPECT_TRUE(CheckInputField(c.field).passed);
  }
  // The verdict alone: the form sounds and shows a refusal, the check does not.
  EXPECT_EQ(Tones(897), 0);
  EXPECT_EQ(screen::BannerWindow(), nullptr);
  ClearRecordVariables();
  SetVarText(kVarFriction, " -5");
  SetVarText(kVarSeatDepth, " -1.0");
  EXPECT_TRUE(CheckInputField(6).passed) << "FRICTION is never refused";
  EXPECT_TRUE(CheckInputField(10).passed) << "SEAT_DEPTH is never refused";
}

}  // namespace
}  // namespace tarno::ballistics
