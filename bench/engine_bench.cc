// Record engine benchmark: this engine and SQLite side by side in one run, on the same
// data: N unique random 20-character keys with 269-byte records, through four phases
// (bulk insert, random exact lookups reading each record, a full ordered scan reading
// each record, random deletes of half the keys).
//
// Both are durable at the end of each phase. The engine runs single-user, one data file
// and one index, with one flush of both at the end of each phase (each flush commits the
// phase's changes into the journal's log and syncs it, then checkpoints them into the
// files). SQLite holds a rowid table with a UNIQUE index on the key, in WAL mode with
// synchronous=FULL, one transaction per phase and its default cache. Both work on files in one
// fresh directory under $TMPDIR (default /tmp).
//
// One line per size and phase:
//   bench engine n=100000 phase=insert tarno=512345 sqlite=352449 ratio=1.45
//         tarno_us=1.95 sqlite_us=2.84 reads_per_op=1.68 writes_per_op=1.04 depth=4
// (operations per second for both, tarno / sqlite, microseconds per operation for both,
// the engine's record reads and writes per operation as its file layer counts them, and
// the index's depth after the inserts). Targets at n=100000: insert at least 1.3 x SQLite,
// lookup at least 3 x, scan at least 5 x, delete at least 2.5 x, and a lookup at most 2.0
// reads (its leaf page and the record).
//
// Then record commands as the application runs them, each committed on its own (autocommit
// in SQLite, in WAL mode with synchronous=FULL as above, and again with the rollback journal
// and synchronous=FULL): 2 000 adds with their keys,
//   bench engine n=100000 phase=commit-per-op us=150.3 syncs_per_command=1.00
//         sqlite_us=152.2 sqlite_rollback_us=901.7 ratio_wal=1.01 ratio_rollback=6.00
// and 10 000 commands of the application's pattern, adds, changes (find, read, write back)
// and deletes in random order (SQLite's rollback run does 2 000 of the same kind):
//   bench engine phase=command-mix n=100000 us_per_command=180.4 syncs_per_command=1.00
//         sqlite_us_per_command=190.3 sqlite_rollback_us_per_command=950.9 ratio_wal=1.05
//         ratio_rollback=5.27
// (the engine's syncs are fdatasync and directory syncs, counted at its file system; the
// ratios are SQLite's time over this engine's, in WAL mode and with the rollback journal).
// Targets: one sync a command, ratio_wal at least 1 and ratio_rollback at least 3.
//
// Each engine runs in a child process of its own, started from the same point once the data
// are made. Last, the memory of each engine's run: the peak resident size of its process,
// and how far its anonymous memory grew above where it started, looked at at the end of
// every phase and batch of commands:
//   bench engine n=100000 phase=memory tarno_peak_rss_mb=120.3 tarno_anon_mb=30.1
//         sqlite_peak_rss_mb=60.2 sqlite_anon_mb=2.9
//
// Usage: engine_bench [--n N]   (without --n: 10000, 100000 and 1000000)
#include <errno.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "engine/data_file_internal.h"
#include "engine/engine.h"
#include "engine/index_file.h"
#include "engine/index_file_internal.h"
#include "engine/journal.h"
#include "platform/exit.h"
#include "platform/files/file_system.h"
#include "platform/testing/fault_file_system.h"
#include "screen/keyboard.h"

