// The on-line manual file: its format, the loading in two steps (open at start-up, read
// the tables on the viewer's first entry), reading a page line by line, and laying out the
// overview and the index in screens. The viewer (manual_viewer.h) and printing
// (manual_print.h) build on these operations.
//
// TARNO.MAN, little-endian; positions are byte offsets from the start of the file. A
// counted string is one length byte L followed by L bytes (the screen escapes 0xFF 0x02 a
// and 0xFF 0x01 n c may appear in the text).
//
//   Header, at position 0:
//   OFFSET  SIZE  DESCRIPTION
//        0     4  position of the table block
//        4     4  position of the overview section
//        8     4  position of the index section, also the end of the overview
//       12     2  page table entries: pages + 1
//       14     2  chapter table entries: chapters + 1
//
//   Table block, at its position:
//   OFFSET         SIZE         DESCRIPTION
//        0         4 * P        page table (P = page entries): entry k (from 1) is the
//                               position of page k's first line; entry P is just after
//                               the last page
//    4 * P         2 * C        chapter table (C = chapter entries): entry k is the first
//                               page of chapter k, rising; entry C is the page after the
//                               last chapter
//    4 * P + 2 * C 1 + L        the manual's title, a counted string
//
//   Page k: counted strings from page table entry k up to entry k + 1, at most 100. All
//   but the last are display lines; the last is the page's cross-reference line: index
//   topics separated by '|' (blank: none).
//
//   Overview section, from its position up to the index section: entries of three
//   counted strings each: key (a chapter or section number such as 3 or 3.2, whose whole
//   part groups the entries into chapters), title, page number (decimal digits).
//
//   Index section, from its position up to the end of the file: one counted string per
//   entry, sorted: a topic and its page numbers, each introduced by a comma ("Loading,
//   12, 40"). A topic beginning with a blank continues the entry before it.
//
// The file is outside input: every position is checked against the file's length, every
// read is cut at the end of the file, a page shows at most 100 lines and each section at
// most 99 screens. A header or tables that cannot be read leave the manual unavailable.
#ifndef TARNO_MANUAL_MANUAL_FILE_H_
#define TARNO_MANUAL_MANUAL_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/text_window.h"

