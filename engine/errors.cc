#include "engine/errors.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/data_file.h"
#include "platform/exit.h"
#include "platform/files/file_system.h"
#include "platform/front_end.h"
#include "platform/video.h"
#include "screen/keyboard.h"
#include "support/console_helpers.h"

namespace tarno::engine {
namespace {

struct ErrorState {
  bool ok = true;
  int16_t error = 0;
  int16_t latched = 0;
  bool multi_user = false;
  bool record_locked = false;
  int16_t retry_count = 0;
  int16_t data_retry_start = kDataRetryStart;
  int16_t index_retry_start = kIndexRetryStart;
  FatalHook fatal_hook = nullptr;
  bool hook_called = false;
};

ErrorState& S() {
  static ErrorState state;
  return state;
}

struct ErrorTextEntry {
  int code;
  const char* text;
};

constexpr ErrorTextEntry kErrorTexts[] = {
    {1, "Invalid DOS function code"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {8, "Not enough memory"},
    {12, "Invalid file access code"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {200, "Division by zero"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {1000, "Record size is greater than max record size"},
    {1001, "Record size is too small"},
    {1002, "Key length is greater than max key length"},
    {1003, "Data File created with different record size"},
    {1004, "Index File created with different key or page size"},
    {1005, "Not enough memory for page stack"},
    {2000, "Illegal attempt to alter STATUS record"},
};

constexpr bool TextsFit() {
  for (const auto& e : kErrorTexts) {
    if (std::char_traits<char>::length(e.text) > kErrorTextMax) return false;
  }
  return true;
}
static_assert(TextsFit(), "kErrorTextMax must hold every error text");

// Day of the week of a civil date, 0 = Sunday.
int Weekday(int year, int month, int day) {
  static constexpr int kMonthOffset[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) --year;
  return (year + year / 4 - year / 100 + year / 400 + kMonthOffset[month - 1] + day) % 7;
}

// The fixed 24-character form of the C library's ctime, without its line feed:
// "Tue Dec 22 14:50:28 2026", the day padded with a blank below 10. Always English, as
// the report has always been.
std::string CtimeText(const platform::LocalTime& t) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int month = t.month >= 1 && t.month <= 12 ? t.month : 1;
  char text[64];
  std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d",
                kDays[Weekday(t.year, month, t.day)], kMonths[month - 1], t.day, t.hour, t.minute,
                t.second, t.year);
  return text;
}

// Writes all of `text` through the file system; failures are not reported.
void WriteText(platform::FileSystem* fs, platform::FileHandle handle, const std::string& text) {
  size_t moved = 0;
  fs->Write(handle, text.data(), text.size(), &moved);
}

}  // namespace

bool EngineOk() { return S().ok; }
void SetEngineOk(bool ok) { S().ok = ok; }
int16_t EngineError() { return S().error; }
void SetEngineError(int code) { S().error = static_cast<int16_t>(code); }
int16_t EngineErrorLatched() { return S().latched; }
void ClearEngineErrors() {
  S().error = 0;
  S().latched = 0;
}
bool EngineMultiUser() { return S().multi_user; }
void SetEngineMultiUser(bool on) { S().multi_user = on; }
bool EngineRecordLocked() { return S().record_locked; }
void SetEngineRecordLocked(bool locked) { S().record_locked = locked; }
int16_t& EngineRetryCount() { return S().retry_count; }
int16_t DataRetryStart() { return S().data_retry_start; }
int16_t IndexRetryStart() { return S().index_retry_start; }

std::string_view EngineErrorText(int code) {
  for (const auto& e : kErrorTexts) {
    if (e.code == code) return e.text;
  }
  return "UnRecognized";
}

char* EngineErrorText(char* buffer, int code) {
  const std::string_view text = EngineErrorText(code);
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return buffer;
}

void CheckEngineError(const char* file_name, int32_t record) {
  ErrorState& s = S();
  if (s.latched != 0 || s.error == 0) return;
  // Lock conflicts are expected in shared mode: waited out, not reported.
  if (!(s.error == kErrDiskRead && s.multi_user)) {
    // A copy: the log must not depend on the caller's buffer staying put.
    const std::string name = file_name != nullptr ? file_name : "";
    WriteErrorLog(name.c_str(), record);
  }
  s.latched = s.error;
}

void CheckEngineError(const DataFile& file, int32_t record) {
  CheckEngineError(file.file_name, record);
}

void WriteErrorLog(const char* file_name, int32_t record) {
  platform::FileSystem* fs = platform::CurrentFileSystem();
  platform::FileHandle handle = platform::kNoHandle;
  // Created anew and closed, then opened for writing: the file holds the latest report only.
  if (fs->Create(kErrorLogName, &handle) != 0) return;
  fs->Close(handle);
  if (fs->Open(kErrorLogName, platform::FileAccess::kReadWrite,
               platform::FileSharing::kCompatibility, &handle) != 0) {
    return;
  }
  // The lines end in CR LF, as the report has always been stored; the time text brings
  // a line end of its own, hence the blank line after the first.
  std::string text = "Database I/O Fatal Error generated at ";
  text += CtimeText(platform::Now());
  text += "\r\n\r\n";
  const int16_t code = S().error;
  text += "Error " + std::to_string(code) + " " + std::string(EngineErrorText(code)) + "\r\n\r\n";
  if (file_name != nullptr && file_name[0] != '\0') {
    text += "File: " + std::string(file_name) + "\r\nRecord: " + std::to_string(record) + "\r\n";
  }
  WriteText(fs, handle, text);
  fs->Close(handle);
}

bool RetryOrFail(int16_t& counter, bool ask) {
  ErrorState& s = S();
  if (s.latched == 0) return false;
  const int16_t code = s.latched;
  bool fatal = true;
  --counter;
  if (code == kErrDiskRead && s.multi_user) {
    fatal = false;
    if (counter == 0 && ask) {
      support::ClearRow(1);
      platform::ConsoleWrite("Unexpected Locked Index ?? 'R'etry or 'A'bort Program [R/A] : ");
      screen::KeyCode key = 0;
      do {
        key = screen::GetKey();
      } while (key != 'R' && key != 'r' && key != 'A' && key != 'a');
      support::ClearRow(1);
      if (key == 'R' || key == 'r') {
        counter = kIndexRetryStart;
      } else {
        fatal = true;
      }
    }
  }
  if (counter >= 0) ClearEngineErrors();
  if (!fatal) return true;
  if (s.fatal_hook != nullptr && !s.hook_called) {
    s.hook_called = true;
    s.fatal_hook();
  }
  ShowFatalScreen(code);
}

void SetEngineFatalHook(FatalHook hook) { S().fatal_hook = hook; }
FatalHook EngineFatalHook() { return S().fatal_hook; }

void ShowFatalScreen(int code) {
  support::ClearRow(1);
  platform::ConsoleWrite("Database I/O Fatal Error generated at  " + std::to_string(code));
  support::ClearRow(2);
  platform::ConsoleWrite(EngineErrorText(code));
  support::ClearRow(3);
  platform::ConsoleWrite("Press Any Key to Continue");
  screen::GetKey();
  platform::ExitProgram(0);
}

void ResetEngineErrorState() {
  const bool multi_user = S().multi_user;
  S() = ErrorState{};
  S().multi_user = multi_user;
}

}  // namespace tarno::engine
