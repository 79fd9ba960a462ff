// The record layout of TARNO1.DAT and the table of the application's 42 variables.
//
// Every variable holds its value as the text it is shown as (a character field blank-padded
// to its width, a numeric field right-aligned with its picture's decimals) followed by a zero
// byte. The variables' storage is the record buffer itself, in table order, behind the
// engine's 4-byte link, so a record is read into or written from the variables as one block.
//
// Record of TARNO1.DAT (269 bytes; every text slot is width + 1 bytes, the last one zero):
//
//   OFFSET  SIZE    DESCRIPTION
//     0     4       link: 0 in every stored record (the engine's free-chain link when deleted)
//     4     6       A           "5#"     limiting velocity, ft/s (computed)
//    10     6       B           "2#.2#"  travel constant of the velocity curve, inches
//    16     6       CASELENGTH  "3#.1#"  case length, inches
//    22     6       CHARGE      "3#.1#"  powder charge weight, grains
//    28     6       DIAM        "1#.3#"  bullet diameter, inches
//    34     4       FRICTION    "3#"     friction allowance
//    38     6       M           "5#"     bullet weight, grains
//    44    21       NAME        "20X"    name of the calculation; the key
//    65     6       PEAK        "3#.1#"  peak chamber pressure, thousands of psi
//    71     6       SEAT_DEPTH  "3#.1#"  bullet seating depth, inches
//    77    10 x 6   V10 ... V19 "5#"     velocity at 10 ... 19 inches, ft/s (computed)
//   137     6       V1          "5#"
//   143    10 x 6   V20 ... V29 "5#"
//   203     6       V2          "5#"
//   209     6       V30         "5#"
//   215     7 x 6   V3 ... V9   "5#"
//   257     6       VEL         "5#"     measured muzzle velocity, ft/s
//   263     6       X           "3#.1#"  barrel length at which VEL was measured, inches
//
// A record read from a file is outside input: a slot without its zero byte, or with bytes
// that are not the picture's text, is read up to the first zero byte or the slot's width
// and shown as the pictures show bad values ("ERR"); nothing reads past a slot.
#ifndef TARNO_BALLISTICS_RECORD_LAYOUT_H_
#define TARNO_BALLISTICS_RECORD_LAYOUT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace tarno::ballistics {

inline constexpr uint16_t kRecordLength = 269;
inline constexpr uint16_t kVarCount = 42;
inline constexpr int kLinkBytes = 4;

// Entry numbers (0-based) of the table, in the binding order.
inline constexpr int kVarA = 0;
inline constexpr int kVarB = 1;
inline constexpr int kVarCaseLength = 2;
inline constexpr int kVarCharge = 3;
inline constexpr int kVarDiam = 4;
inline constexpr int kVarFriction = 5;
inline constexpr int kVarM = 6;
inline constexpr int kVarName = 7;
inline constexpr int kVarPeak = 8;
inline constexpr int kVarSeatDepth = 9;
inline constexpr int kVarVel = 40;
inline constexpr int kVarX = 41;
// The entry of Vn, n = 1 ... 30 (V10 ... V19 stand before V1, V20 ... V29 before V2).
constexpr int VelocityVar(int n) {
  return n == 1 ? 20 : n == 2 ? 31 : n == 30 ? 32 : n <= 9 ? n + 30 : n <= 19 ? n : n + 1;
}

struct GlobalVarEntry {
  char type = 'N';             // 'N' numeric, 'C' character ('M' memo is not used here)
  uint8_t level = 0;           // access level needed to see the variable in the record list
  const char* picture = "";    // the picture text
  uint8_t* storage = nullptr;  // width + 1 bytes inside the record buffer
  const char* name = "";
  // Derived from the picture: where the slot starts in the record and its text width.
  uint16_t offset = 0;
  uint8_t width = 0;
};

struct GlobalVarTable {
  uint16_t record_length = 0;
  uint16_t count = 0;
  GlobalVarEntry* entries = nullptr;
};

// Fills the 42 entries and the header. Safe to call again.
void BuildGlobalVarTable();
// The table (built on first use).
const GlobalVarTable& VarTable();
const GlobalVarEntry& VarEntry(int entry);
// The entry of a variable by name, -1 when there is none.
int FindVar(std::string_view name);

// The 269-byte record image the variables live in.
uint8_t* RecordBuffer();

// The variable's text: its slot up to the first zero byte, at most its width.
std::string VarText(int entry);
// Stores a text: cut to the width, a character variable blank-padded to it; the rest of the
// slot, its last byte included, becomes zero. Never writes outside the slot.
void SetVarText(int entry, std::string_view text);
// The variable read as a number (blank text reads as 0).
double VarNumber(int entry);

// The empty value of a variable: blanks for a character variable, 0 in the picture's width
// and decimals for a numeric one.
std::string EmptyVarText(int entry);
// Every variable to its empty value; the link is not touched.
void ClearRecordVariables();

// The table and the buffer back to their start-up state (tests).
void ResetRecordLayoutForTest();

}  // namespace tarno::ballistics

#endif  // TARNO_BALLISTICS_RECORD_LAYOUT_H_
