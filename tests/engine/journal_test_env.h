// A small record set for the crash tests: a data file of named records and its index on
// the name, the operations a record command is made of, and the state the files hold as
// the application would read it back.
#ifndef TARNO_TESTS_ENGINE_JOURNAL_TEST_ENV_H_
#define TARNO_TESTS_ENGINE_JOURNAL_TEST_ENV_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/data_file.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/journal.h"
#include "engine/verify.h"

namespace tarno::engine {

inline constexpr uint16_t kSetRecordSize = 32;
inline constexpr uint8_t kSetKeyLength = 10;

// A commit of `regions` for the files of the current folder as they stand: its table gives
// each file a region names as its status record holds it now (a file that cannot be read,
// with no identity).
inline JournalCommit CommitFor(uint32_t sequence, std::vector<JournalRegion> regions) {
  JournalCommit commit;
  commit.sequence = sequence;
  for (const JournalRegion& r : regions) {
    bool listed = false;
    for (const JournalFile& f : commit.files) listed = listed || f.name == r.name;
    if (listed) continue;
    JournalFile f;
    if (!DescribeJournalFile(r.name, &f)) f = JournalFile{r.name, {}};
    commit.files.push_back(f);
  }
  commit.regions = std::move(regions);
  return commit;
}

// The bytes of a log of that one commit.
inline std::string JournalFor(uint32_t sequence, std::vector<JournalRegion> regions) {
  Journal journal;
  journal.salt = 0x5A17;
  journal.commits.push_back(CommitFor(sequence, std::move(regions)));
  return EncodeJournal(journal);
}

// A data file and its index, opened or created together as the application's set is.
struct RecordSet {
  std::string dir;  // "" or ending in '/'
  DataFile data;
  IndexFile index;

  std::string DataName() const { return dir + "SET.DAT"; }
  std::string IndexName() const { return dir + "SET.K1"; }

  // Opens the set; creates it when the data file cannot be opened.
  void Open() {
    OpenDataFile(data, DataName().c_str(), kSetRecordSize);
    if (!EngineOk()) {
      CreateDataFile(data, DataName().c_str(), kSetRecordSize);
      CreateIndexFile(index, IndexName().c_str(), kSetKeyLength, false);
      return;
    }
    OpenIndexFile(index, IndexName().c_str(), kSetKeyLength, false);
  }
  void Close() {
    CloseIndexFile(index);
    CloseDataFile(data);
  }

  // A record: status field 0, the name, then the value.
  static std::string Record(const std::string& name, const std::string& value) {
    std::string r(kSetRecordSize, '\0');
    std::memcpy(r.data() + 4, name.data(), std::min<size_t>(name.size(), kSetKeyLength));
    std::memcpy(r.data() + 4 + kSetKeyLength + 1, value.data(),
                std::min<size_t>(value.size(), kSetRecordSize - 6 - kSetKeyLength));
    return r;
  }

  // The three record commands' engine calls (without their commit).
  bool Add(const std::string& name, const std::string& value) {
    std::string r = Record(name, value);
    int32_t number = 0;
    AddRecord(data, &number, r.data());
    char key[kSetKeyLength + 1] = {};
    std::snprintf(key, sizeof key, "%s", name.c_str());
    InsertKey(index, number, key);
    return EngineOk();
  }
  bool Change(const std::string& name, const std::string& value) {
    char key[kSetKeyLength + 1] = {};
    std::snprintf(key, sizeof key, "%s", name.c_str());
    int32_t ref = 0;
    FindExactKey(index, &ref, key);
    if (!EngineOk()) return false;
    std::string r = Record(name, value);
    WriteRecord(data, ref, r.data());
    return true;
  }
  bool Remove(const std::string& name) {
    char key[kSetKeyLength + 1] = {};
    std::snprintf(key, sizeof key, "%s", name.c_str());
    int32_t ref = 0;
    RemoveKey(index, &ref, key);
    if (!EngineOk()) return false;
    DeleteRecord(data, ref);
    return true;
  }

  // name -> value of every key, by a walk of the index and a read of each record.
  std::map<std::string, std::string> Contents() {
    std::map<std::string, std::string> out;
    ResetKeyPosition(index);
    char key[kSetKeyLength + 1] = {};
    int32_t ref = 0;
    std::string r(kSetRecordSize, '\0');
    for (ReadNextKey(index, &ref, key); EngineOk(); ReadNextKey(index, &ref, key)) {
      ReadRecord(data, ref, r.data());
      out[key] = std::string(r.c_str() + 5 + kSetKeyLength);
    }
    return out;
  }

  VerifyResult Verify() const {
    VerifyOptions o;
    o.data_name = DataName();
    o.data_record_size = kSetRecordSize;
    o.index_name = IndexName();
    o.key_length = kSetKeyLength;
    o.every_record_indexed = true;
    return VerifyFiles(o);
  }
};

inline std::string SetKey(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "K%03d", n);
  return b;
}

}  // namespace tarno::engine

#endif  // TARNO_TESTS_ENGINE_JOURNAL_TEST_ENV_H_
