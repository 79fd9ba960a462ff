// The journal of the previous format (journal.h, DecodeOldJournal), read into the same
// commit recovery checks and applies.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/journal.h"
#include "engine/journal_internal.h"

namespace tarno::engine {
namespace {

// Built byte by byte, so neither the host's byte order nor alignment matters: 01 02 00 00 gives
// 0x0201, or 513. Each byte is widened to unsigned first, as a top byte of 0x80 or more would
// otherwise shift into an int's sign bit.
uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint64_t Get64(const uint8_t* p) { return uint64_t{Get32(p)} | uint64_t{Get32(p + 4)} << 32; }

}  // namespace

bool IsOldJournal(const std::string& bytes) {
  return bytes.size() >= sizeof kOldJournalMagic &&
         std::memcmp(bytes.data(), kOldJournalMagic, sizeof kOldJournalMagic) == 0;
}

bool DecodeOldJournal(const std::string& bytes, JournalCommit* journal, std::string* why) {
  *journal = JournalCommit{};
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  // At least 24 + 4 = 28 bytes: every fixed offset read below then lies inside the input, and the
  // subtractions that find the regions cannot wrap.
  if (size < kOldJournalHeaderSize + kJournalChecksumSize) {
    *why = "journal of the previous format shorter than its header";
    return false;
  }
  if (!IsOldJournal(bytes)) {
    *why = "journal without its magic number";
    return false;
  }
  journal->sequence = Get32(p + 8);
  const uint32_t count = Get32(p + 12);
  const uint64_t total = Get64(p + 16);
  if (total != size) {
    *why = "journal of the previous format of " + std::to_string(size) +
           " bytes gives its length as " + std::to_string(total);
    return false;
  }
  if (count > kMaxJournalRegions) {
    *why = "journal of the previous format with more regions than any commit writes";
    return false;
  }
  const size_t body_end = size - kJournalChecksumSize;
  // Covers the header too and comes before any region is parsed, so a damaged name or length is
  // refused here.
  if (Crc32(p, body_end) != Get32(p + body_end)) {
    *why = "journal of the previous format: checksum does not hold";
    return false;
  }
  // The files are the ones the regions name, in the order first named; no identity.
  std::set<std::string> names;
  // The parser fills this one; `names` stays apart so that its insert reports a first sighting
  // whatever the parser has already added.
  std::set<std::string> named;
  return ParseJournalRegions(
      p + kOldJournalHeaderSize, body_end - kOldJournalHeaderSize, count,
      "journal of the previous format",
      [&](const std::string& name, int64_t offset, const uint8_t* data, size_t n) {
        // Two regions of one file add one table entry and two regions.
        if (names.insert(name).second) journal->files.push_back(JournalFile{name, {}});
        journal->regions.push_back({name, offset, std::vector<uint8_t>(data, data + n)});
      },
      &named, why);
}

}  // namespace tarno::engine
