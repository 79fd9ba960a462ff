/*
 * Records the order in which modules come up. The fixture binds a small function to each module
 * that appends its number to g_work, so the tests can compare whole start orders. A module's needs
 * start before it, and a started module does not run again.
 */
#include "support/modules.h"

#include <gtest/gtest.h>

#include <string>

namespace tarno::support {
namespace {

std::string g_work;

template <int N>
void Work() {
  if (!g_work.empty()) g_work += ',';
  // Module 16 is written as B, matching the text of ModuleStartOrder.
  g_work += N == 16 ? std::string("B") : std::to_string(N);
}

// The sequence counts from 0 but modules count from 1, hence N + 1.
template <int... N>
void BindAll(std::integer_sequence<int, N...>) {
  (BindModuleWork(static_cast<Module>(N + 1), Work<N + 1>), ...);
}

class ModulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModulesForTest();
    g_work.clear();
    BindAll(std::make_integer_sequence<int, kModuleCount>());
  }
  void TearDown() override { ResetModulesForTest(); }
};

TEST_F(ModulesTest, TableOrderBringsModulesUpInDependencyOrder) {
  for (int row = 1; row <= 15; ++row) InitModule(static_cast<Module>(row));
  // Row 3 pulls in 7 first, and row 8 pulls in B, 9 and 10. The loop stops at 15, so B starts only
  // as a need.
  EXPECT_EQ(g_work, "1,2,7,3,4,5,6,B,9,10,8,15,11,12,13,14");
  EXPECT_EQ(ModuleStartOrder(), g_work);
}

TEST_F(ModulesTest, ASecondCallDoesNothing) {
  InitModule(Module::kFieldEdit);
  const std::string first = g_work;
  EXPECT_EQ(first, "B,7,4,6,5,2,3,9,10") << "needs come up before the module, in its row's order";
  InitModule(Module::kFieldEdit);
  InitModule(Module::kAccess);  // reaches field editing again through its needs
  EXPECT_EQ(g_work, first + ",8");
}

TEST_F(ModulesTest, AnyOneInitialiserAloneIsSafe) {
  InitModule(Module::kManual);
  for (Module m : {Module::kCursor, Module::kStrings, Module::kSharedSpace, Module::kMemory,
                   Module::kKeyboard, Module::kVideo, Module::kMenus, Module::kFieldEdit}) {
    EXPECT_TRUE(ModuleIsUp(m)) << ModuleLabel(m);
  }
  EXPECT_FALSE(ModuleIsUp(Module::kEngine));
  EXPECT_EQ(g_work.substr(g_work.size() - 2), "14");
}

}  // namespace
}  // namespace tarno::support
