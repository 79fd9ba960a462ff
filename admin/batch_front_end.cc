/*
 * Lets engine code run with no operator by standing in for the screen, keyboard, mouse and clock.
 * StartBatchRun installs this front end first, then sizes the screen, then starts the support
 * modules and puts the engine in single-user mode. From then on a request for a key ends the run:
 * ReadKey turns the screen cells into text with ScreenText, prints them to standard error and
 * exits with the stop code given at installation.
 */
#include "admin/batch_front_end.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

#include "engine/errors.h"
#include "platform/cp437.h"
#include "platform/exit.h"
#include "platform/front_end.h"
#include "platform/video.h"
#include "support/modules.h"

namespace tarno::admin {
namespace {

class BatchFrontEnd : public platform::FrontEnd {
 public:
  BatchFrontEnd(const char* program, int stop_code) : program_(program), stop_code_(stop_code) {}

  // A key is always "there", so that nothing waits for one: reading it ends the run.
  bool KeyWaiting() override { return true; }
  // No event comes back from here: control leaves through ExitProgram, which is why there is no
  // return statement.
  platform::KeyEvent ReadKey() override {
    std::string text = ScreenText();
    size_t start = 0;
    // Each line from ScreenText ends in a line feed, so find succeeds on every round. For
    // "A\nBC\n" the ends are 1 and 4, and start goes 0, 2, 5, where 5 is the size and ends the
    // loop. A blank screen prints nothing.
    while (start < text.size()) {
      const size_t end = text.find('\n', start);
      std::fprintf(stderr, "%s: %s\n", program_.c_str(), text.substr(start, end - start).c_str());
      start = end + 1;
    }
    platform::ExitProgram(stop_code_);
  }
  void FlushKeys() override {}
  uint8_t ShiftFlags() override { return 0; }
  bool MousePresent() override { return false; }
  platform::MouseState ReadMouse() override { return {}; }
  void SetMousePosition(int, int) override {}
  void Delay(int) override {}
  platform::LocalTime Now() override {
    const std::time_t now = std::time(nullptr);
    const std::tm tm = *std::localtime(&now);  // one thread: the shared result is safe
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return platform::LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                               tm.tm_min,         tm.tm_sec,     0};
  }
  // The steady clock has an arbitrary origin and ignores changes to the system time: use
  // differences between two calls, not the value itself.
  int64_t MonotonicMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void Tone(int, int) override {}
  void Present() override {}
  void Shutdown() override {}

 private:
  std::string program_;
  int stop_code_;
};

}  // namespace

void InstallBatchFrontEnd(const char* program, int stop_code) {
  platform::InstallFrontEnd(std::make_unique<BatchFrontEnd>(program, stop_code));
}

void StartBatchRun(const char* program, int stop_code) {
  InstallBatchFrontEnd(program, stop_code);
  platform::ConfigureScreen(platform::kMinScreenRows, 3);
  for (support::Module m : {support::Module::kStrings, support::Module::kDates,
                            support::Module::kMemory, support::Module::kEngine}) {
    support::InitModule(m);
  }
  engine::SetEngineMultiUser(false);
}

std::string ScreenText() {
  std::string out;
  for (int row = 1; row <= platform::ScreenRows(); ++row) {
    std::string line;
    for (int col = 1; col <= platform::kScreenCols; ++col) {
      line.append(platform::Cp437ToUtf8(*platform::CellAt(col, row)));
    }
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    // With "  No room " first is 2 and the last non-blank is 8, so 7 bytes are kept. Trimming
    // bytes after the conversion cannot split a character, since no byte of a multi-byte UTF-8
    // sequence equals a space.
    line = line.substr(first, line.find_last_not_of(' ') - first + 1);
    out += line + "\n";
  }
  return out;
}

}  // namespace tarno::admin
