/*
 * Keeps one on-line manual open and turns its pages, overview and index into rows for a window or
 * a print routine. LoadManual works in two calls: the first opens the file, the second reads the
 * header, tables and title and measures where each overview and index screen starts. Page texts
 * stay in the file and are read again by position when shown. The functions share the single
 * State(): ReadPage fills the line tables that ShowPageLine draws from, and rows go out through
 * ManualLineOutput, which prefers the print routine to the window.
 */
#include "manual/manual_file.h"

#include <algorithm>
#include <array>

#include "manual/manual_viewer.h"
#include "platform/exit.h"
#include "platform/files/file_system.h"
#include "platform/video.h"
#include "screen/context_help.h"
#include "support/dos_paths.h"
#include "support/modules.h"
#include "support/process_env.h"
#include "support/strings.h"

namespace tarno::manual {
namespace {

struct ManualFileState {
  int state = kManualNotOpen;
  platform::FileHandle handle = platform::kNoHandle;
  int64_t length = 0;
  ManualHeader header;
  std::string title;
  // Indexed from 1; entry 0 unused.
  std::vector<uint32_t> page_table;
  // Entry k is the first page of chapter k. The values come from the file unchecked, so a page
  // number taken from here may lie outside 1 to pages.
  std::vector<uint16_t> chapter_table;
  int pages = 0;
  int chapters = 0;
  uint32_t overview_end = 0;  // the overview runs up to here (the index position, checked)
  // Start position of each screen, filled from 1 without gaps; 0 marks the end of the list.
  std::array<uint32_t, kScreenTableEntries + 1> overview_screens{};
  std::array<uint32_t, kScreenTableEntries + 1> index_screens{};
  // The page last read: positions of its display lines (0: no such line).
  int page = 0;
  std::array<uint32_t, kMaxPageLines + 1> line_table{};
  // The colour in force at the start of each line: the page starts in the general window
  // colour and each line's last colour escape holds for the lines after it.
  std::array<uint8_t, kMaxPageLines + 1> line_colour{};
  // The last counted string of the page, which is kept apart from the display lines.
  std::string cross_reference_line;
  int current_page = 1;
  uint8_t text_colour = kGeneralWindowColour;
  screen::TextWindow* window = nullptr;
  PrintLineRoutine print_line = nullptr;
};

ManualFileState& State() {
  static ManualFileState state;
  return state;
}

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
// Each byte is widened before its shift, since a plain byte would become a signed int and a top
// byte of 0x80 or more would run into the sign bit.
uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Reads up to count bytes at pos, cut at the end of the file; answers the bytes read.
size_t ReadBytes(int64_t pos, void* buffer, size_t count) {
  ManualFileState& s = State();
  if (s.handle == platform::kNoHandle || pos < 0 || pos >= s.length) return 0;
  // pos is below length here, so the difference is positive and the narrowed count never exceeds
  // what the caller's buffer holds.
  count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), s.length - pos));
  const platform::PositionedResult r =
      platform::CurrentFileSystem()->ReadAt(s.handle, pos, buffer, count);
  if (r.seek_error != 0 || r.error != 0) return 0;
  return r.moved;
}

// The counted string at pos (empty past the end of the file); answers the position after
// it, which is always beyond pos.
int64_t ReadCounted(int64_t pos, std::string* text) {
  text->clear();
  uint8_t length = 0;
  if (ReadBytes(pos, &length, 1) != 1) return pos + 1;
  text->resize(length);
  // Near the end of the file fewer bytes than the length byte promises may arrive. The text
  // shrinks to those, but the answered position still counts the full length and can lie past the
  // end, so callers compare it with their own end before going on.
  const size_t got = length == 0 ? 0 : ReadBytes(pos + 1, text->data(), length);
  text->resize(got);
  return pos + 1 + length;
}

// Leaves the window, the print routine, the current page and the text colour alone: they belong to
// the viewing session, not to the tables.
void ForgetTables() {
  ManualFileState& s = State();
  s.page_table.clear();
  s.chapter_table.clear();
  s.pages = s.chapters = 0;
  s.overview_screens.fill(0);
  s.index_screens.fill(0);
  s.line_table.fill(0);
  s.page = 0;
  s.cross_reference_line.clear();
  s.title.clear();
}

