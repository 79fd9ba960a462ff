// Idle benchmark: the program beside this one, started in a pseudo-terminal of 80 x 25 on a
// fresh data folder under $TMPDIR (default /tmp), is left alone at its main menu. After it
// has settled, the kernel's counters of the process say how often it woke up and how much
// CPU it used over the measured seconds:
//   bench idle seconds=10 wakeups_per_s=1.00 cpu_percent=0.01 target_wakeups_per_s=1
// (wake-ups are the process's voluntary context switches: each return from a blocking
// wait is one; the CPU time is user plus system). Target: at most one wake-up a second,
// for the clock's second, and below 1 % CPU.
//
// Usage: idle_bench [--seconds S]   (default 10)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Time the program is given to start and draw its menu before the count begins.
constexpr int kSettleMs = 3000;

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "idle_bench: %s\n", what.c_str());
  std::exit(1);
}

// The process's voluntary context switches, from /proc/PID/status.
long VoluntarySwitches(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
      return std::strtol(line.c_str() + std::strlen("voluntary_ctxt_switches:"), nullptr, 10);
    }
  }
  Die("no context switch count for the program");
}

// User plus system CPU time of the process in clock ticks, from /proc/PID/stat.
long CpuTicks(pid_t pid) {
  std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
  // The fields after the command name, which ends at the last ')': state is field 3,
  // utime field 14 and stime field 15.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) Die("unreadable /proc stat of the program");
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::strtol(field.c_str(), nullptr, 10);
    if (i == 15) stime = std::strtol(field.c_str(), nullptr, 10);
  }
  return utime + stime;
}

// Reads and drops whatever the program writes to its terminal until `ms` have passed, so
// that it never blocks on a full terminal.
void Drain(int master, int ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  char buf[4096];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return;
    pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) > 0 && read(master, buf, sizeof buf) <= 0) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 10;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atoi(argv[++i]);
      if (seconds < 1 || seconds > 3600) Die("--seconds wants a count from 1 to 3600");
    } else {
      std::fprintf(stderr, "usage: idle_bench [--seconds S]\n");
      return 2;
    }
  }
  const fs::path tarno = fs::absolute(fs::path(argv[0]).parent_path() / "tarno");
  if (!fs::exists(tarno)) Die("no program at " + tarno.string());
  const char* tmp = getenv("TMPDIR");
  const fs::path dir = fs::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") /
                       ("tarno-idle-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);

  winsize size = {};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) Die("forkpty failed");
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    unsetenv("TMUX");
    execl(tarno.c_str(), "tarno", dir.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }

  Drain(master, kSettleMs);
  if (waitpid(pid, nullptr, WNOHANG) != 0) Die("the program ended before it was idle");
  const long switches = VoluntarySwitches(pid);
  const long ticks = CpuTicks(pid);
  const auto start = Clock::now();
  Drain(master, seconds * 1000);
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  const long woke = VoluntarySwitches(pid) - switches;
  const double cpu_s = static_cast<double>(CpuTicks(pid) - ticks) /
                       static_cast<double>(sysconf(_SC_CLK_TCK));

  kill(pid, SIGTERM);
  Drain(master, 200);
  waitpid(pid, nullptr, 0);
  close(master);
  fs::remove_all(dir);

  std::printf(
      "bench idle seconds=%d wakeups_per_s=%.2f cpu_percent=%.2f target_wakeups_per_s=1\n",
      seconds, static_cast<double>(woke) / elapsed, 100.0 * cpu_s / elapsed);
  return 0;
}
