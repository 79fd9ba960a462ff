#include "fieldedit/line_editor.h"

#include <algorithm>

#include "fieldedit/character_chart.h"
#include "fieldedit/picture.h"
#include "screen/case_tables.h"
#include "screen/cursor.h"
#include "screen/field_attributes.h"
#include "screen/sound.h"
#include "support/char_set.h"
#include "support/dates.h"
#include "support/modules.h"
#include "support/numbers.h"

namespace tarno::fieldedit {
namespace {

using screen::KeyCode;
namespace key = platform::key;

// Persistent settings and results, and the state of the call that is running.
struct EditorModule {
  bool insert_mode = false;
  uint8_t resume_position = 0;
  FieldKeyRoutine key_hook = nullptr;
  KeyCode exit_key = 0;
  bool changed = false;
  bool backward = false;
  uint16_t current_field = 1;

  // One call. Positions are 1-based indexes into buf; buf is as long as pic and holds
  // value characters at placeholder positions and the picture's literals elsewhere.
  int col = 1, row = 1;  // the field's first cell on the screen
  screen::TextWindow* window = nullptr;
  char type = 'C';
  std::string_view picture;
  bool hidden = false;  // the picture has 'B'
  int display_width = 0;
  std::string pic;
  std::string buf;
  int value_length = 0;
  int pos = 1;
  int screen_col = 1;
  int first_visible = 1;
  bool at_edge = false;
  bool first_key_clears = false;
  bool valid = true;
  bool exit = false;
  bool handling_end = false;
  int width = 0, precision = 0;
  screen::CursorState own_cursor;
  screen::CursorState* cursor = nullptr;
};

EditorModule& State() {
  static EditorModule s;
  return s;
}

char Decimal() {
  const std::string& d = support::DecimalChar();
  return d.empty() ? '.' : d[0];
}

bool IsWordChar(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 128 && c <= 167);
}

bool IsSeparator(uint8_t c) {
  static constexpr std::string_view kSeparators = " $()*,-./:[\\]";
  return kSeparators.find(static_cast<char>(c)) != std::string_view::npos;
}

int Length() { return static_cast<int>(State().buf.size()); }
uint8_t PicAt(int p) { return static_cast<uint8_t>(State().pic[p - 1]); }
uint8_t BufAt(int p) { return static_cast<uint8_t>(State().buf[p - 1]); }
bool LiteralAt(int p) { return p >= 1 && p <= Length() && !IsPlaceholder(PicAt(p)); }
bool AtEdgePosition() { return State().pos == 1 || State().pos == Length(); }
// The character before the cursor; 0 (not a word character) at the first position.
uint8_t Before() { return State().pos > 1 ? BufAt(State().pos - 1) : 0; }
uint8_t Under() { return State().pos <= Length() ? BufAt(State().pos) : 0; }

void RejectBeep() {
  screen::Beep(kRejectBeepHz, kRejectBeepSeconds);
  State().valid = false;
}
void EdgeClick() { screen::Beep(kEdgeClickHz, kEdgeClickSeconds); }

void PutChars(std::string_view chars, int screen_col) {
  const uint8_t attr = screen::EV();
  screen::WindowWrite(EscapeFieldChars(chars, attr), attr, screen_col, State().row, nullptr);
}

// The edit buffer (its visible part when a display width is set) at the field's column.
void Redraw() {
  EditorModule& s = State();
  if (s.hidden) return;
  if (s.display_width > 0) {
    const size_t from = std::min(static_cast<size_t>(s.first_visible - 1), s.buf.size());
    PutChars(std::string_view(s.buf).substr(from, static_cast<size_t>(s.display_width)), s.col);
  } else {
    PutChars(s.buf, s.col);
  }
}

void PlaceCursor() {
  EditorModule& s = State();
  s.cursor->col = static_cast<uint8_t>(std::clamp(s.screen_col, 1, 255));
  s.cursor->row = static_cast<uint8_t>(std::clamp(s.row, 1, 255));
  screen::SetCursorPosition(*s.cursor);
}

void ApplyCursorShape() {
  EditorModule& s = State();
  const screen::CursorState& shape = s.insert_mode ? screen::BlockCursor() : screen::NormalCursor();
  s.cursor->start_line = shape.start_line;
  s.cursor->end_line = shape.end_line;
  screen::SetCursorShape(*s.cursor);
}

// One step of the position; with a display width the view scrolls when the position
// leaves it.
void StepPosition(int dir) {
  EditorModule& s = State();
  s.pos += dir;
  if (s.display_width <= 0) {
    s.screen_col += dir;
  } else if (s.pos >= s.first_visible && s.pos < s.first_visible + s.display_width) {
    s.screen_col += dir;
  } else {
    s.first_visible += dir;
    Redraw();
  }
}

// Moves to the next placeholder that way, or to the end of the buffer. Returns false
// when the cursor already stood at that end.
bool StepToPlaceholder(int dir) {
  EditorModule& s = State();
  const int len = Length();
  if (dir < 0 ? s.pos <= 1 : s.pos >= len) return false;
  do {
    StepPosition(dir);
    if (s.type == 'N' && LiteralAt(s.pos)) {
      s.buf[s.pos - 1] = Decimal();
      PutChars(std::string_view(&s.buf[s.pos - 1], 1), s.screen_col);
    }
  } while (LiteralAt(s.pos) && s.pos != 1 && s.pos != len);
  return true;
}

// Moves the cursor one placeholder left (dir -1) or right (+1), clicking at the ends.
void Move(int dir) {
  EditorModule& s = State();
  if (!StepToPlaceholder(dir) && !s.handling_end && s.value_length != 1) EdgeClick();
  s.at_edge = AtEdgePosition();
  if (LiteralAt(s.pos)) {
    // The picture begins or ends with a literal: back onto the nearest placeholder.
    StepToPlaceholder(-dir);
    s.at_edge = true;
    EdgeClick();
  }
}

// After an insertion at the cursor: the characters pushed onto literal positions move
// on by one, and the literals go back in place.
void RealignRightward() {
  EditorModule& s = State();
  const int len = Length();
  for (int p = s.pos; p <= len - 1; ++p) {
    if (!LiteralAt(p)) continue;
    s.buf[p] = s.buf[p - 1];
    s.buf[p - 1] = s.pic[p - 1];
  }
  if (LiteralAt(len)) s.buf[len - 1] = s.pic[len - 1];
}

// After a deletion at the cursor: the characters pulled onto literal positions move back
// by one, and the literals go back in place.
void RealignLeftward() {
  EditorModule& s = State();
  const int len = Length();
  for (int p = len; p > s.pos && p >= 2; --p) {
    if (!LiteralAt(p)) continue;
    s.buf[p - 2] = s.buf[p - 1];
    s.buf[p - 1] = s.pic[p - 1];
  }
  if (LiteralAt(1)) s.buf[0] = s.pic[0];
}

void DeleteUnderCursor() {
  EditorModule& s = State();
  if (s.pos > Length()) return;
  s.buf.erase(static_cast<size_t>(s.pos - 1), 1);
  if (s.type == 'N') {
    // Keep the integer part right-aligned and the fraction left-aligned.
    if (s.pos > s.width - s.precision) {
      s.buf.push_back('0');
    } else {
      s.buf.insert(s.buf.begin(), ' ');
    }
  } else {
    s.buf.push_back(' ');
    RealignLeftward();
  }
}

void MoveToFirstPlaceholder() {
  EditorModule& s = State();
  // One move reaches the first placeholder; a picture of literals only bounces back.
  if (LiteralAt(s.pos)) Move(1);
}

// The decimal character typed in the integer part of a numeric field: the digits left of
// the cursor become the integer part, and the cursor goes to the first decimal.
void TypeDecimalPoint() {
  EditorModule& s = State();
  const bool had_minus = s.buf.find('-') != std::string::npos;
  const double number = support::TextToReal(std::string_view(s.buf).substr(0, s.pos - 1));
  std::string text = support::RealToText(number, s.width, s.precision);
  text.resize(static_cast<size_t>(Length()), ' ');
  const int point = s.width - s.precision;  // 1-based position of the decimal point
  if (had_minus && number == 0.0 && point > 2) text[point - 3] = '-';
  s.buf = text;
  s.pos = point + 1;
  s.screen_col = s.col + point;
  Redraw();
}

void StoreTyped(KeyCode key) {
  EditorModule& s = State();
  const char ch = static_cast<char>(key);
  if (s.type == 'N') {
    if (ch != Decimal()) {
      s.buf[s.pos - 1] = ch;
      PutChars(std::string_view(&ch, 1), s.screen_col);
      Move(1);
    } else if (s.precision > 0 && s.pos <= s.width - s.precision) {
      TypeDecimalPoint();
    } else {
      RejectBeep();
    }
    return;
  }
  if (s.insert_mode) {
    s.buf.insert(s.buf.begin() + (s.pos - 1), ch);
    s.buf.resize(s.pic.size());
    RealignRightward();
    Move(1);
    Redraw();
  } else {
    s.buf[s.pos - 1] = ch;
    PutChars(s.pic[s.pos - 1] == 'B' ? std::string_view(" ") : std::string_view(&ch, 1),
             s.screen_col);
    Move(1);
  }
}

void HandleTyped(KeyCode key) {
  EditorModule& s = State();
  const support::CharSet& numeric = support::NumericEntrySet();
  if (support::SetContains(numeric, key) && key != ' ' && s.first_key_clears) {
    std::fill(s.buf.begin(), s.buf.end(), ' ');
    Redraw();
    s.first_key_clears = false;
  }
  if (s.buf.empty()) return;  // an empty picture: the key ends the edit
  if (s.pos > Length()) {
    RejectBeep();
    return;
  }
  const bool digit = key >= '0' && key <= '9';
  switch (PicAt(s.pos)) {
    case '#':
    case 'Z':
      if (!support::SetContains(numeric, key) || (key == ' ' && s.type == 'N')) {
        RejectBeep();
        return;
      }
      break;
    case 'A':
      if (digit || key == 255) {
        RejectBeep();
        return;
      }
      break;
    case 'U':
      key = screen::ToUpperKey(key);
      break;
    case 'L':
      key = screen::ToLowerKey(key);
      break;
    case 'S':
      if (s.pos == 1 || IsSeparator(Before())) key = screen::ToUpperKey(key);
      break;
    case 'X':
    case 'B':
      break;
    default:
      RejectBeep();
      return;
  }
  StoreTyped(key);
}

void HandleEnd() {
  EditorModule& s = State();
  s.handling_end = true;
  Move(1);
  if (s.at_edge && Under() == ' ') {
    Move(-1);
    while (!s.at_edge && Under() == ' ') Move(-1);
    if (Under() != ' ') Move(1);
  } else {
    const size_t last = s.buf.find_last_not_of(' ');
    const bool blanks_after = last == std::string::npos || static_cast<int>(last) < s.pos - 1;
    if (blanks_after) {
      do Move(1);
      while (!s.at_edge);
    } else {
      const int last_non_blank = static_cast<int>(last) + 1;
      do Move(1);
      while (!s.at_edge && s.pos <= last_non_blank);
    }
  }
  s.handling_end = false;
}

void HandleOtherKey(KeyCode key) {
  EditorModule& s = State();
  s.valid = false;
  s.at_edge = false;
  s.first_key_clears = false;
  bool redraw = false;
  switch (key) {
    case key::kBackspace:
    case key::kLeft:
      Move(-1);
      if (key == key::kBackspace && s.type != 'N') {
        if (s.insert_mode) {
          s.buf.erase(static_cast<size_t>(s.pos - 1), 1);
          s.buf.push_back(' ');
          RealignLeftward();
        } else {
          s.buf[s.pos - 1] = ' ';
        }
        redraw = true;
      }
      break;
    case key::kF5:
      for (size_t i = 0; i < s.buf.size(); ++i) {
        if (IsPlaceholder(static_cast<uint8_t>(s.pic[i]))) s.buf[i] = ' ';
      }
      s.pos = 1, s.screen_col = s.col, s.first_visible = 1;
      MoveToFirstPlaceholder();
      redraw = true;
      break;
    case key::kHome:
      redraw = s.first_visible != 1;
      s.pos = 1, s.screen_col = s.col, s.first_visible = 1;
      MoveToFirstPlaceholder();
      break;
    case key::kRight:
      Move(1);
      break;
    case key::kEnd:
      HandleEnd();
      break;
    case key::kIns:
      s.insert_mode = !s.insert_mode;
      ApplyCursorShape();
      break;
    case key::kDel:
      DeleteUnderCursor();
      redraw = true;
      break;
    case key::kCtrlLeft:
      // At a word start the first step runs before the test (as Ctrl-Right's does), so
      // the cursor leaves the word and goes on to the start of the previous one.
      if (!IsWordChar(Before())) {
        do Move(-1);
        while (!IsWordChar(Under()) && !s.at_edge);
      }
      while (IsWordChar(Before()) && !s.at_edge) Move(-1);
      break;
    case key::kCtrlRight:
      if (IsWordChar(Under())) {
        do Move(1);
        while (IsWordChar(Before()) && !s.at_edge);
      }
      while (!IsWordChar(Under()) && !s.at_edge) Move(1);
      if (s.at_edge) {
        // A leading literal bounces the cursor back: stop when a move gets nowhere.
        for (int before = 0; s.pos > 1 && s.pos != before && Under() == ' ';) {
          before = s.pos;
          Move(-1);
        }
      }
      break;
    default:
      break;
  }
  if (redraw) Redraw();
}

bool IsExitKey(KeyCode key, bool extended) {
  if (key == key::kEnter || key == key::kEsc || key == key::kTab || key == key::kShiftTab ||
      key == key::kCtrlEnter) {
    return true;
  }
  return extended && support::SetContains(support::ExitKeySet(), key);
}

KeyCode ReportedExitKey(KeyCode key) {
  switch (key) {
    case key::kTab:
      return key::kDown;
    case key::kShiftTab:
      return key::kUp;
    case key::kCtrlEnter:
      return key::kF10;
    default:
      return key;
  }
}

void KeyLoop() {
  EditorModule& s = State();
  while (!s.exit) {
    s.valid = true;
    if (s.key_hook != nullptr) s.key_hook(s.screen_col, s.row, s.window);
    KeyCode key = screen::GetKey();
    bool extended = screen::LastKeyExtended();
    bool from_chart = false;
    if (extended && key == key::kAltF1) {
      KeyCode picked = 0;
      const bool chosen = CharacterChart(&picked);
      ApplyCursorShape();
      PlaceCursor();
      if (!chosen) continue;
      key = picked;
      extended = screen::LastKeyExtended();
      from_chart = true;
    }
    if (IsExitKey(key, extended)) {
      s.exit_key = ReportedExitKey(key);
      // Ctrl-Enter leaves as F10, and reads as the extended key F10 is.
      if (key == key::kCtrlEnter) screen::MarkLastKeyExtended();
      s.exit = true;
    } else if (!extended && (key >= 32 || from_chart)) {
      HandleTyped(key);
    } else {
      HandleOtherKey(key);
    }
    PlaceCursor();
    if (s.buf.empty() && s.valid) s.exit = true;
  }
}

}  // namespace

