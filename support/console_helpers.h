// Small console services: clearing parts of a row, waiting a while for a key.
#ifndef TARNO_SUPPORT_CONSOLE_HELPERS_H_
#define TARNO_SUPPORT_CONSOLE_HELPERS_H_

#include <cstdint>

namespace tarno::support {

// Writes blanks from the cursor to the right edge, then puts the cursor back.
void ClearToLineEnd();
// Moves the cursor to column 1 of row, then ClearToLineEnd.
void ClearRow(int row);
// Waits in steps of 100 ms until a key is waiting or seconds have passed (at least one
// step); returns the key, or 0 when none came.
uint8_t WaitKeySeconds(double seconds);

}  // namespace tarno::support

#endif  // TARNO_SUPPORT_CONSOLE_HELPERS_H_
