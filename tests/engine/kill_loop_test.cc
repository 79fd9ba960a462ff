// Real processes killed with SIGKILL at random moments of a mixed add, change and delete
// workload (crash_workload.cc) that commits after every operation. After each kill the
// files are opened again: the verifier must find them clean, and every operation the log
// says was committed must be there; the one in flight may be there whole or not at all.
// TARNO_KILLS sets the number of kills (500), TARNO_KILL_SEED the seed of the delays.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "engine/journal.h"
#include "tests/engine/engine_test_env.h"
#include "tests/engine/journal_test_env.h"

namespace tarno::engine {
namespace {

using State = std::map<std::string, std::string>;

struct Op {
  char kind = 0;  // A, C or R
  std::string name;
  std::string value;
};

void Apply(State& s, const Op& op) {
  if (op.kind == 'R') {
    s.erase(op.name);
  } else if (op.kind == 'A') {
    s.emplace(op.name, op.value);  // a duplicate name adds nothing
  } else if (s.count(op.name) != 0) {
    s[op.name] = op.value;
  }
}

// Reads the log from `*offset` on: the committed operations are applied to `model`, the
// one in flight (an "I" line without its "D") is returned in *in_flight.
void ReadLog(const std::string& path, std::streamoff* offset, State& model, Op* in_flight,
             bool* has_in_flight, int64_t* committed) {
  std::ifstream in(path);
  in.seekg(*offset);
  std::string line;
  *has_in_flight = false;
  while (std::getline(in, line)) {
    if (in.eof()) break;  // a line without its end is not there yet
    *offset = in.tellg();
    if (line == "D") {
      if (*has_in_flight) {
        Apply(model, *in_flight);
        ++*committed;
      }
      *has_in_flight = false;
      continue;
    }
    std::istringstream fields(line);
    std::string tag;
    Op op;
    std::string kind;
    fields >> tag >> kind >> op.name >> op.value;
    op.kind = kind.empty() ? 0 : kind[0];
    *in_flight = op;
    *has_in_flight = true;
  }
}

TEST(KillLoopTest, NoCommittedOperationIsLostAndNothingIsDamaged) {
  const char* kills_env = std::getenv("TARNO_KILLS");
  const int kills = kills_env != nullptr ? std::atoi(kills_env) : 500;
  const char* seed_env = std::getenv("TARNO_KILL_SEED");
  const unsigned seed = seed_env != nullptr ? static_cast<unsigned>(std::atoi(seed_env))
                                            : static_cast<unsigned>(time(nullptr));
  std::printf("kill loop: seed %u (TARNO_KILL_SEED=%u repeats it)\n", seed, seed);
  std::mt19937 rng(seed);

  char dir_template[] = "/tmp/tarno-kill-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  State model;
  std::streamoff log_offset = 0;
  int64_t checked = 0;
  int64_t committed = 0;
  int lost = 0;
  int damaged = 0;
  int in_flight_kept = 0;
  for (int k = 0; k < kills; ++k) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string seed_text = std::to_string(seed + static_cast<unsigned>(k));
      execl(TARNO_CRASH_WORKLOAD, TARNO_CRASH_WORKLOAD, dir.c_str(), seed_text.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // The first run creates the files and fills them: it is stopped only once it has
    // committed something (however slow the machine); later ones are killed anywhere.
    if (k == 0) {
      struct stat log_stat {};
      for (int wait = 0; wait < 3000; ++wait) {
        if (stat((dir + "/ops.log").c_str(), &log_stat) == 0 && log_stat.st_size > 200) break;
        timespec tick{0, 10 * 1000 * 1000};
        nanosleep(&tick, nullptr);
      }
    } else {
      const long micros = 500 + static_cast<long>(rng() % 15000);
      timespec pause{micros / 1000000, (micros % 1000000) * 1000};
      nanosleep(&pause, nullptr);
    }
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the workload stopped by itself: status " << status;

    Op op;
    bool has_in_flight = false;
    ReadLog(dir + "/ops.log", &log_offset, model, &op, &has_in_flight, &committed);
    FreshEngine();
    RecordSet set;
    set.dir = dir + "/";
    const VerifyResult v = set.Verify();  // recovers first, as the next open would
    if (!v.Ok()) {
      ++damaged;
      ADD_FAILURE() << "kill " << k << ": " << v.Report();
    }
    set.Open();
    ASSERT_TRUE(EngineOk());
    const State state = set.Contents();
    set.Close();
    checked += static_cast<int64_t>(model.size());
    State with = model;
    if (has_in_flight) Apply(with, op);
    if (state == model) {
      continue;
    } else if (has_in_flight && state == with) {
      ++in_flight_kept;
      model = with;
    } else {
      ++lost;
      ADD_FAILURE() << "kill " << k << ": the files do not hold the committed operations";
      model = state;
    }
  }
  std::printf(
      "kill loop: kills %d, operations checked %lld (records compared %lld), in flight "
      "and kept %d, lost: %d, damaged: %d\n",
      kills, static_cast<long long>(committed), static_cast<long long>(checked), in_flight_kept,
      lost, damaged);
  EXPECT_GT(model.size(), 0u);
  if (!HasFailure()) {
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
}

}  // namespace
}  // namespace tarno::engine
