#include "platform/terminal/terminal_front_end.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <utility>

#include "platform/exit.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/presenter.h"
#include "platform/terminal/terminal.h"
#include "platform/video.h"

namespace tarno::platform {
namespace {

// A wait for the clock's next second ends this long after it, so that the time read on
// waking is already the new second.
constexpr int kPastTheSecondMs = 2;

int64_t SteadyMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int MsIntoSecond() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int>(ts.tv_nsec / 1000000);
}

class TerminalFrontEnd : public FrontEnd {
 public:
  explicit TerminalFrontEnd(const TerminalOptions& options)
      : options_(options), decoder_(MakeDecoderOptions(options)), presenter_(options.caps) {
    mouse_.x = 40 * 8 - 5;
    mouse_.y = 13 * 8 - 5;
    ReadSize();
  }

  // Polling never spins: with no key, the poll waits for input (IdleWaitMs: a short
  // slice, after a second of idleness until the clock's next second), unless the program
  // has just waited in a delay or a tone (a timed loop keeps its pace) or polls between
  // pieces of work. Input, a resize or a signal ends the wait at once.
  bool KeyWaiting() override {
    const bool waited = std::exchange(waited_, false);
    const bool idle = keys_.empty() && !waited;
    const bool to_the_second = idle_polls_ >= kShortIdlePolls;
    Pump(idle ? IdleWaitMs(idle_polls_, MsIntoSecond()) + (to_the_second ? kPastTheSecondMs : 0)
              : 0);
    idle_polls_ = (idle && keys_.empty()) ? idle_polls_ + 1 : 0;
    return !keys_.empty();
  }

  void BusyPoll() override { waited_ = true; }

  KeyEvent ReadKey() override {
    while (keys_.empty()) Pump(1000);
    KeyEvent k = keys_.front();
    keys_.pop_front();
    last_modifiers_ = k.modifiers;
    return k;
  }

  void FlushKeys() override {
    Pump(0);
    keys_.clear();
  }

  uint8_t ShiftFlags() override {
    const uint8_t mods = keys_.empty() ? last_modifiers_ : keys_.front().modifiers;
    return static_cast<uint8_t>(mods | (options_.caps.linux_console ? ConsoleLockFlags() : 0));
  }

  bool MousePresent() override { return options_.mouse; }
  MouseState ReadMouse() override {
    Pump(0);
    return mouse_;
  }
  void SetMousePosition(int x, int y) override {
    mouse_.x = x;
    mouse_.y = y;
  }

  void Delay(int ms) override {
    Present();
    const int64_t deadline = SteadyMs() + std::max(ms, 0);
    for (;;) {
      HandleSignals();
      const int64_t left = deadline - SteadyMs();
      if (left <= 0) break;
      // Sleep on the signal pipe only: keys typed meanwhile wait in the terminal.
      pollfd pfd{TerminalWakeFd(), POLLIN, 0};
      if (poll(&pfd, 1, static_cast<int>(std::min<int64_t>(left, 1000))) > 0) DrainTerminalWake();
    }
    waited_ = ms > 0;
  }

  LocalTime Now() override {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t{};
    localtime_r(&ts.tv_sec, &t);
    return LocalTime{t.tm_year + 1900,
                     t.tm_mon + 1,
                     t.tm_mday,
                     t.tm_hour,
                     t.tm_min,
                     t.tm_sec,
                     static_cast<int>(ts.tv_nsec / 10000000)};
  }

  int64_t MonotonicMs() override { return SteadyMs(); }

  void Tone(int hz, int ms) override {
    // A click or beep on every keystroke would be unbearable as a bell: only the error
    // tone rings it. Every tone still takes its time.
    if (hz == kErrorToneHz && !options_.quiet) TerminalWrite("\a");
    Delay(ms);
  }

  void SpeakerOn(int hz) override {
    if (hz == kErrorToneHz && !options_.quiet) TerminalWrite("\a");
  }

  void Present() override {
    ScreenView view{VideoMemory(), ScreenRows(), GetHardwareCursor()};
    out_.clear();
    presenter_.Render(view, &out_);
    if (!out_.empty()) TerminalWrite(out_);
  }

  void BeforeExit() override {}

  void Shutdown() override { RestoreTerminal(); }

