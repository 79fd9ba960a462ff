// Printing the manual and the output devices: the printed form of a line, page and chapter
// ranges, 60-line pages with form feeds, a golden print file, the dialogue's checks, and
// a device that fails (Abort/Retry), blocks, or is interrupted by a key.
#include "manual/manual_print.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fieldedit/field_edit.h"
#include "platform/exit.h"
#include "platform/testing/fault_file_system.h"
#include "tests/fieldedit/golden_screens.h"
#include "tests/manual/manual_env.h"
#include "util/output_device.h"

namespace tarno::manual {
namespace {

namespace fs = std::filesystem;

TEST(PrintableLineTest, EscapesRemovedAndControlsBlank) {
  struct Case {
    std::string line;
    std::string printed;
  };
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"a\xFF\x02\x1E"
       "b",
       "ab"},                                    // colour escape removed
      {"\xFF\x01\x05-x", "-----x"},              // repeat expanded
      {"x\xFF\x01\x05", "x\xFF"},                // a repeat cut short stays as it is
      {"tab\there\x07", "tab here"},             // controls become blanks
      {"\xC9\xCD\xBB box", "\xC9\xCD\xBB box"},  // box characters as they are
      {"pad\xFF\x01\x10 ", "pad"},               // padding carries nothing
      {"end\xFF\x02", "end"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintableLine(c.line), c.printed) << c.line;
  for (const char* refused : {"CON", "con", " PRN", "PR N"}) {
    EXPECT_FALSE(util::AcceptOutputName(refused)) << refused;
  }
  for (const char* accepted : {"LPT1", "PRN         ", "out.txt", "CON:"}) {
    EXPECT_TRUE(util::AcceptOutputName(accepted)) << accepted;
  }
}

// Printing on the real file system into a scratch folder.
class PrintTest : public ManualTest {
 protected:
  void SetUp() override {
    ManualTest::SetUp();
    platform::SetFileSystem(nullptr);
    dir_ =
        testing_golden::ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    out_ = dir_ + "/out.txt";
    std::ofstream(out_) << "old contents that are longer than nothing";
  }
  void TearDown() override {
    ResetPrintForTest();
    util::ResetOutputForTest();
    ManualTest::TearDown();
    unsetenv("FTLPT1");
    fs::remove_all(dir_);
  }
  void Load(const ManualContent& c) {
    const std::string path = dir_ + "/TARNO.MAN";
    std::ofstream(path, std::ios::binary) << Encode(c);
    LoadManual(path);
    ASSERT_TRUE(LoadManual(path));
  }
  std::string Printed() { return testing_golden::ReadWhole(out_); }
  // Runs the viewer over the keys; the run ends when they are used up.
  void View(const std::string& keys) {
    Keys(keys, dir_);
    try {
      ShowManual();
    } catch (const platform::ProgramExit&) {
    }
  }
  std::string dir_, out_;
};

TEST_F(PrintTest, ChapterRangesAndSeventyLinePage) {
  std::vector<int> lines(12, 2);
  lines[5] = 70;
  Load(SmallManual(lines, {1, 5, 9}));
  int first = 0, last = 0;
  ChapterPageRange(2, 2, &first, &last);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(last, 8);
  ChapterPageRange(3, 3, &first, &last);
  EXPECT_EQ(last, 12);  // the last chapter runs to the last page
  ChapterPageRange(1, 3, &first, &last);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 12);

  Keys("<wait 600>");  // no key while printing
  ASSERT_TRUE(OpenManualOutput(out_));
  PrintPages(6, 6);
  CloseManualOutput();
  const std::string printed = Printed();
  std::string want = std::string(66, ' ') + "Page :    6\r\n";
  for (int i = 1; i <= 60; ++i) want += "Page 6 line " + std::to_string(i) + "\r\n";
  want += "\x0C\r\n";
  EXPECT_EQ(printed.substr(0, want.size()), want);
  // Written from the start of the existing file; what was longer stays behind it.
  EXPECT_EQ(printed.size(),
            std::max(want.size(), std::string("old contents that are longer than nothing").size()));
}