void EditField(int col, int row, std::string* value, char type, std::string_view picture,
               int display_width, uint8_t exit_colour, screen::TextWindow* window) {
  EditorModule& s = State();
  s.window = window;
  s.type = type;
  s.picture = picture;
  s.hidden = picture.find('B') != std::string_view::npos;
  s.display_width = type == 'N' ? 0 : std::max(display_width, 0);
  s.exit_key = 0;
  s.exit = false;
  s.handling_end = false;
  s.pic = ExpandPicture(picture);
  std::string start_value = value->substr(0, kMaxPictureLength);
  if (type != 'N') {
    const size_t need = PictureDataLength(picture, type);
    if (start_value.size() < need) start_value.resize(need, ' ');
  }
  const std::string original = *value;
  s.value_length = static_cast<int>(start_value.size());
  SetBlankEmptyValues(false);
  ShowField(col, row, start_value, type, picture, 0, s.display_width, screen::EV(), window);

  if (window != nullptr) {
    col += window->col - 1;
    row += window->row - 1;
    s.cursor = &window->cursor;
  } else {
    s.own_cursor = screen::CursorState{};
    s.cursor = &s.own_cursor;
  }
  s.col = col, s.row = row;
  screen::CursorState saved;
  screen::ReadCursor(&saved);

  s.first_visible = 1;
  s.buf = FormatUnderPicture(start_value, type, 0, 0, picture);
  s.buf.resize(s.pic.size(), ' ');
  s.first_key_clears = false;
  ApplyCursorShape();
  if (type == 'N') {
    s.first_key_clears = true;
    s.width = static_cast<int>(s.pic.size());
    s.precision = PictureDecimals(s.pic);
  } else {
    s.width = s.precision = 0;
  }

  s.pos = 1;
  s.screen_col = col;
  s.at_edge = false;
  if (!s.buf.empty()) {
    MoveToFirstPlaceholder();
    if (s.resume_position != 0 && s.resume_position <= s.value_length) {
      for (int i = 1; i < s.resume_position; ++i) Move(1);
    }
  }
  PlaceCursor();

  KeyLoop();

  // The new value.
  std::string result;
  if (type == 'N') {
    // assign(1, c) rather than = "0": GCC 12 warns of an overlap (-Wrestrict) that cannot be.
    if (s.exit_key == key::kEsc) s.buf.assign(1, '0');
    result = FormatNumber(s.buf, s.width, s.precision);
  } else {
    for (size_t i = 0; i < s.buf.size(); ++i) {
      if (IsPlaceholder(static_cast<uint8_t>(s.pic[i]))) result.push_back(s.buf[i]);
    }
  }
  *value = result;

  // A field in a covered window also goes into the background, so that it is there when
  // the windows above close.
  if (window != nullptr && window != screen::TopWindow() && !s.hidden) {
    std::string_view shown = s.buf;
    if (s.display_width > 0) shown = shown.substr(0, static_cast<size_t>(s.display_width));
    screen::WindowWrite(EscapeFieldChars(shown, 0), 0, col, row, screen::DesktopWindow());
  }
  if (window != nullptr) {
    col -= window->col - 1;
    row -= window->row - 1;
  }
  SetBlankEmptyValues(true);
  ShowField(col, row, result, type, picture, 0, s.display_width, exit_colour, window);

  s.backward = s.exit_key == key::kUp;
  if (s.exit_key == key::kEnter || s.exit_key == key::kDown || s.exit_key == 0) {
    ++s.current_field;
  } else if (s.exit_key == key::kUp && s.current_field > 1) {
    --s.current_field;
  }
  screen::SetCursorShape(saved);
  screen::SetCursorPosition(saved);
  *s.cursor = saved;
  s.cursor = nullptr;
  s.changed = result != original;
  if (s.resume_position != 0) s.resume_position = static_cast<uint8_t>(s.pos);
}

screen::KeyCode EditExitKey() { return State().exit_key; }
bool FieldChanged() { return State().changed; }
bool BackwardExit() { return State().backward; }
uint16_t CurrentField() { return State().current_field; }
void SetCurrentField(uint16_t field) { State().current_field = field; }
bool InsertMode() { return State().insert_mode; }
void SetInsertMode(bool on) { State().insert_mode = on; }
uint8_t ResumePosition() { return State().resume_position; }
void SetResumePosition(uint8_t position) { State().resume_position = position; }
void SetFieldKeyHook(FieldKeyRoutine hook) { State().key_hook = hook; }
FieldKeyRoutine FieldKeyHook() { return State().key_hook; }
void ClearEditHooks() { State().key_hook = nullptr; }

void ResetLineEditorForTest() { State() = EditorModule{}; }

namespace {
[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kFieldEdit, ResetLineEditorForTest);
}  // namespace

}  // namespace tarno::fieldedit