// Changes the state through one place so that context help learns at once whether a manual can be
// offered. An opened but not yet loaded manual counts as available, because the tables are read
// only on demand.
void SetState(int state) {
  State().state = state;
  screen::SetManualAvailable(state == kManualLoaded || state == kManualOpenNotLoaded);
}

uint32_t Clamp(int64_t pos) {
  return static_cast<uint32_t>(std::clamp<int64_t>(pos, 0, State().length));
}

// Reads the header and the tables; false when they cannot be used.
bool ReadTables() {
  ManualFileState& s = State();
  if (platform::CurrentFileSystem()->Size(s.handle, &s.length) != 0) return false;
  uint8_t bytes[kManualHeaderBytes];
  if (ReadBytes(0, bytes, sizeof bytes) != sizeof bytes) return false;
  s.header = DecodeManualHeader(bytes);
  const ManualHeader& h = s.header;
  // A page ends where the next one starts, so n pages need n + 1 entries and two is the least that
  // describes a page. The chapter table likewise carries one entry beyond its chapters.
  if (h.page_entries < 2 || h.page_entries - 1 > kMaxPages || h.chapter_entries < 1) return false;
  // Page entries take 4 bytes and chapter entries 2. With 11 page entries and 4 chapter entries
  // that is 44 + 8 = 52 bytes, for 10 pages and 3 chapters. The sum is made in 64 bits so that a
  // large table_pos cannot wrap past the length test below.
  const int64_t tables = 4 * int64_t{h.page_entries} + 2 * int64_t{h.chapter_entries};
  if (int64_t{h.table_pos} + tables > s.length) return false;
  std::vector<uint8_t> raw(static_cast<size_t>(tables));
  if (ReadBytes(h.table_pos, raw.data(), raw.size()) != raw.size()) return false;
  s.page_table.assign(h.page_entries + 1, 0);
  for (int k = 1; k <= h.page_entries; ++k) {
    // A position past the end reads as the end: such a page simply has no lines.
    s.page_table[k] = Clamp(GetU32(&raw[4 * (k - 1)]));
  }
  s.chapter_table.assign(h.chapter_entries + 1, 0);
  for (int k = 1; k <= h.chapter_entries; ++k) {
    s.chapter_table[k] = GetU16(&raw[4 * h.page_entries + 2 * (k - 1)]);
  }
  // The title is a counted string directly behind the chapter table; when the file ends there, it
  // is empty.
  ReadCounted(h.table_pos + tables, &s.title);
  s.pages = h.page_entries - 1;
  s.chapters = h.chapter_entries - 1;
  return true;
}

// Records the screen starts of a section from start up to end.
template <typename Render>
void Paginate(uint32_t start, uint32_t end, std::array<uint32_t, kScreenTableEntries + 1>* table,
              Render render) {
  table->fill(0);
  if (start >= end) return;
  // A screen of 25 rows gives 20 rows of text. The recorded starts hold for this row count and the
  // line width at loading; showing them with fewer rows would leave out entries between two
  // screens.
  const int rows = platform::ScreenRows() - 5;
  uint32_t pos = start;
  for (int screen = 1; screen <= kMaxScreens && pos < end; ++screen) {
    (*table)[screen] = pos;
    // The renderer answers the position of the first entry it did not take, which is where the
    // next screen starts. Text beyond kMaxScreens screens gets no start and cannot be reached.
    pos = render(pos, rows);
  }
}

// The whole part of a key such as "3.2"; 0 when it does not begin with digits.
int ChapterGroup(std::string_view key) {
  size_t i = 0;
  while (i < key.size() && key[i] == ' ') ++i;
  int value = 0;
  for (; i < key.size() && key[i] >= '0' && key[i] <= '9'; ++i) {
    // The cap keeps a long run of digits from overflowing: the largest intermediate value is
    // 10000009.
    value = std::min(value * 10 + (key[i] - '0'), 1000000);
  }
  return value;
}

