/*
 * Runs the full-screen manual reader: two stacked windows, one for page text and one for status,
 * driven by a key loop until Esc. ShowManual opens both windows, hands the text window to the page
 * drawing functions and enters KeyLoop. The overview, index and cross-reference screens borrow
 * that same text window, return a page number, and AfterSelection then either turns to that page
 * or restores the text they covered. One static state holds the windows, the scroll position and
 * the last places in overview and index, so the helpers need the windows to be open before they
 * are called.
 */
#include "manual/manual_viewer.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "fieldedit/message_box.h"
#include "fieldedit/prompt_box.h"
#include "manual/manual_file.h"
#include "manual/manual_print.h"
#include "menu/menu_file.h"
#include "menu/menu_window.h"
#include "platform/key_event.h"
#include "platform/video.h"
#include "screen/case_tables.h"
#include "screen/choose_box.h"
#include "screen/context_help.h"
#include "screen/keyboard.h"
#include "screen/text_window.h"
#include "support/modules.h"
#include "support/strings.h"

namespace tarno::manual {
namespace {

struct ViewerState {
  // A page reference on an index row: where its characters are and what they say.
  struct IndexRef {
    // Cells run down the left column first, then down the right one, so the column is cell / rows
    // and the window row is cell % rows + 1.
    int cell = -1;  // row of the layout (0 … 2 * rows - 1), -1: none
    int ref = 0;    // which reference of that row
    int col = 0;    // 0-based position in the row
    int len = 0;
    std::string text;
  };