TEST_F(PrintTest, PrintedFileMatchesItsGoldenCopy) {
  ManualContent c = SmallManual({3, 1}, {1, 2}, {"Topic", ""});
  c.pages[0].lines[1] =
      "\xFF\x02\x1E"
      "Yellow \xC9\xCD\xBB\xFF\x01\x04-";
  for (int i = 1; i <= 70; ++i) {
    c.overview.push_back(
        {std::to_string(1 + i / 20), "Entry " + std::to_string(i), std::to_string(1 + i % 2)});
  }
  c.index = {"Apple, 1", "Banana, 1, 2", "Long entry that breaks at the commas near, 1, 2, 1, 2",
             "Topic, 2"};
  Load(c);
  fs::remove(out_);
  std::ofstream(out_).close();
  Keys("<wait 600>");
  ASSERT_TRUE(OpenManualOutput(out_));
  PrintPages(1, 2);
  PrintOverview();
  PrintIndex();
  CloseManualOutput();
  const std::string printed = Printed();
  const fs::path golden = fs::path(TARNO_GOLDEN_DIR) / "print_run.txt";
  if (std::getenv("TARNO_UPDATE_GOLDEN") != nullptr)
    std::ofstream(golden, std::ios::binary) << printed;
  EXPECT_EQ(printed, testing_golden::ReadWhole(golden));
  // The overview's 70 entries and 3 group breaks fill one page of 60 lines and part of a second.
  const size_t overview = printed.find("Entry 1.");
  ASSERT_NE(overview, std::string::npos);
  size_t lines = 0;
  for (size_t i = overview; i < printed.size() && printed.compare(i, 3, "\x0C\r\n") != 0; ++i) {
    lines += printed[i] == '\n';
  }
  EXPECT_EQ(lines, 60u);
}

TEST_F(PrintTest, DialoguePrintsChapterTwoToLpt1) {
  Load(SmallManual({1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 5, 9}));
  setenv("FTLPT1", out_.c_str(), 1);
  fs::remove(out_);
  std::ofstream(out_).close();
  fieldedit::SetScreenSaveDelay(150);
  View("<C-p> \"D\" \"2\" <Enter> <Enter> <BS> <BS> <BS> \"LPT1\" <Enter> <wait 60> <Esc>");
  const std::string printed = Printed();
  EXPECT_NE(printed.find("Page :    5"), std::string::npos);
  EXPECT_NE(printed.find("Page :    8"), std::string::npos);
  EXPECT_EQ(printed.find("Page :    9"), std::string::npos);
  EXPECT_EQ(printed.find("Page :    4"), std::string::npos);
  EXPECT_EQ(fieldedit::ScreenSaveDelay(), 150);
  EXPECT_FALSE(Printing());
}

TEST_F(PrintTest, PagesThreeToTwoPrintNothingAndAskForNoDevice) {
  Load(SmallManual({1, 1, 1}, {1}));
  View("<C-p> \"C\" <BS> \"3\" <Enter> <BS> \"2\" <Enter> <screen after_range>");
  EXPECT_EQ(Printed(), "old contents that are longer than nothing");
  EXPECT_EQ(testing_golden::ReadWhole(dir_ + "/after_range.txt").find("Enter Output Device"),
            std::string::npos);
}

TEST_F(PrintTest, RefusedAndMissingDevices) {
  Load(SmallManual({1, 1}, {1}));
  fieldedit::SetScreenSaveDelay(150);
  // CON is refused by the prompt; a missing file cannot be opened.
  View(
      "<C-p> \"C\" <Enter> <Enter> <BS> <BS> <BS> \"CON\" <Enter> <screen refused> <Enter>"
      " <BS> <BS> <BS> \"nofile.txt\" <Enter> <screen not_ready> <Enter>");
  EXPECT_NE(testing_golden::ReadWhole(dir_ + "/refused.txt")
                .find("Invalid File Name!! -- (NB: The 'CON' device is not permitted)"),
            std::string::npos);
  EXPECT_NE(testing_golden::ReadWhole(dir_ + "/not_ready.txt")
                .find("Device not ready for OUTPUT -- Operation Aborted"),
            std::string::npos);
  EXPECT_EQ(fieldedit::ScreenSaveDelay(), 150);  // the saver works again after a failed open
}

