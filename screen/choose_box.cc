/*
 * Runs a modal pick list: two texts of choices are brought to equal-width entries, a framed window
 * is placed near the cursor, and a key loop moves a bar until a key ends it. The operator sees one
 * list and the caller gets the entry with the same number from the other, so the choice number is
 * the one link between them. The Escape permission, the ending key and the F1 hook live in a
 * module-wide state that outlasts a call, so callers set them beforehand and read the key
 * afterwards.
 */
#include "screen/choose_box.h"

#include <algorithm>
#include <vector>

#include "platform/video.h"
#include "screen/cells.h"
#include "screen/context_help.h"
#include "screen/cursor.h"
#include "screen/field_attributes.h"
#include "screen/text_window.h"
#include "support/modules.h"

namespace tarno::screen {
namespace {

constexpr uint8_t kBoxFill = kWhiteOnBlue;
constexpr uint8_t kBoxBorder = kYellowOnBlue;
constexpr uint8_t kBoxShadow = kShadowColour;
constexpr int kMinBoxWidth = 8;  // "Choose" and a blank either side

constexpr uint8_t kUpMark = 24, kDownMark = 25, kFrameLine = 196;

struct ChooseBoxModule {
  bool escape_allowed = false;
  KeyCode last_key = 0;
  ChooseHelpRoutine help = nullptr;
};

ChooseBoxModule& State() {
  static ChooseBoxModule state;
  return state;
}

// One open box: the display list, its sizes and where the bar is.
struct Box {
  // The first visible choice is always current - bar_row + 1. Every bar movement must keep current
  // and bar_row in step, because scrolling and the marks rely on this.
  std::string list;  // normalised display list
  int width = 0;     // choice width
  int box_width = 0;
  int rows = 0;  // visible rows
  int count = 0;
  int current = 1;  // choice under the bar, from 1
  int bar_row = 1;  // row of the bar in the box, from 1
  TextWindow* window = nullptr;

  std::string Choice(int k) const {
    // The start is clamped to the list size because substr throws beyond it, so a number past the
    // end gives a blank row. For "Yes|No " choice 2 starts at 1 * 4 and gives "No ".
    std::string s = list.substr(std::min(list.size(), static_cast<size_t>(k - 1) * (width + 1)),
                                static_cast<size_t>(width));
    // Padding to the box width lets the bar cover the whole row even when the choices are narrower
    // than the minimum box.
    s.resize(static_cast<size_t>(box_width), ' ');
    return s;
  }
  void Draw(int k, int row, uint8_t attr) const { WindowWrite(Choice(k), attr, 1, row, window); }
  // Visible rows from choice `first` on, characters only.
  void DrawFrom(int first) const {
    for (int row = 1; row <= rows; ++row) Draw(first + row - 1, row, 0);
  }
  // The two marks in the bottom frame line that tell of choices above and below.
  void DrawScrollMarks() const {
    const int row = window->row + rows;
    if (row < 1 || row > platform::ScreenRows()) return;
    // With 10 choices in 4 rows, current 6 and bar_row 4, choices 3 to 6 show: 4 differs from 6,
    // so there are more above, and 10 - 6 + 4 = 8 exceeds 4, so there are more below.
    const bool above = bar_row != current;
    const bool below = count - current + bar_row > rows;
    const std::string marks = {static_cast<char>(above ? kUpMark : kFrameLine),
                               static_cast<char>(below ? kDownMark : kFrameLine)};
    const int col = window->col + 3;
    if (col < 1 || col + 1 > platform::kScreenCols) return;
    // The frame lies outside the rows that Draw writes, so the marks go straight to video memory
    // at screen positions, which must be clipped first. Attribute 0 keeps the frame's colours.
    WriteText(col, row, 0, kAlongRow, platform::kScreenCols, platform::ScreenRows() * 160,
              platform::VideoMemory(), marks);
  }
  // The first choice whose first non-blank character is `key`, or 0.
  int FindByFirstCharacter(KeyCode key) const {
    for (int k = 1; k <= count; ++k) {
      const std::string c = Choice(k);
      const size_t first = c.find_first_not_of(' ');
      // An all-blank choice has no first character and is passed over, so it can be reached with
      // the bar alone.
      if (first != std::string::npos && static_cast<uint8_t>(c[first]) == key) return k;
    }
    return 0;
  }
};

std::string EntryOf(std::string_view normalised, int k) {
  // The width comes from the list passed in, since the return list may be narrower or wider than
  // the displayed one.
  const int width = ChoiceWidth(normalised);
  const size_t start = static_cast<size_t>(k - 1) * (width + 1);
  if (start >= normalised.size()) return std::string();
  return std::string(normalised.substr(start, static_cast<size_t>(width)));
}

}  // namespace

// "|Yes|No|" becomes "Yes|No ": one leading bar goes, and a closing bar adds no empty piece. A
// doubled bar inside the list does make a blank choice. The limit applies to the text read, so
// padding can make the result longer than that.
std::string NormaliseChoiceList(std::string_view list) {
  list = list.substr(0, std::min(list.size(), kMaxChoiceList));
  const size_t nul = list.find('\0');
  if (nul != std::string_view::npos) list = list.substr(0, nul);
  if (!list.empty() && list.front() == '|') list.remove_prefix(1);
  std::vector<std::string_view> pieces;
  // The trailing '|' the list must end with marks the end of the last piece.
  while (!list.empty()) {
    const size_t bar = list.find('|');
    if (bar == std::string_view::npos) {
      pieces.push_back(list);
      break;
    }
    pieces.push_back(list.substr(0, bar));
    list.remove_prefix(bar + 1);
  }
  // An empty list still counts as one choice of width 0, which keeps the code that uses the width
  // and count free of a special case.
  if (pieces.empty()) pieces.push_back(std::string_view());
  size_t width = 0;
  for (std::string_view p : pieces) width = std::max(width, p.size());
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out.push_back('|');
    out.append(pieces[i]);
    out.append(width - pieces[i].size(), ' ');
  }
  return out;
}

