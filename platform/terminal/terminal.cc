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
  char leave[160] = {};
  size_t leave_len = 0;
};

TerminalState g_term;
volatile sig_atomic_t g_raw_active = 0;
// Lock-free, so the handlers may set bits and the loop take them without masking.
std::atomic<uint32_t> g_pending_signals{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free);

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
  tcsetattr(g_term.fd, TCSAFLUSH, &g_term.raw);
  WriteAll(g_term.fd, g_term.enter, g_term.enter_len);
  g_raw_active = 1;
}

void Wake() {
  const char b = 1;
  if (g_term.wake_write >= 0) {
    [[maybe_unused]] ssize_t r = write(g_term.wake_write, &b, 1);
  }
}

void OnHangup(int) {
  g_pending_signals.fetch_or(kSignalHangup);
  Wake();
}

void OnResize(int) {
  g_pending_signals.fetch_or(kSignalResize);
  Wake();
}

void OnContinue(int) {
  const int saved_errno = errno;
  if (g_term.fd >= 0 && !g_raw_active) EnterRaw();
  g_pending_signals.fetch_or(kSignalResume);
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
  if (g_term.fd >= 0 && !g_raw_active) EnterRaw();
  g_pending_signals.fetch_or(kSignalResume);
  Wake();
  errno = saved_errno;
}

void OnFatal(int sig) {
  RestoreTerminal();
  signal(sig, SIG_DFL);
  raise(sig);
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
  if (g_term.fd >= 0) return true;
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
  g_term.fd = fd;
  g_term.wake_read = pipe_fds[0];
  g_term.wake_write = pipe_fds[1];
  g_term.saved = saved;
  g_term.raw = saved;
  cfmakeraw(&g_term.raw);
  g_term.raw.c_cc[VMIN] = 0;
  g_term.raw.c_cc[VTIME] = 0;
  g_term.mouse = setup.mouse;

  // Alternate screen, autowrap off, keys with modifiers reported, then the mouse.
  Append(g_term.enter, sizeof g_term.enter, &g_term.enter_len, "\x1b[?1049h\x1b[?7l");
  if (!setup.linux_console)
    Append(g_term.enter, sizeof g_term.enter, &g_term.enter_len, "\x1b[>4;1m");
  if (setup.mouse)
    Append(g_term.enter, sizeof g_term.enter, &g_term.enter_len, "\x1b[?1003h\x1b[?1006h");

  if (setup.mouse)
    Append(g_term.leave, sizeof g_term.leave, &g_term.leave_len, "\x1b[?1006l\x1b[?1003l");
  if (!setup.linux_console) {
    Append(g_term.leave, sizeof g_term.leave, &g_term.leave_len, "\x1b[>4;0m\x1b[0 q");
  } else {
    Append(g_term.leave, sizeof g_term.leave, &g_term.leave_len, "\x1b[?0c");
  }
  Append(g_term.leave, sizeof g_term.leave, &g_term.leave_len,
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
  if (g_term.fd < 0 || !g_raw_active) return;
  g_raw_active = 0;
  WriteAll(g_term.fd, g_term.leave, g_term.leave_len);
  if (g_term.mouse) {
    // Reports already on their way arrive shortly after reporting is switched off.
    timespec pause{0, 30 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  tcsetattr(g_term.fd, TCSAFLUSH, &g_term.saved);
}

int TerminalFd() { return g_term.fd; }
int TerminalWakeFd() { return g_term.wake_read; }

bool TerminalSize(int* cols, int* rows) {
  winsize ws{};
  if (g_term.fd < 0 || ioctl(g_term.fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) {
    return false;
  }
  *cols = ws.ws_col;
  *rows = ws.ws_row;
  return true;
}

void TerminalWrite(std::string_view bytes) {
  if (g_term.fd >= 0) WriteAll(g_term.fd, bytes.data(), bytes.size());
}

uint32_t TakeTerminalSignals() { return g_pending_signals.exchange(0); }

void DrainTerminalWake() {
  char drain[64];
  while (g_term.wake_read >= 0 && read(g_term.wake_read, drain, sizeof drain) > 0) {
  }
}

uint8_t ConsoleShiftState() {
  char arg = 6;  // TIOCLINUX subcode: shift state
  if (g_term.fd < 0 || ioctl(g_term.fd, TIOCLINUX, &arg) != 0) return 0;
  return static_cast<uint8_t>(arg);
}

uint8_t ConsoleLockFlags() {
  char leds = 0;
  if (g_term.fd < 0 || ioctl(g_term.fd, KDGKBLED, &leds) != 0) return 0;
  uint8_t flags = 0;
  if (leds & K_SCROLLLOCK) flags |= kScrollLock;
  if (leds & K_NUMLOCK) flags |= kNumLock;
  if (leds & K_CAPSLOCK) flags |= kCapsLock;
  return flags;
}

}  // namespace tarno::platform
