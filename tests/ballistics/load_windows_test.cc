// The curve windows over the form: what each shows as the keys go (the cursor, the units,
// the comparison's two pages), the screen, the record and the files exactly as they were
// after each one, the comparison's list coming back to the current record and telling of a
// load deleted since, the load sheet through a printer that fails half-way, and the metric
// choice kept in the settings.
#include "ballistics/load_windows.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ballistics/curve_window.h"
#include "ballistics/load_analysis.h"
#include "platform/testing/fault_file_system.h"
#include "tests/ballistics/app_test_env.h"
#include "tests/ballistics/curve_check.h"
#include "tests/fieldedit/golden_screens.h"
#include "util/output_device.h"

namespace tarno::ballistics {
namespace {

// The whole screen's text at each key read.
std::vector<std::string> g_screens;

std::string ScreenText() {
  std::string all;
  for (int r = 1; r <= platform::ScreenRows(); ++r) all += app::ScreenRow(r) + "\n";
  return all;
}

screen::KeyCode RecordingGetKey() {
  g_screens.push_back(ScreenText());
  return screen::StandardGetKey();
}

std::string VideoCells() {
  return std::string(reinterpret_cast<const char*>(platform::VideoMemory()),
                     static_cast<size_t>(platform::kScreenCols * platform::ScreenRows() * 2));
}

class LoadWindowsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    LoadForms();
    OpenFiles();
    AddLoad("308 WIN", Load308());
    AddLoad("45 ACP", Load45Acp());
    AddLoad("9 MM", Load9mm());
    LoadInputs slow = Load308();
    slow.peak = 5.0;
    AddLoad("SLOW", slow);
    GoFirst();  // 308 WIN
    g_screens.clear();
    screen::KeyHooks().get_key = RecordingGetKey;
  }
  void TearDown() override {
    screen::KeyHooks().get_key = screen::StandardGetKey;
    AppTest::TearDown();
  }

  // Stores a record with its velocities worked out, as the form leaves it.
  void AddLoad(const std::string& name, const LoadInputs& in) {
    PutInputs(in);
    SetVarText(kVarName, name);
    CalculateVelocities();
    AppendNewRecord(1);
    FileState& f = FileStateOf(1);
    const std::string key = BuildIndexKey(1, 1);
    char buf[kKeyBufferChars + 1] = {};
    key.copy(buf, key.size());
    engine::InsertKey(*f.indexes[0], f.current_record, buf);
    ASSERT_TRUE(engine::EngineOk());
    CommitFileSet();
  }

  void GoTo(const std::string& name) {
    GoFirst();
    for (int i = 0; i < 10 && CurrentName() != name; ++i) StepRecord('N');
    ASSERT_EQ(CurrentName(), name);
  }

  // Runs the window with the keys; the screen at each key read is in g_screens.
  void Run(const std::function<void()>& window, const std::string& keys,
           const std::string& screen_out = "") {
    g_screens.clear();
    Keys(keys, screen_out);
    window();
  }

  static bool Shown(size_t at, const std::string& text) {
    return at < g_screens.size() && g_screens[at].find(text) != std::string::npos;
  }
};

TEST_F(LoadWindowsTest, EveryWindowLeavesScreenRecordAndFilesAsTheyWere) {
  struct Case {
    const char* name;
    std::function<void()> window;
    const char* keys;
  };
  const Case cases[] = {
      {"plot", ShowVelocityPlot, "<Left*3> <F7> <End> <F1> <Esc> <F7> <Esc>"},
      {"pressure", ShowPressureCurve, "<Home> <Right> <F7> <F7> <Esc>"},
      {"why", ShowWhyNoSolution, "<F7> <F1> <Esc> <F7> <Enter>"},
      {"compare", CompareWithAnotherLoad, "<Down> <Enter> <Tab> <Left> <F7> <Tab> <F7> <Esc>"},
      {"compare abandoned", CompareWithAnotherLoad, "<Down*2> <Esc>"},
      {"sheet abandoned", PrintLoadSheet, "<Esc>"},
  };
  for (const char* record : {"308 WIN", "SLOW"}) {
    GoTo(record);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(record) + " " + c.name);
      const std::string screen = VideoCells();
      const std::string image(reinterpret_cast<const char*>(RecordBuffer()), kRecordLength);
      const std::string data = ReadWholeFile("TARNO1.DAT"), index = ReadWholeFile("TARNO1.K1");
      screen::TextWindow* top = screen::TopWindow();
      Run(c.window, c.keys);
      EXPECT_GE(g_screens.size(), 1u);
      EXPECT_EQ(VideoCells(), screen) << ScreenText();
      EXPECT_EQ(screen::TopWindow(), top);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(RecordBuffer()), kRecordLength), image);
      EXPECT_EQ(ReadWholeFile("TARNO1.DAT"), data);
      EXPECT_EQ(ReadWholeFile("TARNO1.K1"), index);
      EXPECT_EQ(CurveUnits(), Units::kStored) << "F7 twice is back";
      // The index still stands on the current record: a step away and back returns to it.
      const bool last = std::string(record) == "SLOW";
      StepRecord(last ? 'P' : 'N');
      StepRecord(last ? 'N' : 'P');
      EXPECT_EQ(CurrentName(), record);
    }
  }
}