namespace tarno::engine {
namespace {

constexpr uint16_t kRecordSize = 269;
constexpr uint8_t kKeyLength = 20;
// Adds committed one by one, each engine (and SQLite once more with its rollback journal).
constexpr size_t kCommitCommands = 2000;
// Commands of the mix; SQLite's rollback journal, four syncs a command, does fewer.
constexpr size_t kMixCommands = 10000;
constexpr size_t kRollbackMixCommands = 2000;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// One record command of the mix, on the key d.keys[key].
struct Command {
  enum Kind { kAdd, kChange, kDelete } kind;
  size_t key;
};

struct Data {
  std::vector<std::string> keys;             // the first n are inserted, then fresh ones for adds
  std::vector<size_t> lookup_order;          // a random permutation of the first n
  std::vector<size_t> delete_order;          // half of them, random order
  std::vector<size_t> commit_adds;           // deleted keys added again, one a command
  std::vector<Command> mix;                  // the command mix after those adds
  std::vector<size_t> rollback_commit_adds;  // SQLite alone, with its rollback journal
  std::vector<Command> rollback_mix;
};

// `count` commands valid on the keys `present` (which they then change), adds taking the
// fresh keys from *next_fresh on.
std::vector<Command> MakeMix(size_t count, std::vector<size_t>* present, size_t* next_fresh,
                             std::mt19937& rng) {
  std::vector<Command> out;
  out.reserve(count);
  while (out.size() < count) {
    const auto kind = present->empty() ? Command::kAdd : static_cast<Command::Kind>(rng() % 3);
    if (kind == Command::kAdd) {
      out.push_back({kind, *next_fresh});
      present->push_back((*next_fresh)++);
      continue;
    }
    const size_t at = rng() % present->size();
    out.push_back({kind, (*present)[at]});
    if (kind == Command::kDelete) {
      (*present)[at] = present->back();
      present->pop_back();
    }
  }
  return out;
}

Data MakeData(size_t n, uint32_t seed) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> pick(0, sizeof kAlphabet - 2);
  Data d;
  const size_t total = n + kMixCommands + kRollbackMixCommands;
  std::unordered_set<std::string> seen;
  seen.reserve(total * 2);
  while (d.keys.size() < total) {
    std::string key(kKeyLength, ' ');
    for (char& c : key) c = kAlphabet[pick(rng)];
    if (seen.insert(key).second) d.keys.push_back(key);
  }
  d.lookup_order.resize(n);
  for (size_t i = 0; i < n; ++i) d.lookup_order[i] = i;
  std::shuffle(d.lookup_order.begin(), d.lookup_order.end(), rng);
  d.delete_order = d.lookup_order;
  std::shuffle(d.delete_order.begin(), d.delete_order.end(), rng);
  d.delete_order.resize(n / 2);

  std::vector<bool> deleted(n, false);
  for (size_t i : d.delete_order) deleted[i] = true;
  std::vector<size_t> present;
  for (size_t i = 0; i < n; ++i) {
    if (!deleted[i]) present.push_back(i);
  }
  const size_t adds = std::min(kCommitCommands, d.delete_order.size() / 2);
  d.commit_adds.assign(d.delete_order.begin(), d.delete_order.begin() + adds);
  present.insert(present.end(), d.commit_adds.begin(), d.commit_adds.end());
  size_t next_fresh = n;
  d.mix = MakeMix(kMixCommands, &present, &next_fresh, rng);
  d.rollback_commit_adds.assign(d.delete_order.begin() + adds, d.delete_order.begin() + 2 * adds);
  present.insert(present.end(), d.rollback_commit_adds.begin(), d.rollback_commit_adds.end());
  d.rollback_mix = MakeMix(kRollbackMixCommands, &present, &next_fresh, rng);
  return d;
}

// The record image of a key: status field 0, the key, then a filler that a change alters.
class RecordImage {
 public:
  RecordImage() : bytes_(kRecordSize, '\0') {
    for (size_t j = 4 + kKeyLength; j < bytes_.size(); ++j) {
      bytes_[j] = static_cast<char>('a' + j % 26);
    }
  }
  const char* For(const std::string& key) {
    std::memcpy(bytes_.data() + 4, key.data(), kKeyLength);
    return bytes_.data();
  }
  const char* Changed(const std::string& key) {
    ++bytes_[kRecordSize - 1];
    return For(key);
  }

