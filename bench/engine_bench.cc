// Record engine benchmark: this engine and SQLite side by side in one run, on the same
// data: N unique random 20-character keys with 269-byte records, through four phases
// (bulk insert, random exact lookups reading each record, a full ordered scan reading
// each record, random deletes of half the keys).
//
// The engine runs single-user, one data file and one index, with one flush of both at the
// end of each phase (each flush commits: the phase's changes go through the journal). SQLite holds
// a rowid table with a UNIQUE index on the key, journal_mode=OFF, synchronous=OFF, one transaction
// per phase and its default cache. Both work on files in one fresh directory under $TMPDIR (default
// /tmp).
//
// One line per size and phase:
//   bench engine n=100000 phase=insert tarno=512345 sqlite=352449 ratio=1.45
//         reads_per_op=1.68 writes_per_op=1.04
// (operations per second for both, tarno / sqlite, and the engine's record reads and
// writes per operation as its file layer counts them). Targets at n=100000: insert at
// least 1.3 x SQLite, lookup and delete at least 2 x, scan at least 2.5 x, and a lookup
// at most 3.0 reads (2.0 pages and the record).
//
// Then the cost of a durable record command: 300 adds with their keys, each committed on
// its own as the application commits (journal, files, at most three syncs), in
// microseconds per command:
//   bench engine n=100000 phase=commit-per-op us=2150.3
//
// Usage: engine_bench [--n N]   (without --n: 10000, 100000 and 1000000)
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/data_file_internal.h"
#include "engine/engine.h"
#include "engine/index_file.h"
#include "engine/journal.h"
#include "platform/exit.h"
#include "platform/files/file_system.h"
#include "screen/keyboard.h"

namespace tarno::engine {
namespace {

constexpr uint16_t kRecordSize = 269;
constexpr uint8_t kKeyLength = 20;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

struct Data {
  std::vector<std::string> keys;     // insertion order
  std::vector<size_t> lookup_order;  // a random permutation
  std::vector<size_t> delete_order;  // half of the keys, random order
};

Data MakeData(size_t n, uint32_t seed) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> pick(0, sizeof kAlphabet - 2);
  Data d;
  std::unordered_set<std::string> seen;
  seen.reserve(n * 2);
  while (d.keys.size() < n) {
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
  return d;
}

// The record image of a key: status field 0, the key, then a fixed filler.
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

 private:
  std::string bytes_;
};

struct PhaseResult {
  double ops_per_s = 0;
  double reads_per_op = 0;
  double writes_per_op = 0;
};

enum Phase { kInsert, kLookup, kScan, kDelete, kPhaseCount };
constexpr const char* kPhaseNames[] = {"insert", "lookup", "scan", "delete"};

// Volatile sink so the compiler keeps the reads.
volatile uint64_t sink = 0;

[[noreturn]] void Die(const char* what) {
  std::fprintf(stderr, "engine_bench: %s\n", what);
  std::exit(1);
}

// --- This engine ---

// Record commands committed one by one after the four phases.
constexpr size_t kCommitCommands = 300;

void RunEngine(const Data& d, const std::string& dir, PhaseResult out[kPhaseCount],
               double* commit_us) {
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
  const size_t n = d.keys.size();

  auto measure = [&](Phase phase, size_t ops, auto body) {
    ResetEngineTransferCounts();
    const auto start = Clock::now();
    body();
    FlushDataFile(data);
    FlushIndexFile(index);
    const double s = Seconds(start);
    const TransferCounts c = EngineTransferCounts();
    out[phase].ops_per_s = static_cast<double>(ops) / s;
    out[phase].reads_per_op = static_cast<double>(c.reads) / static_cast<double>(ops);
    out[phase].writes_per_op = static_cast<double>(c.writes) / static_cast<double>(ops);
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
  // Record commands as the application runs them: an add and its key, then a commit,
  // which makes the command durable (journal, files, at most three syncs).
  const size_t commands = std::min<size_t>(kCommitCommands, n);
  const auto start = Clock::now();
  for (size_t c = 0; c < commands; ++c) {
    int32_t number = 0;
    std::string name = d.keys[d.delete_order[c % d.delete_order.size()]];
    AddRecord(data, &number, image.For(name));
    std::memcpy(key, name.c_str(), kKeyLength + 1);
    InsertKey(index, number, key);
    if (!EngineOk()) Die("engine insert of a deleted key failed");
    CommitEngineFiles();
  }
  *commit_us = Seconds(start) * 1e6 / static_cast<double>(commands);
  CloseIndexFile(index);
  CloseDataFile(data);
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

void RunSqlite(const Data& d, const std::string& dir, PhaseResult out[kPhaseCount]) {
  const std::string path = dir + "/bench.sqlite";
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) Die("cannot open the sqlite file");
  Exec(db, "PRAGMA journal_mode=OFF");
  Exec(db, "PRAGMA synchronous=OFF");
  Exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE, data BLOB)");
  RecordImage image;
  const size_t n = d.keys.size();

  auto measure = [&](Phase phase, size_t ops, auto body) {
    const auto start = Clock::now();
    Exec(db, "BEGIN");
    body();
    Exec(db, "COMMIT");
    out[phase].ops_per_s = static_cast<double>(ops) / Seconds(start);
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
  sqlite3_close(db);
  unlink(path.c_str());
}

void RunSize(size_t n) {
  const char* tmp = getenv("TMPDIR");
  std::string dir =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tarno-bench-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) Die("cannot make a directory for the files");
  const Data d = MakeData(n, 20261222u + static_cast<uint32_t>(n));
  PhaseResult tarno[kPhaseCount], sqlite[kPhaseCount];
  double commit_us = 0;
  RunEngine(d, dir, tarno, &commit_us);
  RunSqlite(d, dir, sqlite);
  rmdir(dir.c_str());
  for (int p = 0; p < kPhaseCount; ++p) {
    std::printf(
        "bench engine n=%zu phase=%s tarno=%.0f sqlite=%.0f ratio=%.2f reads_per_op=%.2f "
        "writes_per_op=%.2f\n",
        n, kPhaseNames[p], tarno[p].ops_per_s, sqlite[p].ops_per_s,
        tarno[p].ops_per_s / sqlite[p].ops_per_s, tarno[p].reads_per_op, tarno[p].writes_per_op);
  }
  std::printf("bench engine n=%zu phase=commit-per-op us=%.1f\n", n, commit_us);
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
