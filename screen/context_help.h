// Context help: the box that shows a help window (or a standard box saying that no help
// is defined) until a key is pressed, and hands over to the on-line manual on F1. Also the
// toolkit's built-in help windows, built in code rather than read from a help file.
//
// The manual lives far above this module, so it is reached through a hook that the manual
// module installs, together with the flag that says a manual file is available.
#ifndef TARNO_SCREEN_CONTEXT_HELP_H_
#define TARNO_SCREEN_CONTEXT_HELP_H_

#include <string_view>

#include "screen/keyboard.h"
#include "screen/text_window.h"

namespace tarno::screen {

// The toolkit's help colours and the text of the standard box.
inline constexpr uint8_t kHelpFillAttr = kWhiteOnGreen;
inline constexpr uint8_t kHelpBorderAttr = kYellowOnGreen;
inline constexpr uint8_t kHelpShadowAttr = kShadowColour;
inline constexpr std::string_view kNoHelpText =
    "No 'Context Sensitive Help' has been defined for this item.";
// Written into the bottom frame line of a help box while a manual is available.
inline constexpr std::string_view kManualMark =
    "\xDD"
    "F1-Online Manual"
    "\xDE";

// Called on F1 inside help; null while there is no manual.
using ManualHook = void (*)();
void SetManualHook(ManualHook hook);
ManualHook GetManualHook();

// Whether a manual file is available (the manual module sets it); the F1 mark is shown
// only then.
void SetManualAvailable(bool available);
bool ManualAvailable();

// Shows `help` (brought to the front first) until a key is pressed, then hides it again;
// the caller keeps and closes its window. A null `help` shows the standard no-help box,
// which is closed before returning. On F1 the manual hook (when set) runs over the hidden
// box; a real help window then comes back and waits again. Returns the key that ended it
// (0 when the standard box could not be opened).
KeyCode ShowContextHelp(TextWindow* help);

// The built-in help windows: hidden, on top of the stack, in the help colours with a
// single-line frame; null when the window cannot be opened. The caller closes them.
TextWindow* OpenPickCharacterHelp();   // the field editor's character picker
TextWindow* OpenManualCommandsHelp();  // the manual viewer's keys
TextWindow* OpenChooseHelp();          // the choose box

// Clears the hook and the flag (tests).
void ResetContextHelpForTest();

}  // namespace tarno::screen

#endif  // TARNO_SCREEN_CONTEXT_HELP_H_