 private:
  std::string bytes_;
};

// The process's memory over one engine's run: the peak resident size (the kernel's
// high-water mark, reset at the start) and the anonymous memory's growth, sampled.
class MemoryWatch {
 public:
  void Start() {
    std::ofstream("/proc/self/clear_refs") << "5";
    anon_start_kb_ = StatusKb("RssAnon:");
    anon_peak_kb_ = anon_start_kb_;
  }
  void Sample() { anon_peak_kb_ = std::max(anon_peak_kb_, StatusKb("RssAnon:")); }
  double PeakRssMb() const { return static_cast<double>(StatusKb("VmHWM:")) / 1024.0; }
  double AnonMb() const { return static_cast<double>(anon_peak_kb_ - anon_start_kb_) / 1024.0; }

 private:
  static long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind(field, 0) == 0)
        return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    }
    return 0;
  }
  long anon_start_kb_ = 0;
  long anon_peak_kb_ = 0;
};

struct PhaseResult {
  double ops_per_s = 0;
  double reads_per_op = 0;
  double writes_per_op = 0;
};

enum Phase { kInsert, kLookup, kScan, kDelete, kPhaseCount };
constexpr const char* kPhaseNames[] = {"insert", "lookup", "scan", "delete"};

// The record commands, each engine: microseconds per command and, for this engine,
// syncs per command.
struct CommandResult {
  double commit_us = 0;
  double commit_syncs = 0;
  double mix_us = 0;
  double mix_syncs = 0;
  double rollback_commit_us = 0;  // SQLite with its rollback journal
  double rollback_mix_us = 0;
};

struct EngineRun {
  PhaseResult phases[kPhaseCount];
  CommandResult commands;
  int depth = 0;
  double peak_rss_mb = 0;
  double anon_mb = 0;
};

// Volatile sink so the compiler keeps the reads.
volatile uint64_t sink = 0;

[[noreturn]] void Die(const char* what) {
  std::fprintf(stderr, "engine_bench: %s\n", what);
  std::exit(1);
}

// --- This engine ---

// Levels from the root to the leaves.
int TreeDepth(IndexFile& index) {
  int depth = 0;
  for (int32_t page = index.root_page; page != 0 && depth < kPathLevels; ++depth) {
    const PageImage* image = FetchPage(index, page);
    if (image == nullptr) Die("engine page unreadable");
    page = LeftChild(*image);
  }
  return depth;
}

class EngineCommands {
 public:
  EngineCommands(DataFile& data, IndexFile& index) : data_(data), index_(index) {}

  void Add(const std::string& name) {
    int32_t number = 0;
    AddRecord(data_, &number, image_.For(name));
    SetKey(name);
    InsertKey(index_, number, key_);
    if (!EngineOk()) Die("engine add failed");
  }
  void Change(const std::string& name) {
    SetKey(name);
    int32_t ref = 0;
    FindExactKey(index_, &ref, key_);
    if (!EngineOk()) Die("engine change missed");
    ReadRecord(data_, ref, record_);
    sink = sink + static_cast<uint8_t>(record_[kRecordSize - 1]);
    WriteRecord(data_, ref, image_.Changed(name));
  }
  void Delete(const std::string& name) {
    SetKey(name);
    int32_t ref = 0;
    RemoveKey(index_, &ref, key_);
    if (!EngineOk()) Die("engine delete missed");
    DeleteRecord(data_, ref);
  }

 private:
  void SetKey(const std::string& name) { std::memcpy(key_, name.c_str(), kKeyLength + 1); }

  DataFile& data_;
  IndexFile& index_;
  RecordImage image_;
  char key_[kKeyLength + 1] = {};
  char record_[kRecordSize] = {};
};

// Runs `body` once per command, each committed, under a file system that counts the syncs;
// microseconds and syncs per command.
template <typename Body>
void CommittedCommands(size_t count, double* us, double* syncs, Body body) {
  platform::FaultFileSystem counting(platform::CurrentFileSystem());
  platform::FileSystem* previous = platform::SetFileSystem(&counting);
  const auto start = Clock::now();
  for (size_t c = 0; c < count; ++c) {
    body(c);
    CommitEngineFiles();
  }
  const double commands = static_cast<double>(std::max<size_t>(count, 1));
  *us = Seconds(start) * 1e6 / commands;
  *syncs = static_cast<double>(counting.Count(platform::FaultOp::kSync) +
                               counting.Count(platform::FaultOp::kCommit) +
                               counting.Count(platform::FaultOp::kSyncDir)) /
           commands;
  platform::SetFileSystem(previous == platform::PosixFileSystem() ? nullptr : previous);
}

