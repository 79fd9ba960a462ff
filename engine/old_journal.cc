// The journal of the previous format (journal.h, DecodeOldJournal), read into the same
// commit recovery checks and applies.
#include <cstring>
#include <set>

#include "engine/journal.h"
#include "engine/journal_internal.h"

namespace tarno::engine {
namespace {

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
  if (Crc32(p, body_end) != Get32(p + body_end)) {
    *why = "journal of the previous format: checksum does not hold";
    return false;
  }
  std::set<std::string> names;
  size_t at = kOldJournalHeaderSize;
  for (uint32_t i = 0; i < count; ++i) {
    const std::string which = "journal of the previous format, region " + std::to_string(i + 1);
    if (body_end - at < kJournalRegionHeaderSize || body_end - at < kJournalRegionHeaderSize + p[at]) {
      *why = which + " cut short";
      return false;
    }
    JournalRegion r;
    r.name.assign(reinterpret_cast<const char*>(p + at + 1), p[at]);
    const uint64_t offset = Get64(p + at + 1 + r.name.size());
    const uint32_t length = Get32(p + at + 9 + r.name.size());
    at += kJournalRegionHeaderSize + r.name.size();
    if (!SaneJournalName(r.name)) {
      *why = which + " names no file of the set";
      return false;
    }
    if (length < 1 || length > kMaxRegionLength ||
        offset > static_cast<uint64_t>(kMaxRegionEnd) - length) {
      *why = which + " lies beyond any engine file";
      return false;
    }
    if (body_end - at < length) {
      *why = which + " cut short";
      return false;
    }
    r.offset = static_cast<int64_t>(offset);
    r.bytes.assign(p + at, p + at + length);
    at += length;
    // The files are the ones the regions name, in the order first named; no identity.
    if (names.insert(r.name).second) journal->files.push_back(JournalFile{r.name, {}});
    journal->regions.push_back(std::move(r));
  }
  if (at != body_end) {
    *why = "journal of the previous format with bytes after its last region";
    return false;
  }
  return true;
}

}  // namespace tarno::engine
