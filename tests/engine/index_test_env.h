// Helpers for the index tests: keys through writable buffers, whole walks, and the
// verifier's verdict as a test result.
#ifndef TARNO_TESTS_ENGINE_INDEX_TEST_ENV_H_
#define TARNO_TESTS_ENGINE_INDEX_TEST_ENV_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/verify.h"

namespace tarno::engine {

// A key buffer as callers hand it over: room for the longest key and more.
struct KeyBuf {
  explicit KeyBuf(const std::string& s = "") { std::snprintf(b, sizeof b, "%s", s.c_str()); }
  char b[96];
};

inline bool Insert(IndexFile& ix, int32_t ref, const std::string& key) {
  KeyBuf k(key);
  InsertKey(ix, ref, k.b);
  return EngineOk();
}

// Removes (key, ref); true when found.
inline bool Remove(IndexFile& ix, const std::string& key, int32_t ref = 0) {
  KeyBuf k(key);
  RemoveKey(ix, &ref, k.b);
  return EngineOk();
}

// Little-endian fields of a file image held in a string, for damaging files on purpose.
inline void Put32(std::string& bytes, size_t offset, int32_t v) {
  EncodeInt32(reinterpret_cast<uint8_t*>(bytes.data()) + offset, v);
}
inline int32_t Get32(const std::string& bytes, size_t offset) {
  return DecodeInt32(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}

using Entry = std::pair<std::string, int32_t>;

// Every key from the first onwards by ReadNextKey.
inline std::vector<Entry> WalkForward(IndexFile& ix) {
  std::vector<Entry> out;
  ResetKeyPosition(ix);
  for (;;) {
    KeyBuf k;
    int32_t ref = 0;
    ReadNextKey(ix, &ref, k.b);
    if (!EngineOk()) break;
    out.emplace_back(k.b, ref);
  }
  return out;
}

// Every key from the last backwards by ReadPreviousKey, returned in ascending order.
inline std::vector<Entry> WalkBackward(IndexFile& ix) {
  std::vector<Entry> out;
  ResetKeyPosition(ix);
  for (;;) {
    KeyBuf k;
    int32_t ref = 0;
    ReadPreviousKey(ix, &ref, k.b);
    if (!EngineOk()) break;
    out.emplace_back(k.b, ref);
  }
  return {out.rbegin(), out.rend()};
}

inline std::string NumberedKey(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "K%03d", n);
  return b;
}

inline ::testing::AssertionResult Verified(const VerifyOptions& o) {
  VerifyResult r = VerifyFiles(o);
  if (r.Ok()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << r.Report();
}

}  // namespace tarno::engine

#endif  // TARNO_TESTS_ENGINE_INDEX_TEST_ENV_H_