void RunEngine(const Data& d, const std::string& dir, EngineRun* out) {
  MemoryWatch memory;
  memory.Start();
  const std::string data_name = dir + "/BENCH.DAT";
  const std::string index_name = dir + "/BENCH.K1";
  DataFile data;
  IndexFile index;
  CreateDataFile(data, data_name.c_str(), kRecordSize);
  CreateIndexFile(index, index_name.c_str(), kKeyLength, false);
  if (!EngineOk()) Die("cannot create the engine files");
  std::string record(kRecordSize, '\0');
  RecordImage image;
  char key[kKeyLength + 1];
  const size_t n = d.lookup_order.size();

  auto measure = [&](Phase phase, size_t ops, auto body) {
    ResetEngineTransferCounts();
    const auto start = Clock::now();
    body();
    memory.Sample();
    FlushDataFile(data);
    FlushIndexFile(index);
    const double s = Seconds(start);
    memory.Sample();
    const TransferCounts c = EngineTransferCounts();
    out->phases[phase].ops_per_s = static_cast<double>(ops) / s;
    out->phases[phase].reads_per_op = static_cast<double>(c.reads) / static_cast<double>(ops);
    out->phases[phase].writes_per_op = static_cast<double>(c.writes) / static_cast<double>(ops);
  };

  measure(kInsert, n, [&] {
    for (size_t i = 0; i < n; ++i) {
      int32_t number = 0;
      AddRecord(data, &number, image.For(d.keys[i]));
      std::memcpy(key, d.keys[i].c_str(), kKeyLength + 1);
      InsertKey(index, number, key);
      if (!EngineOk()) Die("engine insert failed");
    }
  });
  out->depth = TreeDepth(index);
  measure(kLookup, n, [&] {
    for (size_t i : d.lookup_order) {
      std::memcpy(key, d.keys[i].c_str(), kKeyLength + 1);
      int32_t ref = 0;
      FindExactKey(index, &ref, key);
      if (!EngineOk()) Die("engine lookup missed");
      ReadRecord(data, ref, record.data());
      sink = sink + static_cast<uint8_t>(record[4 + kKeyLength]);
    }
  });
  measure(kScan, n, [&] {
    ResetKeyPosition(index);
    size_t seen = 0;
    int32_t ref = 0;
    for (ReadNextKey(index, &ref, key); EngineOk(); ReadNextKey(index, &ref, key)) {
      ReadRecord(data, ref, record.data());
      sink = sink + static_cast<uint8_t>(record[4 + kKeyLength]);
      ++seen;
    }
    if (seen != n) Die("engine scan saw the wrong number of keys");
  });
  measure(kDelete, d.delete_order.size(), [&] {
    for (size_t i : d.delete_order) {
      std::memcpy(key, d.keys[i].c_str(), kKeyLength + 1);
      int32_t ref = 0;
      RemoveKey(index, &ref, key);
      if (!EngineOk()) Die("engine delete missed");
      DeleteRecord(data, ref);
    }
  });

  EngineCommands commands(data, index);
  CommandResult& r = out->commands;
  CommittedCommands(d.commit_adds.size(), &r.commit_us, &r.commit_syncs,
                    [&](size_t c) { commands.Add(d.keys[d.commit_adds[c]]); });
  memory.Sample();
  CommittedCommands(d.mix.size(), &r.mix_us, &r.mix_syncs, [&](size_t c) {
    const Command& command = d.mix[c];
    const std::string& name = d.keys[command.key];
    switch (command.kind) {
      case Command::kAdd:
        commands.Add(name);
        break;
      case Command::kChange:
        commands.Change(name);
        break;
      case Command::kDelete:
        commands.Delete(name);
        break;
    }
    if (c % 1000 == 0) memory.Sample();
  });
  CloseIndexFile(index);
  CloseDataFile(data);
  memory.Sample();
  out->peak_rss_mb = memory.PeakRssMb();
  out->anon_mb = memory.AnonMb();
  unlink(data_name.c_str());
  unlink(index_name.c_str());
}

