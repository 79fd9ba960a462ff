// Window-definition files: designed screens (the background, the record form, boxes of
// fixed text, help windows) stored as window definitions, read into a WindowSet of up to
// 255 numbered windows. The same definition bytes are embedded in the menu file.
//
// A window definition, numbers little-endian:
//
//   OFFSET  SIZE  DESCRIPTION
//        0    19  the TextWindow header (see WindowDefinition in screen/text_window.h)
//       19     1  title length, 0-40
//       20    40  title characters (only the first title-length count)
//       60     -  text items, each: flag (non-zero), attribute, column, row (the cell
//                 inside the window, from 1), length, that many text bytes (with the
//                 escapes of WriteText)
//        -     1  flag 0: end of the definition
//
// A window file:
//
//   OFFSET  SIZE  DESCRIPTION
//        0     1  screen lines needed (1 means 25)
//        1     1  desktop fill character
//        2     1  desktop fill attribute
//        3     -  header sections, each a non-zero flag byte and its data; flag 0 ends
//                 them: first the background window's definition, then the four status
//                 positions (3 bytes each: date, clock, lock-key indicator, program-name
//                 line); any later section carries nothing
//        -     -  window definitions up to the end of the file
//
// The file is outside input. A title length above 40, a text item that runs past the end
// of its window, or a file that ends inside a definition makes the file damaged: loading
// then fails with kWindowSetReadError, as a failing read does, and leaves no window behind.
#ifndef TARNO_SCREEN_WINDOW_SET_H_
#define TARNO_SCREEN_WINDOW_SET_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_system.h"
#include "screen/text_window.h"

namespace tarno::screen {

inline constexpr size_t kTitleFieldBytes = 1 + kTitleChars;  // length byte and 40 characters
inline constexpr size_t kWindowHeaderBytes = kWindowDefinitionBytes + kTitleFieldBytes;
static_assert(kWindowHeaderBytes == 60);
inline constexpr size_t kStatusSectionBytes = 12;
inline constexpr size_t kWindowFileBufferBytes = 2048;
inline constexpr int kWindowSlots = 256;  // numbers 1-255 are used

// LoadWindowSet's results.
inline constexpr int kWindowSetLoaded = 0;
inline constexpr int kWindowSetCannotOpen = 2;
inline constexpr int kWindowSetNotFound = 3;
inline constexpr int kWindowSetNoWindow = 8;  // a window could not be created
inline constexpr int kWindowSetTooFewLines = 10;
inline constexpr int kWindowSetReadError = 100;  // a failing read or a damaged file

// A status position: column and row (column 0 switches the item off) and one byte whose
// meaning depends on the item.
struct StatusPosition {
  uint8_t col = 0;
  uint8_t row = 0;
  uint8_t extra = 0;
};

struct WindowSet {
  std::string file_name;  // the name to look for; after loading, the path it was found under
  std::array<TextWindow*, kWindowSlots> windows{};
  uint8_t desktop_fill_char = 0;
  uint8_t desktop_fill_attr = 0;
  uint8_t lines_needed = 0;
  TextWindow* background = nullptr;
  // The status section, when the file has one.
  bool has_status_positions = false;
  StatusPosition date_pos, clock_pos, lock_keys_pos, program_name_pos;
  // Windows whose number a later definition of the file took again: still open, no longer
  // in the table, closed with the set.
  std::vector<TextWindow*> replaced;
};

// Reads an open file through a read-ahead buffer. The end is reached only when the file
// has no more bytes and the buffer is used up. A failing read, or asking for more bytes
// than the file still holds, sets the error flag; after that nothing more is read.
class WindowFileReader {
 public:
  // `start` is the file offset the handle stands at, for position().
  explicit WindowFileReader(platform::FileHandle handle, int64_t start = 0);

  bool ReadByte(uint8_t* byte);
  bool ReadBytes(uint8_t* bytes, size_t count);
  bool AtEnd();
  bool failed() const { return failed_; }
  // The file offset of the next byte handed out.
  int64_t position() const { return position_; }
  // Marks the input as damaged (bad field values); it then counts as a read error.
  void Fail() { failed_ = true; }

 private:
  bool Fill();

  platform::FileHandle handle_;
  std::array<uint8_t, kWindowFileBufferBytes> buffer_{};
  size_t pos_ = 0;
  size_t len_ = 0;
  bool eof_ = false;
  bool failed_ = false;
  int64_t position_ = 0;
};

// The path of a window or menu file: a bare name is looked for in the working directory,
// then along the file search path; empty when it is not found.
std::string FindWindowFile(const std::string& name);

// The cells a text takes when WriteText stores it with no limit: the same escapes and the
// same early ends (a NUL byte, an escape cut short).
int TextCells(std::string_view text);
// True when a text item at (col, row) runs past the last cell of a window of that size;
// an item placed outside the window writes nothing and does not count. Loading refuses
// such an item as damage.
bool TextItemOverruns(int width, int height, int col, int row, std::string_view text);

// Finds the file named by set->file_name on the file search path and loads it: header,
// then every definition, each window stored hidden under its number (a later definition
// of a number takes the slot; the earlier window stays open in `replaced`). Any earlier
// contents of the set are freed first. On a non-zero result every window loaded is closed.
int LoadWindowSet(WindowSet* set);

// Reads the lines needed, the desktop fill (given to the window manager as well) and the
// header sections. Returns kWindowSetLoaded, kWindowSetTooFewLines (after the screen-lines
// message and its pause), kWindowSetNoWindow when the background window cannot be created,
// or kWindowSetReadError.
int ReadWindowFileHeader(WindowFileReader* in, WindowSet* set);

// Reads one definition and makes its window. A window already in *window is closed first;
// when it was shown, the new one is shown too. *window receives the new (hidden) window, or
// null when it could not be created; the text items are read either way. Returns false
// when the bytes are damaged or end early (the reader's error flag is then set and no new
// window is left open).
bool ReadWindowDefinition(WindowFileReader* in, TextWindow** window);

// Closes every window of the set (the table, the replaced ones and the background) and
// empties it; the file name is kept.
void FreeWindowSet(WindowSet* set);

// The writer: definitions and whole files from values, for tests and resource tools.
struct TextItem {
  uint8_t attr = 0;
  uint8_t col = 1;
  uint8_t row = 1;
  std::string text;  // at most 255 bytes
};

struct WindowSpec {
  WindowDefinition def;
  std::string title;  // at most 40 characters
  std::vector<TextItem> items;
};

struct WindowFileSpec {
  uint8_t lines_needed = 1;
  uint8_t desktop_fill_char = ' ';
  uint8_t desktop_fill_attr = 7;
  std::optional<WindowSpec> background;
  // Written only after a background section, since sections are told apart by order.
  std::optional<std::array<StatusPosition, 4>> status;  // date, clock, lock keys, program name
  std::vector<WindowSpec> windows;
};

// Empty when the window described can be stored as it stands; otherwise what is wrong with it.
std::string CheckWindowSpec(const WindowSpec& spec);
// The bytes of a definition; a title or an item text longer than it can be is cut.
std::string EncodeWindowSpec(const WindowSpec& spec);
std::string EncodeWindowFile(const WindowFileSpec& file);

}  // namespace tarno::screen

#endif  // TARNO_SCREEN_WINDOW_SET_H_
