// Where the log holds each record's latest image: the short list of a command's few records
// and the tables it turns into must answer as a plain map does, through every put, every
// hand-over from a command to the log and every clear.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "engine/pending_images.h"

namespace tarno::engine {
namespace {

// Everything the offsets answer, checked against the model.
void ExpectSame(const RecordOffsets& offsets, const std::map<int32_t, int64_t>& model,
                int32_t highest) {
  ASSERT_EQ(offsets.size(), model.size());
  ASSERT_EQ(offsets.empty(), model.empty());
  ASSERT_EQ(offsets.last(), model.empty() ? -1 : model.rbegin()->first);
  using Entries = std::vector<std::pair<int32_t, int64_t>>;
  Entries seen;
  offsets.ForEach([&](int32_t r, int64_t at) { seen.emplace_back(r, at); });
  ASSERT_EQ(seen, Entries(model.begin(), model.end())) << "every record once, in ascending order";
  for (int32_t r = 0; r <= highest; ++r) {
    const auto it = model.find(r);
    ASSERT_EQ(offsets.Find(r), it == model.end() ? -1 : it->second) << r;
  }
}

TEST(RecordOffsetsTest, AnswersAsAMapDoesThroughPutsHandOversAndClears) {
  std::mt19937 rng(20270101);
  // Commands of a few records (a list), of many (tables), onto a log of either kind.
  for (const int command_size : {1, 3, 64, 65, 300, 9000}) {
    RecordOffsets logged;
    std::map<int32_t, int64_t> logged_model;
    int64_t next_offset = 0;
    const int32_t highest = command_size > 100 ? 20000 : 200;
    for (int command = 0; command < 12; ++command) {
      RecordOffsets spilled;
      std::map<int32_t, int64_t> spilled_model;
      for (int i = 0; i < command_size; ++i) {
        const auto record = static_cast<int32_t>(rng() % static_cast<uint32_t>(highest + 1));
        spilled.Put(record, next_offset);
        spilled_model[record] = next_offset;
        next_offset += 7;
      }
      ExpectSame(spilled, spilled_model, highest);
      logged.TakeFrom(spilled);
      for (const auto& [r, at] : spilled_model) logged_model[r] = at;
      ExpectSame(spilled, {}, highest);
      ExpectSame(logged, logged_model, highest);
      if (command == 7) {
        logged.clear();
        logged_model.clear();
        ExpectSame(logged, logged_model, highest);
      }
    }
  }
}

}  // namespace
}  // namespace tarno::engine
