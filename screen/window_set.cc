/*
 * Turns window-definition bytes into open windows, and values back into the same bytes.
 * LoadWindowSet finds the file, empties the set, then lets one WindowFileReader feed the header
 * reader and ReadWindowDefinition in turn, so each must stop exactly where the next begins.
 * Damaged or missing bytes set the reader's error flag, which the loader checks before it decides
 * whether to keep the windows. The Encode functions write the same layout into a string and open
 * no window.
 */
#include "screen/window_set.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "screen/cells.h"
#include "support/dos_paths.h"
#include "support/process_env.h"

namespace tarno::screen {
namespace {

constexpr size_t kMaxItemBytes = 255;

void PutByte(std::string* out, uint8_t b) { out->push_back(static_cast<char>(b)); }

}  // namespace

// 0xFF opens an escape: kind 1 repeats a character (count, then character, 4 bytes in all), kind 2
// takes 4 bytes for one cell, and other kinds take 2 bytes for one cell. "AB" followed by FF 01 05
// 2A gives 2 + 5 = 7 cells.
int TextCells(std::string_view text) {
  const size_t n = text.size();
  int cells = 0;
  size_t i = 0;
  while (i < n) {
    const uint8_t ch = static_cast<uint8_t>(text[i]);
    if (ch == 0) break;
    if (ch != 0xFF) {
      ++i;
      ++cells;
      continue;
    }
    // Counts the non-NUL bytes after 0xFF, up to three. Fewer than three normally end the text,
    // even for the kinds that use up only two bytes.
    size_t rest = 0;
    while (rest < 3 && i + 1 + rest < n && text[i + 1 + rest] != 0) ++rest;
    const uint8_t kind = i + 1 < n ? static_cast<uint8_t>(text[i + 1]) : 0;
    // The character to repeat may itself be NUL: FF 01 05 00 has two non-zero bytes after FF and
    // still counts 5 cells.
    const bool repeat_nul = kind == 0x01 && rest == 2 && i + 3 < n;
    if (rest < 3 && !repeat_nul) break;
    if (kind == 0x01) {
      cells += static_cast<uint8_t>(text[i + 2]);
      i += 4;
    } else {
      cells += 1;
      i += kind == 0x02 ? 4 : 2;
    }
  }
  return cells;
}

bool TextItemOverruns(int width, int height, int col, int row, std::string_view text) {
  if (col < 1 || row < 1 || col > width || row > height) return false;
  // The cells from the start position to the window's end, so text may run on over row ends. In a
  // 40 by 10 window, column 31 of row 2 leaves 400 - 70 = 330.
  const int room = width * height - ((row - 1) * width + (col - 1));
  return TextCells(text) > room;
}

// The POSIX file system goes through the run time's own search; any other file system
// (tests) is asked for each candidate in the same order.
std::string FindWindowFile(const std::string& name) {
  platform::FileSystem* fs = platform::CurrentFileSystem();
  if (fs == platform::PosixFileSystem())
    return support::SearchFile(name, support::FileSearchPath());
  if (name.empty()) return {};
  if (fs->Exists(name)) return name;
  if (name.find('/') != std::string::npos) return {};
  const std::string& list = support::FileSearchPath();
  size_t start = 0;
  // The last entry moves start to size + 1, which ends the loop: "/a:/b" gives starts 0, 3 and 6.
  while (start <= list.size()) {
    size_t end = list.find_first_of(":;", start);
    if (end == std::string::npos) end = list.size();
    std::string dir = list.substr(start, end - start);
    start = end + 1;
    // An empty entry is skipped, not taken as the working directory.
    if (dir.empty()) continue;
    std::string candidate = dir.back() == '/' ? dir + name : dir + '/' + name;
    if (fs->Exists(candidate)) return candidate;
  }
  return {};
}

WindowFileReader::WindowFileReader(platform::FileHandle handle, int64_t start)
    : handle_(handle), position_(start) {}

// Overwrites the buffer from its beginning, so it may be called only when pos_ has reached len_.
bool WindowFileReader::Fill() {
  if (failed_ || eof_) return false;
  size_t moved = 0;
  const int rc =
      platform::CurrentFileSystem()->Read(handle_, buffer_.data(), buffer_.size(), &moved);
  if (rc != 0) {
    failed_ = true;
    return false;
  }
  pos_ = 0;
  len_ = std::min(moved, buffer_.size());
  if (len_ == 0) eof_ = true;
  return len_ > 0;
}

bool WindowFileReader::ReadByte(uint8_t* byte) { return ReadBytes(byte, 1); }

bool WindowFileReader::ReadBytes(uint8_t* bytes, size_t count) {
  while (count > 0) {
    if (failed_) return false;
    if (pos_ == len_ && !Fill()) {
      // The file ended inside a field: the input is damaged.
      failed_ = true;
      return false;
    }
    // A field may straddle a refill: with 48 bytes left, a 60-byte header is copied as 48 and then
    // 12.
    const size_t n = std::min(count, len_ - pos_);
    std::memcpy(bytes, buffer_.data() + pos_, n);
    pos_ += n;
    position_ += static_cast<int64_t>(n);
    bytes += n;
    count -= n;
  }
  return true;
}

// Also true when the refill fails, so the caller must look at failed() to tell an error from the
// end.
bool WindowFileReader::AtEnd() {
  if (pos_ < len_) return false;
  return !Fill();
}

bool ReadWindowDefinition(WindowFileReader* in, TextWindow** window) {
  uint8_t header[kWindowHeaderBytes];
  // The header is read and its title length checked before the old window is closed, so damage
  // here leaves *window as it was.
  if (!in->ReadBytes(header, sizeof header)) return false;
  const WindowDefinition def = DecodeWindowDefinition(header);
  const uint8_t title_len = header[kWindowDefinitionBytes];
  if (title_len > kTitleChars) {
    in->Fail();
    return false;
  }
  const std::string_view title(reinterpret_cast<const char*>(header + kWindowDefinitionBytes + 1),
                               title_len);

  bool was_shown = false;
  if (*window != nullptr) {
    was_shown = (*window)->shown != 0;
    CloseWindow(window);
  }
  TextWindow* w = OpenWindow(def, title);

  bool ok = true;
  for (;;) {
    uint8_t flag = 0;
    if (!in->ReadByte(&flag)) {
      ok = false;
      break;
    }
    if (flag == 0) break;
    uint8_t item[4];  // attribute, column, row, length
    if (!in->ReadBytes(item, sizeof item)) {
      ok = false;
      break;
    }
    char text[kMaxItemBytes];
    // The length byte is at most 255, the size of text, so the read cannot overrun the array.
    if (!in->ReadBytes(reinterpret_cast<uint8_t*>(text), item[3])) {
      ok = false;
      break;
    }
    // With no window the items are still read, so that the reader ends up at the next definition.
    if (w == nullptr) continue;
    const std::string_view t(text, item[3]);
    if (TextItemOverruns(w->width, w->height, item[1], item[2], t)) {
      in->Fail();
      ok = false;
      break;
    }
    WindowWrite(t, item[0], item[1], item[2], w);
  }
  if (!ok) {
    if (w != nullptr) CloseWindow(&w);
    return false;
  }
  *window = w;
  if (w != nullptr && was_shown) SetWindowShown(true, w);
  return true;
}

int ReadWindowFileHeader(WindowFileReader* in, WindowSet* set) {
  uint8_t head[3];
  if (!in->ReadBytes(head, sizeof head)) return kWindowSetReadError;
  set->lines_needed = head[0] == 1 ? 25 : head[0];
  if (!RequireLines(set->lines_needed)) return kWindowSetTooFewLines;
  SetDesktopFill(head[1], head[2]);
  set->desktop_fill_char = head[1];
  set->desktop_fill_attr = head[2];

  // Sections are known by their number alone; from the third on, only the flag byte is consumed.
  for (int section = 1;; ++section) {
    uint8_t flag = 0;
    if (!in->ReadByte(&flag)) return kWindowSetReadError;
    if (flag == 0) return kWindowSetLoaded;
    if (section == 1) {
      if (!ReadWindowDefinition(in, &set->background)) return kWindowSetReadError;
      if (set->background == nullptr) return kWindowSetNoWindow;
    } else if (section == 2) {
      uint8_t pos[kStatusSectionBytes];
      if (!in->ReadBytes(pos, sizeof pos)) return kWindowSetReadError;
      StatusPosition* items[] = {&set->date_pos, &set->clock_pos, &set->lock_keys_pos,
                                 &set->program_name_pos};
      for (int i = 0; i < 4; ++i) *items[i] = {pos[i * 3], pos[i * 3 + 1], pos[i * 3 + 2]};
      set->has_status_positions = true;
    }
  }
}

void FreeWindowSet(WindowSet* set) {
  for (TextWindow*& w : set->windows) CloseWindow(&w);
  for (TextWindow*& w : set->replaced) CloseWindow(&w);
  set->replaced.clear();
  CloseWindow(&set->background);
}

int LoadWindowSet(WindowSet* set) {
  const std::string path = FindWindowFile(set->file_name);
  // Returns before the set is touched, so a missing file leaves the earlier windows open.
  if (path.empty()) return kWindowSetNotFound;
  FreeWindowSet(set);
  set->desktop_fill_char = set->desktop_fill_attr = set->lines_needed = 0;
  set->has_status_positions = false;
  set->date_pos = set->clock_pos = set->lock_keys_pos = set->program_name_pos = {};

  platform::FileSystem* fs = platform::CurrentFileSystem();
  platform::FileHandle handle = platform::kNoHandle;
  // Read access is enough: the loader never writes, and installed copies may be read-only.
  if (fs->Open(path, platform::FileAccess::kRead, platform::FileSharing::kDenyWrite, &handle) !=
      0) {
    return kWindowSetCannotOpen;
  }
  set->file_name = path;

  WindowFileReader in(handle);
  int result = ReadWindowFileHeader(&in, set);
  while (result == kWindowSetLoaded && !in.failed() && !in.AtEnd()) {
    TextWindow* w = nullptr;
    // The result is still kWindowSetLoaded here; the reader's error flag turns it into
    // kWindowSetReadError after the loop.
    if (!ReadWindowDefinition(&in, &w)) break;
    if (w == nullptr) {
      result = kWindowSetNoWindow;
      break;
    }
    TextWindow*& slot = set->windows[w->number];
    if (slot != nullptr) set->replaced.push_back(slot);
    slot = w;
  }
  if (result == kWindowSetLoaded && in.failed()) result = kWindowSetReadError;
  // The loop above breaks instead of returning, so that the handle is closed whatever the result.
  fs->Close(handle);
  if (result != kWindowSetLoaded) FreeWindowSet(set);
  return result;
}

std::string CheckWindowSpec(const WindowSpec& spec) {
  if (spec.title.size() > static_cast<size_t>(kTitleChars))
    return "title longer than 40 characters";
  for (const TextItem& item : spec.items) {
    if (item.text.size() > kMaxItemBytes) return "text item longer than 255 bytes";
  }
  return {};
}

std::string EncodeWindowSpec(const WindowSpec& spec) {
  // Starts as 60 zero bytes, which leaves the unused part of the title field zero. One item of 3
  // characters then makes 60 + 5 + 3 + 1 = 69 bytes.
  std::string out(kWindowHeaderBytes, '\0');
  // Points into out, so it is valid only until the first PutByte, which may move the storage.
  uint8_t* bytes = reinterpret_cast<uint8_t*>(out.data());
  EncodeWindowDefinition(spec.def, bytes);
  const size_t title_len = std::min(spec.title.size(), static_cast<size_t>(kTitleChars));
  bytes[kWindowDefinitionBytes] = static_cast<uint8_t>(title_len);
  std::memcpy(bytes + kWindowDefinitionBytes + 1, spec.title.data(), title_len);
  for (const TextItem& item : spec.items) {
    const size_t len = std::min(item.text.size(), kMaxItemBytes);
    PutByte(&out, 1);
    PutByte(&out, item.attr);
    PutByte(&out, item.col);
    PutByte(&out, item.row);
    PutByte(&out, static_cast<uint8_t>(len));
    out.append(item.text, 0, len);
  }
  PutByte(&out, 0);
  return out;
}

std::string EncodeWindowFile(const WindowFileSpec& file) {
  std::string out;
  PutByte(&out, file.lines_needed);
  PutByte(&out, file.desktop_fill_char);
  PutByte(&out, file.desktop_fill_attr);
  if (file.background) {
    PutByte(&out, 1);
    out += EncodeWindowSpec(*file.background);
    if (file.status) {
      PutByte(&out, 1);
      for (const StatusPosition& p : *file.status) {
        PutByte(&out, p.col);
        PutByte(&out, p.row);
        PutByte(&out, p.extra);
      }
    }
  }
  PutByte(&out, 0);
  for (const WindowSpec& w : file.windows) out += EncodeWindowSpec(w);
  return out;
}

}  // namespace tarno::screen