// Writes (or prints) row `row` of the manual window blank.
void BlankRow(int row) {
  // Blank rows only clear old text from a window; on paper they would add empty lines.
  if (Printing()) return;
  ManualLineOutput(DisplayLine("", ManualLineWidth()), State().text_colour, 1, row);
}

// An entry's text as it fills the index column: the rows it takes.
std::vector<std::string> BreakIndexEntry(const std::string& entry, int width) {
  std::vector<std::string> rows;
  std::string rest = entry;
  // Continuation rows gain two spaces, so in a very narrow column the rest might not get shorter.
  // The limit on rows ends the loop in that case.
  while (static_cast<int>(rest.size()) > width && rows.size() < kMaxPageLines) {
    int cut = -1;
    // Looks for a comma in the last seven columns of the row. With a width of 39 these are offsets
    // 38 down to 32; a comma at 35 leaves 35 characters on this row and the next begins with two
    // spaces and the comma. Without one the row is cut at the full width.
    for (int p = width - 1; p >= std::max(1, width - 7); --p) {
      if (rest[p] == ',') {
        cut = p;
        break;
      }
    }
    if (cut < 0) cut = width;
    rows.push_back(rest.substr(0, cut));
    rest = "  " + rest.substr(cut);
  }
  rows.push_back(rest.substr(0, width));
  return rows;
}

// Swaps the colours: the low three bits become the background, the high four the foreground, and
// the bright bit is set. 0x3F gives 0x70 | 0x03 | 0x08 = 0x7B.
uint8_t HeadingColour(uint8_t entry) {
  return static_cast<uint8_t>(((entry & 0x07) << 4) | ((entry >> 4) & 0x0F) | 0x08);
}

}  // namespace

// The layout is 16 bytes, low byte first: three 4-byte positions, then two 2-byte entry counts.
// DecodeManualHeader must read the same offsets.
void EncodeManualHeader(const ManualHeader& h, uint8_t* bytes) {
  PutU32(bytes + 0, h.table_pos);
  PutU32(bytes + 4, h.overview_pos);
  PutU32(bytes + 8, h.index_pos);
  PutU16(bytes + 12, h.page_entries);
  PutU16(bytes + 14, h.chapter_entries);
}

ManualHeader DecodeManualHeader(const uint8_t* bytes) {
  ManualHeader h;
  h.table_pos = GetU32(bytes + 0);
  h.overview_pos = GetU32(bytes + 4);
  h.index_pos = GetU32(bytes + 8);
  h.page_entries = GetU16(bytes + 12);
  h.chapter_entries = GetU16(bytes + 14);
  return h;
}

int ManualState() { return State().state; }

// May be called with nothing open, as the exit routine does when no manual was used. The handle is
// cleared after closing, so a second call closes nothing twice.
void CloseManual() {
  ManualFileState& s = State();
  ForgetTables();
  if (s.handle != platform::kNoHandle) platform::CurrentFileSystem()->Close(s.handle);
  s.handle = platform::kNoHandle;
  s.length = 0;
  SetState(kManualNotOpen);
}

