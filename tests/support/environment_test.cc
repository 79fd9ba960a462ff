/*
 * Checks reading of environment variables and program arguments, both of which are process-wide
 * state that the tests set themselves. Absent items come back as an empty text.
 */
#include "support/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/arguments.h"

namespace tarno::support {
namespace {

TEST(Environment, GetEnvText) {
  ASSERT_EQ(setenv("TARNO_ENV_TEST", "value", 1), 0);
  EXPECT_EQ(GetEnvText("TARNO_ENV_TEST"), "value");
  ASSERT_EQ(setenv("TARNO_ENV_TEST", std::string(300, 'v').c_str(), 1), 0);
  EXPECT_EQ(GetEnvText("TARNO_ENV_TEST"), std::string(kEnvTextMax, 'v')) << "cut to 255";
  ASSERT_EQ(unsetenv("TARNO_ENV_TEST"), 0);
  EXPECT_EQ(GetEnvText("TARNO_ENV_TEST"), "");
  EXPECT_EQ(GetEnvText(""), "");

  ASSERT_EQ(setenv("TARNO_ENV", "short", 1), 0);
  // The explicit length of 15 keeps the NUL inside the string: 9 characters, the NUL and 5 more.
  // Passed on as a C string, it would end at TARNO_ENV and return "short".
  EXPECT_EQ(GetEnvText(std::string("TARNO_ENV\0_TEST", 15)), "")
      << "an embedded NUL must not find a shorter name";
  unsetenv("TARNO_ENV");
}

TEST(Environment, Arguments) {
  platform::SetProgramArguments({"/opt/tarno", "/data", "-LCD"});
  EXPECT_EQ(ArgCount(), 3);
  EXPECT_EQ(ArgText(0), "/opt/tarno");
  EXPECT_EQ(ArgText(2), "-LCD");
  EXPECT_EQ(ArgText(3), "");
  EXPECT_EQ(ArgText(-1), "");
  platform::SetProgramArguments({});
  EXPECT_EQ(ArgCount(), 1) << "argument 0 is always there";
}

}  // namespace
}  // namespace tarno::support
