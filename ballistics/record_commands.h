// The record commands: browse in key order, find by key, add, copy, edit and delete,
// reached through numbered procedures that the menu items and command keys run. Every
// command ends with the form drawn for the current record (the cleared form when there is
// none), and every command that changed a file commits it before it returns.
#ifndef TARNO_BALLISTICS_RECORD_COMMANDS_H_
#define TARNO_BALLISTICS_RECORD_COMMANDS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/text_window.h"

namespace tarno::ballistics {

// Procedure numbers.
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
inline constexpr int kProcSaverDelay = 12;
inline constexpr int kProcSwitchLayout = 13;
inline constexpr int kProcSelectFile = 100;  // 101 ... 116 select file number - 100

// The application's record state.
struct RecordState {
  int current_file = 1;
  int current_page = 1;
  bool drawing_enabled = true;
  bool clear_current = true;
  int search_index = 1;
  bool follow_search = true;  // per file; one file here
  uint16_t saver_delay = 150;
};
const RecordState& GetRecordState();
int CurrentFile();
bool DrawingEnabled();
void SetDrawingEnabled(bool on);

// What the procedures need from the layers above: the window of the current menu (hidden
// while a procedure runs), the screen-saver delay setting and the menu layout switch.
struct ProcedureHooks {
  screen::TextWindow* (*menu_window)() = nullptr;
  void (*set_saver_delay)() = nullptr;
  void (*switch_layout)() = nullptr;
};
void SetProcedureHooks(const ProcedureHooks& hooks);

// Runs procedure `number` with the current menu's window hidden; numbers outside the table
// do nothing.
void RunProcedure(int number);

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
