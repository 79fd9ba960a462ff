// Access levels: the operator's level comes from byte 18 of the shared global space and a
// level is available when it is at most the operator's.
#include "util/access.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "support/process_env.h"

namespace tarno::util {
namespace {

class AccessTest : public ::testing::Test {
 protected:
  void TearDown() override { support::ResetProcessEnvForTest(); }
  std::array<uint8_t, support::kSharedSpaceSize> space_{};
};

TEST_F(AccessTest, NoSharedSpaceIsLevelZero) {
  support::SetSharedSpace(nullptr);
  EXPECT_EQ(OperatorLevel(), 0);
  EXPECT_TRUE(LevelAllows(0));
  EXPECT_FALSE(LevelAllows(1));
}

TEST_F(AccessTest, LevelTestAgainstTheSharedSpaceByte) {
  struct Case {
    uint8_t operator_level;
    uint8_t needed;
    bool allowed;
  };
  const Case cases[] = {
      {0, 0, true},  {0, 1, false}, {5, 4, true},   {5, 5, true},
      {5, 6, false}, {9, 9, true},  {9, 10, false},
  };
  support::SetSharedSpace(space_.data());
  for (const Case& c : cases) {
    space_[support::kSpaceAccessLevel] = c.operator_level;
    // The neighbouring fields do not count.
    space_[support::kSpaceAccessLevel - 1] = 0xFF;
    space_[support::kSpaceAccessLevel + 1] = 0xFF;
    EXPECT_EQ(OperatorLevel(), c.operator_level);
    EXPECT_EQ(LevelAllows(c.needed), c.allowed)
        << "operator " << int{c.operator_level} << " needs " << int{c.needed};
  }
}

}  // namespace
}  // namespace tarno::util
