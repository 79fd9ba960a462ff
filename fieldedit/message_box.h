// Message boxes: the one-line framed boxes through which the program tells the operator
// something, and the error line built on them.
#ifndef TARNO_FIELDEDIT_MESSAGE_BOX_H_
#define TARNO_FIELDEDIT_MESSAGE_BOX_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/colours.h"

namespace tarno::fieldedit {

inline constexpr int kMessageWidth = 78;
inline constexpr uint8_t kMessageAttr = screen::kWhiteOnRed;

// The message centred in 78 columns: cut to 78, blank-padded on both sides, the odd blank
// on the left.
std::string CentreMessage(std::string_view message);

// Shows a white-on-red box, 78 wide and one line high, at column 2 two rows below the
// cursor (row 3 when the cursor is on one of the last five rows), titled " title " when
// the title is not empty, with the message centred in it. With seconds above 0.01 the
// box stays until a key is waiting or the time has passed, and a waiting key is read and
// discarded; otherwise it stays until a key is waiting, and the key is left for the
// caller. The box is then closed and the screen under it put back. When the box cannot
// be opened, the centred message is written at row 25, column 2, and the call returns at
// once.
void MessageBox(std::string_view title, std::string_view message, double seconds);

// The error line: the error tone, an untitled message box, and one key read and
// discarded.
void ErrorMessage(std::string_view message);

}  // namespace tarno::fieldedit

#endif  // TARNO_FIELDEDIT_MESSAGE_BOX_H_
