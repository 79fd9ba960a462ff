// The manual viewer: the manual page by page in a framed window with the manual's title
// and a two-line status window under it, with keys to scroll, turn pages, jump to a page
// or a chapter, pick a page from the overview (F8) or the index (F9), follow the page's
// cross references (F7) and print (Ctrl-P). The current page survives from one use to the
// next.
#ifndef TARNO_MANUAL_MANUAL_VIEWER_H_
#define TARNO_MANUAL_MANUAL_VIEWER_H_

#include <string>
#include <string_view>
#include <vector>

#include "screen/text_window.h"

namespace tarno::manual {

// The viewer; the manual hook of context help. Loads the manual on its first entry and
// does nothing when there is no manual, a window cannot be opened or it is already
// running.
void ShowManual();

// Clears the viewer-active flag (the module initialiser and a reload).
void ResetViewerActive();

// The most items a pop-up menu offers: A to W, which fit a 25-line screen.
inline constexpr int kMaxPopUpItems = 23;

// A pop-up menu of the items, "A - item", "B - item" …, centred on the screen: Up and Down
// move the bar, a letter chooses its item, Enter the one under the bar, Esc cancels.
// Answers the chosen item's number from 1, or 0 (Esc, no items, no room for the window).
// Items after the 23rd are not offered.
int PopUpMenu(const std::vector<std::string>& items);

// The texts of the key-help lines and status line.
std::string PageKeyHelp();
std::string IndexKeyHelp();

// The viewer's status window while it runs, else null.
screen::TextWindow* ViewerStatusWindow();

void ResetViewerForTest();

}  // namespace tarno::manual

#endif  // TARNO_MANUAL_MANUAL_VIEWER_H_