  // Set while KeyLoop runs; it makes a nested ShowManual call return at once.
  bool active = false;
  // 1-based. The window shows page lines top to top + Rows() - 1.
  int top = 1;  // page line shown on the first window row
  screen::TextWindow* text_window = nullptr;
  screen::TextWindow* status_window = nullptr;
  // The places in overview and index outlast one visit, so a later F8 or F9 starts where the last
  // selection was made. Esc puts back the values held on entry, and ShowManual starts them afresh.
  int overview_screen = 1;
  int overview_row = 1;
  int index_screen = 1;
  IndexRef index_ref;
  uint8_t index_letter = 0;
};

ViewerState& State() {
  static ViewerState state;
  return state;
}

namespace key = platform::key;
using IndexRef = ViewerState::IndexRef;

constexpr uint8_t kFrameColour = screen::kWhiteOnBlue;
constexpr uint8_t kStatusColour = 0x1E;
constexpr uint8_t kKeyHelpColour = 0x1C;
constexpr uint8_t kEntryColour = 0x3F;
constexpr uint8_t kHighlight = 240;
// The outer blanks are places for the arrows: ShowPageStatus overwrites the first and last
// character, so the label keeps its length and stays centred.
constexpr char kMoreText[] = "  More Text On This Page  ";
// Equal to the menu's own limit, so PopUpMenu shows the whole split list and its answer indexes
// that list directly.
constexpr int kMaxCrossReferences = kMaxPopUpItems;
// The pop-up menus look like the program's pull-downs: black on light grey, the active
// letters light red, the bar white on black.
constexpr uint8_t kPopUpColour = 0x70;
constexpr uint8_t kPopUpInactive = 0x78;
constexpr uint8_t kPopUpLetter = 0x7C;
constexpr uint8_t kPopUpHighlight = 0x0F;
constexpr uint8_t kPopUpShadow = 0x08;

int Rows() { return State().text_window != nullptr ? State().text_window->height : 0; }
int Width() { return State().text_window != nullptr ? State().text_window->width : 78; }

std::string RightAligned(int value, int width) {
  return support::PadText(std::to_string(value), width, false);
}

// The text read as a whole number; 0 when it is not one.
int NumberOf(std::string_view text) {
  // Page numbers start at 1, so 0 can mean "no number" to the callers. Six digits at most keep
  // atoi within range; a sign or any other character, as in "12-14", gives 0.
  const std::string t = support::RemoveBlanks(text);
  if (t.empty() || t.size() > 6) return 0;
  for (const char c : t) {
    if (c < '0' || c > '9') return 0;
  }
  return std::atoi(t.c_str());
}

void StatusRow(int row, std::string_view text, uint8_t attr, int col = 1) {
  screen::WindowWrite(text, attr, col, row, State().status_window);
}
void BlankStatusRow(int row) {
  StatusRow(row, std::string(State().status_window->width, ' '), kStatusColour);
}
void CentredStatus(int row, std::string_view text, uint8_t attr) {
  const int width = State().status_window->width;
  BlankStatusRow(row);
  // With a width of 78, a 20-character text starts at column (78 - 20) / 2 + 1 = 30. A text wider
  // than the window would give a column below 1, hence the lower bound.
  const int col = std::max(1, (width - static_cast<int>(text.size())) / 2 + 1);
  StatusRow(row, text, attr, col);
}

void ShowVisibleLines() {
  const ViewerState& s = State();
  for (int row = 1; row <= Rows(); ++row) ShowPageLine(s.top + row - 1, row);
}

void GoToPage(int page) {
  // A number out of range leaves page and scroll position as they were, so callers may pass an
  // unchecked result.
  if (page < 1 || page > PageCount()) return;
  SetCurrentPage(page);
  ReadPage(page, Rows());
  State().top = 1;
}

void ShowPageStatus() {
  ViewerState& s = State();
  BlankStatusRow(1);
  const int page = CurrentPage();
  StatusRow(1,
            "Chapter" + RightAligned(ChapterOfPage(page), 4) + ", [" +
                std::to_string(ChapterCount()) + "]",
            kStatusColour, 2);
  const std::string pages =
      "Page" + RightAligned(page, 4) + ", [" + std::to_string(PageCount()) + "]";
  // Ends two columns before the screen's right edge.
  const int end_col = platform::kScreenCols - 2 - s.status_window->col + 1;
  // On an 80-column screen with the window at column 2, end_col is 80 - 2 - 2 + 1 = 77, so the 15
  // characters of "Page  12, [120]" start at column 63.
  StatusRow(1, pages, kStatusColour, end_col - static_cast<int>(pages.size()) + 1);
  std::string more = kMoreText;
  const bool above = s.top > 1;
  const bool below = LinePosition(s.top + Rows()) != 0;
  if (above) more.front() = '\x18';
  if (below) more.back() = '\x19';
  if (!above && !below) more.assign(more.size(), ' ');
  const int col = (s.status_window->width - static_cast<int>(more.size())) / 2 + 1;
  StatusRow(1, more, kStatusColour, col);
}

// ---- Overview ----

// The number in the highlighted cells of an overview row (0 when there is none).
int OverviewNumberAt(int row) {
  // The number is read back from the window's cells, not from a table, so the overview screen must
  // already be drawn there. In a window 78 wide these are columns 74 to 77.
  std::string chars, attrs;
  screen::WindowReadCells(Width() - 4, row, 4, &chars, &attrs, State().text_window);
  return NumberOf(chars);
}

int Overview() {
  ViewerState& s = State();
  const int saved_screen = s.overview_screen, saved_row = s.overview_row;
  const int screens = OverviewScreenCount();
  if (screens == 0) return CurrentPage();
  s.overview_screen = std::clamp(s.overview_screen, 1, screens);
  s.overview_row = std::clamp(s.overview_row, 1, Rows());
  // The outer loop draws a screen and the inner one handles keys on it. Leaving the inner loop is
  // how PgUp and PgDn ask for a new drawing; Up and Down break out of their row search only.
  for (;;) {
    RenderOverviewScreen(OverviewScreenStart(s.overview_screen), Rows(), true);
    for (;;) {
      screen::WindowPaintAttr(4, kHighlight, Width() - 4, s.overview_row, s.text_window);
      screen::RefreshWindow(s.text_window);
      const screen::KeyCode k = screen::ToUpperKey(screen::GetKey());
      // The highlight comes off before the key is acted on, while overview_row still names the row
      // it was painted on.
      screen::WindowPaintAttr(4, kEntryColour, Width() - 4, s.overview_row, s.text_window);
      if (k == key::kUp) {
        // Rows without a number are passed over. When none is left in this direction the highlight
        // stays where it is; it does not wrap round.
        for (int row = s.overview_row - 1; row >= 1; --row) {
          if (OverviewNumberAt(row) != 0) {
            s.overview_row = row;
            break;
          }
        }
      } else if (k == key::kDown) {
        for (int row = s.overview_row + 1; row <= Rows(); ++row) {
          if (OverviewNumberAt(row) != 0) {
            s.overview_row = row;
            break;
          }
        }
      } else if (k == key::kPgUp && s.overview_screen > 1) {
        --s.overview_screen;
        s.overview_row = 1;
        break;
      } else if (k == key::kPgDn && s.overview_screen < screens) {
        ++s.overview_screen;
        s.overview_row = 1;
        break;
      } else if (k == key::kEnter) {
        // A row without a number gives 0, which AfterSelection treats as staying on the current
        // page. The position is kept for the next F8.
        return OverviewNumberAt(s.overview_row);
      } else if (k == key::kEsc) {
        s.overview_screen = saved_screen;
        s.overview_row = saved_row;
        return CurrentPage();
      }
    }
  }
}

// ---- Index ----

std::vector<IndexRef> RowRefs(const IndexLayout& layout, int cell) {
  // A reference is what follows a comma; the text before the first comma is the topic. "Printing,
  // 12, 40" gives "12" at position 10 and "40" at position 14, numbered 0 and 1.
  std::vector<IndexRef> refs;
  if (cell < 0 || cell >= static_cast<int>(layout.cells.size())) return refs;
  const IndexRow& row = layout.cells[cell];
  if (row.heading) return refs;
  const std::string& t = row.text;
  for (size_t c = 0; c < t.size(); ++c) {
    if (t[c] != ',') continue;
    size_t start = c + 1;
    while (start < t.size() && t[start] == ' ') ++start;
    size_t stop = start;
    while (stop < t.size() && t[stop] != ',') ++stop;
    while (stop > start && t[stop - 1] == ' ') --stop;
    IndexRef r;
    r.cell = cell;
    r.ref = static_cast<int>(refs.size());
    r.col = static_cast<int>(start);
    const std::string text = support::RemoveBlanks(t.substr(start, stop - start));
    r.text = text.substr(0, 4);
    // Capped at four like the text above, so the highlight covers just the characters that Enter
    // will read.
    r.len = static_cast<int>(std::min<size_t>(4, stop - start));
    refs.push_back(r);
  }
  return refs;
}

bool StartsWithTwoBlanks(const std::string& t) {
  return t.size() >= 2 && t[0] == ' ' && t[1] == ' ';
}

// The first row of an entry: not a heading, not blank, not a continuation row.
bool IsEntryRow(const IndexLayout& layout, int cell) {
  if (cell < 0 || cell >= static_cast<int>(layout.cells.size())) return false;
  const IndexRow& row = layout.cells[cell];
  return !row.heading && !row.text.empty() && !StartsWithTwoBlanks(row.text);
}

bool IsContinuation(const IndexLayout& layout, int cell) {
  if (cell < 0 || cell >= static_cast<int>(layout.cells.size())) return false;
  const IndexRow& row = layout.cells[cell];
  // The comma is required too: an indented row without one has no reference to go to.
  return !row.heading && StartsWithTwoBlanks(row.text) && row.text.find(',') != std::string::npos;
}

IndexRef FirstRefOf(const IndexLayout& layout, int cell) {
  const std::vector<IndexRef> refs = RowRefs(layout, cell);
  // An IndexRef left at its defaults has cell -1, which the callers test for as "no reference".
  return refs.empty() ? IndexRef{} : refs.front();
}

// The entry's first page reference: on its first row, or, when a long topic took that
// whole row, on the rows continuing it.
IndexRef EntryFirstRef(const IndexLayout& layout, int cell) {
  IndexRef r = FirstRefOf(layout, cell);
  // If cell 6 is a topic without a comma and cell 7 reads "  , 31", the result is the reference in
  // cell 7, position 4. The search ends at the first row that is not a continuation, so it cannot
  // run into the next entry.
  for (int c = cell + 1; r.cell < 0 && IsContinuation(layout, c); ++c) r = FirstRefOf(layout, c);
  return r;
}

// The first reference of the nearest entry after `from` (going down) or before it (going
// up), other than `current`.
IndexRef Step(const IndexLayout& layout, int from, bool down, const IndexRef& current = {}) {
  const int n = static_cast<int>(layout.cells.size());
  // Cells are numbered through both columns, so going down from the foot of the left one carries
  // on at the top of the right one. A start of -1 going down finds the first reference of the
  // screen.
  for (int cell = down ? from + 1 : from - 1; cell >= 0 && cell < n; cell += down ? 1 : -1) {
    if (!IsEntryRow(layout, cell)) continue;
    const IndexRef r = EntryFirstRef(layout, cell);
    // Needed when the current reference is on a continuation row: going up from cell 7 meets its
    // own entry in cell 6, whose first reference is again the one in cell 7. Without this test Up
    // would stay there.
    if (r.cell >= 0 && (r.cell != current.cell || r.ref != current.ref)) return r;
  }
  return IndexRef{};
}

std::string Upper(std::string_view t) {
  std::string u(t);
  for (char& c : u) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return u;
}

// The highlight of the reference in the window.
void PaintRef(const IndexLayout& layout, const IndexRef& r, uint8_t attr) {
  // A missing reference has cell -1 and a layout not yet filled has no rows; the test also keeps
  // the division below from dividing by zero.
  if (r.cell < 0 || r.len <= 0 || layout.rows <= 0) return;
  // With 20 rows, cell 25 is in column 1, the right-hand one, at window row 25 % 20 + 1 = 6.
  const int column = r.cell / layout.rows;
  const int row = r.cell % layout.rows + 1;
  screen::WindowPaintAttr(r.len, attr, 1 + column * layout.column_width + r.col, row,
                          State().text_window);
}

void ShowIndexScreen(int screen, IndexLayout* layout) {
  RenderIndexScreen(IndexScreenStart(screen), Rows(), true, layout);
}

// Looks for the first entry not below the search text (letter case ignored), from the
// first screen for a one-letter search or a cross reference, else from the current one.
void SearchIndex(const std::string& search, bool from_first, IndexLayout* layout) {
  ViewerState& s = State();
  const int screens = IndexScreenCount();
  const std::string wanted = Upper(search);
  for (int screen = from_first ? 1 : s.index_screen; screen <= screens; ++screen) {
    // Screens are tried in a separate layout, so the caller's layout goes on matching what the
    // window shows until a match calls for another screen.
    IndexLayout probe;
    RenderIndexScreen(IndexScreenStart(screen), Rows(), false, &probe);
    for (int cell = 0; cell < static_cast<int>(probe.cells.size()); ++cell) {
      const IndexRow& row = probe.cells[cell];
      // The search relies on the entries being in ascending order. "PR" passes over "PAGE" and
      // stops at "PRINTING", since a prefix sorts before the longer word. Continuation rows start
      // with blanks, which sort below letters and digits, so they are passed over as well.
      if (row.heading || row.text.empty() || Upper(row.text) < wanted) continue;
      IndexRef r = EntryFirstRef(probe, cell);
      // An entry without a page of its own leads to the next one on this screen that has a page.
      // If there is none, nothing is highlighted.
      if (r.cell < 0) r = Step(probe, cell, true);
      if (screen != s.index_screen || layout->cells.empty()) {
        s.index_screen = screen;
        ShowIndexScreen(screen, layout);
      }
      s.index_ref = r;
      return;
    }
  }
}

int Index(std::string search, bool cross_reference) {
  ViewerState& s = State();
  const int saved_screen = s.index_screen;
  const IndexRef saved_ref = s.index_ref;
  const uint8_t saved_letter = s.index_letter;
  const int screens = IndexScreenCount();
  if (screens == 0) return CurrentPage();
  s.index_screen = std::clamp(s.index_screen, 1, screens);
  BlankStatusRow(1);
  CentredStatus(2, IndexKeyHelp(), kKeyHelpColour);
  IndexLayout layout;
  ShowIndexScreen(s.index_screen, &layout);
  // With no reference yet (the viewer's first F9) nothing is highlighted; the first Down
  // goes to the first reference.
  if (s.index_ref.cell >= 0 && RowRefs(layout, s.index_ref.cell).empty()) {
    // A kept reference whose row has no references on this screen gives way to the screen's first
    // one.
    s.index_ref = Step(layout, -1, true);
  }
  bool first_search = cross_reference;
  for (;;) {
    if (!search.empty()) {
      // A cross reference arrives as if it had been typed, and it can lie on any screen, so its
      // first search starts at the beginning. Each letter added later can only move the match
      // forward, so longer texts go on from the current screen.
      SearchIndex(search, first_search || search.size() == 1, &layout);
      first_search = false;
    }
    PaintRef(layout, s.index_ref, kHighlight);
    screen::RefreshWindow(s.text_window);
    const screen::KeyCode k = screen::ToUpperKey(screen::GetKey());
    // Must come before any change to index_ref or layout: the old highlight can be found only with
    // the values it was painted with.
    PaintRef(layout, s.index_ref, kEntryColour);
    const bool extended = screen::LastKeyExtended();
    if (!extended && (k == key::kBackspace || (k >= '0' && k <= '9') || (k >= 'A' && k <= 'Z'))) {
      if (k == key::kBackspace) {
        // Backspace on an empty text still comes through here; the search is then skipped and the
        // highlight stays.
        if (!search.empty()) search.pop_back();
      } else if (search.size() < 30) {
        search.push_back(static_cast<char>(k));
      }
      BlankStatusRow(1);
      StatusRow(1, "Search For\"" + search + "\" ", kStatusColour, 2);
      continue;
    }
    // Any other key ends the search, so the next letter starts a new one from the first screen.
    if (!search.empty()) {
      search.clear();
      BlankStatusRow(1);
    }
    // Refers to the shared state itself, so every move below is remembered for the next F9.
    IndexRef& r = s.index_ref;
    if (k == key::kDown || k == key::kUp) {
      // Without a reference the position is before the first row.
      if (r.cell >= 0 || k == key::kDown) {
        const IndexRef next = Step(layout, r.cell, k == key::kDown, r);
        if (next.cell >= 0) r = next;
      }
    } else if (k == key::kRight && r.cell >= 0) {
      const std::vector<IndexRef> refs = RowRefs(layout, r.cell);
      // Right and Left stay within one entry: past the end of a row Right goes to the continuation
      // row under it, and Left goes back to the last reference of the row above.
      if (r.ref + 1 < static_cast<int>(refs.size())) {
        r = refs[r.ref + 1];
      } else if (IsContinuation(layout, r.cell + 1)) {
        r = FirstRefOf(layout, r.cell + 1);
      }
    } else if (k == key::kLeft && r.cell >= 0) {
      const std::vector<IndexRef> refs = RowRefs(layout, r.cell);
      if (r.ref > 0) {
        r = refs[r.ref - 1];
      } else if (IsContinuation(layout, r.cell) && r.cell > 0) {
        const std::vector<IndexRef> before = RowRefs(layout, r.cell - 1);
        // When the topic filled the row above, that row has no references and Left stays put.
        if (!before.empty()) r = before.back();
      }
    } else if (k == key::kTab && r.cell >= 0) {
      const int rows = layout.rows;
      const bool right = r.cell >= rows;
      const int pos = right ? r.cell - rows : r.cell + rows;
      // The search starts beside the cell straight across, going up when coming from the left
      // column and down when coming from the right. With 20 rows and an entry on each row, cell 5
      // leads to cell 24, and cell 24 leads back to cell 5.
      const IndexRef next = Step(layout, pos, right);
      if (next.cell >= 0) r = next;
    } else if ((k == key::kPgUp && s.index_screen > 1) ||
               (k == key::kPgDn && s.index_screen < screens)) {
      s.index_screen += k == key::kPgUp ? -1 : 1;
      ShowIndexScreen(s.index_screen, &layout);
      r = Step(layout, -1, true);
    } else if (k == key::kEnter) {
      // Without a reference the text is empty and the result is 0, which leaves the reader on the
      // current page.
      return NumberOf(r.text);
    } else if (k == key::kEsc) {
      // Undoes searches and screen changes alike, so an aborted visit does not move the starting
      // point of the next one.
      s.index_screen = saved_screen;
      s.index_ref = saved_ref;
      s.index_letter = saved_letter;
      return CurrentPage();
    }
  }
}

// ---- Cross references ----

std::vector<std::string> SplitCrossReferences(std::string_view line) {
  std::vector<std::string> items;
  size_t start = 0;
  // "Printing | Colours||" gives two items, as blank pieces are dropped and do not count towards
  // the limit. After the last piece start is one past the line's length, which ends the loop.
  while (start <= line.size() && static_cast<int>(items.size()) < kMaxCrossReferences) {
    size_t bar = line.find('|', start);
    if (bar == std::string_view::npos) bar = line.size();
    std::string item = support::TrimLeft(support::TrimRight(line.substr(start, bar - start)));
    if (!item.empty()) items.push_back(std::move(item));
    start = bar + 1;
  }
  return items;
}

int CrossReferences() {
  const std::string line = support::TrimLeft(support::TrimRight(CrossReferenceLine()));
  const std::vector<std::string> items = SplitCrossReferences(line);
  if (items.empty()) {
    fieldedit::ErrorMessage("Sorry, No Cross References on this Page");
    return CurrentPage();
  }
  const int chosen = PopUpMenu(items);
  if (chosen == 0) return CurrentPage();
  // The menu counts from 1. The index stops at the first entry not below the text, so a reference
  // without an entry of its own lands on the one that follows it.
  return Index(items[chosen - 1], true);
}

int AskNumber(std::string_view prompt) {
  const std::string answer = fieldedit::PromptBox('N', prompt, "", "4#", "", nullptr, nullptr);
  // A number typed before Esc must not count. The callers accept 1 and up, so 0 means no jump.
  if (screen::LastEndingKey() == key::kEsc) return 0;
  return NumberOf(answer);
}

// The keys of the viewer, shown as every built-in help window is: with the manual's F1
// mark in its frame. F1 there reaches the manual hook, which finds the viewer active and
// returns, so the window simply comes back until another key closes it.
void ShowCommandsHelp() {
  screen::TextWindow* help = screen::OpenManualCommandsHelp();
  if (help == nullptr) return;
  screen::ShowContextHelp(help);
  screen::CloseWindow(&help);
}

// After a selection: the page chosen, or the current page's visible lines again.
void AfterSelection(int page) {
  CentredStatus(2, PageKeyHelp(), kKeyHelpColour);
  if (page != CurrentPage() && page >= 1 && page <= PageCount()) {
    GoToPage(page);
  } else {
    ReadPage(CurrentPage(), 0);
    ShowVisibleLines();
  }
}

void KeyLoop() {
  ViewerState& s = State();
  for (;;) {
    // Drawn before every key, type-ahead or not: the presenter only shows the last state.
    ShowPageStatus();
    screen::RefreshWindow(s.text_window);
    const screen::KeyCode k = screen::ToUpperKey(screen::GetKey());
    const bool extended = screen::LastKeyExtended();
    const int page = CurrentPage();
    const int rows = Rows();
    if (k == key::kEsc) return;
    if (!extended && k == 'P') {
      const int n = AskNumber("Page");
      if (n >= 1 && n <= PageCount()) GoToPage(n);
    } else if (!extended && k == 'C') {
      const int n = AskNumber("Chapter");
      if (n >= 1 && n <= ChapterCount()) GoToPage(ChapterFirstPage(n));
    } else if (!extended && k == key::kCtrlP) {
      PrintDialogue(page);
      AfterSelection(page);
    } else if (!extended) {
      // Plain keys without a meaning stop here, so the codes below are compared for extended keys
      // only.
      continue;
    } else if (k == key::kUp) {
      if (s.top > 1) {
        --s.top;
        // Only one row changes: the window's contents move down and the line now at the top is
        // drawn into row 1. top is lowered first because it names that line.
        screen::ScrollWindow(0, s.text_window);
        ShowPageLine(s.top, 1);
      }
    } else if (k == key::kDown) {
      if (s.top + rows <= kMaxPageLines && LinePosition(s.top + rows) != 0) {
        screen::ScrollWindow(1, s.text_window);
        ShowPageLine(s.top + rows, rows);
        ++s.top;
      }
    } else if (k == key::kHome) {
      s.top = 1;
      ShowVisibleLines();
    } else if (k == key::kEnd) {
      const int last = PageLineCount();
      s.top = last > rows ? last - rows + 1 : 1;
      ShowVisibleLines();
    } else if (k == key::kPgUp) {
      if (page > 1) GoToPage(page - 1);
    } else if (k == key::kPgDn) {
      if (page < PageCount()) GoToPage(page + 1);
    } else if (k == key::kCtrlPgUp) {
      const int c = ChapterOfPage(page);
      if (c > 1) GoToPage(ChapterFirstPage(c - 1));
    } else if (k == key::kCtrlPgDn) {
      const int c = ChapterOfPage(page);
      if (c < ChapterCount()) GoToPage(ChapterFirstPage(c + 1));
    } else if (k == key::kCtrlHome) {
      if (ChapterCount() >= 1) GoToPage(ChapterFirstPage(1));
    } else if (k == key::kCtrlEnd) {
      if (ChapterCount() >= 1) GoToPage(ChapterFirstPage(ChapterCount()));
    } else if (k == key::kF1) {
      ShowCommandsHelp();
    } else if (k == key::kF7) {
      AfterSelection(CrossReferences());
    } else if (k == key::kF8) {
      AfterSelection(Overview());
    } else if (k == key::kF9) {
      AfterSelection(Index("", false));
    }
  }
}

}  // namespace

std::string PageKeyHelp() {
  // The blank after \x19 also ends the hex escape, which would otherwise take in any hex digits
  // that followed.
  return "\x18\x19 PgUp, PgDn, Home, End, Ctrl Home, Ctrl End, P(n), C(n), Ctrl P, F1-Help";
}
std::string IndexKeyHelp() {
  return "\x18\x19\x1A\x1B PgUp, PgDn, Tab - Swap Columns, Enter - Select, ESC - Abort";
}

int PopUpMenu(const std::vector<std::string>& items) {
  // Items beyond the limit are left out. The result is the chosen item's number from 1, or 0 for
  // an empty list, Esc or a window that could not be opened.
  const int n = std::min<int>(static_cast<int>(items.size()), kMaxPopUpItems);
  if (n == 0) return 0;
  // One pull-down, made in memory: "A - item", "B - item" … with the letters active.
  const int max_width = platform::kScreenCols - 4;  // frame and shadow stay on the screen
  int width = 0;
  menu::MenuRecord popup;
  for (int i = 0; i < n; ++i) {
    auto item = std::make_unique<menu::MenuItem>();
    item->prompt = std::string(1, static_cast<char>('A' + i)) + " - " + items[i];
    // Cutting long prompts keeps the width within max_width, since two columns are added to the
    // longest one: a blank on each side of the text.
    if (static_cast<int>(item->prompt.size()) > max_width - 2) item->prompt.resize(max_width - 2);
    item->col = 2;
    // The row doubles as the answer: it is what the function returns for the chosen item.
    item->row = static_cast<uint8_t>(i + 1);
    item->letter_pos = 1;
    item->type = menu::kItemProcedure;
    item->parameter = std::to_string(i + 1);
    item->owner = &popup;
    width = std::max(width, static_cast<int>(item->prompt.size()) + 2);
    popup.items.push_back(std::move(item));
  }
  for (int i = 0; i < n; ++i) {
    // The items form a ring, so this needs a second pass once all of them exist. With three items
    // the last one's next is the first; adding n keeps the index from going negative for the first
    // one's prev. A single item points to itself.
    popup.items[i]->next = popup.items[(i + 1) % n].get();
    popup.items[i]->prev = popup.items[(i + n - 1) % n].get();
  }
  popup.first = popup.current = popup.items.front().get();
  screen::WindowDefinition& def = popup.def;
  def.width = static_cast<uint8_t>(width);
  def.height = static_cast<uint8_t>(n);
  def.col = static_cast<int16_t>((platform::kScreenCols - width) / 2 + 1);
  def.row = static_cast<int16_t>(std::max(2, (platform::ScreenRows() - n) / 2 + 1));
  def.fill_attr = def.border_attr = kPopUpColour;
  def.shadow_attr = kPopUpShadow;
  def.border = screen::kSingleBorder;
  def.title_pos = 1;
  popup.active_colour = kPopUpColour;
  popup.inactive_colour = kPopUpInactive;
  popup.letter_colour = kPopUpLetter;
  popup.highlight_colour = kPopUpHighlight;

  menu::MenuSet set;
  set.current_menu = &popup;
  set.current_item = popup.current;
  menu::OpenMenuWindow(&set, &popup);
  if (popup.window == nullptr) return 0;
  int chosen = 0;
  for (;;) {
    menu::DrawHighlight(&set);
    screen::RefreshWindow(popup.window);
    const screen::KeyCode k = screen::ToUpperKey(screen::GetKey());
    const bool extended = screen::LastKeyExtended();
    if (!extended && k == key::kEsc) break;
    if (!extended && k == key::kEnter) {
      chosen = set.current_item->row;
      break;
    }
    if (extended && (k == key::kUp || k == key::kDown)) {
      menu::MoveHighlightVertical(&set, k == key::kDown);
    } else if (!extended && k >= 'A' && k <= 'Z' && menu::SelectByLetter(k, &set)) {
      menu::DrawHighlight(&set);
      chosen = set.current_item->row;
      break;
    }
  }
  // The items and the menu record are local and point to each other, so the window must be closed
  // before they go out of scope.
  menu::CloseMenuWindow(&set, &popup);
  return chosen;
}

void ResetViewerActive() { State().active = false; }
screen::TextWindow* ViewerStatusWindow() { return State().status_window; }

void ShowManual() {
  if (ManualState() == kManualOpenNotLoaded) LoadManual(kManualFileName);
  ViewerState& s = State();
  // Covers both a manual that could not be loaded and F1 pressed inside the viewer.
  if (ManualState() != kManualLoaded || s.active) return;
  const int rows = platform::ScreenRows();
  const int cols = platform::kScreenCols;
  s.status_window = screen::OpenWindow({.col = 2,
                                        .row = rows - 2,
                                        .width = cols - 2,
                                        .height = 2,
                                        .fill_attr = kFrameColour,
                                        .border_attr = kFrameColour,
                                        .shadow_attr = screen::kShadowColour,
                                        .border = screen::kSingleBorder,
                                        .title_pos = screen::kTitleTopCentre});
  if (s.status_window == nullptr) return;
  s.text_window = screen::OpenWindow({.col = 2,
                                      .row = 2,
                                      .width = cols - 2,
                                      .height = rows - 5,
                                      .fill_attr = kFrameColour,
                                      .border_attr = kFrameColour,
                                      .border = screen::kJoinedBottomBorder,
                                      .title_pos = screen::kTitleTopCentre},
                                     ManualTitle());
  if (s.text_window == nullptr) {
    // Closes the window already opened, so a failed start leaves nothing on the screen.
    screen::CloseWindow(&s.status_window);
    return;
  }
  s.active = true;
  s.index_screen = 1;
  s.index_ref = IndexRef{};
  s.index_letter = 0;
  s.overview_screen = 1;
  s.overview_row = 1;
  // Has to come before the first GoToPage: the page functions are not passed a window and draw
  // into the one set here.
  SetManualWindow(s.text_window);
  CentredStatus(2, PageKeyHelp(), kKeyHelpColour);
  // The page survives closing the viewer, so the manual reopens where it was left; page 1 is set
  // only when the number is out of range.
  if (CurrentPage() < 1 || CurrentPage() > PageCount()) SetCurrentPage(1);
  GoToPage(CurrentPage());
  screen::SetWindowShown(true, s.status_window);
  screen::SetWindowShown(true, s.text_window);

  KeyLoop();

  // Taken back before the window is closed, so the page functions do not keep a pointer to a
  // closed window.
  SetManualWindow(nullptr);
  screen::CloseWindow(&s.text_window);
  screen::CloseWindow(&s.status_window);
  s.active = false;
}

void ResetViewerForTest() { State() = ViewerState{}; }

// Set up at program start for its side effect of registering the reset; nothing reads the value,
// hence maybe_unused.
[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kManual, ResetViewerForTest);

}  // namespace tarno::manual
