// The record commands: browse in key order, find by key, add, copy, edit and delete,
// reached through the numbers the menu items and command keys name. Every
// command ends with the form drawn for the current record (the cleared form when there is
// none), and every command that changed a file commits it before it returns.
#ifndef TARNO_BALLISTICS_RECORD_COMMANDS_H_
#define TARNO_BALLISTICS_RECORD_COMMANDS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace tarno::ballistics {

// Record command numbers.
inline constexpr int kProcNext = 1;
inline constexpr int kProcPrevious = 2;
inline constexpr int kProcFind = 3;
inline constexpr int kProcFirst = 4;
inline constexpr int kProcLast = 5;
inline constexpr int kProcEdit = 6;
inline constexpr int kProcAdd = 7;
inline constexpr int kProcCopy = 8;
inline constexpr int kProcDelete = 9;
inline constexpr int kProcNextFile = 10;
inline constexpr int kProcPreviousFile = 11;
inline constexpr int kProcSelectFile = 100;  // 101 ... 116 select file number - 100
inline constexpr int kSelectableFiles = 16;

// The application's record state.
struct RecordState {
  int current_file = 1;
  int current_page = 1;
  int search_index = 1;
  bool follow_search = true;  // per file; one file here
};
const RecordState& GetRecordState();
int CurrentFile();

// Runs record command `number`; other numbers do nothing. First, Edit and Copy give the
// short tone on a file without records.
void RunRecordCommand(int number);

// The record state as at start-up, index 1 current, positioned on the first record.
void InitApplicationState();

void GoFirst();
void GoLast();
// 'N' next or 'P' previous in key order.
void StepRecord(char direction);
// Makes record r current (none when r <= 0) and puts the index position on its key.
void GoToRecord(int32_t record);
// Puts the index position of the file's current index on (key, record); false when that
// entry is not in the index.
bool PositionIndex(int file, int32_t record, std::string_view key);
void EditRecord();
// 'A' adds a new record, 'C' copies the current one.
void AddOrCopyRecord(char mode);
void DeleteCurrentRecord();
void FindByKey();
// '+' next file, '-' previous file, ' ' the current file again.
void CycleFile(char direction);

// Messages of the commands.
inline constexpr std::string_view kMsgFileFull =
    "Maximum Number of Records Reached, Cannot Add Any More ...";
inline constexpr std::string_view kMsgDuplicate = "Key Already Exists. Please Re-Edit";
inline constexpr std::string_view kMsgConfirmDelete = "Confirm Deletion of This Record [Y/Esc]";
inline constexpr std::string_view kMsgDeleting = "Deletion in progress...";
inline constexpr std::string_view kMsgBadIndex = "Bad Index File, Cannot Delete Record";
inline constexpr std::string_view kMsgMismatch = "Index File mismatch, Press any Key";
inline constexpr std::string_view kMsgNoMatch = " Exact Match Not Found, Press any Key...";

// The record list's hooks as this application fills them: the key copy, a record loader
// that reads without drawing, and BuildListLine.
void InstallRecordListHooks();

// Back to the start-up state (tests).
void ResetRecordCommandsForTest();

}  // namespace tarno::ballistics

#endif  // TARNO_BALLISTICS_RECORD_COMMANDS_H_