TEST_F(LoadWindowsTest, VelocityPlotCursorAndUnits) {
  Run(ShowVelocityPlot, "<Left*4> <F7> <Home> <Left> <End> <Right> <Esc>");
  ASSERT_EQ(g_screens.size(), 10u);
  EXPECT_TRUE(Shown(0, "A = 2996 ft/s   B = 2.92 in"));
  EXPECT_TRUE(Shown(0, "X measured 2650 ft/s at 24.0 in"));
  EXPECT_TRUE(Shown(0, "Barrel 24 in:  2650 ft/s,  gaining 14 ft/s per in")) << g_screens[0];
  EXPECT_TRUE(Shown(4, "Barrel 20 in:  2585 ft/s"));
  EXPECT_TRUE(Shown(5, "Barrel 508 mm:  787.9 m/s"));
  EXPECT_TRUE(Shown(5, "A = 913.2 m/s"));
  EXPECT_TRUE(Shown(6, "Barrel 25 mm:  no velocity: not longer than the case (50.8 mm)"));
  EXPECT_TRUE(Shown(8, "Barrel 762 mm"));
  EXPECT_EQ(Tones(200), 2) << "Left at 1 and Right at 30";
  EXPECT_EQ(CurveUnits(), Units::kMetric);
}

TEST_F(LoadWindowsTest, PressureCurveShowsItsPeakAndTheMuzzle) {
  Run(ShowPressureCurve, "<Home> <Right*2> <Esc>");
  EXPECT_TRUE(Shown(0, "Peak 62.0 kpsi after 1.46 in of travel (barrel 3.16 in)")) << g_screens[0];
  EXPECT_TRUE(Shown(0, "Barrel 24 in:  4.9 kpsi at the muzzle, after 22.30 in of travel"))
      << g_screens[0] << g_screens[3];
  EXPECT_TRUE(Shown(1, "Barrel 1 in:  the bullet has not left the case here"));
  EXPECT_TRUE(Shown(3, "Barrel 3 in:  61.7 kpsi at the muzzle"));
  GoTo("SLOW");
  Run(ShowPressureCurve, "<Esc>");
  EXPECT_TRUE(Shown(0, "No solution: no pressure curve.  F4 tells why."));
  EXPECT_TRUE(Shown(0, "Barrel 24 in:  no pressure"));
}

TEST_F(LoadWindowsTest, WhyNoSolutionNamesTheLeastPressure) {
  GoTo("SLOW");
  Run(ShowWhyNoSolution, "<F7> <Esc>");
  EXPECT_TRUE(Shown(0, "Why No Solution"));
  EXPECT_TRUE(Shown(0, "at least 25.4 kpsi.")) << g_screens[0];
  EXPECT_TRUE(Shown(1, "at least 175.1 MPa.")) << g_screens[1];
  // F7 left the units metric; a second F7 goes back.
  GoTo("9 MM");
  Run(ShowWhyNoSolution, "<F7> <Esc>");
  EXPECT_TRUE(Shown(0, "This load has a solution: A = 399.3 m/s, B = 11.7 mm.")) << g_screens[0];
  EXPECT_TRUE(Shown(1, "This load has a solution: A = 1310 ft/s, B = 0.46 in."));
}

