/*
 * Checks the ways a program can end: exit routines run last registered first, each once, and an
 * orderly end runs the hangup hook before them. In test mode the end arrives as a ProgramExit
 * exception carrying the code, so the test process survives.
 */
#include "platform/exit.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/front_end.h"

namespace tarno::platform {
namespace {

// Global because the registered lambdas capture nothing; each routine appends its letter.
std::string g_trace;

class ExitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetExitRoutinesForTest();
    ResetFrontEndForTest();
    SetExitTestMode(true);
    g_trace.clear();
  }
  void TearDown() override { ResetExitRoutinesForTest(); }
};

TEST_F(ExitTest, RoutinesRunInReverseOrderOnceAndTheCodeComesBack) {
  RegisterExitRoutine("a", [] { g_trace += "a"; });
  RegisterExitRoutine("b", [] { g_trace += "b"; });
  RegisterExitRoutine("c", [] { g_trace += "c"; });
  EXPECT_EQ(RegisteredExitRoutines(), "a,b,c");
  try {
    ExitProgram(7);
    FAIL() << "ExitProgram returned";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 7);
  }
  EXPECT_EQ(g_trace, "cba");
  EXPECT_EQ(RegisteredExitRoutines(), "");
}

TEST_F(ExitTest, ARoutineThatEndsTheProgramDoesNotRunAgain) {
  RegisterExitRoutine("first", [] { g_trace += "1"; });
  RegisterExitRoutine("fatal", [] {
    g_trace += "F";
    // The nested exit must carry on with the routines still waiting, so "first" runs next and the
    // trace reads F1.
    ExitProgram(3);
  });
  EXPECT_THROW(ExitProgram(0), ProgramExit);
  EXPECT_EQ(g_trace, "F1");
}

TEST_F(ExitTest, OrderlyEndRunsTheHangupHookOnceThenTheRoutines) {
  RegisterExitRoutine("r", [] { g_trace += "r"; });
  SetHangupHook([] {
    g_trace += "h";
    EndOrderly();  // a hook that ends the program itself must not loop
  });
  try {
    EndOrderly();
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(g_trace, "hr");
}

}  // namespace
}  // namespace tarno::platform
