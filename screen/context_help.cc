/*
 * Shows help windows modally and builds the fixed ones from literal text. The opener functions
 * share one helper and hand back a window that the caller passes to ShowContextHelp and then
 * closes. ShowContextHelp alternates between showing the window, reading a key and hiding it, and
 * calls the manual through a stored hook. The hook and the availability flag are independent: the
 * flag governs the mark in the frame, the hook what F1 does.
 */
#include "screen/context_help.h"

#include <initializer_list>
#include <string>

#include "support/modules.h"

namespace tarno::screen {
namespace {

struct ContextHelpState {
  ManualHook manual_hook = nullptr;
  bool manual_available = false;
};

ContextHelpState& State() {
  static ContextHelpState state;
  return state;
}

constexpr BorderChars kNoHelpBorder = kDoubleTopBorder;

// A built-in help window with its lines written from row 1 in attribute 0 (characters
// only, so the fill attribute shows).
TextWindow* OpenBuiltInHelp(int col, int row, int width, int height, uint8_t title_pos,
                            std::string_view title, std::initializer_list<std::string_view> lines) {
  TextWindow* w = OpenWindow({.col = col,
                              .row = row,
                              .width = width,
                              .height = height,
                              .fill_attr = kHelpFillAttr,
                              .border_attr = kHelpBorderAttr,
                              .shadow_attr = kHelpShadowAttr,
                              .border = kSingleBorder,
                              .title_pos = title_pos},
                             title);
  if (w == nullptr) return nullptr;
  int r = 1;
  for (std::string_view line : lines) WindowWrite(line, 0, 1, r++, w);
  return w;
}

}  // namespace

// Null is allowed and switches the manual off, since ShowContextHelp tests the hook at each F1.
void SetManualHook(ManualHook hook) { State().manual_hook = hook; }
ManualHook GetManualHook() { return State().manual_hook; }
void SetManualAvailable(bool available) { State().manual_available = available; }
bool ManualAvailable() { return State().manual_available; }
void ResetContextHelpForTest() { State() = ContextHelpState{}; }

KeyCode ShowContextHelp(TextWindow* help) {
  TextWindow* w = help;
  const bool standard = help == nullptr;
  if (standard) {
    const int len = static_cast<int>(kNoHelpText.size());
    // The text is 59 characters, so the box starts at column (80 - 59) / 2 = 10 and is 61 wide.
    // Writing from column 2 leaves one blank on either side.
    w = OpenWindow({.col = (80 - len) / 2,
                    .row = 12,
                    .width = len + 2,
                    .height = 1,
                    .fill_attr = kHelpFillAttr,
                    .border_attr = kHelpBorderAttr,
                    .shadow_attr = kHelpShadowAttr,
                    .border = kNoHelpBorder,
                    .title_pos = kTitleTopCentre});
    if (w == nullptr) return 0;
    WindowWrite(kNoHelpText, 0, 2, 1, w);
  } else {
    BringToFront(w);
  }
  KeyCode key = 0;
  for (;;) {
    // Showing belongs inside the loop because each pass ends with the window hidden.
    SetWindowShown(true, w);
    // The mark needs a frame to sit in and room within it: at 18 characters it appears from a
    // width of 21 upwards. It is written in screen coordinates after the window is shown, on every
    // pass.
    if (ManualAvailable() && w->border[0] != 0 &&
        static_cast<int>(kManualMark.size()) < w->width - 2) {
      WindowWrite(kManualMark, 0, w->col + 1, w->row + w->height, nullptr);
    }
    key = GetKey();
    // Hiding comes before the hook so that the manual does not run with the help box still
    // displayed.
    SetWindowShown(false, w);
    if (key == key::kF1 && State().manual_hook != nullptr) State().manual_hook();
    // A real help window comes back after the manual; the standard box does not.
    if (standard || key != key::kF1) break;
  }
  // Only the box opened here is closed; the caller's window stays open but hidden.
  if (standard) CloseWindow(&w);
  return key;
}

TextWindow* OpenPickCharacterHelp() {
  return OpenBuiltInHelp(12, 17, 57, 4, 0, "\xB4 Pick Character \xC3",
                         {" Use the cursor arrow keys to move the cursor block over ",
                          " the character you desire,  then press the  <Enter> key. ",
                          " You may also  select  any  character from the  standard ",
                          " keyboard by pressing that key.  Press  <Esc> to  Abort. "});
}

TextWindow* OpenManualCommandsHelp() {
  std::string arrows = " \x18\x19 ..................... Scroll Up and Down.";
  // The other lines carry their trailing blanks in the literal, while this one is padded in code.
  // The list below holds views, so the string must live until the helper has written it, which a
  // local does.
  arrows.resize(72, ' ');
  return OpenBuiltInHelp(
      4, 9, 73, 11, 0, "\xB4 Manual Commands \xC3",
      {arrows, " Home, End ............... Go to the Top and Bottom of the current page. ",
       " PgDn, PgUp .............. Go to the Next and Previous Page.             ",
       " Ctrl PgDn, Ctrl PgUp .... Go to the Next and Previous Chapter.          ",
       " Ctrl Home, Ctrl End ..... Go to the First and Last Chapter.             ",
       " P(n) .................... Enter the Page No. to Jump to.                ",
       " C(n) .................... Enter the Chapter No. to Jump to.             ",
       " F8 ...................... Go to the Overview to select a page.          ",
       " F9 ...................... Go to the Index to select a page.             ",
       " Ctrl P .................. Print Manual.  Print Pages, Chapters, etc.    ",
       " ESC ..................... Leave the Online Manual.                      "});
}

TextWindow* OpenChooseHelp() {
  return OpenBuiltInHelp(
      20, 10, 40, 6, 1, "\xC4 Choose Help \xC4",
      {" Select  one of the  choices  listed in ", " the choose box,  by either  moving the ",
       " highlight bar over the required choice ", " and  pressing enter,  or  pressing the ",
       " character  that  corresponds  to  the  ", " first letter of the required choice.   "});
}

namespace {
// The reset is filed under the video module, so resetting that module also clears the hook and
// flag kept here. The constant exists for its initialiser, which registers the reset at program
// start.
[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kVideo, ResetContextHelpForTest);
}  // namespace

}  // namespace tarno::screen