class OutputDeviceTest : public ManualTest {
 protected:
  void SetUp() override {
    ManualTest::SetUp();
    faulty_ = std::make_unique<platform::FaultFileSystem>(&fs_);
    platform::SetFileSystem(faulty_.get());
    fs_.SetContents("LPT", "");
    ASSERT_EQ(faulty_->Open("LPT", platform::FileAccess::kWrite, platform::FileSharing::kDenyNone,
                            &handle_),
              0);
  }
  void TearDown() override {
    faulty_->Close(handle_);
    util::ResetOutputForTest();
    ManualTest::TearDown();
  }
  std::string Written() {
    platform::FileHandle h;
    faulty_->Open("LPT", platform::FileAccess::kRead, platform::FileSharing::kDenyNone, &h);
    std::string bytes(1000, '\0');
    size_t moved = 0;
    faulty_->Read(h, bytes.data(), bytes.size(), &moved);
    faulty_->Close(h);
    return bytes.substr(0, moved);
  }
  std::unique_ptr<platform::FaultFileSystem> faulty_;
  platform::FileHandle handle_ = platform::kNoHandle;
};

TEST_F(OutputDeviceTest, FailureAsksAbortOrRetry) {
  const std::string dir = testing_golden::ScratchDir("device_failure");
  faulty_->FailNth(platform::FaultOp::kWrite, 1, 5);
  Keys("<screen device_failure> \"x\" <Enter> \"r\" <wait 60>", dir);
  util::WriteOutputLine(handle_, "line one", true);
  EXPECT_EQ(util::OutputStatus(), util::kOutputOk);
  EXPECT_EQ(Written(), "line one\r\n");  // retried whole, once
  testing_golden::ExpectGolden(dir, "device_failure");
  EXPECT_EQ(screen::TopWindow(), nullptr);

  faulty_->ResetCounters();
  faulty_->FailNth(platform::FaultOp::kWrite, 1, 5, true);
  Keys("\"r\" \"a\" <wait 60>");
  util::WriteOutputLine(handle_, "line two", true);
  EXPECT_EQ(util::OutputStatus(), util::kOutputAborted);
  EXPECT_EQ(Written(), "line one\r\n");
  fs::remove_all(dir);
}

TEST_F(OutputDeviceTest, KeyWhilePrintingPausesEnterGoesOnEscStops) {
  Keys("\"q\" \"z\" <Enter> <wait 60>");
  util::WriteOutputLine(handle_, "a", false);
  EXPECT_EQ(util::OutputStatus(), util::kOutputOk);
  Keys("<Esc> <wait 60>");
  util::WriteOutputLine(handle_, "b", false);
  EXPECT_EQ(util::OutputStatus(), util::kOutputStopped);
  Keys("<wait 60>");
  util::WriteOutputLine(handle_, "c", false);
  EXPECT_EQ(util::OutputStatus(), util::kOutputOk);
  EXPECT_EQ(Written(), "abc");
}

// A pipe nobody reads stands in for a printer that stops taking data: the writes fail
// instead of blocking, and the operator's Abort ends the run.
TEST_F(PrintTest, BlockedDeviceIsReportedNotWaitedOn) {
  const std::string fifo = dir_ + "/printer";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  setenv("FTLPT1", fifo.c_str(), 1);
  const platform::FileHandle h = util::OpenOutput("LPT1");
  ASSERT_NE(h, platform::kNoHandle);
  Keys("<wait 600> \"a\" <wait 60>");
  const std::string line(1000, 'x');
  int written = 0;
  while (util::OutputStatus() == util::kOutputOk && written < 100000) {
    util::WriteOutputLine(h, line, true);
    ++written;
  }
  EXPECT_EQ(util::OutputStatus(), util::kOutputAborted);
  EXPECT_LT(written, 100000);
  util::CloseOutput(h);
  close(reader);
}

}  // namespace
}  // namespace tarno::manual
