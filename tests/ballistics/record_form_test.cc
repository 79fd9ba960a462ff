// The data-entry form: a load typed through the form gives the independent curve, F10
// checks the remaining fields and stops in the first that fails, Esc ends without a check,
// Up on NAME stays there, F1 shows the field's help with the edit key legend, the key
// legend and the clock while editing, and the form as the operator sees it.
#include "ballistics/record_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ballistics/calculation.h"
#include "ballistics/record_layout.h"
#include "screen/cursor.h"
#include "tests/ballistics/app_test_env.h"
#include "tests/ballistics/curve_check.h"
#include "tests/fieldedit/golden_screens.h"
#include "util/edit_legend.h"

namespace tarno::ballistics {
namespace {

// What the operator saw at each key the program read.
struct Seen {
  int row = 0;  // the cursor's screen row
  std::string banner;
  bool edit_menu = false;
  bool help = false;
  bool legend = false;
};
std::vector<Seen> g_seen;

screen::KeyCode RecordingGetKey() {
  screen::CursorState c;
  screen::ReadCursor(&c);
  Seen s;
  s.row = c.row;
  if (screen::BannerWindow() != nullptr) {
    std::string attrs;
    screen::WindowReadCells(1, 1, 76, &s.banner, &attrs, screen::BannerWindow());
    s.banner = support::TrimRight(support::TrimLeft(s.banner));
  }
  s.edit_menu = app::ScreenRow(23).find(" Edit Menu ") != std::string::npos &&
                app::ScreenRow(24).find("F10-Save&Exit") != std::string::npos;
  s.help = app::ScreenShows("Help: ");
  s.legend = app::ScreenRow(25).find(kFormLegend) != std::string::npos;
  g_seen.push_back(s);
  return screen::StandardGetKey();
}

// Screen row of form row r (the form window's first row is screen row 3).
constexpr int Row(int r) { return 3 + r - 1; }

class RecordFormTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    LoadForms();
    ClearRecordVariables();
  }
  void Run(const std::string& keys, int start = 0, const std::string& screen_out = "") {
    Keys(keys + " <wait 1>", screen_out);
    g_seen.clear();
    screen::KeyHooks().get_key = RecordingGetKey;
    EditRecordForm(start);
  }
  // The rows the cursor stood on, one entry per visit of a field.
  std::vector<int> Rows() const {
    std::vector<int> r;
    for (const Seen& s : g_seen) {
      if (r.empty() || r.back() != s.row) r.push_back(s.row);
    }
    return r;
  }
  // The first key read on the given screen row after key number `after`.
  const Seen* FirstOnRow(int row, size_t after = 0) const {
    for (size_t i = after; i < g_seen.size(); ++i) {
      if (g_seen[i].row == row) return &g_seen[i];
    }
    return nullptr;
  }
};

TEST_F(RecordFormTest, LoadTypedThroughTheFormGivesTheIndependentCurve) {
  Run("\"308 WIN\" <Enter> \"62.0\" <Enter> \"168\" <Enter> \"44.0\" <Enter> \"0.308\" <Enter>"
      " <Enter> \"2650\" <Enter> \"24.0\" <Enter> \"2.0\" <Enter> \"0.3\" <Enter> <F10>");
  EXPECT_EQ(FormLastKey(), platform::key::kF10);
  EXPECT_EQ(VarText(kVarPeak), " 62.0");
  EXPECT_EQ(VarText(kVarDiam), "0.308");
  EXPECT_EQ(VarText(kVarSeatDepth), "  0.3");
  const Expected e = Independent(Load308());
  EXPECT_EQ(VarText(kVarA), e.a);
  EXPECT_EQ(VarText(kVarB), e.b);
  for (int n = 1; n <= 30; ++n) EXPECT_EQ(VarText(VelocityVar(n)), e.v[n - 1]) << "V" << n;
  // Enter on SEAT_DEPTH ran the calculation and went back to NAME for the F10.
  const std::vector<int> want = {Row(2), Row(4),  Row(5),  Row(6),  Row(7), Row(8),
                                 Row(9), Row(10), Row(11), Row(12), Row(2)};
  EXPECT_EQ(Rows(), want);
  for (const Seen& s : g_seen) EXPECT_TRUE(s.legend) << "the key legend stays while editing";
  EXPECT_EQ(app::ScreenRow(25).find(kFormLegend), std::string::npos) << "and goes at the end";
}