 private:
  static DecoderOptions MakeDecoderOptions(const TerminalOptions& options) {
    DecoderOptions d;
    d.linux_console = options.caps.linux_console;
    d.enhanced_keys = options.enhanced_keys;
    d.esc_delay_ms = options.esc_delay_ms;
    if (options.caps.linux_console) d.console_shift_state = ConsoleShiftState;
    return d;
  }

  void ReadSize() {
    int cols = 80, rows = 25;
    if (TerminalSize(&cols, &rows)) presenter_.SetTerminalSize(cols, rows);
  }

  void HandleSignals() {
    const uint32_t sig = TakeTerminalSignals();
    if (sig & kSignalHangup) EndOrderly();
    if (sig & kSignalResume) presenter_.Invalidate();
    if (sig & (kSignalResize | kSignalResume)) {
      ReadSize();
      Present();
    }
  }

  // Reads what the terminal has sent, waiting up to timeout_ms for the first byte. The
  // screen is brought up to date first, since a wait is when the user looks at it.
  void Pump(int timeout_ms) {
    HandleSignals();
    if (timeout_ms > 0) Present();
    const int64_t now = SteadyMs();
    const int esc_wait = decoder_.MsUntilTimeout(now);
    if (esc_wait >= 0) timeout_ms = std::min(timeout_ms, esc_wait);
    pollfd fds[2] = {{TerminalFd(), POLLIN, 0}, {TerminalWakeFd(), POLLIN, 0}};
    const int n = poll(fds, 2, timeout_ms);
    if (n > 0 && (fds[1].revents & POLLIN)) DrainTerminalWake();
    if (n > 0 && (fds[0].revents & POLLIN)) {
      char buf[512];
      const ssize_t got = read(TerminalFd(), buf, sizeof buf);
      if (got > 0) {
        decoder_.Feed(std::string_view(buf, static_cast<size_t>(got)), SteadyMs());
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        EndOrderly();  // the terminal is gone: as if it had been closed with a hang-up
      }
    } else if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR))) {
      EndOrderly();  // the terminal is gone: as if it had been closed with a hang-up
    }
    decoder_.Tick(SteadyMs());
    // While the terminal is too small the operator sees only the notice, not what a key
    // would act on: keys and mouse reports are dropped (a resize still acts).
    const bool discard = presenter_.terminal_too_small();
    DecodedInput in;
    while (decoder_.Pop(&in)) {
      if (discard) continue;
      if (in.kind == DecodedInput::Kind::kKey) {
        keys_.push_back(in.key);
      } else if (options_.mouse) {
        ApplyMouse(in.mouse);
      }
    }
    HandleSignals();
  }

  // The driver's pointer moves by the change of the terminal's pointer cell.
  void ApplyMouse(const MouseReport& r) {
    if (have_mouse_cell_) {
      mouse_.x = std::clamp(mouse_.x + (r.col - mouse_col_) * 8, 0, 639);
      mouse_.y = std::clamp(mouse_.y + (r.row - mouse_row_) * 8, 0, ScreenRows() * 8 - 1);
    }
    have_mouse_cell_ = true;
    mouse_col_ = r.col;
    mouse_row_ = r.row;
    mouse_.buttons = r.buttons;
  }

  TerminalOptions options_;
  KeyDecoder decoder_;
  Presenter presenter_;
  std::deque<KeyEvent> keys_;
  uint8_t last_modifiers_ = 0;
  MouseState mouse_;
  bool have_mouse_cell_ = false;
  int mouse_col_ = 0;
  int mouse_row_ = 0;
  std::string out_;
  bool waited_ = false;  // a delay, a tone or BusyPoll since the last key poll
  int idle_polls_ = 0;   // key polls in a row that found nothing
};

}  // namespace

std::unique_ptr<FrontEnd> MakeTerminalFrontEnd(const TerminalOptions& options, std::string* error) {
  TerminalSetup setup;
  setup.mouse = options.mouse;
  setup.linux_console = options.caps.linux_console;
  // Not on the Linux console, which has no such sequence, nor in monochrome.
  setup.cursor_colour = !options.caps.linux_console && options.caps.colors > 2;
  if (!OpenTerminal(setup, error)) return nullptr;
  return std::make_unique<TerminalFrontEnd>(options);
}

}  // namespace tarno::platform