namespace tarno::manual {

inline constexpr size_t kManualHeaderBytes = 16;
inline constexpr int kMaxPageLines = 100;
// Screen tables hold 100 starts; a 0 always ends them, so a section has at most 99 screens.
inline constexpr int kScreenTableEntries = 100;
inline constexpr int kMaxScreens = kScreenTableEntries - 1;
// The in-memory page table (4 bytes an entry and 8 more) must fit in 64 KB.
inline constexpr int kMaxPages = 16381;
static_assert(4 * (kMaxPages + 1) + 8 == 65536);
inline constexpr uint8_t kGeneralWindowColour = 0x1F;
inline constexpr char kManualFileName[] = "TARNO.MAN";

struct ManualHeader {
  uint32_t table_pos = 0;
  uint32_t overview_pos = 0;
  uint32_t index_pos = 0;
  uint16_t page_entries = 0;     // pages + 1
  uint16_t chapter_entries = 0;  // chapters + 1
};
void EncodeManualHeader(const ManualHeader& header, uint8_t* bytes);
ManualHeader DecodeManualHeader(const uint8_t* bytes);

// ManualState values.
inline constexpr int kManualNotOpen = 0;
inline constexpr int kManualLoaded = 1;
inline constexpr int kManualOpenNotLoaded = 2;
inline constexpr int kManualOpenFailed = 3;
int ManualState();

// Loaded: forgets the tables and closes the file (state 0 first). Not open or failed:
// looks for the file on the file search path (the bare name when it is not found there)
// and opens it for reading: state 2, or 3 when it cannot be opened. Open: reads the
// header and the tables behind the banner "Loading ON-LINE Manual" and lays out the two
// sections: state 1, or 3 (file closed) when the header or the tables are damaged. The
// name is used only when opening. Answers whether a manual is open or loaded.
bool LoadManual(std::string_view file_name);
// Frees the tables and closes the file; state 0 (the exit routine).
void CloseManual();

// After loading: pages and chapters, the title.
int PageCount();
int ChapterCount();
const std::string& ManualTitle();
// Entry k (1 … chapters + 1) of the chapter table, 0 outside it.
int ChapterFirstPage(int chapter);
// The number of chapters 1 … chapters whose first page is at most p.
int ChapterOfPage(int page);

// The page the viewer shows (1 at start-up) and the colour page text starts in.
int CurrentPage();
void SetCurrentPage(int page);
uint8_t CurrentTextColour();

// The window the manual's lines are written into (the viewer's text window); null when
// nothing is shown. Output goes nowhere then, unless printing.
void SetManualWindow(screen::TextWindow* window);
screen::TextWindow* ManualWindow();
// The width of the manual's lines: the window's, or 78 without one.
int ManualLineWidth();

// The single output of the manual: into the manual window at (col, row) in attr, or,
// while printing, the line printed (attr, col and row are then ignored).
void ManualLineOutput(std::string_view text, uint8_t attr, int col, int row);

// The line as it is shown in a row `width` cells wide: cut to the width, padded with a
// repeat escape of blanks, a cut-short escape at its end dropped (a colour escape that
// only lost its character keeps its colour on a blank), NUL bytes shown as blanks.
std::string DisplayLine(std::string_view line, int width);
// The cells a line produces: 0xFF 0x02 a c counts 1, 0xFF 0x01 n c counts n, 0xFF x 1.
int VisibleWidth(std::string_view line);
// The attribute of the line's last colour escape, or -1 when it has none.
int LastColourEscape(std::string_view line);

// Page k: fills the line table and shows its first `visible_rows` display lines in the
// window (blank rows after its end), taking its cross-reference line. A page number
// outside the manual shows nothing.
void ReadPage(int page, int visible_rows);
// Line i (1 … 100) of the page last read: its position, 0 when it has no line i.
uint32_t LinePosition(int line);
// Reads line i of the page last read and writes it at window row `row` in the current
// colour (which its colour escapes then change); a missing line blanks the row.
void ShowPageLine(int line, int row);
// The number of display lines of the page last read.
int PageLineCount();
// The page's cross-reference line as stored.
const std::string& CrossReferenceLine();
// The display lines of a page as stored, for printing (at most 100).
std::vector<std::string> PageLines(int page);

// One overview line: the title and a run of dots, the page number right-aligned in 5 and
// a blank, `width` characters in all.
std::string OverviewLine(std::string_view title, std::string_view page, int width);

// Lays out one screen of `rows` lines of the overview from the file position `start`
// and answers where the next screen starts. With `show` the lines go through
// ManualLineOutput (rows past the section's end are blanked in the window and not
// printed). Each screen takes at least one entry.
uint32_t RenderOverviewScreen(uint32_t start, int rows, bool show);

// One row of a laid-out index screen.
struct IndexRow {
  std::string text;  // as shown, without padding
  bool heading = false;
};
// Two columns of `rows` rows each, left first.
struct IndexLayout {
  int rows = 0;
  int column_width = 0;
  std::vector<IndexRow> cells;  // 2 * rows: left column, then right column
};
// Lays out one index screen from `start` into two columns of `rows` rows of half the line
// width each, the last two rows of each column left blank; each column begins with a
// letter heading and a heading comes whenever an entry's first character is above the
// last heading's. Long entries break after the last comma within the column's last 7
// columns and continue, from that comma, on the next row indented by two blanks. With
// `show` it is written (or printed: entries and headings, one line each). Answers where
// the next screen starts.
uint32_t RenderIndexScreen(uint32_t start, int rows, bool show, IndexLayout* layout = nullptr);

// The screen starts recorded at load: entry s (1 … 100) of each table, 0 past the last.
uint32_t OverviewScreenStart(int screen);
uint32_t IndexScreenStart(int screen);
int OverviewScreenCount();
int IndexScreenCount();
uint32_t OverviewEnd();
uint32_t IndexEnd();

// Printing switch: while on, ManualLineOutput prints. The print module sets it.
using PrintLineRoutine = void (*)(std::string_view text);
void SetPrintLineRoutine(PrintLineRoutine routine);
bool Printing();

// The manual initialiser's own work: printing off, page 1, the viewer as the manual hook
// of context help, and the exit routine that closes the manual.
void ManualModuleWork();
void ResetManualForTest();

}  // namespace tarno::manual

#endif  // TARNO_MANUAL_MANUAL_FILE_H_