// True after the first call means only that the file is open; the page count and title are still
// empty until a second call succeeds. That second call ignores file_name and reads the file
// already open. Called on a loaded manual, it closes that one and opens the named file afresh,
// again needing one more call to load it.
bool LoadManual(std::string_view file_name) {
  ManualFileState& s = State();
  if (s.state == kManualLoaded) {
    s.print_line = nullptr;
    s.current_page = 1;
    ResetViewerActive();
    CloseManual();
  }
  if (s.state != kManualOpenNotLoaded) {
    SetState(kManualNotOpen);
    const std::string name(file_name);
    std::string path = support::SearchFile(name, support::FileSearchPath());
    // When the search finds nothing, the bare name is still tried, so that the open decides the
    // outcome.
    if (path.empty()) path = name;
    // Read only: nothing is ever written to the manual, and an installed copy may be
    // read-only.
    const int err = platform::CurrentFileSystem()->Open(
        path, platform::FileAccess::kRead, platform::FileSharing::kDenyWrite, &s.handle);
    if (err != 0) s.handle = platform::kNoHandle;
    SetState(err == 0 ? kManualOpenNotLoaded : kManualOpenFailed);
    return err == 0;
  }

  s.text_colour = kGeneralWindowColour;
  screen::ShowBanner(nullptr, support::CenterText("Loading ON-LINE Manual", 76));
  if (!ReadTables()) {
    CloseManual();
    // CloseManual leaves the state at not open, so the failure must be set after it. The next call
    // then starts again with opening.
    SetState(kManualOpenFailed);
    screen::ShowBanner(nullptr, "");
    return false;
  }
  const uint32_t index_pos = Clamp(s.header.index_pos);
  const uint32_t overview_pos = Clamp(s.header.overview_pos);
  // An overview that starts after the index is empty.
  s.overview_end = std::max(overview_pos, index_pos);
  if (overview_pos > index_pos) s.overview_end = overview_pos;
  // Both passes run with show false and no layout, so they only measure. The overview pass reads
  // overview_end from the state, which is why that is set first.
  Paginate(index_pos, static_cast<uint32_t>(s.length), &s.index_screens,
           [](uint32_t pos, int rows) { return RenderIndexScreen(pos, rows, false); });
  Paginate(overview_pos, s.overview_end, &s.overview_screens,
           [](uint32_t pos, int rows) { return RenderOverviewScreen(pos, rows, false); });
  SetState(kManualLoaded);
  screen::ShowBanner(nullptr, "");
  return true;
}

int PageCount() { return State().pages; }
int ChapterCount() { return State().chapters; }
const std::string& ManualTitle() { return State().title; }

int ChapterFirstPage(int chapter) {
  const ManualFileState& s = State();
  if (chapter < 1 || chapter > s.chapters + 1) return 0;
  return s.chapter_table[chapter];
}

// Counts the chapters that start on or before the page, which is the chapter's number as long as
// the table ascends. With chapters starting on pages 1, 5 and 9, page 6 gives 2; a page before the
// first chapter gives 0.
int ChapterOfPage(int page) {
  const ManualFileState& s = State();
  int n = 0;
  for (int k = 1; k <= s.chapters; ++k) n += s.chapter_table[k] <= page;
  return n;
}

int CurrentPage() { return State().current_page; }
void SetCurrentPage(int page) { State().current_page = page; }
uint8_t CurrentTextColour() { return State().text_colour; }

void SetManualWindow(screen::TextWindow* window) { State().window = window; }
screen::TextWindow* ManualWindow() { return State().window; }
int ManualLineWidth() { return State().window != nullptr ? State().window->width : 78; }

void SetPrintLineRoutine(PrintLineRoutine routine) { State().print_line = routine; }
bool Printing() { return State().print_line != nullptr; }

// While a print routine is set it receives the text alone: colour and position are dropped and the
// window stays unchanged. With neither a routine nor a window the text is discarded.
void ManualLineOutput(std::string_view text, uint8_t attr, int col, int row) {
  ManualFileState& s = State();
  if (s.print_line != nullptr) {
    s.print_line(text);
  } else if (s.window != nullptr) {
    screen::WindowWrite(text, attr, col, row, s.window);
  }
}

// Counts screen cells, not bytes. 0xFF starts an escape: 0xFF 0x01 n c is c shown n times, 0xFF
// 0x02 colour c is one coloured character, and 0xFF with another byte is a single cell. "AB"
// followed by 0xFF 0x01 5 '-' is 6 bytes and 7 cells.
int VisibleWidth(std::string_view line) {
  int cells = 0;
  for (size_t i = 0; i < line.size();) {
    if (static_cast<uint8_t>(line[i]) != 0xFF) {
      ++cells;
      ++i;
    } else if (i + 3 >= line.size()) {
      break;  // cut short: shows nothing
    } else if (line[i + 1] == 0x01) {
      cells += static_cast<uint8_t>(line[i + 2]);
      i += 4;
    } else if (line[i + 1] == 0x02) {
      ++cells;
      i += 4;
    } else {
      ++cells;
      i += 2;
    }
  }
  return cells;
}