// --- SQLite ---

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "engine_bench: sqlite: %s: %s\n", sql, error ? error : "?");
    std::exit(1);
  }
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) Die(sqlite3_errmsg(db));
  return stmt;
}

// The three record commands as statements, each run on its own (in autocommit unless a
// transaction is open).
class SqliteCommands {
 public:
  explicit SqliteCommands(sqlite3* db)
      : db_(db),
        insert_(Prepare(db, "INSERT INTO t(key, data) VALUES(?1, ?2)")),
        update_(Prepare(db, "UPDATE t SET data = ?2 WHERE key = ?1")),
        delete_(Prepare(db, "DELETE FROM t WHERE key = ?1")) {}
  ~SqliteCommands() {
    sqlite3_finalize(insert_);
    sqlite3_finalize(update_);
    sqlite3_finalize(delete_);
  }
  SqliteCommands(const SqliteCommands&) = delete;
  SqliteCommands& operator=(const SqliteCommands&) = delete;

  void Add(const std::string& key) { Run(insert_, key, image_.For(key), "sqlite insert failed"); }
  void Change(const std::string& key) {
    Run(update_, key, image_.Changed(key), "sqlite update missed");
  }
  void Delete(const std::string& key) { Run(delete_, key, nullptr, "sqlite delete missed"); }
  void Do(const Command& command, const std::string& key) {
    switch (command.kind) {
      case Command::kAdd:
        Add(key);
        break;
      case Command::kChange:
        Change(key);
        break;
      case Command::kDelete:
        Delete(key);
        break;
    }
  }

 private:
  void Run(sqlite3_stmt* stmt, const std::string& key, const char* record, const char* failure) {
    sqlite3_bind_text(stmt, 1, key.data(), kKeyLength, SQLITE_STATIC);
    if (record != nullptr) sqlite3_bind_blob(stmt, 2, record, kRecordSize, SQLITE_STATIC);
    if (sqlite3_step(stmt) != SQLITE_DONE || sqlite3_changes(db_) != 1) Die(failure);
    sqlite3_reset(stmt);
  }

  sqlite3* db_;
  sqlite3_stmt* insert_;
  sqlite3_stmt* update_;
  sqlite3_stmt* delete_;
  RecordImage image_;
};

// Microseconds per command of `count` calls of `body`.
template <typename Body>
double PerCommandUs(size_t count, Body body) {
  const auto start = Clock::now();
  for (size_t c = 0; c < count; ++c) body(c);
  return Seconds(start) * 1e6 / static_cast<double>(std::max<size_t>(count, 1));
}

