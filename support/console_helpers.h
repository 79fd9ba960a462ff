// Small console services: clearing parts of a row.
#ifndef TARNO_SUPPORT_CONSOLE_HELPERS_H_
#define TARNO_SUPPORT_CONSOLE_HELPERS_H_

namespace tarno::support {

// Writes blanks from the cursor to the right edge, then puts the cursor back.
void ClearToLineEnd();
// Moves the cursor to column 1 of row, then ClearToLineEnd.
void ClearRow(int row);

}  // namespace tarno::support

#endif  // TARNO_SUPPORT_CONSOLE_HELPERS_H_
