/*
 * Checks rounding and truncation of doubles on one shared table.
 */
#include "support/real_numbers.h"

#include <gtest/gtest.h>

namespace tarno::support {
namespace {

TEST(RealNumbers, RoundRealAndIntPart) {
  struct Case {
    double x, rounded, integral;
  } cases[] = {
      {2.5, 3, 2}, {2.49, 2, 2}, {-2.3, -3, -2}, {-2.7, -3, -2}, {-2.5, -3, -2},
      {0.0, 0, 0}, {7.0, 7, 7},  {-7.0, -7, -7}, {0.5, 1, 0},    {1e9 + 0.5, 1e9 + 1, 1e9},
  };
  for (const Case& c : cases) {
    // Positive halves go up, while negative fractions go away from zero: -2.3 gives -3.
    EXPECT_EQ(RoundReal(c.x), c.rounded) << c.x;
    EXPECT_EQ(IntPart(c.x), c.integral) << c.x;
  }
}

}  // namespace
}  // namespace tarno::support