void RunSqlite(const Data& d, const std::string& dir, EngineRun* out) {
  MemoryWatch memory;
  memory.Start();
  const std::string path = dir + "/bench.sqlite";
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) Die("cannot open the sqlite file");
  Exec(db, "PRAGMA journal_mode=WAL");
  Exec(db, "PRAGMA synchronous=FULL");
  Exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE, data BLOB)");
  RecordImage image;
  const size_t n = d.lookup_order.size();

  auto measure = [&](Phase phase, size_t ops, auto body) {
    const auto start = Clock::now();
    Exec(db, "BEGIN");
    body();
    memory.Sample();
    Exec(db, "COMMIT");
    out->phases[phase].ops_per_s = static_cast<double>(ops) / Seconds(start);
    memory.Sample();
  };

  measure(kInsert, n, [&] {
    sqlite3_stmt* ins = Prepare(db, "INSERT INTO t(key, data) VALUES(?1, ?2)");
    for (size_t i = 0; i < n; ++i) {
      sqlite3_bind_text(ins, 1, d.keys[i].data(), kKeyLength, SQLITE_STATIC);
      sqlite3_bind_blob(ins, 2, image.For(d.keys[i]), kRecordSize, SQLITE_STATIC);
      if (sqlite3_step(ins) != SQLITE_DONE) Die("sqlite insert failed");
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
  });
  measure(kLookup, n, [&] {
    sqlite3_stmt* sel = Prepare(db, "SELECT data FROM t WHERE key = ?1");
    for (size_t i : d.lookup_order) {
      sqlite3_bind_text(sel, 1, d.keys[i].data(), kKeyLength, SQLITE_STATIC);
      if (sqlite3_step(sel) != SQLITE_ROW) Die("sqlite lookup missed");
      const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(sel, 0));
      sink = sink + blob[4 + kKeyLength];
      sqlite3_reset(sel);
    }
    sqlite3_finalize(sel);
  });
  measure(kScan, n, [&] {
    sqlite3_stmt* scan = Prepare(db, "SELECT key, data FROM t ORDER BY key");
    size_t seen = 0;
    while (sqlite3_step(scan) == SQLITE_ROW) {
      const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(scan, 1));
      sink = sink + blob[4 + kKeyLength] + sqlite3_column_bytes(scan, 0);
      ++seen;
    }
    sqlite3_finalize(scan);
    if (seen != n) Die("sqlite scan saw the wrong number of rows");
  });
  measure(kDelete, d.delete_order.size(), [&] {
    sqlite3_stmt* del = Prepare(db, "DELETE FROM t WHERE key = ?1");
    for (size_t i : d.delete_order) {
      sqlite3_bind_text(del, 1, d.keys[i].data(), kKeyLength, SQLITE_STATIC);
      if (sqlite3_step(del) != SQLITE_DONE || sqlite3_changes(db) != 1) {
        Die("sqlite delete missed");
      }
      sqlite3_reset(del);
    }
    sqlite3_finalize(del);
  });

  CommandResult& r = out->commands;
  {
    SqliteCommands commands(db);
    r.commit_us = PerCommandUs(d.commit_adds.size(),
                               [&](size_t c) { commands.Add(d.keys[d.commit_adds[c]]); });
    r.mix_us = PerCommandUs(d.mix.size(), [&](size_t c) {
      commands.Do(d.mix[c], d.keys[d.mix[c].key]);
      if (c % 1000 == 0) memory.Sample();
    });
  }
  Exec(db, "PRAGMA journal_mode=DELETE");
  {
    SqliteCommands commands(db);
    r.rollback_commit_us = PerCommandUs(d.rollback_commit_adds.size(), [&](size_t c) {
      commands.Add(d.keys[d.rollback_commit_adds[c]]);
    });
    r.rollback_mix_us = PerCommandUs(d.rollback_mix.size(), [&](size_t c) {
      commands.Do(d.rollback_mix[c], d.keys[d.rollback_mix[c].key]);
    });
  }
  memory.Sample();
  sqlite3_close(db);
  out->peak_rss_mb = memory.PeakRssMb();
  out->anon_mb = memory.AnonMb();
  unlink(path.c_str());
  unlink((path + "-wal").c_str());
  unlink((path + "-shm").c_str());
  unlink((path + "-journal").c_str());
}

