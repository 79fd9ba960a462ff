// The choose box: a framed pick list titled "Choose" beside the cursor. The operator
// moves a highlight bar or types the first letter of a choice, and the caller gets back
// the matching entry of a second, parallel list of return values.
//
// A list is one text with '|' between the choices ("Yes|No "). Before use it is
// normalised: a leading '|' is dropped and every choice is padded with blanks to the
// longest, so that choice k (from 1) starts at (k - 1) * (width + 1).
#ifndef TARNO_SCREEN_CHOOSE_BOX_H_
#define TARNO_SCREEN_CHOOSE_BOX_H_

#include <string>
#include <string_view>

#include "screen/keyboard.h"

namespace tarno::screen {

// Longest list taken; the rest of a longer text is ignored.
inline constexpr size_t kMaxChoiceList = 255;

// The list normalised (at most its first 255 characters are read).
std::string NormaliseChoiceList(std::string_view list);
// Width of one choice of a normalised list (the position of its first '|', or its
// length when it has none).
int ChoiceWidth(std::string_view normalised);
// Number of choices of a normalised list.
int ChoiceCount(std::string_view normalised);

// Shows the box at the cursor and waits for a choice. The display list is what the
// operator sees; when it is empty the return values are shown. Enter and F10 take the
// choice under the bar, a key equal to the first non-blank character of a choice takes
// the first such choice (letters are upper-cased first, choices are compared as they
// stand), Up and Down move the bar and scroll, F1 calls the help hook, and any other key
// gives the short tick. Escape cancels only while ChooseEscapeAllowed() is on.
//
// On a choice *result receives that entry of the normalised return-value list, padding
// included, and the answer is the entry's number, or 0 when that entry is empty (the
// return list is shorter). On Escape *result is emptied and the answer is 0. When the
// box cannot be opened (no memory, a choice wider than the screen) nothing is asked,
// *result is left as it was and the answer is 0.
int ChooseFromList(std::string* result, std::string_view returns, std::string_view display);

// Whether Escape may cancel the box; off unless a caller turns it on around a call.
bool ChooseEscapeAllowed();
void SetChooseEscapeAllowed(bool allowed);

// The key that ended the last choose box called with Escape allowed (13 for Enter or a
// letter, 196 for F10, 27 for Escape), or the last prompt box: both dialogues leave
// their ending key here, so a caller can tell a cancel from a choice.
KeyCode LastEndingKey();
void SetLastEndingKey(KeyCode key);

// Called on F1 inside the box; the module initialiser installs ChooseHelp.
using ChooseHelpRoutine = void (*)();
void SetChooseHelpHook(ChooseHelpRoutine hook);
ChooseHelpRoutine ChooseHelpHook();

// Shows the fixed "Choose Help" window until a key is pressed, then closes it.
void ChooseHelp();

// The choose-box initialiser's own work: Escape not allowed, ChooseHelp as the help hook.
void ChooseBoxModuleWork();
// Forgets the module's state (tests).
void ResetChooseBoxForTest();

}  // namespace tarno::screen

#endif  // TARNO_SCREEN_CHOOSE_BOX_H_