// Answers -1 when the line sets no colour. A colour escape at the very end, without its character,
// still counts, since the colour carries over to the next line.
int LastColourEscape(std::string_view line) {
  int colour = -1;
  for (size_t i = 0; i + 2 < line.size(); ++i) {
    if (static_cast<uint8_t>(line[i]) != 0xFF) continue;
    if (line[i + 1] == 0x02) colour = static_cast<uint8_t>(line[i + 2]);
    // Skip the escape's data bytes so that they are not read as an escape themselves.
    i += line[i + 1] == 0x01 || line[i + 1] == 0x02 ? 3 : 1;
  }
  return colour;
}

// Answers the line cut or padded to exactly width cells with its escapes kept whole, so that a row
// drawn with it covers what stood there before.
std::string DisplayLine(std::string_view line, int width) {
  std::string out;
  int cells = 0;
  size_t i = 0;
  while (i < line.size() && cells < width) {
    const uint8_t ch = static_cast<uint8_t>(line[i]);
    if (ch != 0xFF) {
      out.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
      ++cells;
      ++i;
      continue;
    }
    const size_t rest = line.size() - i - 1;
    const uint8_t kind = rest >= 1 ? static_cast<uint8_t>(line[i + 1]) : 0;
    // A colour escape that ends the line lacks its character; a space is supplied so that the
    // colour is still passed on in a complete escape.
    if (kind == 0x02 && rest == 2) {
      out.append(line.substr(i, 3));
      out.push_back(' ');
      ++cells;
      break;
    }
    if (rest < 3) break;
    if (kind == 0x01) {
      // A run is shortened to the cells left: with 70 of 78 cells used, a run of 20 becomes 8.
      const int n = std::min<int>(static_cast<uint8_t>(line[i + 2]), width - cells);
      const char c = line[i + 3] == 0 ? ' ' : line[i + 3];
      if (n > 0) out.append({'\xFF', '\x01', static_cast<char>(n), c});
      cells += n;
      i += 4;
    } else if (kind == 0x02) {
      out.append(line.substr(i, 3));
      out.push_back(line[i + 3] == 0 ? ' ' : line[i + 3]);
      ++cells;
      i += 4;
    } else {
      out.append(line.substr(i, 2));
      ++cells;
      i += 2;
    }
  }
  // The padding is itself a run escape: "AB" at width 78 is followed by a run of 76 spaces. The
  // count must fit in one byte.
  if (cells < width) out.append({'\xFF', '\x01', static_cast<char>(width - cells), ' '});
  return out;
}

void ReadPage(int page, int visible_rows) {
  ManualFileState& s = State();
  // Clears the old page before the range test, so a page number out of range leaves an empty page
  // rather than the previous one.
  s.line_table.fill(0);
  s.cross_reference_line.clear();
  s.page = 0;
  if (page < 1 || page > s.pages) return;
  s.page = page;
  const int64_t end = s.page_table[page + 1];
  int64_t pos = s.page_table[page];
  uint8_t colour = kGeneralWindowColour;
  for (int i = 1; i <= kMaxPageLines; ++i) {
    if (pos >= end) {
      if (i <= visible_rows) BlankRow(i);
      continue;
    }
    std::string text;
    const int64_t next = ReadCounted(pos, &text);
    // A string that ends before the page does is a display line; the one that reaches the end is
    // the cross-reference line. For a page from 1000 to 1100, a string ending at 1090 is shown and
    // the next, ending at 1100, is not. A page with more than kMaxPageLines strings never gets to
    // its cross-reference line.
    if (next < end) {
      s.line_table[i] = static_cast<uint32_t>(pos);
      s.line_colour[i] = colour;
      // The new colour applies from the next line on; this line's own escape colours the rest of
      // it when it is drawn.
      if (const int c = LastColourEscape(text); c >= 0) colour = static_cast<uint8_t>(c);
    } else {
      s.cross_reference_line = text;
      if (i <= visible_rows) BlankRow(i);
    }
    pos = next;
  }
  // Rows without a line were blanked above and are passed over here.
  for (int row = 1; row <= visible_rows && row <= kMaxPageLines; ++row) {
    if (s.line_table[row] != 0) ShowPageLine(row, row);
  }
}

