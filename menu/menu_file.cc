#include "menu/menu_file.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "screen/cells.h"
#include "support/modules.h"
#include "util/access.h"

namespace tarno::menu {
namespace {

// Starts at 0, so until the ceiling is raised an item with second level 1 or more cannot be
// highlighted or run.
struct MenuState {
  uint8_t second_level_ceiling = 0;
};

// A function-local static is built at its first use, so the state exists even when it is asked for
// during static initialisation.
MenuState& State() {
  static MenuState state;
  return state;
}

// Kept for the side effect of its initialiser, which registers the reset at program start; nothing
// reads the value.
[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kMenus, ResetMenusForTest);

constexpr size_t kMaxTextBytes = 255;

// Compares directly instead of calling isdigit, so the locale plays no part and a negative char
// simply fails.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One length-prefixed text.
bool ReadText(screen::WindowFileReader* in, std::string* text) {
  uint8_t len = 0;
  if (!in->ReadByte(&len)) return false;
  // Sized first so that the bytes can be read straight into the string. After a failed read the
  // text already has its new length, and the callers drop the whole item.
  text->resize(len);
  return in->ReadBytes(reinterpret_cast<uint8_t*>(text->data()), len);
}

// A help definition kept only for its place in the file (keep-open mode) or skipped.
bool ReadAndDropDefinition(screen::WindowFileReader* in) {
  screen::TextWindow* w = nullptr;
  // Reading the definition is the way past it: the help flag says that one follows, not how long
  // it is.
  if (!screen::ReadWindowDefinition(in, &w)) return false;
  screen::CloseWindow(&w);
  return true;
}

// Whether the screen cell lies in the window's buffer rectangle.
bool OnWindow(const screen::StatusPosition& p, const screen::TextWindow* w) {
  // Screen coordinates, with the far edges excluded: a window with col 2 and width 78 takes
  // columns 2 to 79.
  return p.col >= w->col && p.col < w->col + w->width && p.row >= w->row &&
         p.row < w->row + w->height;
}

// Whether the window cell lies inside the window's size.
bool InWindow(const screen::StatusPosition& p, const screen::TextWindow* w) {
  // Coordinates count from 1 inside the window. Column 0 is not tested here because it means "off"
  // and the caller has already sorted it out.
  return p.col <= w->width && p.row >= 1 && p.row <= w->height;
}

// The date and the program name are placed relative to their window, the clock and the lock keys
// on the screen, hence the two different tests. Both windows must exist. Only the column is
// cleared; row and third byte keep their values.
void CheckStatusPositions(MenuSet* set) {
  if (set->date_pos.col != 0 && !InWindow(set->date_pos, set->header)) set->date_pos.col = 0;
  if (set->clock_pos.col != 0 && !OnWindow(set->clock_pos, set->header)) set->clock_pos.col = 0;
  if (set->program_name_pos.col != 0 && !InWindow(set->program_name_pos, set->footer))
    set->program_name_pos.col = 0;
  if (set->lock_keys_pos.col != 0 && !OnWindow(set->lock_keys_pos, set->footer))
    set->lock_keys_pos.col = 0;
}

// The header or footer: a loaded window is shown; without one (flag 0, or a window that
// cannot be created) the default takes its place.
bool ReadFrameWindow(screen::WindowFileReader* in, screen::TextWindow** window,
                     screen::TextWindow* (*open_default)()) {
  uint8_t flag = 0;
  if (!in->ReadByte(&flag)) return false;
  if (flag != 0) {
    if (!screen::ReadWindowDefinition(in, window)) return false;
    if (*window != nullptr) screen::SetWindowShown(true, *window);
  }
  // With flag 0 this relies on *window being null on entry. The default may be null as well and
  // the result is still true, so LoadMenuSet tests both windows afterwards.
  if (*window == nullptr) *window = open_default();
  return true;
}

// Reads one item of `menu` (or of a skipped menu, when menu is null).
bool ReadItem(screen::WindowFileReader* in, MenuSet* set, MenuRecord* menu) {
  auto item = std::make_unique<MenuItem>();
  // Six zeroed bytes: a version-1 file fills five of them, which leaves head[5], the second level,
  // at 0.
  uint8_t head[kItemHeaderBytes] = {};
  const size_t head_bytes = set->version == 1 ? kItemHeaderBytesV1 : kItemHeaderBytes;
  if (!in->ReadBytes(head, head_bytes)) return false;
  item->col = head[0];
  item->row = head[1];
  item->level = head[2];
  item->letter_pos = head[3];
  item->type = static_cast<char>(head[4]);
  item->second_level = head[5];
  uint8_t flag = 0;
  uint8_t hot[kHotKeyChars];
  // The || chain runs from left to right and stops at the first failure, so its order is the
  // file's order and must not be changed.
  if (!ReadText(in, &item->text1) || !ReadText(in, &item->parameter) || !in->ReadByte(&flag) ||
      !ReadText(in, &item->text2) || !ReadText(in, &item->prompt) ||
      !in->ReadBytes(hot, sizeof hot)) {
    return false;
  }
  item->flag = static_cast<char>(flag);
  // Three characters go into an array of four; the closing NUL from the initialiser stays in
  // place.
  std::memcpy(item->hot_keys, hot, sizeof hot);
  uint8_t help_flag = 0;
  if (!in->ReadByte(&help_flag)) return false;
  if (help_flag != 0) {
    if (menu == nullptr || set->keep_open) {
      // Taken before the definition is read, so that it marks the definition's first byte and not
      // the byte after it.
      const int64_t offset = in->position();
      if (!ReadAndDropDefinition(in)) return false;
      if (menu != nullptr) item->help_offset = offset;
    } else if (!screen::ReadWindowDefinition(in, &item->help)) {
      return false;
    }
  }
  // For a skipped menu the reading was all that mattered; the item is freed on return.
  if (menu == nullptr) return true;
  MenuItem* p = item.get();
  p->owner = menu;
  // The items form a ring, so the last one is always first->prev and adding needs no search. A
  // single item points to itself both ways, and the first item becomes the current one.
  if (menu->first == nullptr) {
    menu->first = menu->current = p;
    p->next = p->prev = p;
  } else {
    MenuItem* last = menu->first->prev;
    last->next = p;
    p->prev = last;
    p->next = menu->first;
    menu->first->prev = p;
  }
  // The vector takes ownership, but the item stays at its heap address, so the ring's raw pointers
  // hold even when the vector grows.
  menu->items.push_back(std::move(item));
  return true;
}

// The record holds its windows as raw pointers, so they must be closed before the reset destroys
// it.
void FreeMenu(std::unique_ptr<MenuRecord>* slot) {
  MenuRecord* menu = slot->get();
  if (menu == nullptr) return;
  screen::CloseWindow(&menu->window);
  for (auto& item : menu->items) screen::CloseWindow(&item->help);
  slot->reset();
}

// Reads one menu; one numbered below `first_menu` is read in full and dropped. Returns
// false on damage.
bool ReadMenu(screen::WindowFileReader* in, MenuSet* set, int first_menu, bool* stored) {
  uint8_t bytes[kMenuRecordBytes];
  *stored = false;
  if (!in->ReadBytes(bytes, sizeof bytes)) return false;
  const uint8_t title_len = bytes[kMenuTitleOffset];
  // Must come before the title is copied: the field has 40 characters, and a longer length would
  // run on into the colours.
  if (title_len > screen::kTitleChars) {
    in->Fail();
    return false;
  }
  auto menu = std::make_unique<MenuRecord>();
  menu->def = screen::DecodeWindowDefinition(bytes);
  menu->title.assign(reinterpret_cast<const char*>(bytes + kMenuTitleOffset + 1), title_len);
  // An untitled menu gets title position 1 in memory, whatever byte the file stores.
  if (menu->title.empty()) menu->def.title_pos = 1;
  const uint8_t* c = bytes + kMenuColoursOffset;
  menu->active_colour = c[0];
  menu->inactive_colour = c[1];
  menu->letter_colour = c[2];
  menu->unused = c[3];
  const int item_count = c[4];
  menu->orientation = c[5];
  menu->highlight_colour = c[6];
  // A number below the first wanted (menu 0 always) is skipped.
  if (menu->def.number < first_menu) {
    for (int i = 0; i < item_count; ++i) {
      if (!ReadItem(in, set, nullptr)) return false;
    }
    return true;
  }
  for (int i = 0; i < item_count; ++i) {
    if (!ReadItem(in, set, menu.get())) {
      // This menu is not in the set yet, so FreeMenuSet could not reach the help windows opened so
      // far.
      for (auto& item : menu->items) screen::CloseWindow(&item->help);
      return false;
    }
  }
  // The number is 1 to 255 here, because 0 was skipped above, so the index stays within 0 to 254.
  std::unique_ptr<MenuRecord>& slot = set->menus[menu->def.number - 1];
  // Assigning alone would destroy an earlier menu of this number but leave its windows open. Both
  // menus count as stored: with menus 5, 5, 6 and a menu_count of 2, menu 6 is not read.
  FreeMenu(&slot);
  slot = std::move(menu);
  *stored = true;
  return true;
}

void CloseMenuFile(MenuSet* set) {
  if (set->file_open) platform::CurrentFileSystem()->Close(set->handle);
  set->file_open = false;
  set->handle = platform::kNoHandle;
}

// The end of a load that found nothing usable: no menus, the default frame.
bool LoadFailed(MenuSet* set) {
  // Frees first, because a header or footer may already be open and its pointer would be lost
  // under the default one.
  FreeMenuSet(set);
  set->header = OpenDefaultHeader();
  set->footer = OpenDefaultFooter();
  return false;
}

void PutByte(std::string* out, uint8_t b) { out->push_back(static_cast<char>(b)); }

void PutText(std::string* out, const std::string& text) {
  // A text of 300 bytes is written as length 255 and its first 255 bytes, so length and content
  // always agree.
  const size_t len = std::min(text.size(), kMaxTextBytes);
  PutByte(out, static_cast<uint8_t>(len));
  out->append(text, 0, len);
}

void PutOptionalWindow(std::string* out, const std::optional<screen::WindowSpec>& w) {
  PutByte(out, w ? 1 : 0);
  if (w) *out += screen::EncodeWindowSpec(*w);
}

}  // namespace

MenuRecord* MenuSet::Menu(int number) const {
  if (number < 1 || number > kMenuSlots) return nullptr;
  return menus[number - 1].get();
}

bool ItemAccessible(const MenuItem& item) {
  return util::LevelAllows(item.level) && item.second_level <= State().second_level_ceiling &&
         item.type != kItemInactive;
}

namespace {

// A header or footer band of the standard look at the given row.
screen::TextWindow* OpenDefaultBand(int row) {
  return screen::OpenWindow({.col = 2,
                             .row = row,
                             .width = 78,
                             .height = 3,
                             .fill_attr = screen::kWhiteOnBlue,
                             .border_attr = screen::kWhiteOnBlue,
                             .border = screen::kDoubleTopBorder,
                             .title_pos = screen::kTitleTopCentre});
}

}  // namespace

screen::TextWindow* OpenDefaultHeader() { return OpenDefaultBand(2); }
screen::TextWindow* OpenDefaultFooter() { return OpenDefaultBand(22); }

// Also works on a set that holds nothing, which is how LoadMenuSet uses it at its start. The
// current pointers are cleared because they point into the freed menus.
void FreeMenuSet(MenuSet* set) {
  screen::CloseWindow(&set->header);
  screen::CloseWindow(&set->footer);
  for (auto& slot : set->menus) FreeMenu(&slot);
  CloseMenuFile(set);
  set->current_menu = nullptr;
  set->current_item = nullptr;
}

bool LoadMenuSet(MenuSet* set, int first_menu, int menu_count, bool keep_open) {
  FreeMenuSet(set);
  set->pulldown_count = 0;
  set->lines_needed = 0;
  set->keep_open = false;
  set->version = 1;
  set->program_name_pos = set->date_pos = set->clock_pos = set->lock_keys_pos = {};
  if (first_menu <= 0) first_menu = 1;
  if (menu_count <= 0) menu_count = kMenuSlots;

  const std::string path = screen::FindWindowFile(set->file_name);
  if (path.empty()) return false;
  platform::FileSystem* fs = platform::CurrentFileSystem();
  platform::FileHandle handle = platform::kNoHandle;
  if (fs->Open(path, platform::FileAccess::kRead, platform::FileSharing::kDenyNone, &handle) != 0) {
    return LoadFailed(set);
  }
  // Stored in the set at once, so that each later LoadFailed closes the file through FreeMenuSet.
  set->handle = handle;
  set->file_open = true;
  int64_t size = 0;
  if (fs->Size(handle, &size) != 0 || size < kMenuFileMinBytes) return LoadFailed(set);

  // The version record, when the file starts with one.
  int64_t start = 0;
  uint8_t record[kVersionRecordBytes] = {};
  size_t moved = 0;
  if (size >= static_cast<int64_t>(kVersionRecordBytes) &&
      fs->Read(handle, record, sizeof record, &moved) == 0 && moved == sizeof record &&
      std::memcmp(record + 1, "VER", 3) == 0) {
    set->version = MenuFileVersion(std::string(reinterpret_cast<char*>(record + 4), 2));
    if (set->version == 0) return LoadFailed(set);
    start = kVersionRecordBytes;
  }
  int64_t at = 0;
  // The look at the version record moved the file position even when no record was found, so
  // reading must be sent back to 0, or to 6 after a record.
  if (fs->Seek(handle, start, platform::SeekOrigin::kStart, &at) != 0 || at != start)
    return LoadFailed(set);

  set->file_name = path;
  // Must be set before the menus are read, as ReadItem uses it to choose between a help window and
  // an offset.
  set->keep_open = keep_open;
  screen::WindowFileReader in(handle, start);
  uint8_t head[kMenuFileHeadBytes];
  if (!in.ReadBytes(head, sizeof head)) return LoadFailed(set);
  set->lines_needed = head[0] == 1 ? 25 : head[0];
  if (!screen::RequireLines(set->lines_needed)) return LoadFailed(set);
  set->desktop_fill_char = head[1];
  set->desktop_fill_attr = head[2];
  screen::SetDesktopFill(head[1], head[2]);
  screen::StatusPosition* positions[] = {&set->program_name_pos, &set->date_pos, &set->clock_pos,
                                         &set->lock_keys_pos};
  // Three bytes each from head[3] on: the date (i = 1) takes bytes 6 to 8, the lock keys (i = 3)
  // bytes 12 to 14, the end of the head.
  for (int i = 0; i < 4; ++i) {
    *positions[i] = {head[3 + i * 3], head[4 + i * 3], head[5 + i * 3]};
  }
  if (!ReadFrameWindow(&in, &set->header, OpenDefaultHeader) ||
      !ReadFrameWindow(&in, &set->footer, OpenDefaultFooter)) {
    return LoadFailed(set);
  }
  // Without a frame window (the screen cannot take one), no status item can be placed.
  if (set->header == nullptr || set->footer == nullptr) return LoadFailed(set);
  CheckStatusPositions(set);

  int loaded = 0;
  // Skipped menus do not count: with first_menu 3 and menu_count 2, a file of menus 1 to 5 gives 3
  // and 4. Reaching the end between two menus is the normal finish.
  while (loaded < menu_count && !in.AtEnd()) {
    bool stored = false;
    if (!ReadMenu(&in, set, first_menu, &stored)) return LoadFailed(set);
    if (stored) ++loaded;
  }
  if (in.failed()) return LoadFailed(set);
  // Without a menu no help is ever read: the file is not kept open for nothing.
  if (!keep_open || loaded == 0) CloseMenuFile(set);

  // The lowest number wins, not the first in the file: menus stored as 7, 3 start with menu 3. A
  // menu without items leaves current_item null.
  for (auto& slot : set->menus) {
    if (slot != nullptr) {
      set->current_menu = slot.get();
      set->current_item = slot->current;
      break;
    }
  }
  return set->current_menu != nullptr;
}

// "02" gives 2, "00" gives 1, and "2" or "1A" gives 0.
int MenuFileVersion(const std::string& version_digits) {
  if (version_digits.empty()) return 1;
  if (version_digits.size() != 2 || !IsDigit(version_digits[0]) || !IsDigit(version_digits[1]))
    return 0;
  const int v = (version_digits[0] - '0') * 10 + (version_digits[1] - '0');
  return v == 0 ? 1 : v;
}

// Stops at the first problem. The limits on titles, item counts and texts are the ones at which
// EncodeMenuFile cuts.
std::string CheckMenuFileSpec(const MenuFileSpec& file) {
  if (MenuFileVersion(file.version_digits) == 0) return "version is not two decimal digits";
  for (const auto* w : {&file.header, &file.footer}) {
    if (*w) {
      std::string e = screen::CheckWindowSpec(**w);
      if (!e.empty()) return e;
    }
  }
  for (const MenuSpec& m : file.menus) {
    if (m.title.size() > static_cast<size_t>(screen::kTitleChars))
      return "menu title longer than 40 characters";
    if (m.items.size() > 255) return "more than 255 items in a menu";
    for (const MenuItemSpec& item : m.items) {
      for (const std::string* t : {&item.text1, &item.parameter, &item.text2, &item.prompt}) {
        if (t->size() > kMaxTextBytes) return "item text longer than 255 bytes";
      }
      if (item.help) {
        std::string e = screen::CheckWindowSpec(*item.help);
        if (!e.empty()) return e;
      }
    }
  }
  return {};
}

std::string EncodeMenuFile(const MenuFileSpec& file) {
  std::string out;
  const int version = MenuFileVersion(file.version_digits);
  if (!file.version_digits.empty()) {
    PutByte(&out, 5);
    out += "VER";
    out.append(file.version_digits, 0, 2);
    // Holds the record at six bytes, since both readers go on at offset 6.
    out.resize(kVersionRecordBytes, '0');
  }
  PutByte(&out, file.lines_needed);
  PutByte(&out, file.desktop_fill_char);
  PutByte(&out, file.desktop_fill_attr);
  for (const screen::StatusPosition& p : file.status) {
    PutByte(&out, p.col);
    PutByte(&out, p.row);
    PutByte(&out, p.extra);
  }
  PutOptionalWindow(&out, file.header);
  PutOptionalWindow(&out, file.footer);
  for (const MenuSpec& m : file.menus) {
    // Zeroed, so the title characters past the title's length are written as 0.
    uint8_t bytes[kMenuRecordBytes] = {};
    screen::EncodeWindowDefinition(m.def, bytes);
    const size_t title_len = std::min(m.title.size(), static_cast<size_t>(screen::kTitleChars));
    bytes[kMenuTitleOffset] = static_cast<uint8_t>(title_len);
    std::memcpy(bytes + kMenuTitleOffset + 1, m.title.data(), title_len);
    uint8_t* c = bytes + kMenuColoursOffset;
    // Used for the count byte and for the loop alike: 300 items would give a count of 255 and 255
    // items, never a count that disagrees with what follows.
    const size_t count = std::min<size_t>(m.items.size(), 255);
    c[0] = m.active_colour;
    c[1] = m.inactive_colour;
    c[2] = m.letter_colour;
    c[3] = m.unused;
    c[4] = static_cast<uint8_t>(count);
    c[5] = m.orientation;
    c[6] = m.highlight_colour;
    out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    for (size_t i = 0; i < count; ++i) {
      const MenuItemSpec& item = m.items[i];
      PutByte(&out, item.col);
      PutByte(&out, item.row);
      PutByte(&out, item.level);
      PutByte(&out, item.letter_pos);
      PutByte(&out, static_cast<uint8_t>(item.type));
      // Must match the header size ReadItem picks, five bytes for version 1 and six otherwise, or
      // each later field would be read one byte off.
      if (version != 1) PutByte(&out, item.second_level);
      PutText(&out, item.text1);
      PutText(&out, item.parameter);
      PutByte(&out, static_cast<uint8_t>(item.flag));
      PutText(&out, item.text2);
      PutText(&out, item.prompt);
      out.append(item.hot_keys.data(), kHotKeyChars);
      PutOptionalWindow(&out, item.help);
    }
  }
  return out;
}

void MenusModuleWork() { State().second_level_ceiling = util::kLevelCeiling; }

// The ceiling is 0 again until MenusModuleWork runs once more.
void ResetMenusForTest() { State() = MenuState{}; }

}  // namespace tarno::menu
