// tarno-admin benchmark: each command on a set of N records (default 100000), on the
// POSIX file system in a fresh folder under $TMPDIR (default /tmp). The set is made by
// the import itself, from CSV held in memory; the export writes to memory.
//
// One line per command, the time of one run in milliseconds:
//   bench admin case=import n=100000 ms=…    N rows checked, worked out and committed
//   bench admin case=export n=100000 ms=…    every record as CSV
//   bench admin case=verify n=100000 ms=…    the verifier and the record checks
//   bench admin case=rebuild n=100000 ms=…   a new index from the data file
// Target: each under 1 s.
//
// Usage: admin_bench [--n N]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "admin/batch_front_end.h"
#include "admin/commands.h"
#include "admin/text_io.h"
#include "app/startup.h"
#include "platform/exit.h"

namespace {

using namespace tarno;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

std::string Rows(int n) {
  std::string csv = "NAME,PEAK,M,CHARGE,DIAM,FRICTION,VEL,X,CASELENGTH,SEAT_DEPTH\n";
  char line[128];
  for (int i = 0; i < n; ++i) {
    // Names in a scattered order, as an operator adds them.
    const unsigned key = static_cast<unsigned>(i) * 2654435761u % 1000000007u;
    std::snprintf(line, sizeof line, "LOAD %010u,%.1f,%d,%.1f,0.308,%d,%d,24.0,2.0,0.3\n",
                  key, 45.0 + i % 20, 100 + i % 80, 30.0 + i % 25, i % 3, 2500 + i % 600);
    csv += line;
  }
  return csv;
}

void Report(const char* name, int n, double ms, int code, const admin::StringSink& err) {
  std::printf("bench admin case=%s n=%d ms=%.1f\n", name, n, ms);
  if (code != admin::kExitOk) {
    std::fprintf(stderr, "admin_bench: %s ended with %d: %s", name, code, err.text().c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int n = 100000;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--n") == 0) n = std::atoi(argv[i + 1]);
  }
  app::BindStartupTable();
  admin::StartBatchRun("admin_bench", 1);
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path folder = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") /
                                       ("tarno-admin-bench-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  const std::string csv = Rows(n);

  admin::StringSink out, err;
  auto start = Clock::now();
  admin::StringSource source(csv);
  int code = admin::ImportCommand(source, "bench.csv", folder.string(), {}, out, err);
  Report("import", n, Ms(start), code, err);

  admin::StringSink exported;
  start = Clock::now();
  code = admin::ExportCommand(folder.string(), {}, exported, err);
  Report("export", n, Ms(start), code, err);

  start = Clock::now();
  code = admin::VerifyCommand(folder.string(), out, err);
  Report("verify", n, Ms(start), code, err);

  start = Clock::now();
  code = admin::RebuildIndexCommand(folder.string(), out, err);
  Report("rebuild", n, Ms(start), code, err);

  std::filesystem::remove_all(folder);
  platform::ExitProgram(0);
}