int ChoiceWidth(std::string_view normalised) {
  const size_t bar = normalised.find('|');
  return static_cast<int>(bar == std::string_view::npos ? normalised.size() : bar);
}

int ChoiceCount(std::string_view normalised) {
  // The last choice has no bar after it, so one is added to the length first: "Yes|No " gives (7 +
  // 1) / (3 + 1) = 2.
  return static_cast<int>((normalised.size() + 1) / (ChoiceWidth(normalised) + 1));
}

int ChooseFromList(std::string* result, std::string_view returns, std::string_view display) {
  if (result == nullptr) return 0;
  const std::string return_list = NormaliseChoiceList(returns);
  Box box;
  box.list = display.empty() ? return_list : NormaliseChoiceList(display);
  box.width = ChoiceWidth(box.list);
  box.count = ChoiceCount(box.list);
  box.box_width = std::max(box.width, kMinBoxWidth);
  const int screen_rows = platform::ScreenRows();
  const int screen_cols = platform::kScreenCols;
  // Two screen rows are kept back for the top and bottom frame lines; a longer list scrolls.
  box.rows = std::min(box.count, screen_rows - 2);

  // Just right of a field as wide as a return value at the cursor, else left of the
  // cursor, else centred; centred vertically when it would not fit below the cursor.
  CursorState cursor;
  ReadCursor(&cursor);
  const int return_width = ChoiceWidth(return_list);
  // With the cursor at column 10 and return values 3 wide, the field covers 10 to 12, the frame
  // falls on 13 and the choices start at 14.
  int x = cursor.col + return_width + 1;
  if (x + box.box_width + 1 > screen_cols) {
    x = cursor.col - box.box_width - 1;
    if (x <= 1) x = (screen_cols - box.box_width) / 2;
  }
  int y = cursor.row;
  // The first choice shares the cursor's row and the frame needs the row above it, so row 1 is
  // refused. On 25 rows, 10 choices at cursor row 15 would need row 26, so y becomes 7.
  if (cursor.row <= 1 || cursor.row + box.rows + 1 > screen_rows) y = (screen_rows - box.rows) / 2;

  box.window = OpenWindow({.col = x,
                           .row = y,
                           .width = box.box_width,
                           .height = box.rows,
                           .fill_attr = kBoxFill,
                           .border_attr = kBoxBorder,
                           .shadow_attr = kBoxShadow,
                           .border = kSingleBorder,
                           .title_pos = kTitleTopCentre},
                          "Choose");
  if (box.window == nullptr) return 0;
  SetWindowShown(true, box.window);
  RefreshWindow(box.window);
  box.DrawFrom(1);

  ChooseBoxModule& s = State();
  KeyCode key = 0;
  for (;;) {
    // Scrolling changes what lies above and below, so the marks are worked out again before each
    // key.
    if (box.rows < box.count) box.DrawScrollMarks();
    box.Draw(box.current, box.bar_row, AV());
    key = GetKey();
    if (key >= 'a' && key <= 'z') key = static_cast<KeyCode>(key - 'a' + 'A');
    // The bar is taken off before the key is acted on. Scrolling rewrites characters without
    // attributes, so a bar left in place would stay on the old row.
    box.Draw(box.current, box.bar_row, kBoxFill);
    if (key == key::kEnter || key == key::kSpace || key == key::kF10) {
      // Enter and F10 end the loop below; the space bar does nothing.
    } else if (key == key::kF1) {
      if (s.help != nullptr) s.help();
    } else if (key == key::kUp) {
      if (box.current > 1) {
        --box.current;
        if (box.bar_row > 1) {
          --box.bar_row;
        } else {
          // At the top row the bar stays put and the list moves down under it. On the first choice
          // the key is ignored without a beep.
          box.DrawFrom(box.current);
        }
      }
    } else if (key == key::kDown) {
      if (box.current < box.count) {
        ++box.current;
        if (box.bar_row < box.rows) {
          ++box.bar_row;
        } else {
          // With 4 rows and the bar on the last, moving to choice 5 redraws from choice 2.
          box.DrawFrom(box.current - box.rows + 1);
        }
      }
    } else if (const int k = box.FindByFirstCharacter(key); k != 0) {
      box.current = k;
      // A matching character counts as Enter, so the loop ends at once and Enter is what gets
      // recorded. bar_row is no longer in step here, which does no harm as nothing is drawn
      // afterwards.
      key = key::kEnter;
    } else if (!(key == key::kEsc && s.escape_allowed)) {
      BeepKind(3);
    }
    if (key == key::kEnter || key == key::kF10 || (key == key::kEsc && s.escape_allowed)) break;
  }
  // Without Escape permission the earlier ending key stays as it was.
  if (s.escape_allowed) s.last_key = key;
  CloseWindow(&box.window);
  if (key == key::kEsc) {
    result->clear();
    return 0;
  }
  *result = EntryOf(return_list, box.current);
  return result->empty() ? 0 : box.current;
}

bool ChooseEscapeAllowed() { return State().escape_allowed; }
void SetChooseEscapeAllowed(bool allowed) { State().escape_allowed = allowed; }
KeyCode LastEndingKey() { return State().last_key; }
void SetLastEndingKey(KeyCode key) { State().last_key = key; }
void SetChooseHelpHook(ChooseHelpRoutine hook) { State().help = hook; }
ChooseHelpRoutine ChooseHelpHook() { return State().help; }

void ChooseHelp() {
  TextWindow* help = OpenChooseHelp();
  // ShowContextHelp takes null as a request for the standard no-help box, so a failed open must
  // stop here.
  if (help == nullptr) return;
  ShowContextHelp(help);
  CloseWindow(&help);
}

void ChooseBoxModuleWork() {
  ChooseBoxModule& s = State();
  s.escape_allowed = false;
  s.help = ChooseHelp;
}

// This also drops the help hook, so F1 does nothing until ChooseBoxModuleWork or SetChooseHelpHook
// installs one again.
void ResetChooseBoxForTest() { State() = ChooseBoxModule(); }

namespace {
[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kChooseBox, ResetChooseBoxForTest);
}  // namespace

}  // namespace tarno::screen
