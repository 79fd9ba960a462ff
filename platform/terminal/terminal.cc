#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/key_event.h"

namespace tarno::platform {
namespace {

// Everything the signal handlers touch is plain data set up before they are installed.
struct TerminalState {
  int fd = -1;
  int wake_read = -1;
  int wake_write = -1;
  termios saved{};
  termios raw{};
  bool mouse = false;
  char enter[128] = {};
  size_t enter_len = 0;
  char leave[224] = {};
  size_t leave_len = 0;
  volatile sig_atomic_t raw_active = 0;
  // Lock-free, so the handlers may set bits and the loop take them without masking.
  std::atomic<uint32_t> pending_signals{0};
};
static_assert(std::atomic<uint32_t>::is_always_lock_free);

// Constant-initialised, so a signal handler never meets a first-use guard.
TerminalState& State() {
  static constinit TerminalState state;
  return state;
}

void WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<size_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else if (w < 0 && errno == EAGAIN) {
      pollfd pfd{fd, POLLOUT, 0};
      if (poll(&pfd, 1, 1000) <= 0) return;
    } else {
      return;  // the terminal has gone away
    }
  }
}

void Append(char* buf, size_t cap, size_t* len, const char* text) {
  const size_t n = std::strlen(text);
  if (*len + n < cap) {
    std::memcpy(buf + *len, text, n);
    *len += n;
  }
}

void EnterRaw() {
  tcsetattr(State().fd, TCSAFLUSH, &State().raw);
  WriteAll(State().fd, State().enter, State().enter_len);
  State().raw_active = 1;
}

void Wake() {
  const char b = 1;
  if (State().wake_write >= 0) {
    [[maybe_unused]] ssize_t r = write(State().wake_write, &b, 1);
  }
}

void OnHangup(int) {
  State().pending_signals.fetch_or(kSignalHangup);
  Wake();
}

void OnResize(int) {
  State().pending_signals.fetch_or(kSignalResize);
  Wake();
}

void OnContinue(int) {
  const int saved_errno = errno;
  if (State().fd >= 0 && !State().raw_active) EnterRaw();
  State().pending_signals.fetch_or(kSignalResume);
  Wake();
  errno = saved_errno;
}

void OnStop(int) {
  const int saved_errno = errno;
  RestoreTerminal();
  // Stop for real; execution continues here after SIGCONT. A process whose group has
  // no shell to resume it is not stopped at all: either way it runs on in raw mode.
  // The handler runs with SIGTSTP blocked: unblock it, or the raise would only come
  // back to this handler once it returns.
  signal(SIGTSTP, SIG_DFL);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTSTP, &sa, nullptr);
  if (State().fd >= 0 && !State().raw_active) EnterRaw();
  State().pending_signals.fetch_or(kSignalResume);
  Wake();
  errno = saved_errno;
}

void OnFatal(int sig) {
  RestoreTerminal();
  signal(sig, SIG_DFL);
  raise(sig);
}

// Asks the terminal about itself and waits for the answers, at most kReplyWaitMs.
TerminalReplies QueryTerminal(int fd) {
  WriteAll(fd, kTerminalQueries, sizeof kTerminalQueries - 1);
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  std::string got;
  TerminalReplies replies;
  for (;;) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long elapsed_ms =
        (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (elapsed_ms >= kReplyWaitMs) break;
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, static_cast<int>(kReplyWaitMs - elapsed_ms)) <= 0) continue;
    char buf[256];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) continue;
    got.append(buf, static_cast<size_t>(n));
    if (got.size() > 4096) break;
    replies = ParseTerminalReplies(got);
    if (replies.done) break;
  }
  return replies;
}

void Install(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a signal must interrupt a wait so the loop sees it
  sigaction(sig, &sa, nullptr);
}

}  // namespace

void InstallHangupSignals() {
  Install(SIGTERM, OnHangup);
  Install(SIGHUP, OnHangup);
}

bool OpenTerminal(const TerminalSetup& setup, std::string* error) {
  if (State().fd >= 0) return true;
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *error = "no terminal to run in (/dev/tty cannot be opened); use --headless";
    return false;
  }
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) {
    close(fd);
    *error = "/dev/tty is not a terminal; use --headless";
    return false;
  }
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    close(fd);
    *error = "cannot create the signal pipe";
    return false;
  }
  State().fd = fd;
  State().wake_read = pipe_fds[0];
  State().wake_write = pipe_fds[1];
  State().saved = saved;
  State().raw = saved;
  cfmakeraw(&State().raw);
  State().raw.c_cc[VMIN] = 0;
  State().raw.c_cc[VTIME] = 0;
  State().mouse = setup.mouse;

  // What the cursor and the meta keys were like, so they can be put back. The Linux console
  // is not asked: there ESC P starts a palette change.
  TerminalReplies replies;
  if (!setup.linux_console) {
    tcsetattr(fd, TCSANOW, &State().raw);
    // On the alternate screen already, so a terminal that shows the queries instead of
    // answering them leaves nothing on the user's screen.
    WriteAll(fd, "\x1b[?1049h", 8);
    replies = QueryTerminal(fd);
  }
  const std::string restore = RestoreSequence(replies);

  // Alternate screen, autowrap off, keys with modifiers reported and meta keys as Esc
  // prefixes, then the mouse.
  Append(State().enter, sizeof State().enter, &State().enter_len, "\x1b[?1049h\x1b[?7l");
  if (!setup.linux_console)
    Append(State().enter, sizeof State().enter, &State().enter_len, "\x1b[>4;1m\x1b[?1036h");
  if (setup.cursor_colour)
    Append(State().enter, sizeof State().enter, &State().enter_len, kSetCursorColour);
  if (setup.mouse)
    Append(State().enter, sizeof State().enter, &State().enter_len, "\x1b[?1003h\x1b[?1006h");

  if (setup.mouse)
    Append(State().leave, sizeof State().leave, &State().leave_len, "\x1b[?1006l\x1b[?1003l");
  if (setup.cursor_colour)
    Append(State().leave, sizeof State().leave, &State().leave_len, kResetCursorColour);
  if (!setup.linux_console) {
    Append(State().leave, sizeof State().leave, &State().leave_len, "\x1b[>4;0m");
    Append(State().leave, sizeof State().leave, &State().leave_len, restore.c_str());
  } else {
    Append(State().leave, sizeof State().leave, &State().leave_len, "\x1b[?0c");
  }
  Append(State().leave, sizeof State().leave, &State().leave_len,
         "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l");

  EnterRaw();
  InstallHangupSignals();
  Install(SIGWINCH, OnResize);
  Install(SIGCONT, OnContinue);
  Install(SIGTSTP, OnStop);
  for (int sig : {SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGPIPE, SIGILL}) {
    Install(sig, OnFatal);
  }
  return true;
}