TEST_F(RecordFormTest, F10StopsInTheFirstFieldThatFailsThenASecondF10Ends) {
  PutInputs(Load308());
  SetVarText(kVarVel, "    0");
  Run("<F10> \"2650\" <Enter> <Enter> <Enter> <Enter> <F10>");
  const std::vector<int> want = {Row(2), Row(9), Row(10), Row(11), Row(12), Row(2)};
  EXPECT_EQ(Rows(), want);
  ASSERT_NE(FirstOnRow(Row(9)), nullptr);
  EXPECT_NE(FirstOnRow(Row(9))->banner.find("enter measured velocity"), std::string::npos);
  ASSERT_NE(FirstOnRow(Row(10)), nullptr);
  EXPECT_EQ(FirstOnRow(Row(10))->banner, "") << "the banner goes when the field is left";
  EXPECT_EQ(Tones(897), 1);
  EXPECT_EQ(FormLastKey(), platform::key::kF10);
  EXPECT_EQ(VarText(kVarA), Independent(Load308()).a);
}

TEST_F(RecordFormTest, F10AfterACorrectionChecksTheRestAndEnds) {
  PutInputs(Load308());
  SetVarText(kVarVel, "    0");
  Run("<F10> \"2650\" <F10>");
  const std::vector<int> want = {Row(2), Row(9)};
  EXPECT_EQ(Rows(), want);
  EXPECT_EQ(VarText(kVarA), Independent(Load308()).a);
}

TEST_F(RecordFormTest, EscEndsAtOnceWithoutCheckOrCalculation) {
  PutInputs(Load308());
  SetVarText(kVarA, " 1234");
  Run("<Enter> <Down> \"0\" <Esc>");
  EXPECT_EQ(FormLastKey(), platform::key::kEsc);
  EXPECT_EQ(VarText(kVarA), " 1234");
  EXPECT_EQ(Tones(897), 0);
  const std::vector<int> want = {Row(2), Row(4), Row(5)};
  EXPECT_EQ(Rows(), want);
}

TEST_F(RecordFormTest, UpOnNameStaysAndUpElsewhereGoesBack) {
  PutInputs(Load308());
  Run("<Up> <Enter> <Enter> <Up> <Up> <Esc>");
  const std::vector<int> want = {Row(2), Row(4), Row(5), Row(4), Row(2)};
  EXPECT_EQ(Rows(), want);
  ASSERT_EQ(g_seen.size(), 6u);
  EXPECT_EQ(g_seen[1].row, Row(2)) << "Up on NAME stays on NAME";
}

TEST_F(RecordFormTest, F1ShowsTheFieldsHelpWithTheEditLegendThenEditsTheSameField) {
  PutInputs(Load308());
  Run("<Enter> <F1> <Esc> <Esc>");
  ASSERT_EQ(g_seen.size(), 4u);
  EXPECT_FALSE(g_seen[1].help);
  EXPECT_TRUE(g_seen[2].help) << "help topic 2 is up";
  EXPECT_TRUE(g_seen[2].edit_menu) << "with the legend on row 24 for a field on row 6";
  EXPECT_FALSE(g_seen[3].help);
  EXPECT_FALSE(g_seen[3].edit_menu) << "the legend goes with the help";
  EXPECT_EQ(g_seen[3].row, Row(4)) << "PEAK again";
}

TEST(EditLegend, RowAvoidsTheFieldBeingEdited) {
  platform::ConfigureScreen(25, 3);
  EXPECT_EQ(util::EditLegendRow(5), 24);
  EXPECT_EQ(util::EditLegendRow(21), 24);
  EXPECT_EQ(util::EditLegendRow(22), 2);
  EXPECT_EQ(util::EditLegendRow(23), 2);
  platform::ConfigureScreen(50, 3);
  EXPECT_EQ(util::EditLegendRow(23), 49);
  platform::ConfigureScreen(25, 3);
}

TEST_F(RecordFormTest, ClockAndLockKeysRunWhileTheOperatorThinks) {
  PutInputs(Load308());
  Run("<wait 3> <lock caps on> <wait 1> <Esc>");
  EXPECT_EQ(app::ScreenRow(1).substr(70, 8), "13:05:11");
  EXPECT_EQ(app::ScreenRow(24).substr(1, 4), "CAPS");
}

TEST_F(RecordFormTest, FormAsTheOperatorSeesIt) {
  const std::string dir = testing_golden::ScratchDir("form");
  PutInputs(Load308());
  CalculateVelocities();
  ShowRecordForm(1, 1);
  Run("<Enter> <screen form_editing> <Esc>", 0, dir);
  testing_golden::ExpectGolden(dir, "form_editing");
}

}  // namespace
}  // namespace tarno::ballistics
