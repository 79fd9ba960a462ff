// Text windows.
#ifndef TARNO_SCREEN_TEXT_WINDOW_H_
#define TARNO_SCREEN_TEXT_WINDOW_H_

#include <string_view>

namespace tarno::screen {

// Placeholder for the text-window step: shows a one-line "please wait" window (bright
// white on blue, single-line frame, shadow) centred on row 12, and closes it again,
// putting back what lay beneath. The window manager replaces both.
bool OpenPleaseWait(std::string_view text);
void ClosePleaseWait();

}  // namespace tarno::screen

#endif  // TARNO_SCREEN_TEXT_WINDOW_H_
