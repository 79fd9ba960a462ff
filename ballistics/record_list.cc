/*
 * Runs a picker that walks an index in both directions and keeps one page of its entries, with
 * their built text, in a single shared state. A page is built outward from a centre entry:
 * MakeSlot loads the record and has its line built, and PositionAt puts the index back on a known
 * entry before its neighbours are read. Scrolling drops a line at one end and reads one at the
 * other, while searching, changing the view and resizing rebuild the page. The hooks must be
 * installed before ListRecords is called, and loading a line replaces the record in the variables.
 */
#include "ballistics/record_list.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ballistics/file_set.h"
#include "ballistics/record_layout.h"
#include "engine/errors.h"
#include "fieldedit/picture.h"
#include "platform/key_event.h"
#include "platform/video.h"
#include "screen/case_tables.h"
#include "screen/field_attributes.h"
#include "screen/keyboard.h"
#include "screen/text_window.h"
#include "support/modules.h"
#include "util/access.h"

namespace tarno::ballistics {
namespace {

namespace key = platform::key;

// Key and ref together name an index entry, since several records may share a key; PositionAt
// needs both to find the way back.
struct Slot {
  int32_t ref = 0;  // 0: an empty line; negative: a record another program holds locked
  std::string key;
  std::string text;
};

// The hooks last from one listing to the next, while ListRecords sets the file, index, sizes,
// pattern and view anew.
struct ListState {
  ListHooks hooks;
  int file = 1;
  int index = 1;
  engine::IndexFile* ix = nullptr;
  std::vector<Slot> slots;  // slots[0] is the first record line
  int lines = 11;
  // The 1-based character of the line text shown at the window's left edge.
  int column = 1;
  int width = 40;
  bool brief = false;
  std::string pattern;
  // The caller's key in full; SearchPattern falls back on it when the pattern has been erased.
  std::string start_key;
  std::string header;
  // The header with everything but its column separators blanked; drawn on empty lines so that the
  // columns run on down the window.
  std::string ruler;
  screen::TextWindow* window = nullptr;
  // The size and place Alt-Z goes back to.
  bool zoomed = false;
  ListGeometry unzoomed;
};

// Built on first use, so start-up code can reach it whatever the order of static initialisation.
ListState& State() {
  static ListState state;
  return state;
}

void ResetList() { State() = ListState(); }

[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kRecordList, ResetList);

constexpr int kMaxLineLength = 252;
constexpr int kBufferCols = 78;

// Slot index of the highlighted line: 11 lines give 5, with five lines on either side.
int Middle() { return State().lines / 2; }
int Rows() { return platform::ScreenRows(); }

// Builds the line for an index entry. In the key-only view no record is loaded, so such a line is
// not marked as locked.
Slot MakeSlot(int32_t ref, const char* key_text) {
  ListState& s = State();
  Slot slot;
  slot.ref = ref;
  slot.key = key_text;
  if (!s.brief) {
    s.hooks.record_loader(s.file, ref);
    // Read before the line builder runs, so that the answer belongs to the load just made.
    const bool locked = engine::EngineRecordLocked();
    slot.text = s.hooks.line_builder('D', s.file, s.index);
    if (locked) slot.ref = -ref;
    // An empty line turns on the key-only view for the lines made after it too; those already
    // built keep their text.
    if (slot.text.empty()) s.brief = true;
  }
  if (s.brief) slot.text = slot.key;
  return slot;
}

int32_t AbsRef(int32_t ref) { return ref < 0 ? -ref : ref; }

// Puts the index position on the entry (key, ref); false when it is not there.
bool PositionAt(const Slot& slot) {
  ListState& s = State();
  KeyBuffer k(slot.key);
  int32_t ref = 0;
  engine::FindKeyAtOrAfter(*s.ix, &ref, k.text);
  // The search goes by key alone, so entries with the same key are stepped through until the ref
  // matches. A different key ends the walk, and the guard gives up after 1000 entries.
  for (int guard = 0; engine::EngineOk() && guard < 1000; ++guard) {
    if (slot.key != k.text) return false;
    if (ref == AbsRef(slot.ref)) return true;
    engine::ReadNextKey(*s.ix, &ref, k.text);
  }
  return false;
}

void BuildHeader() {
  ListState& s = State();
  s.header = s.hooks.line_builder('H', s.file, s.index);
  s.ruler = s.header;
  for (char& c : s.ruler) {
    if (static_cast<uint8_t>(c) != kColumnSeparator) c = ' ';
  }
}

// Fills every slot around the entry (ref, key), which becomes the middle line.
void FillAround(int32_t ref, const char* key_text) {
  ListState& s = State();
  BuildHeader();
  // Every slot starts as an empty line, so whatever the reads below do not reach stays empty.
  s.slots.assign(static_cast<size_t>(s.lines), Slot());
  if (ref == 0) return;
  const int middle = Middle();
  s.slots[static_cast<size_t>(middle)] = MakeSlot(ref, key_text);
  const Slot centre = s.slots[static_cast<size_t>(middle)];
  if (PositionAt(centre)) {
    for (int i = middle - 1; i >= 0; --i) {
      KeyBuffer k;
      int32_t r = 0;
      engine::ReadPreviousKey(*s.ix, &r, k.text);
      if (!engine::EngineOk()) break;
      s.slots[static_cast<size_t>(i)] = MakeSlot(r, k.text);
    }
  }
  // The upward walk has moved the index position, so it must go back to the centre before reading
  // downward.
  if (PositionAt(centre)) {
    for (int i = middle + 1; i < s.lines; ++i) {
      KeyBuffer k;
      int32_t r = 0;
      engine::ReadNextKey(*s.ix, &r, k.text);
      if (!engine::EngineOk()) break;
      s.slots[static_cast<size_t>(i)] = MakeSlot(r, k.text);
    }
  }
}

// The entry under the index position (the last key when there is no position).
void FillAroundPosition() {
  ListState& s = State();
  KeyBuffer k;
  int32_t ref = 0;
  // The current entry is read by one step back and one step forward. When nothing precedes the
  // position, a single read forward is used instead.
  engine::ReadPreviousKey(*s.ix, &ref, k.text);
  if (engine::EngineOk()) {
    engine::ReadNextKey(*s.ix, &ref, k.text);
    if (!engine::EngineOk()) {
      engine::ResetKeyPosition(*s.ix);
      engine::ReadPreviousKey(*s.ix, &ref, k.text);
    }
  } else {
    engine::ReadNextKey(*s.ix, &ref, k.text);
  }
  // Ref 0 makes FillAround leave the whole page empty, as for an index without keys.
  FillAround(engine::EngineOk() ? ref : 0, k.text);
}

// Fills the page again around the middle line (around the index position when it is empty),
// also after the number of lines changed.
void Refill() {
  ListState& s = State();
  // Taken from the old page and not from Middle(), because lines may already hold the new count:
  // 11 slots give 5 even when 13 lines are wanted.
  const size_t middle = s.slots.size() / 2;
  if (middle < s.slots.size() && s.slots[middle].ref != 0) {
    // A copy, since FillAround replaces the slots while it still needs the key text.
    const Slot centre = s.slots[middle];
    FillAround(AbsRef(centre.ref), centre.key.c_str());
  } else {
    FillAroundPosition();
  }
}

// Cuts the window's part out of a line: column 11 and width 40 give characters 11 to 50. Shorter
// text is filled with blanks, so it covers what stood there before.
std::string Visible(const std::string& text) {
  const ListState& s = State();
  std::string out;
  if (static_cast<int>(text.size()) >= s.column)
    out = text.substr(static_cast<size_t>(s.column - 1));
  out.resize(static_cast<size_t>(s.width), ' ');
  return out;
}

void Draw() {
  ListState& s = State();
  screen::TextWindow* w = s.window;
  screen::WindowWrite(fieldedit::EscapeFieldChars(Visible(s.header), screen::IV()), screen::IV(), 1,
                      1, w);
  // Row 1 is the header, so slot k stands on row k + 2 and the help text on row lines + 2.
  for (int k = 0; k < s.lines; ++k) {
    const Slot& slot = s.slots[static_cast<size_t>(k)];
    uint8_t attr = screen::AV();
    // The top bit of a text attribute makes it blink or brightens its background, which marks a
    // locked record; on the middle line the highlight replaces it.
    if (slot.ref < 0) attr = static_cast<uint8_t>(attr | 0x80);
    if (k == Middle()) attr = screen::EV();
    const std::string& text = slot.ref == 0 ? s.ruler : slot.text;
    screen::WindowWrite(fieldedit::EscapeFieldChars(Visible(text), attr), attr, 1, k + 2, w);
  }
  std::string help = ListHelpLine();
  help.resize(static_cast<size_t>(s.width), ' ');
  screen::WindowWrite(help, screen::EV(), 1, s.lines + 2, w);
  screen::RefreshWindow(w);
  // The typed pattern on the bottom frame line, after the corner.
  std::string bottom = s.pattern.substr(0, static_cast<size_t>(s.width));
  // Frame characters after the pattern restore the line where a longer pattern stood.
  bottom.resize(static_cast<size_t>(s.width), static_cast<char>(w->border[4]));
  // Written without a window because the frame lies outside the view. At row 10 with 11 lines the
  // view has 13 rows, 10 to 22, and this goes to row 23.
  screen::WindowWrite(fieldedit::EscapeFieldChars(bottom, w->border_attr), w->border_attr,
                      w->view_col, w->view_row + w->view_height, nullptr);
}

// One scroll step; false (with the short tone) at either end.
bool Step(bool down) {
  ListState& s = State();
  const int middle = Middle();
  const int next = down ? middle + 1 : middle - 1;
  // Testing the middle line's neighbour keeps the highlight off empty lines, yet lets the page
  // scroll until the last record stands in the middle.
  if (next < 0 || next >= s.lines || s.slots[static_cast<size_t>(next)].ref == 0) {
    screen::BeepKind(2);
    return false;
  }
  if (down) {
    // Copied before the vector changes. Only the entry beyond this edge has to be read, so a step
    // loads at most one record.
    const Slot edge = s.slots.back();
    s.slots.erase(s.slots.begin());
    Slot fresh;
    if (edge.ref != 0 && PositionAt(edge)) {
      KeyBuffer k;
      int32_t r = 0;
      engine::ReadNextKey(*s.ix, &r, k.text);
      if (engine::EngineOk()) fresh = MakeSlot(r, k.text);
    }
    // An empty slot goes in when nothing follows, so the slot count stays equal to lines.
    s.slots.push_back(fresh);
  } else {
    const Slot edge = s.slots.front();
    s.slots.pop_back();
    Slot fresh;
    if (edge.ref != 0 && PositionAt(edge)) {
      KeyBuffer k;
      int32_t r = 0;
      engine::ReadPreviousKey(*s.ix, &r, k.text);
      if (engine::EngineOk()) fresh = MakeSlot(r, k.text);
    }
    s.slots.insert(s.slots.begin(), fresh);
  }
  return true;
}

// Moves the page to the first key at or after the pattern, or the starting key when nothing is
// typed. Without a key builder the text is searched as it stands.
void SearchPattern() {
  ListState& s = State();
  const std::string source = s.pattern.empty() ? s.start_key : s.pattern;
  const std::string wanted =
      s.hooks.key_builder != nullptr ? s.hooks.key_builder(s.file, s.index, source) : source;
  KeyBuffer k(wanted);
  int32_t ref = 0;
  engine::FindKeyAtOrAfter(*s.ix, &ref, k.text);
  if (!engine::EngineOk()) {
    // Past the last key: with the position reset, reading backwards gives the last one.
    engine::ResetKeyPosition(*s.ix);
    engine::ReadPreviousKey(*s.ix, &ref, k.text);
  }
  FillAround(engine::EngineOk() ? ref : 0, k.text);
}

// The visible part: width x (lines + 2) at the window's place.
void ApplySize() {
  ListState& s = State();
  screen::TextWindow* w = s.window;
  // SetWindowView takes changes, not sizes: going from 11 to 13 lines passes 15 - 13 = 2.
  screen::SetWindowView(0, 0, s.width - w->view_width, s.lines + 2 - w->view_height, w);
}

int HelpLength() { return static_cast<int>(ListHelpLine().size()); }

// The two-line box that tells which keys resize or move the list, shown; null when it
// cannot be opened.
screen::TextWindow* OpenKeyBox(int width, std::string_view title, std::string_view line1,
                               std::string_view line2) {
  screen::TextWindow* box = screen::OpenWindow({.col = 30,
                                                .row = 3,
                                                .width = width,
                                                .height = 2,
                                                .fill_attr = screen::kWhiteOnBlue,
                                                .border_attr = screen::kWhiteOnBlue,
                                                .shadow_attr = screen::kShadowColour,
                                                .border = screen::kSingleBorder,
                                                .title_pos = screen::kTitleTopCentre},
                                               title);
  if (box != nullptr) {
    screen::WindowWrite(line1, screen::kWhiteOnBlue, 1, 1, box);
    screen::WindowWrite(line2, screen::kWhiteOnBlue, 1, 2, box);
    screen::SetWindowShown(true, box);
  }
  return box;
}

void Resize() {
  ListState& s = State();
  screen::TextWindow* box =
      OpenKeyBox(24, " Resize ", " \x1B \x1A  width of the list", " \x18 \x19  number of lines");
  for (;;) {
    const screen::KeyCode c = screen::GetKey();
    const bool ext = screen::LastKeyExtended();
    // An arrow at its limit fails its own test and falls through to the branch that sounds the
    // tone; any other key ends the mode.
    if (ext && c == key::kLeft && s.width > HelpLength()) {
      --s.width;
    } else if (ext && c == key::kRight && s.window->view_col + s.width - 1 < 78) {
      ++s.width;
    } else if (ext && c == key::kDown && s.lines + 2 <= Rows() - 4 &&
               s.window->view_row + s.lines + 3 < Rows()) {
      // Lines change two at a time, one above and one below the middle line.
      s.lines += 2;
    } else if (ext && c == key::kUp && s.lines - 2 >= 5) {
      s.lines -= 2;
    } else if (ext && (c == key::kLeft || c == key::kRight || c == key::kUp || c == key::kDown)) {
      screen::BeepKind(2);
      continue;
    } else {
      break;
    }
    // A wider window leaves less text to shift: at width 78 the column is 177 at most.
    if (s.column > kListLineChars - s.width) s.column = std::max(1, kListLineChars - s.width);
    ApplySize();
    Refill();
    Draw();
  }
  if (box != nullptr) screen::CloseWindow(&box);
}

void Move() {
  ListState& s = State();
  screen::TextWindow* w = s.window;
  screen::TextWindow* box =
      OpenKeyBox(20, " Move ", "Use \x1B\x1A\x18\x19", "\x11\xC4\xD9 when finished.");
  for (;;) {
    const screen::KeyCode c = screen::GetKey();
    if (!screen::LastKeyExtended()) break;
    int col = w->view_col, row = w->view_row;
    if (c == key::kLeft) {
      --col;
    } else if (c == key::kRight) {
      ++col;
    } else if (c == key::kUp) {
      --row;
    } else if (c == key::kDown) {
      ++row;
    } else {
      break;
    }
    // The frame stays on the screen: left edge at column 2 or more, right edge at 79 at most.
    if (col < 2 || col + w->view_width - 1 > 79 || row < 2 ||
        row + w->view_height - 1 > Rows() - 1) {
      screen::BeepKind(2);
      continue;
    }
    screen::MoveWindowTo(col, row, w);
    // The pattern on the frame line is written outside the window, so it has to be drawn again at
    // the new place.
    Draw();
  }
  if (box != nullptr) screen::CloseWindow(&box);
}

void Zoom() {
  ListState& s = State();
  screen::TextWindow* w = s.window;
  if (!s.zoomed) {
    s.unzoomed = ListGeometry{w->view_col, w->view_row, s.width, s.lines};
    // Moved to the corner before it grows, and in the other branch shrunk before it moves back, so
    // the enlarged size does not run off the screen.
    screen::MoveWindowTo(2, 2, w);
    s.width = kBufferCols;
    s.lines = Rows() - 4;
    s.zoomed = true;
  } else {
    const ListGeometry g = s.unzoomed;
    s.width = g.width;
    s.lines = g.lines;
    ApplySize();
    screen::MoveWindowTo(g.col, g.row, w);
    s.zoomed = false;
  }
  if (s.column > kListLineChars - s.width) s.column = std::max(1, kListLineChars - s.width);
  ApplySize();
  Refill();
  Draw();
}

}  // namespace

void SetListHooks(const ListHooks& hooks) { State().hooks = hooks; }
const ListHooks& GetListHooks() { return State().hooks; }

std::string ListHelpLine() {
  return std::string("Alt: B>rief Z>oom R>esize M>ove \x11\xC4\xD9 = Select");
}

ListGeometry ClampListGeometry(ListGeometry g, int rows) {
  // An odd count gives the middle line as many lines above as below.
  if (g.lines % 2 == 0) --g.lines;
  g.lines = std::max(g.lines, 5);
  // On 25 rows, 30 lines have become 29 and now become 21. On 20 rows, 17 lines become 21, then
  // 16, and the second parity step makes 15.
  if (g.lines > rows - 4) g.lines = 21;
  g.lines = std::min(g.lines, rows - 4);  // the buffer holds rows - 2 lines with the frame rows
  if (g.lines % 2 == 0) --g.lines;
  // The help text has 44 characters, so the default width of 40 is raised to 44.
  g.width = std::max(g.width, static_cast<int>(ListHelpLine().size()));
  g.width = std::min(g.width, platform::kScreenCols - 2);
  g.col = std::clamp(g.col, 2, platform::kScreenCols - 4);
  g.row = std::clamp(g.row, 2, rows - 4);
  if (g.col + g.width > platform::kScreenCols) g.col = 2;
  if (g.row + g.lines > rows) g.row = 2;
  return g;
}

int32_t ListRecords(int file, int index, std::string_view start_key, engine::IndexFile* index_file,
                    ListGeometry geometry) {
  ListState& s = State();
  if (s.hooks.record_loader == nullptr || s.hooks.line_builder == nullptr ||
      index_file == nullptr) {
    return -1;
  }
  s.file = file;
  s.index = index;
  s.ix = index_file;
  std::string start(start_key);
  while (!start.empty() && start.back() == ' ') start.pop_back();
  s.pattern = start.substr(0, kListPatternChars);
  s.start_key = std::string(start_key);
  s.column = 1;
  s.brief = false;
  s.zoomed = false;
  const ListGeometry g = ClampListGeometry(geometry, Rows());
  s.lines = g.lines;
  s.width = g.width;

  // The buffer is opened at the zoomed size; resizing and zooming then change only the view of it.
  s.window = screen::OpenWindow({.col = 2,
                                 .row = 2,
                                 .width = kBufferCols,
                                 .height = Rows() - 2,
                                 .fill_attr = screen::kWhiteOnBlack,
                                 .border_attr = screen::kWhiteOnBlue,
                                 .shadow_attr = screen::kShadowColour,
                                 .border = screen::kSingleBorder,
                                 .title_pos = screen::kTitleTopCentre},
                                kListTitle);
  if (s.window == nullptr) return -1;
  ApplySize();
  screen::MoveWindowTo(g.col, g.row, s.window);
  // The first page follows the index position the caller left, not start_key, which serves later
  // searches.
  FillAroundPosition();
  screen::SetWindowShown(true, s.window);
  Draw();
  // Drops keys typed before the list was on the screen, so that they do not select or scroll
  // unseen.
  screen::Delay(100);
  screen::FlushKeys();

  int32_t result = 0;
  for (;;) {
    const screen::KeyCode c = screen::ToUpperKey(screen::GetKey());
    const bool ext = screen::LastKeyExtended();
    if (c == key::kEnter || (ext && c == key::kF10)) {
      s.pattern.clear();
      // A locked record is returned with its plain positive number.
      result = AbsRef(s.slots[static_cast<size_t>(Middle())].ref);
      break;
    }
    if (c == key::kEsc) break;
    if (ext && (c == key::kUp || c == key::kDown)) {
      Step(c == key::kDown);
    } else if (ext && (c == key::kPgUp || c == key::kPgDn)) {
      // Step returns false at either end, so paging stops there with one tone.
      for (int i = 0; i < 10 && Step(c == key::kPgDn); ++i) {
      }
    } else if (ext && (c == key::kLeft || c == key::kRight)) {
      const int to = s.column + (c == key::kRight ? 1 : -1);
      if (s.brief || to < 1 || to > kListLineChars - s.width) {
        screen::BeepKind(2);
      } else {
        s.column = to;
      }
    } else if ((ext && (c == key::kCtrlLeft || c == key::kShiftTab))) {
      s.column = std::max(1, s.column - 10);
    } else if ((ext && c == key::kCtrlRight) || c == key::kTab) {
      s.column = std::max(1, std::min(kListLineChars - s.width, s.column + 10));
    } else if (ext && c == key::kAltB) {
      s.brief = !s.brief;
      s.column = 1;
      // Line texts are built when the slots are made, so a changed view needs the page read again.
      Refill();
    } else if (ext && c == key::kAltZ) {
      Zoom();
    } else if (ext && c == key::kAltR) {
      Resize();
    } else if (ext && c == key::kAltM) {
      Move();
    } else if (c == key::kBackspace) {
      if (!s.pattern.empty()) s.pattern.pop_back();
      SearchPattern();
    } else if (!ext) {
      if (static_cast<int>(s.pattern.size()) < kListPatternChars)
        s.pattern.push_back(static_cast<char>(c));
      // With 41 characters typed, a further one is dropped but the search still runs.
      SearchPattern();
    } else {
      continue;
    }
    Draw();
  }
  screen::CloseWindow(&s.window);
  return result;
}

std::string BuildListLine(char kind, int file, int index) {
  if (kind == 'H') {
    std::string title =
        index >= 1 && index <= kMaxIndexes ? FileSpecOf(file).indexes[index - 1].title : "";
    // This header holds no separators of its own, so unless the title has some, the ruler made
    // from it is blank.
    return "Displayed in Sequence : " + title;
  }
  if (kind != 'D') return std::string();
  std::string line;
  int length = 0;
  const GlobalVarTable& table = VarTable();
  for (int i = 0; i < table.count; ++i) {
    const GlobalVarEntry& e = table.entries[i];
    // Variables above the operator's level are left out; if none remain, the line is empty and the
    // list turns to the key-only view.
    if (e.type == 'M' || !util::LevelAllows(e.level)) continue;
    std::string value = fieldedit::FormatUnderPicture(VarText(i), e.type, 0, 0, e.picture);
    // The value that crosses the limit is cut and ends the line: at length 240, a 20-character
    // value is cut to 252 - 240 - 3 = 9.
    if (length + 3 + static_cast<int>(value.size()) > kMaxLineLength) {
      value.resize(static_cast<size_t>(std::max(0, kMaxLineLength - length - 3)));
    }
    line += " ";
    line.push_back(static_cast<char>(kColumnSeparator));
    line += " ";
    line += value;
    length += 3 + static_cast<int>(value.size());
    if (length >= kMaxLineLength) break;
  }
  return line;
}

// Hooks installed before this runs are lost, so it must come ahead of SetListHooks.
void RecordListModuleWork() { State().hooks = ListHooks(); }

void ResetRecordListForTest() { ResetList(); }

}  // namespace tarno::ballistics
