/*
 * Keeps the current record as one 269-byte buffer, with a table giving each variable its type,
 * picture, width and slot. The table is built on first use by walking kVars in order, so moving or
 * resizing an entry shifts the slots after it and changes the record format. The accessors treat
 * slots as text, and numbers are converted only on request.
 */
#include "ballistics/record_layout.h"

#include <array>
#include <cstring>

#include "fieldedit/picture_text.h"
#include "support/modules.h"
#include "support/numbers.h"

namespace tarno::ballistics {
namespace {

// The entries point into record and the table points at entries, so a copy of this struct would
// still refer to the original's storage.
struct RecordLayoutState {
  std::array<uint8_t, kRecordLength> record{};
  std::array<GlobalVarEntry, kVarCount> entries{};
  GlobalVarTable table;
  bool built = false;
};

RecordLayoutState& State() {
  static RecordLayoutState state;
  return state;
}

struct VarSpec {
  const char* name;
  char type;
  const char* picture;
};

// The binding order: the record's slots follow it.
constexpr std::array<VarSpec, kVarCount> kVars = {{
    {"A", 'N', "5#"},
    {"B", 'N', "2#.2#"},
    {"CASELENGTH", 'N', "3#.1#"},
    {"CHARGE", 'N', "3#.1#"},
    {"DIAM", 'N', "1#.3#"},
    {"FRICTION", 'N', "3#"},
    {"M", 'N', "5#"},
    {"NAME", 'C', "20X"},
    {"PEAK", 'N', "3#.1#"},
    {"SEAT_DEPTH", 'N', "3#.1#"},
    {"V10", 'N', "5#"},
    {"V11", 'N', "5#"},
    {"V12", 'N', "5#"},
    {"V13", 'N', "5#"},
    {"V14", 'N', "5#"},
    {"V15", 'N', "5#"},
    {"V16", 'N', "5#"},
    {"V17", 'N', "5#"},
    {"V18", 'N', "5#"},
    {"V19", 'N', "5#"},
    {"V1", 'N', "5#"},
    {"V20", 'N', "5#"},
    {"V21", 'N', "5#"},
    {"V22", 'N', "5#"},
    {"V23", 'N', "5#"},
    {"V24", 'N', "5#"},
    {"V25", 'N', "5#"},
    {"V26", 'N', "5#"},
    {"V27", 'N', "5#"},
    {"V28", 'N', "5#"},
    {"V29", 'N', "5#"},
    {"V2", 'N', "5#"},
    {"V30", 'N', "5#"},
    {"V3", 'N', "5#"},
    {"V4", 'N', "5#"},
    {"V5", 'N', "5#"},
    {"V6", 'N', "5#"},
    {"V7", 'N', "5#"},
    {"V8", 'N', "5#"},
    {"V9", 'N', "5#"},
    {"VEL", 'N', "5#"},
    {"X", 'N', "3#.1#"},
}};

// The width of a picture made of counted runs ("2#.2#" is 5), as ExpandPicture gives it.
constexpr int PictureWidth(const char* p) {
  // A symbol without a count is one wide, so "2#.2#" gives 2 + 1 + 2 = 5. Digits with no symbol
  // after them add nothing.
  int width = 0;
  while (*p != '\0') {
    int count = 0;
    while (*p >= '0' && *p <= '9') count = count * 10 + (*p++ - '0');
    if (*p == '\0') break;
    width += count == 0 ? 1 : count;
    ++p;
  }
  return width;
}

constexpr int RecordLengthOfTable() {
  int length = kLinkBytes;
  // The extra byte per slot holds the terminating zero.
  for (const VarSpec& v : kVars) length += PictureWidth(v.picture) + 1;
  return length;
}
static_assert(RecordLengthOfTable() == kRecordLength, "the slots fill the 269-byte record");
static_assert(PictureWidth("20X") == 20 && PictureWidth("3#") == 3 && PictureWidth("1#.3#") == 5);

// V1 stands after V19 and V2 after V29 in kVars, so a velocity's number is not its entry index.
// These values are fixed by hand and must change together with the order of kVars.
static_assert(VelocityVar(1) == 20 && VelocityVar(2) == 31 && VelocityVar(3) == 33 &&
              VelocityVar(9) == 39 && VelocityVar(10) == 10 && VelocityVar(19) == 19 &&
              VelocityVar(20) == 21 && VelocityVar(29) == 30 && VelocityVar(30) == 32);

// Clears built too, so the next access through Entry or VarTable fills in the pointers again.
void ResetRecordLayout() { State() = RecordLayoutState(); }

[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kRecordList, ResetRecordLayout);

// Does no range check: a -1 from FindVar must be caught before it gets here.
const GlobalVarEntry& Entry(int entry) {
  if (!State().built) BuildGlobalVarTable();
  return State().entries[static_cast<size_t>(entry)];
}

}  // namespace

// Rebuilding leaves the record bytes alone. Slots start after the 4 link bytes: A takes bytes 4 to
// 9 (five characters and a zero), and B starts at 10.
void BuildGlobalVarTable() {
  RecordLayoutState& s = State();
  uint16_t offset = kLinkBytes;
  for (size_t i = 0; i < kVars.size(); ++i) {
    GlobalVarEntry& e = s.entries[i];
    e.type = kVars[i].type;
    e.level = 0;
    e.picture = kVars[i].picture;
    e.name = kVars[i].name;
    e.width = static_cast<uint8_t>(fieldedit::ExpandedLength(e.picture));
    e.offset = offset;
    e.storage = s.record.data() + offset;
    offset = static_cast<uint16_t>(offset + e.width + 1);
  }
  s.table.record_length = offset;
  s.table.count = kVarCount;
  s.table.entries = s.entries.data();
  s.built = true;
}

const GlobalVarTable& VarTable() {
  if (!State().built) BuildGlobalVarTable();
  return State().table;
}

const GlobalVarEntry& VarEntry(int entry) { return Entry(entry); }

int FindVar(std::string_view name) {
  for (int i = 0; i < kVarCount; ++i) {
    if (name == kVars[static_cast<size_t>(i)].name) return i;
  }
  return -1;
}

uint8_t* RecordBuffer() { return State().record.data(); }

// Stops at the width as well as at a zero, so a slot filled to its last byte is not overrun.
// Padding spaces are kept.
std::string VarText(int entry) {
  const GlobalVarEntry& e = Entry(entry);
  const char* p = reinterpret_cast<const char*>(e.storage);
  size_t n = 0;
  while (n < e.width && p[n] != '\0') ++n;
  return std::string(p, n);
}

void SetVarText(int entry, std::string_view text) {
  const GlobalVarEntry& e = Entry(entry);
  // Copied before the slot is zeroed, so text may be a view of that same slot. Longer text is cut
  // to the width.
  std::string value(text.substr(0, e.width));
  // Character fields are padded with spaces and numeric ones with zero bytes: "ABC" in NAME gets
  // 17 spaces, while "12.5" in PEAK is followed by two zeros.
  if (e.type == 'C') value.resize(e.width, ' ');
  std::memset(e.storage, 0, static_cast<size_t>(e.width) + 1);
  std::memcpy(e.storage, value.data(), value.size());
}

double VarNumber(int entry) { return support::TextToReal(VarText(entry)); }

// A numeric field's blank value is a formatted zero with the picture's decimals, one for "3#.1#",
// rather than empty text.
std::string EmptyVarText(int entry) {
  const GlobalVarEntry& e = Entry(entry);
  if (e.type == 'N') {
    const std::string expanded = fieldedit::ExpandPicture(e.picture);
    return support::RealToText(0.0, e.width, fieldedit::PictureDecimals(expanded));
  }
  return std::string(fieldedit::PictureDataLength(e.picture, e.type), ' ');
}

// Leaves the link bytes at the front of the buffer unchanged.
void ClearRecordVariables() {
  for (int i = 0; i < kVarCount; ++i) SetVarText(i, EmptyVarText(i));
}

void ResetRecordLayoutForTest() { ResetRecordLayout(); }

}  // namespace tarno::ballistics
