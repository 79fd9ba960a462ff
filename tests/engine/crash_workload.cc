// The workload of the kill test (kill_loop_test.cc), as a program of its own so that it can
// be killed for real: opens (or creates) the record set in DIR, then adds, changes and
// deletes records at random until it is killed, committing after every operation and
// flushing (a checkpoint of the log) after every 40th.
//
// Each operation is logged to DIR/ops.log in two lines, each one write: "I op name value"
// before the operation, "D" once its commit has returned. An operation whose "D" is in
// the log must be in the files; the one in flight may or may not be.
//
//   crash_workload DIR SEED
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/journal.h"
#include "tests/engine/journal_test_env.h"

namespace {

using namespace tarno;

int log_fd = -1;

void Log(const std::string& line) {
  const std::string text = line + "\n";
  if (write(log_fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(4);
}

// A fatal engine error is a failed run: say so and stop without the fatal screen.
void FatalStop() {
  std::fprintf(stderr, "crash_workload: fatal engine error %d\n", engine::EngineErrorLatched());
  _exit(3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: crash_workload DIR SEED\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  const unsigned seed = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
  log_fd = open((dir + "ops.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log_fd < 0) return 2;

  engine::EngineInit();
  engine::SetEngineFatalHook(FatalStop);
  engine::RecordSet set;
  set.dir = dir;
  set.Open();
  if (!engine::EngineOk()) return 2;
  std::vector<std::string> names;
  for (const auto& [name, value] : set.Contents()) names.push_back(name);

  std::mt19937 rng(seed);
  for (int i = 0;; ++i) {
    const int pick = static_cast<int>(rng() % 10);
    const std::string value = "s" + std::to_string(seed) + "-" + std::to_string(i);
    if (names.size() < 40 || (pick < 4 && names.size() < 150)) {
      const std::string name = "N" + std::to_string(seed % 10000) + "-" + std::to_string(i % 1000);
      Log("I A " + name + " " + value);
      if (set.Add(name, value)) names.push_back(name);
    } else if (pick < 7) {
      const std::string& name = names[rng() % names.size()];
      Log("I C " + name + " " + value);
      set.Change(name, value);
    } else {
      const size_t at = rng() % names.size();
      Log("I R " + names[at] + " -");
      set.Remove(names[at]);
      names.erase(names.begin() + static_cast<long>(at));
    }
    engine::CommitEngineFiles();
    if (i % 40 == 39) engine::FlushIndexFile(set.index);
    Log("D");
  }
}