TEST_F(LoadWindowsTest, CompareTableChartAndTheLoadComparedLast) {
  // From 308 WIN the list opens on it; Down picks 45 ACP.
  Run(CompareWithAnotherLoad, "<Down> <Enter> <Tab> <Left*14> <Tab> <Esc>");
  ASSERT_GE(g_screens.size(), 5u);
  EXPECT_TRUE(Shown(1, "List of Records"));
  EXPECT_TRUE(Shown(2, "1st 308 WIN")) << g_screens[2];
  EXPECT_TRUE(Shown(2, "2nd 45 ACP"));
  // The columns are the two records' velocities, worked out here on their own.
  const Expected rifle = Independent(Load308()), pistol = Independent(Load45Acp());
  auto velocity = [](const Expected& e, int n) { return std::stoi(e.v[n - 1]); };
  const int diff3 = velocity(rifle, 3) - velocity(pistol, 3);
  EXPECT_TRUE(Shown(2, "  3\"  " + rifle.v[2] + "  " + pistol.v[2] + "  " + Fmt("%+5.0f", diff3)))
      << g_screens[2];
  EXPECT_TRUE(Shown(2, "  1\"      -  " + pistol.v[0] + "      -"));
  EXPECT_TRUE(Shown(3, "Barrel 24 in:  2650 and " + std::to_string(velocity(pistol, 24)) +
                           " ft/s, difference " +
                           Fmt("%+.0f", velocity(rifle, 24) - velocity(pistol, 24))))
      << g_screens[3];
  EXPECT_TRUE(Shown(17, "Barrel 10 in:")) << "14 steps left from 24";

  // The next comparison's list opens on 45 ACP: Enter takes it again.
  GoTo("9 MM");
  Run(CompareWithAnotherLoad, "<Enter> <Esc>");
  EXPECT_TRUE(Shown(1, "1st 9 MM")) << g_screens[1];
  EXPECT_TRUE(Shown(1, "2nd 45 ACP"));

  // 45 ACP deleted: a word, and the list opens on the current record.
  GoTo("45 ACP");
  Keys("\"Y\"");
  DeleteCurrentRecord();
  GoTo("9 MM");
  Run(CompareWithAnotherLoad, "<Esc> <Enter> <Esc>");
  EXPECT_TRUE(Shown(0, "The load compared last, 45 ACP, is no longer in the file")) << g_screens[0];
  EXPECT_TRUE(Shown(2, "2nd 9 MM")) << g_screens[2];
  EXPECT_EQ(CurrentName(), "9 MM");

  // An empty file: nothing to compare.
  const int tones = Tones(200);
  FileStateOf(1).has_record = false;
  Run(CompareWithAnotherLoad, "");
  EXPECT_EQ(Tones(200), tones + 1);
}

TEST_F(LoadWindowsTest, LoadSheetThroughAPrinterThatFailsHalfWay) {
  // The printer is a file of the in-memory system; the device name is resolved on the disk,
  // so an empty file of the same path stands there.
  const std::filesystem::path printer =
      std::filesystem::temp_directory_path() / ("tarno-sheet-" + std::to_string(getpid()));
  std::ofstream(printer).close();
  setenv("FTPRN", printer.c_str(), 1);
  platform::FaultFileSystem faulty(&fs_);
  platform::SetFileSystem(&faulty);
  struct Case {
    const char* answer;  // to the Abort/Retry question
    bool whole;
  };
  for (const Case& c : {Case{"\"a\"", false}, Case{"\"x\" \"r\"", true}}) {
    SCOPED_TRACE(c.answer);
    fs_.SetContents(printer.string(), "");
    faulty.ClearFaults();
    faulty.ResetCounters();
    faulty.FailNth(platform::FaultOp::kWrite, 10, 5);
    const std::string screen = VideoCells();
    // PRN as offered; the answer waits until the write has failed, as a key typed during
    // the run would pause it.
    // The screen after the answer shows the word on a run that stopped.
    const std::string dir = testing_golden::ScratchDir("sheet");
    Run(PrintLoadSheet,
        std::string("<Enter> <wait 60> ") + c.answer + " <wait 1> <screen after> <wait 5>", dir);
    const std::string printed = fs_.Contents(printer.string()).value_or("");
    bool asked = false;
    for (const std::string& s : g_screens) {
      asked |= s.find(util::kDeviceFailureText) != std::string::npos;
    }
    EXPECT_TRUE(asked);
    const std::string after = testing_golden::ReadWhole(dir + "/after.txt");
    EXPECT_EQ(after.find("Printing stopped: the load sheet is not complete") != std::string::npos,
              !c.whole)
        << after;
    std::filesystem::remove_all(dir);
    const size_t lines = static_cast<size_t>(std::count(printed.begin(), printed.end(), '\n'));
    if (c.whole) {
      ASSERT_GE(printed.size(), 3u);
      EXPECT_EQ(printed.substr(printed.size() - 3), "\x0C\r\n");
      EXPECT_NE(printed.find("30\"    2717"), std::string::npos) << printed;
    } else {
      EXPECT_EQ(lines, 9u) << printed;
    }
    EXPECT_EQ(VideoCells(), screen);
  }
  platform::SetFileSystem(&fs_);
  unsetenv("FTPRN");
  std::filesystem::remove(printer);
}

TEST_F(LoadWindowsTest, MetricChoiceIsKeptInTheSettings) {
  support::SetSettingsFileForTest("settings");
  support::ResetSettingsForTest();
  ResetCurveWindowsForTest();
  WriteBackCurveUnits();
  EXPECT_EQ(ReadWholeFile("settings"), "") << "unchanged: nothing written";
  Run(SwitchCurveUnits, "<Esc>");
  EXPECT_TRUE(Shown(0, "metric units: m/s, mm, g and MPa"));
  WriteBackCurveUnits();
  support::ResetSettingsForTest();
  ResetCurveWindowsForTest();
  EXPECT_EQ(CurveUnits(), Units::kMetric) << "the next start";
  EXPECT_EQ(support::Settings().screen_save_delay, support::kDefaultScreenSaveDelay);
}

}  // namespace
}  // namespace tarno::ballistics
