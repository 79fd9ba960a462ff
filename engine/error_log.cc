// The report file FTIOERR.OR.
#include <cstdio>
#include <string>

#include "engine/errors.h"
#include "engine/errors_internal.h"
#include "platform/files/file_system.h"
#include "platform/front_end.h"

namespace tarno::engine {
namespace {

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

// Replaces the report file with `text` (created anew and closed, then opened for writing:
// the file holds the latest report only). Failures are silent, but a report the disk had
// no room for is removed rather than left empty or cut.
void ReplaceReport(const std::string& text) {
  platform::FileSystem* fs = platform::CurrentFileSystem();
  platform::FileHandle handle = platform::kNoHandle;
  if (fs->Create(kErrorLogName, &handle) != 0) return;
  fs->Close(handle);
  if (fs->Open(kErrorLogName, platform::FileAccess::kReadWrite,
               platform::FileSharing::kCompatibility, &handle) != 0) {
    return;
  }
  size_t moved = 0;
  const int rc = fs->Write(handle, text.data(), text.size(), &moved);
  fs->Close(handle);
  if (rc != 0 || moved != text.size()) fs->Delete(kErrorLogName);
}

}  // namespace

void WriteJournalReport(const char* journal_name, const char* what, const char* reason) {
  std::string text = "Database journal " + std::string(what) + " at ";
  text += CtimeText(platform::Now());
  text += "\r\n\r\n";
  text += std::string(reason != nullptr ? reason : "") + "\r\n\r\n";
  text += "File: " + std::string(journal_name != nullptr ? journal_name : "") + "\r\n";
  ReplaceReport(text);
}

void WriteErrorLog(const char* file_name, int32_t record) {
  // The lines end in CR LF, as the report has always been stored; the time text brings
  // a line end of its own, hence the blank line after the first.
  std::string text = "Database I/O Fatal Error generated at ";
  text += CtimeText(platform::Now());
  text += "\r\n\r\n";
  const int16_t code = EngineError();
  text += "Error " + std::to_string(code) + " " + std::string(EngineErrorText(code)) + "\r\n\r\n";
  if (file_name != nullptr && file_name[0] != '\0') {
    text += "File: " + std::string(file_name) + "\r\nRecord: " + std::to_string(record) + "\r\n";
  }
  ReplaceReport(text);
}

}  // namespace tarno::engine
