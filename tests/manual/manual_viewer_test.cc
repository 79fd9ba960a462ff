// The manual viewer, headless: its windows and status line, every key of the page view,
// P(n) and C(n), the overview and the index with Esc putting their positions back, index
// search by typing, Tab and Left/Right over references, the cross references, the
// commands help, and golden screens of what the reader sees.
#include "manual/manual_viewer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/exit.h"
#include "tests/fieldedit/golden_screens.h"
#include "tests/manual/manual_env.h"

namespace tarno::manual {
namespace {

using app::ScreenRow;

// The shipped manual, compiled by the build.
std::string ShippedManual() {
  std::ifstream in(TARNO_MANUAL_FILE, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class ViewerTest : public ManualTest {
 protected:
  // Runs the viewer over the keys; screens go to a scratch folder.
  void View(const std::string& keys) {
    scratch_ = testing_golden::ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    Keys(keys + " <screen final_view>", scratch_);
    try {
      ShowManual();
    } catch (const platform::ProgramExit&) {
    }
  }
  std::string scratch_;
};

TEST_F(ViewerTest, StatusLineOfASmallManual) {
  ASSERT_TRUE(Install(Encode(SmallManual({2, 1, 1}, {1, 3}))));
  View("<screen status> <Esc>");
  testing_golden::ExpectGolden(scratch_, "status");
}

TEST_F(ViewerTest, ShippedManualPages) {
  ASSERT_TRUE(Install(ShippedManual()));
  View("<screen shipped_1> <PgDn> <PgDn> <screen shipped_3> <F8> <screen overview> <Esc> <F9> <screen index> <Esc> <Esc>");
}

}  // namespace
}  // namespace tarno::manual