uint32_t LinePosition(int line) {
  if (line < 1 || line > kMaxPageLines) return 0;
  return State().line_table[line];
}

void ShowPageLine(int line, int row) {
  ManualFileState& s = State();
  const uint32_t pos = LinePosition(line);
  if (pos == 0) {
    BlankRow(row);
    return;
  }
  std::string text;
  ReadCounted(pos, &text);
  // Taking the colour from the table lets a line be shown alone, as in scrolling, without drawing
  // the lines before it.
  s.text_colour = s.line_colour[line];
  ManualLineOutput(DisplayLine(text, ManualLineWidth()), s.text_colour, 1, row);
  if (const int colour = LastColourEscape(text); colour >= 0) {
    s.text_colour = static_cast<uint8_t>(colour);
  }
}

// Lines are stored from 1 without gaps, so the first 0 ends the count.
int PageLineCount() {
  int n = 0;
  while (n < kMaxPageLines && State().line_table[n + 1] != 0) ++n;
  return n;
}

const std::string& CrossReferenceLine() { return State().cross_reference_line; }

// Splits the page as ReadPage does and drops the same final string, but leaves the page being
// viewed and its line table untouched.
std::vector<std::string> PageLines(int page) {
  const ManualFileState& s = State();
  std::vector<std::string> lines;
  if (page < 1 || page > s.pages) return lines;
  const int64_t end = s.page_table[page + 1];
  int64_t pos = s.page_table[page];
  for (int i = 1; i <= kMaxPageLines && pos < end; ++i) {
    std::string text;
    pos = ReadCounted(pos, &text);
    if (pos < end) lines.push_back(std::move(text));
  }
  return lines;
}

std::string OverviewLine(std::string_view title, std::string_view page, int width) {
  // Six columns are kept for the page number and a closing space. At width 78 the title and its
  // dots fill 72, the number is right-aligned in 5, and one space ends the row.
  const int title_room = std::max(0, width - 6);
  std::string line(title.substr(0, static_cast<size_t>(title_room)));
  for (char& c : line) {
    if (c == 0 || c == '\xFF') c = ' ';
  }
  line.append(static_cast<size_t>(title_room) - line.size(), '.');
  std::string number(page.substr(0, 5));
  line.append(5 - number.size(), ' ');
  line += number;
  line.push_back(' ');
  return line.substr(0, static_cast<size_t>(std::max(0, width)));
}

uint32_t RenderOverviewScreen(uint32_t start, int rows, bool show) {
  const ManualFileState& s = State();
  const int64_t end = s.overview_end;
  const int width = ManualLineWidth();
  int64_t pos = start;
  int row = 1;
  int group = -1;
  while (row <= rows && pos < end) {
    std::string key, title, page;
    int64_t next = ReadCounted(pos, &key);
    next = ReadCounted(next, &title);
    next = ReadCounted(next, &page);
    const int g = ChapterGroup(key);
    // A blank row separates chapters, as between keys "1.9" and "2.1", but never heads a screen.
    // If it takes the last row, the loop ends before pos moves, and the entry opens the next
    // screen.
    if (row > 1 && g > group) {
      if (show) ManualLineOutput(DisplayLine("", width), 0x3F, 1, row);
      if (++row > rows) break;
    }
    if (show) ManualLineOutput(OverviewLine(title, page, width), 0x3F, 1, row);
    group = g;
    pos = next;
    ++row;
  }
  if (show) {
    for (; row <= rows; ++row) BlankRow(row);
  }
  return static_cast<uint32_t>(std::min<int64_t>(pos, UINT32_MAX));
}

