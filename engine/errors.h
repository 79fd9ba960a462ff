// The engine's error discipline and its engine-wide state.
//
// Every engine step reports trouble by setting EngineError; the step then runs the error
// check, which latches the first unrecovered code (and writes the report file FTIOERR.OR).
// While a code is latched every engine step returns at once. Each public operation runs its
// inner step under RetryOrFail, which either clears the error and lets the caller run the
// step again (lock conflicts in shared mode), or ends the program through the fatal screen.
// Callers above the engine only ever look at EngineOk.
#ifndef TARNO_ENGINE_ERRORS_H_
#define TARNO_ENGINE_ERRORS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarno::engine {

struct DataFile;

// Engine error codes beside the DOS ones (2 to 17).
inline constexpr int16_t kErrDiskRead = 100;
inline constexpr int16_t kErrDiskWrite = 101;
inline constexpr int16_t kErrRecordSizeTooLarge = 1000;
inline constexpr int16_t kErrRecordSizeTooSmall = 1001;
inline constexpr int16_t kErrKeyLengthTooLarge = 1002;
inline constexpr int16_t kErrDataRecordSize = 1003;
inline constexpr int16_t kErrIndexPageSize = 1004;
inline constexpr int16_t kErrPageStackMemory = 1005;
inline constexpr int16_t kErrStatusRecordChange = 2000;
// A file whose length, record count or free chain disagrees with its status record.
inline constexpr int16_t kErrStatusRecordMismatch = 1006;
// The disk filled up after the command's journal was made durable: the command is kept
// and the next start completes it.
inline constexpr int16_t kErrDiskFullCommandKept = 1007;

// Retry start values of the two operation classes: index searches and changes, and every
// other operation (data files, index opens, closes and flushes).
inline constexpr int16_t kIndexRetryStart = 1000;
inline constexpr int16_t kDataRetryStart = 0;

// Size of EngineWorkBuffer, the largest record of any engine file.
inline constexpr size_t kWorkBufferSize = 4096;

// --- Engine-wide state (reset by EngineInit) ---

// Outcome of the last engine call: opened, found, inserted.
bool EngineOk();
void SetEngineOk(bool ok);

// Code of the step in progress, 0 = none.
int16_t EngineError();
void SetEngineError(int code);

// First unrecovered code; while non-zero every engine step returns at once.
int16_t EngineErrorLatched();
void ClearEngineErrors();  // EngineError and EngineErrorLatched = 0

// Shared mode: set before the first file is opened, not changed while files are open.
bool EngineMultiUser();
void SetEngineMultiUser(bool on);

// Set by ReadRecord when it read around another program's lock, cleared by every other
// ReadRecord.
bool EngineRecordLocked();
void SetEngineRecordLocked(bool locked);

// The counter of the public operation in progress, handed to RetryOrFail.
int16_t& EngineRetryCount();
// The start values EngineInit sets (kDataRetryStart and kIndexRetryStart).
int16_t DataRetryStart();
int16_t IndexRetryStart();

// The engine's 4096-byte scratch buffer; null before EngineInit.
uint8_t* EngineWorkBuffer();

// --- Error texts, check and report ---

// Longest text EngineErrorText gives, without its terminating NUL.
inline constexpr size_t kErrorTextMax = 51;

// The text of a code ("UnRecognized" for codes without one).
std::string_view EngineErrorText(int code);
// The same into a caller's buffer of at least kErrorTextMax + 1 bytes; returns buffer.
char* EngineErrorText(char* buffer, int code);

// The error check after each DOS step of `file` concerning `record` (0 for the status
// record and whole-file steps): a non-zero EngineError is latched, and logged unless it is
// a read error in shared mode. Nothing happens while a code is already latched.
void CheckEngineError(const DataFile& file, int32_t record);
// The same for steps without a file (the report then has no file lines).
void CheckEngineError(const char* file_name, int32_t record);

// Name of the report file, in the current directory.
inline constexpr const char* kErrorLogName = "FTIOERR.OR";

// Writes the report of EngineError to FTIOERR.OR, replacing any earlier one. Failures are
// silent: the fatal screen still follows. An empty file name leaves out the file lines.
void WriteErrorLog(const char* file_name, int32_t record);

// The wrapper's decision after an inner step. Answers false when nothing is latched. A
// latched lock conflict in shared mode (100) is not fatal: the counter counts down, the
// operator is asked when it reaches exactly 0 (R: 1000 more, A: fatal), and the error is
// cleared while the counter is not negative; the answer is then true (run the step again;
// data-file operations stop anyway once the counter is not above 0, leaving 100 latched).
// Any other latched code is fatal: the fatal hook runs (once per process run), the fatal
// screen is shown, one key is read and the program ends with exit code 1 (kExitFatal).
bool RetryOrFail(int16_t& counter, bool ask);

// The two classes of public operations: index searches and changes (InsertKey,
// RemoveKey, FindExactKey, FindKeyAtOrAfter, ReadNextKey, ReadPreviousKey) start their
// counter at IndexRetryStart; all others, index opens and closes included, at
// DataRetryStart and stop once the counter is no longer above 0.
enum class OpClass { kData, kIndex };

// Runs `step` under RetryOrFail as every public operation does.
template <typename Step>
void RunEngineStep(OpClass op_class, Step&& step) {
  // A code left by an earlier expected refusal (a failed open) is not this operation's.
  if (EngineErrorLatched() == 0) SetEngineError(0);
  int16_t& counter = EngineRetryCount();
  counter = op_class == OpClass::kIndex ? IndexRetryStart() : DataRetryStart();
  do {
    step();
  } while (RetryOrFail(counter, true) && (op_class == OpClass::kIndex || counter > 0));
}

// --- The fatal hook and screen ---

using FatalHook = void (*)();
// Called once before the fatal screen; the application closes its files there.
void SetEngineFatalHook(FatalHook hook);
FatalHook EngineFatalHook();

// Rows 1 to 3: the code, its text and "Press Any Key to Continue"; waits for one key and
// ends the program with exit code 1 (kExitFatal). For a full disk the text names `file`
// too, since the report may have found no room on that disk.
[[noreturn]] void ShowFatalScreen(int code, const std::string& file = "");

// Resets the error state and the hook to what EngineInit leaves (tests and EngineInit).
void ResetEngineErrorState();

}  // namespace tarno::engine

#endif  // TARNO_ENGINE_ERRORS_H_
