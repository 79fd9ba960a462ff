// The menu file: the screen frame (a header and a footer window), the positions of the four
// status items and up to 255 numbered menus, each a window definition with a ring of items.
// LoadMenuSet reads it into a MenuSet; EncodeMenuFile writes one from values.
//
// The file, numbers little-endian; a "text" is a length byte and that many characters:
//
//   OFFSET  SIZE  DESCRIPTION
//        0     6  optional version record: 5, "VER", two decimal digits; a file whose
//                 bytes 1-3 are not "VER" has none, is version 1 and is read from 0
//        +0    1  screen lines needed (1 means 25)
//        +1    1  desktop fill character
//        +2    1  desktop fill attribute
//        +3    3  program-name line: column, row inside the footer window, unused
//        +6    3  date: column, row inside the header window, non-zero for the numeric form
//        +9    3  clock: screen column, row (inside the header window), time format
//       +12    3  lock-key indicator: screen column, row (inside the footer window), unused
//       +15    1  header flag; non-zero: a window definition follows (screen/window_set.h)
//         -    -  footer flag and optional definition, the same way
//         -    -  menus up to the end of the file
//
// A column of 0 switches a status item off; a position that is not inside its window is
// switched off at load.
//
// A menu:
//
//   OFFSET  SIZE  DESCRIPTION
//        0    19  the window definition: number (1-255), column, row, width, height, fill,
//                 border and shadow attributes, border characters, title position
//       19     1  title length, 0-40
//       20    40  title characters (only the first title-length count)
//       60     1  active prompt colour
//       61     1  inactive prompt colour
//       62     1  active letter colour
//       63     1  not used
//       64     1  number of items that follow (0-255)
//       65     1  orientation: 0 vertical (pull-down), non-zero horizontal (bar)
//       66     1  highlight colour
//       67     -  the items
//
// An item:
//
//   OFFSET  SIZE  DESCRIPTION
//        0     1  column of the prompt in the menu window
//        1     1  row of the prompt
//        2     1  level the operator needs
//        3     1  position (from 1) of the active letter in the prompt
//        4     1  type letter: M opens menu <parameter>, P runs procedure <parameter>,
//                 Q quits, J is drawn like M and does nothing, I cannot be highlighted
//        5     1  second level, at most 9 (only in files of version 2 and later)
//        -     -  text: first carried text; text: parameter (decimal); 1 byte: flag
//                 letter; text: second carried text; text: prompt
//        -     3  hot-key characters (blanks: none)
//        -     1  help flag; non-zero: a window definition follows, the item's help
//
// The file is outside input. A file that ends inside a menu or an item, a title longer than
// 40 characters, a version record without two digits or a damaged window definition makes
// it damaged: the loader then loads nothing, as for a missing file.
#ifndef TARNO_MENU_MENU_FILE_H_
#define TARNO_MENU_MENU_FILE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/file_system.h"
#include "screen/text_window.h"
#include "screen/window_set.h"

namespace tarno::menu {

inline constexpr int kMenuSlots = 255;
inline constexpr size_t kVersionRecordBytes = 6;
inline constexpr size_t kMenuFileHeadBytes = 15;  // lines, desktop fill, four positions
inline constexpr size_t kMenuRecordBytes = 67;
inline constexpr size_t kItemHeaderBytesV1 = 5;
inline constexpr size_t kItemHeaderBytes = 6;
inline constexpr size_t kHotKeyChars = 3;
inline constexpr size_t kMenuTitleOffset = screen::kWindowDefinitionBytes;  // 19
inline constexpr size_t kMenuColoursOffset = kMenuTitleOffset + screen::kTitleFieldBytes;
static_assert(kMenuColoursOffset == 60);
static_assert(kMenuColoursOffset + 7 == kMenuRecordBytes);
// The shortest file the loader reads at all.
inline constexpr int64_t kMenuFileMinBytes = 4;

// Item types.
inline constexpr char kItemMenu = 'M';
inline constexpr char kItemProcedure = 'P';
inline constexpr char kItemQuit = 'Q';
inline constexpr char kItemMarker = 'J';
inline constexpr char kItemInactive = 'I';

struct MenuRecord;

struct MenuItem {
  // From the file.
  uint8_t col = 0;
  uint8_t row = 0;
  uint8_t level = 0;
  uint8_t letter_pos = 0;
  char type = 0;
  uint8_t second_level = 0;
  std::string text1;  // carried, not interpreted
  std::string parameter;
  char flag = 'N';    // carried, not interpreted
  std::string text2;  // carried, not interpreted
  std::string prompt;
  char hot_keys[kHotKeyChars + 1] = "   ";  // kept, not acted on
  // In memory only.
  MenuRecord* owner = nullptr;
  screen::TextWindow* help = nullptr;  // the help window (not in keep-open mode)
  int64_t help_offset = 0;             // keep-open mode: file offset of the definition
  MenuItem* next = nullptr;
  MenuItem* prev = nullptr;
};

struct MenuRecord {
  screen::WindowDefinition def;  // def.number is the menu number
  std::string title;
  uint8_t active_colour = 0;
  uint8_t inactive_colour = 0;
  uint8_t letter_colour = 0;
  uint8_t unused = 0;
  uint8_t parent = 0;  // number of the parent menu once one is recorded, 0 = none
  uint8_t orientation = 0;
  uint8_t highlight_colour = 0;
  // In memory only.
  screen::TextWindow* window = nullptr;  // null while closed
  MenuItem* current = nullptr;
  MenuItem* first = nullptr;  // null: no items
  MenuItem* highlighted = nullptr;
  std::vector<std::unique_ptr<MenuItem>> items;  // owns the ring's items, in file order

