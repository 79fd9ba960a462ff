// The parameter setup file: a text file the operator may write by hand, one setting a
// line, that sets the three field attributes and the video snow check. Read once during
// start-up, from the current directory only.
//
//   AV=112     input fields of the current file         (1-255)
//   IV=7       shown-only fields, fields of other files  (1-255)
//   EV=15      the field being edited                    (1-255)
//   SNOW=N     synchronise video writes with the retrace (Y or N)
//
// Every blank in a line is removed and the line upper-cased before it is read; only the
// first 79 characters of a line count, and of a value only the first 10. A number keeps
// its low 8 bits. Lines may come in any order and repeat: the last one of a key wins. A
// missing file leaves every setting as it was.
//
// A line that cannot be used is reported straight onto the screen (rows 1 to 8, white on
// black, left there), and reading goes on after a key:
// - an attribute value that reads as 0 (or is not a number): "Invalid Parameter", and the
//   attribute becomes 0;
// - a SNOW value that does not start with Y or N: "Invalid Parameter", the check unchanged;
// - a line with a key other than the four, or with no "=" at all: "Unknown Command In
//   Line", and nothing is changed.
#ifndef TARNO_FIELDEDIT_PARAMETER_FILE_H_
#define TARNO_FIELDEDIT_PARAMETER_FILE_H_

#include <string>

namespace tarno::fieldedit {

inline constexpr char kParameterFileName[] = "FTATTR.SET";
inline constexpr size_t kParameterLineChars = 79;
inline constexpr size_t kParameterValueChars = 10;

// Reads and applies the file through the current file system.
void ReadParameterFile(const std::string& file_name);

}  // namespace tarno::fieldedit

#endif  // TARNO_FIELDEDIT_PARAMETER_FILE_H_