void RestoreTerminal() {
  if (State().fd < 0 || !State().raw_active) return;
  State().raw_active = 0;
  WriteAll(State().fd, State().leave, State().leave_len);
  if (State().mouse) {
    // Reports already on their way arrive shortly after reporting is switched off.
    timespec pause{0, 30 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  tcsetattr(State().fd, TCSAFLUSH, &State().saved);
}

TerminalReplies ParseTerminalReplies(std::string_view in) {
  TerminalReplies r;
  for (size_t i = 0; i + 1 < in.size(); ++i) {
    if (in[i] != '\x1b') continue;
    const std::string_view s = in.substr(i);
    if (s.substr(0, 2) == "\x1bP") {
      // ESC P 1 $ r N SP q ST: the style; ESC P 0 $ r ST: not understood.
      const size_t st = s.find("\x1b\\", 2);
      if (st == std::string_view::npos) break;
      const std::string_view body = s.substr(2, st - 2);
      if (body.size() >= 6 && body.substr(0, 3) == "1$r" && body.substr(body.size() - 2) == " q") {
        const std::string_view num = body.substr(3, body.size() - 5);
        int v = 0;
        bool ok = !num.empty() && num.size() <= 2;
        for (char c : num) {
          ok = ok && c >= '0' && c <= '9';
          v = v * 10 + (c - '0');
        }
        if (ok && v <= 6) r.cursor_style = v;
      }
      i += st + 1;
      continue;
    }
    if (s.substr(0, 3) != "\x1b[?") continue;
    // ESC [ ? mode ; value $ y, or the device attributes ESC [ ? ... c.
    size_t j = 3;
    int nums[2] = {0, 0};
    int count = 0;
    bool digits = false;
    while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) {
      if (s[j] == ';') {
        if (count < 2) ++count;
        digits = false;
      } else if (count < 2 && nums[count] < 100000) {
        nums[count] = nums[count] * 10 + (s[j] - '0');
        digits = true;
      }
      ++j;
    }
    if (j < s.size() && s[j] == 'c') {
      r.done = true;
      break;
    }
    if (j + 1 < s.size() && s[j] == '$' && s[j + 1] == 'y' && count == 1 && digits) {
      const int value = nums[1] >= 1 && nums[1] <= 4 ? nums[1] : -1;
      if (nums[0] == 12) r.cursor_blink = value;
      if (nums[0] == 1036) r.meta_escape = value;
    }
  }
  return r;
}

std::string RestoreSequence(const TerminalReplies& r) {
  std::string out = "\x1b[";
  out += r.cursor_style >= 0 ? std::to_string(r.cursor_style) : "0";
  out += " q";
  if (r.cursor_blink > 0) out += r.cursor_blink % 2 == 1 ? "\x1b[?12h" : "\x1b[?12l";
  out += r.meta_escape > 0 && r.meta_escape % 2 == 1 ? "\x1b[?1036h" : "\x1b[?1036l";
  return out;
}

int TerminalFd() { return State().fd; }
int TerminalWakeFd() { return State().wake_read; }

bool TerminalSize(int* cols, int* rows) {
  winsize ws{};
  if (State().fd < 0 || ioctl(State().fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 ||
      ws.ws_row == 0) {
    return false;
  }
  *cols = ws.ws_col;
  *rows = ws.ws_row;
  return true;
}

void TerminalWrite(std::string_view bytes) {
  if (State().fd >= 0) WriteAll(State().fd, bytes.data(), bytes.size());
}

uint32_t TakeTerminalSignals() { return State().pending_signals.exchange(0); }

void DrainTerminalWake() {
  char drain[64];
  while (State().wake_read >= 0 && read(State().wake_read, drain, sizeof drain) > 0) {
  }
}

uint8_t ConsoleShiftState() {
  char arg = 6;  // TIOCLINUX subcode: shift state
  if (State().fd < 0 || ioctl(State().fd, TIOCLINUX, &arg) != 0) return 0;
  return static_cast<uint8_t>(arg);
}

uint8_t ConsoleLockFlags() {
  char leds = 0;
  if (State().fd < 0 || ioctl(State().fd, KDGKBLED, &leds) != 0) return 0;
  uint8_t flags = 0;
  if (leds & K_SCROLLLOCK) flags |= kScrollLock;
  if (leds & K_NUMLOCK) flags |= kNumLock;
  if (leds & K_CAPSLOCK) flags |= kCapsLock;
  return flags;
}

}  // namespace tarno::platform