  uint8_t number() const { return def.number; }
  bool horizontal() const { return orientation != 0; }
};

struct MenuSet {
  std::string file_name = "TARNO.MEN";  // the name to look for; after loading, the path
  screen::TextWindow* header = nullptr;
  screen::TextWindow* footer = nullptr;
  std::array<std::unique_ptr<MenuRecord>, kMenuSlots> menus;  // slot n - 1: menu n
  MenuRecord* current_menu = nullptr;
  MenuItem* current_item = nullptr;
  int16_t pulldown_count = 0;
  uint8_t lines_needed = 0;
  bool keep_open = false;
  platform::FileHandle handle = platform::kNoHandle;
  bool file_open = false;
  int version = 1;
  uint8_t desktop_fill_char = 0;
  uint8_t desktop_fill_attr = 0;
  screen::StatusPosition program_name_pos, date_pos, clock_pos, lock_keys_pos;

  MenuSet() = default;
  MenuSet(const MenuSet&) = delete;
  MenuSet& operator=(const MenuSet&) = delete;

  // Menu n (1-255), or null.
  MenuRecord* Menu(int number) const;
};

// Reads the file named by set->file_name, found like the window files: version record,
// lines needed (the screen-lines message and no menus when the screen has too few), desktop
// fill, status positions, header and footer (or the default windows), then the menus.
// Menus numbered below `first_menu` (0 means 1) are skipped with their items and help
// windows; at most `menu_count` menus (0 means 255) are loaded. A later menu of a number
// already loaded takes its slot. With `keep_open` the file stays open and each item keeps
// the file offset of its help definition instead of the window. Any earlier contents of
// the set are freed first. Returns whether at least one menu was loaded; a missing, short
// or damaged file loads none and leaves the default header and footer (nothing at all when
// the file is not on the search path).
bool LoadMenuSet(MenuSet* set, int first_menu, int menu_count, bool keep_open);

// Closes every window of the set, frees every menu and item and closes the file; the file
// name is kept.
void FreeMenuSet(MenuSet* set);

// Whether the operator may highlight and run the item: level reached, second level within
// the ceiling, and not of type I.
bool ItemAccessible(const MenuItem& item);

// The default header (row 2) and footer (row 22) windows: 78 x 3 at column 2, white on
// blue, double top border.
screen::TextWindow* OpenDefaultHeader();
screen::TextWindow* OpenDefaultFooter();

// The writer: a whole menu file from values, for tests and the resource compiler.
struct MenuItemSpec {
  uint8_t col = 2;
  uint8_t row = 1;
  uint8_t level = 0;
  uint8_t letter_pos = 1;
  char type = kItemProcedure;
  uint8_t second_level = 0;  // not stored in version-1 files
  std::string text1;
  std::string parameter;
  char flag = 'N';
  std::string text2;
  std::string prompt;
  std::array<char, kHotKeyChars> hot_keys = {' ', ' ', ' '};
  std::optional<screen::WindowSpec> help;
};

struct MenuSpec {
  screen::WindowDefinition def;  // def.number is the menu number
  std::string title;             // at most 40 characters
  uint8_t active_colour = 0;
  uint8_t inactive_colour = 0;
  uint8_t letter_colour = 0;
  uint8_t unused = 0;
  uint8_t orientation = 0;
  uint8_t highlight_colour = 0;
  std::vector<MenuItemSpec> items;  // at most 255
};

struct MenuFileSpec {
  // The two digits of the version record; empty: no record (version 1).
  std::string version_digits = "02";
  uint8_t lines_needed = 1;
  uint8_t desktop_fill_char = ' ';
  uint8_t desktop_fill_attr = 7;
  // In file order: program-name line, date, clock, lock-key indicator.
  std::array<screen::StatusPosition, 4> status{};
  std::optional<screen::WindowSpec> header;
  std::optional<screen::WindowSpec> footer;
  std::vector<MenuSpec> menus;
};

// The version a file with these digits has (1 without a record); 0 when the digits are
// not two decimal digits.
int MenuFileVersion(const std::string& version_digits);
// Empty when the file described can be stored as it stands; otherwise what is wrong.
std::string CheckMenuFileSpec(const MenuFileSpec& file);
// The bytes of the file; values that do not fit their fields are cut.
std::string EncodeMenuFile(const MenuFileSpec& file);

// The menu module initialiser's own work: sets the second-level ceiling to 9.
void MenusModuleWork();
// Forgets the module's state (tests).
void ResetMenusForTest();

}  // namespace tarno::menu

#endif  // TARNO_MENU_MENU_FILE_H_