// Runs one engine's part in a child process and returns what it measured: each engine's
// memory is then its own, from the same start (the data made before), and nothing either
// leaves behind (heap, mappings) counts for the other.
template <typename Run>
EngineRun InChild(Run run) {
  static_assert(std::is_trivially_copyable_v<EngineRun>);
  std::fflush(nullptr);
  int fds[2];
  if (pipe(fds) != 0) Die("cannot make a pipe");
  const pid_t pid = fork();
  if (pid < 0) Die("cannot start a child process");
  if (pid == 0) {
    close(fds[0]);
    EngineRun r;
    run(&r);
    const bool sent = write(fds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    _exit(sent ? 0 : 1);
  }
  close(fds[1]);
  EngineRun r;
  size_t got = 0;
  while (got < sizeof r) {
    const ssize_t n = read(fds[0], reinterpret_cast<char*>(&r) + got, sizeof r - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (got != sizeof r || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Die("an engine's run failed");
  }
  return r;
}

void RunSize(size_t n) {
  const char* tmp = getenv("TMPDIR");
  std::string dir =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tarno-bench-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) Die("cannot make a directory for the files");
  const Data d = MakeData(n, 20261222u + static_cast<uint32_t>(n));
  const EngineRun tarno = InChild([&](EngineRun* r) { RunEngine(d, dir, r); });
  const EngineRun sqlite = InChild([&](EngineRun* r) { RunSqlite(d, dir, r); });
  rmdir(dir.c_str());
  for (int p = 0; p < kPhaseCount; ++p) {
    const PhaseResult& t = tarno.phases[p];
    const PhaseResult& s = sqlite.phases[p];
    std::printf(
        "bench engine n=%zu phase=%s tarno=%.0f sqlite=%.0f ratio=%.2f tarno_us=%.3f "
        "sqlite_us=%.3f reads_per_op=%.2f writes_per_op=%.2f depth=%d\n",
        n, kPhaseNames[p], t.ops_per_s, s.ops_per_s, t.ops_per_s / s.ops_per_s, 1e6 / t.ops_per_s,
        1e6 / s.ops_per_s, t.reads_per_op, t.writes_per_op, tarno.depth);
  }
  const CommandResult& tc = tarno.commands;
  const CommandResult& sc = sqlite.commands;
  // Ratios of the commands are SQLite's time over this engine's: above 1, this engine is faster.
  std::printf(
      "bench engine n=%zu phase=commit-per-op us=%.1f syncs_per_command=%.2f sqlite_us=%.1f "
      "sqlite_rollback_us=%.1f ratio_wal=%.2f ratio_rollback=%.2f\n",
      n, tc.commit_us, tc.commit_syncs, sc.commit_us, sc.rollback_commit_us,
      sc.commit_us / tc.commit_us, sc.rollback_commit_us / tc.commit_us);
  std::printf(
      "bench engine phase=command-mix n=%zu us_per_command=%.1f syncs_per_command=%.2f "
      "sqlite_us_per_command=%.1f sqlite_rollback_us_per_command=%.1f ratio_wal=%.2f "
      "ratio_rollback=%.2f\n",
      n, tc.mix_us, tc.mix_syncs, sc.mix_us, sc.rollback_mix_us, sc.mix_us / tc.mix_us,
      sc.rollback_mix_us / tc.mix_us);
  std::printf(
      "bench engine n=%zu phase=memory tarno_peak_rss_mb=%.1f tarno_anon_mb=%.1f "
      "sqlite_peak_rss_mb=%.1f sqlite_anon_mb=%.1f\n",
      n, tarno.peak_rss_mb, tarno.anon_mb, sqlite.peak_rss_mb, sqlite.anon_mb);
  std::fflush(stdout);
}

}  // namespace
}  // namespace tarno::engine

int main(int argc, char** argv) {
  std::vector<size_t> sizes = {10000, 100000, 1000000};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--n") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const unsigned long long n = std::strtoull(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || n < 1 || n > 100000000ull) {
        std::fprintf(stderr, "engine_bench: --n wants a count from 1 to 100000000\n");
        return 2;
      }
      sizes = {static_cast<size_t>(n)};
    } else {
      std::fprintf(stderr, "usage: engine_bench [--n N]\n");
      return 2;
    }
  }
  // The engine's fatal screen reads its key through the keyboard layer.
  tarno::screen::KeyboardModuleWork();
  tarno::engine::EngineInit();
  for (size_t n : sizes) tarno::engine::RunSize(n);
  return 0;
}