// Lays out two columns before drawing anything, so measuring and showing take the same entries. At
// width 78 each column is 39 wide; with 20 rows, 18 are usable and the second column's cells begin
// at index 20.
uint32_t RenderIndexScreen(uint32_t start, int rows, bool show, IndexLayout* layout) {
  const ManualFileState& s = State();
  const int64_t end = s.length;
  const int width = ManualLineWidth();
  const int column_width = width / 2;
  IndexLayout local;
  IndexLayout& out = layout != nullptr ? *layout : local;
  out.rows = rows;
  out.column_width = column_width;
  out.cells.assign(static_cast<size_t>(std::max(0, 2 * rows)), IndexRow{});
  const int usable = rows - 2;
  int64_t pos = start;
  bool took_one = false;
  for (int column = 0; column < 2 && pos < end; ++column) {
    int row = 0;
    uint8_t heading = 0;
    while (row < usable && pos < end) {
      std::string entry;
      const int64_t next = ReadCounted(pos, &entry);
      for (char& c : entry) {
        if (c == 0 || c == '\xFF') c = ' ';
      }
      const uint8_t first = entry.empty() ? 0 : static_cast<uint8_t>(entry[0]);
      // A heading appears at the top of a column and wherever the first character rises above the
      // last heading. "Apple", "Axis", "Bar" get headings for A and B; entries that begin with a
      // space get none.
      const bool new_heading = first != ' ' && (row == 0 || first > heading);
      std::vector<std::string> pieces = BreakIndexEntry(entry, column_width);
      const int needed = static_cast<int>(pieces.size()) + (new_heading ? 1 : 0);
      // An entry that does not fit waits for the next column, unless nothing has been
      // taken yet: every screen takes at least one entry.
      if (row + needed > usable && took_one) break;
      if (new_heading && row < usable) {
        out.cells[column * rows + row] = {std::string{'\xAE', static_cast<char>(first), '\xAF'},
                                          true};
        heading = first;
        ++row;
      }
      for (const std::string& piece : pieces) {
        // Reached when the screen's first entry is taller than a column: the rows that do not fit
        // are dropped, and pos still moves past the entry.
        if (row >= usable) break;
        out.cells[column * rows + row++] = {piece, false};
      }
      took_one = true;
      pos = next;
    }
  }
  if (show) {
    for (int column = 0; column < 2; ++column) {
      for (int row = 0; row < rows; ++row) {
        const IndexRow& cell = out.cells[column * rows + row];
        if (Printing()) {
          // On paper the columns follow one another, left then right, one cell to a line with
          // empty cells left out.
          if (!cell.text.empty()) ManualLineOutput(cell.text, 0x3F, 1, 1);
          continue;
        }
        const uint8_t attr = cell.heading ? HeadingColour(0x3F) : 0x3F;
        ManualLineOutput(DisplayLine(cell.text, column_width), attr, 1 + column * column_width,
                         row + 1);
      }
    }
  }
  return static_cast<uint32_t>(std::min<int64_t>(pos, UINT32_MAX));
}

uint32_t OverviewScreenStart(int screen) {
  return screen >= 1 && screen <= kScreenTableEntries ? State().overview_screens[screen] : 0;
}
uint32_t IndexScreenStart(int screen) {
  return screen >= 1 && screen <= kScreenTableEntries ? State().index_screens[screen] : 0;
}
int OverviewScreenCount() {
  int n = 0;
  while (n < kMaxScreens && State().overview_screens[n + 1] != 0) ++n;
  return n;
}
int IndexScreenCount() {
  int n = 0;
  while (n < kMaxScreens && State().index_screens[n + 1] != 0) ++n;
  return n;
}
uint32_t OverviewEnd() { return State().overview_end; }
uint32_t IndexEnd() { return static_cast<uint32_t>(State().length); }

// Opens no file: it only resets the viewing state and hooks the viewer into context help. The exit
// routine closes a manual still open when the program ends.
void ManualModuleWork() {
  ManualFileState& s = State();
  s.print_line = nullptr;
  s.current_page = 1;
  ResetViewerActive();
  screen::SetManualHook(ShowManual);
  platform::RegisterExitRoutine("manual", CloseManual);
}

void ResetManualForTest() {
  ManualFileState& s = State();
  // Closes the file first, because the assignment below overwrites the only copy of the handle
  // held here. The window is forgotten, not closed.
  if (s.handle != platform::kNoHandle) platform::CurrentFileSystem()->Close(s.handle);
  s = ManualFileState{};
}

// The initialiser does the work: it registers the reset before main runs, and the constant itself
// is not read.
[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kManual, ResetManualForTest);

}  // namespace tarno::manual
