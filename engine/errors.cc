// The engine's error state and its latch, the error texts and the wrapper's decision.
// The report file is written by engine/error_log.cc, the fatal screen shown by
// engine/fatal_screen.cc.
#include "engine/errors.h"

#include <cstring>
#include <string>

#include "engine/data_file.h"
#include "engine/errors_internal.h"
#include "engine/pending_images.h"

namespace tarno::engine {
namespace {

// One process-wide instance, reached through State(). The initial values double as the start-up
// state, since ResetEngineErrorState assigns a fresh ErrorState; a new member therefore needs its
// default here.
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
  std::string latched_file;  // the file named with the latched error
};

// Built on the first call, so it is ready even for code that runs during static initialisation.
ErrorState& State() {
  static ErrorState state;
  return state;
}

struct ErrorTextEntry {
  int code;
  const char* text;
};

// Searched from the top by EngineErrorText, so the order carries no meaning, but of two entries
// with one code only the first would be found.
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
    {39, "Disk full: no space left on the disk"},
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
    {1006, "File does not match its status record"},
    {1007, "Disk full: command kept, done at the next start"},
    {2000, "Illegal attempt to alter STATUS record"},
};

// Evaluated at compile time: a text longer than kErrorTextMax stops the build, which is what lets
// the buffer form of EngineErrorText copy without a length check.
constexpr bool TextsFit() {
  for (const auto& e : kErrorTexts) {
    if (std::char_traits<char>::length(e.text) > kErrorTextMax) return false;
  }
  return true;
}
static_assert(TextsFit(), "kErrorTextMax must hold every error text");

}  // namespace

bool EngineOk() { return State().ok; }
void SetEngineOk(bool ok) { State().ok = ok; }
int16_t EngineError() { return State().error; }
// The code is narrowed to 16 bits: 65536 would be stored as 0 and read as no error.
void SetEngineError(int code) { State().error = static_cast<int16_t>(code); }
int16_t EngineErrorLatched() { return State().latched; }
// Leaves latched_file alone, because RetryOrFail may clear the codes and still hand that name to
// the fatal screen.
void ClearEngineErrors() {
  State().error = 0;
  State().latched = 0;
}
bool EngineMultiUser() { return State().multi_user; }
void SetEngineMultiUser(bool on) { State().multi_user = on; }
bool EngineRecordLocked() { return State().record_locked; }
void SetEngineRecordLocked(bool locked) { State().record_locked = locked; }
// One counter serves all operations: RunEngineStep sets it anew, so an operation started inside
// another one's step overwrites the outer count.
int16_t& EngineRetryCount() { return State().retry_count; }
int16_t DataRetryStart() { return State().data_retry_start; }
int16_t IndexRetryStart() { return State().index_retry_start; }

// The view points at a string literal and stays valid for the whole run.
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
  ErrorState& s = State();
  // The first code wins: a later failure neither replaces the latched code nor overwrites its
  // report.
  if (s.latched != 0 || s.error == 0) return;
  // Lock conflicts are expected in shared mode: waited out, not reported.
  if (!(s.error == kErrDiskRead && s.multi_user)) {
    // A copy: the log must not depend on the caller's buffer staying put.
    const std::string name = file_name != nullptr ? file_name : "";
    WriteErrorLog(name.c_str(), record);
    s.latched_file = name;
  }
  s.latched = s.error;
}

void CheckEngineError(const DataFile& file, int32_t record) {
  CheckEngineError(file.file_name, record);
}

bool RetryOrFail(int16_t& counter, bool ask) {
  ErrorState& s = State();
  if (s.latched == 0) return false;
  // Copied because ClearEngineErrors below may zero the latch before the fatal screen needs the
  // code.
  const int16_t code = s.latched;
  bool fatal = true;
  --counter;
  if (code == kErrDiskRead && s.multi_user) {
    fatal = false;
    // An index operation starts at 1000 and gets here with 0 on its 1000th failure. A data
    // operation starts at 0, is already at -1 on its first, and so never asks.
    if (counter == 0 && ask) {
      if (AskLockedIndexRetry()) {
        counter = kIndexRetryStart;
      } else {
        fatal = true;
      }
    }
  }
  // For a data operation's lock conflict the counter is -1: the code stays latched, true is
  // returned, and RunEngineStep stops because the counter is not above 0.
  if (counter >= 0) ClearEngineErrors();
  if (!fatal) return true;
  // The command in progress never reaches the files: they keep the last commit.
  DropPendingChanges();
  if (s.fatal_hook != nullptr && !s.hook_called) {
    // Set before the call, so that a fatal error raised by the hook's own engine calls goes
    // straight to the screen instead of entering the hook again.
    s.hook_called = true;
    s.fatal_hook();
  }
  // Does not return, hence no result after it.
  ShowFatalScreen(code, s.latched_file);
}

void SetEngineFatalHook(FatalHook hook) { State().fatal_hook = hook; }
FatalHook EngineFatalHook() { return State().fatal_hook; }

// Also drops the fatal hook and its called-once flag; only the shared mode is carried over, so a
// mode chosen before the reset still holds.
void ResetEngineErrorState() {
  const bool multi_user = State().multi_user;
  State() = ErrorState{};
  State().multi_user = multi_user;
}

}  // namespace tarno::engine
