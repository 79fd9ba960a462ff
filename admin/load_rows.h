// A record as a row of text and back: the columns of an export and import, the texts an
// export writes from the variables, and the checks an imported row passes before it
// becomes a record, the same checks the form makes.
//
// Numbers are written with a point whatever the country's decimal character, exactly as
// the form shows them otherwise; names are UTF-8 outside and code page 437 inside.
#ifndef TARNO_ADMIN_LOAD_ROWS_H_
#define TARNO_ADMIN_LOAD_ROWS_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarno::admin {

// The columns, in the order an export writes them: the ten inputs in the form's edit
// order, then A, B and V1 ... V30, which are worked out and never read.
inline constexpr int kInputColumns = 10;
inline constexpr int kColumnCount = 42;

// The variable (ballistics/record_layout.h) of column 0 ... 41.
int ColumnVar(int column);
// Its name: "NAME", "PEAK" ... "V30".
const char* ColumnName(int column);
// The column of a name, letter case ignored; -1 when no column has it.
int ColumnOfName(std::string_view name);

// The decimals of a variable as the record layout writes its picture (with a point): 3
// for DIAM, 0 for a picture without a point. The form counts decimals after the country's decimal character,
// which a layout written with a point lacks in a decimal-comma country; rows are taken
// with the layout's decimals there too, so that 0.308 stays 0.308 (stored as "0,308").
int FieldDecimals(int var);

// Whether `text` is exactly what the variable stores for a number: right-aligned in its
// width with FieldDecimals decimals, the decimal character a point or the country's.
bool IsStoredNumber(int var, std::string_view text);

// --- Export, from the variables ---

// NAME without the blanks that pad it to 20 characters, as UTF-8.
std::string NameForExport();
// A numeric variable as the form shows it, without its padding blanks and with a point as
// decimal character. A text that is no number (a damaged record) is given as it stands.
std::string NumberForExport(int var);

// A spreadsheet runs a text that begins with '=', '+', '-' or '@' as a formula. A name
// so beginning (or beginning with an apostrophe, so that the rule can be undone) gets an
// apostrophe in front, which spreadsheets show as the mark of a text.
std::string ProtectFromFormulas(std::string_view text);
// Takes one leading apostrophe off again.
std::string_view UnprotectFromFormulas(std::string_view text);

// --- Import, into the variables ---

struct InputValue {
  // Where the value came from: NAME takes a CSV field or a JSON string, the numbers a CSV
  // field or a JSON number.
  enum class Kind { kMissing, kCsvField, kJsonString, kJsonNumber, kJsonLiteral };
  Kind kind = Kind::kMissing;
  std::string text;  // a JSON string decoded, a JSON number as written
};
using InputValues = std::array<InputValue, kInputColumns>;

// One row that passed: the ten input variables' texts as the form stores them, kept one
// after the other in one string, with where each ends, so that a long import stays small.
struct LoadRow {
  int64_t line = 0;
  std::string texts;
  std::array<uint8_t, kInputColumns> ends{};  // each text is at most 20 bytes
  // The text of input column 0 ... 9.
  std::string_view Text(int column) const;
};

// Takes the ten input values of a row as the form would take them:
//   NAME: UTF-8 text, every character one of the code page's printable characters (no
//     control character), at most 20 after blanks at its end are dropped;
//   the numbers: blanks around them dropped, an optional '-', digits with at most one
//     point (nothing else: no '+', exponent, thousands separator or the country's
//     decimal comma), empty for 0, and exactly representable in the field: no more
//     decimals than its picture has (zeros after them are fine) and no more digits than
//     its width holds;
// then puts them into the variables and runs the form's check of every field. True with
// *row filled when all of it passes; false with every reason in *why, "; " between them.
bool ParseLoadRow(const InputValues& values, LoadRow* row, std::string* why);

// The row's key in the name index: its NAME padded with blanks, as BuildIndexKey gives it.
std::string LoadRowKey(const LoadRow& row);

// Puts the row's texts into the variables and works out A, B and the velocities as the
// form does, so that every variable holds the row's record. Draws nothing.
void LoadRowIntoVariables(const LoadRow& row);

}  // namespace tarno::admin

#endif  // TARNO_ADMIN_LOAD_ROWS_H_
