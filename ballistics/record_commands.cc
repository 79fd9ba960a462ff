/*
 * Carries out the record commands: stepping, finding, editing, adding, copying, deleting and
 * changing files. Each file's FileState names its current record, while the engine keeps a
 * separate position in the index; a command has to bring the two together again before it ends,
 * mostly through PositionIndex or GoFirst. RunRecordCommand is the way in by number, and State()
 * holds the current file, page and search index together with the keys an edit compares. The
 * engine reports success through EngineOk(), which speaks of the latest engine call, so it is read
 * right after the call it judges.
 */
#include "ballistics/record_commands.h"

#include <array>
#include <cstring>

#include "ballistics/file_set.h"
#include "ballistics/load_windows.h"
#include "ballistics/record_form.h"
#include "ballistics/record_layout.h"
#include "ballistics/record_list.h"
#include "engine/errors.h"
#include "fieldedit/field_edit.h"
#include "fieldedit/line_editor.h"
#include "fieldedit/message_box.h"
#include "platform/key_event.h"
#include "platform/video.h"
#include "screen/case_tables.h"
#include "screen/keyboard.h"
#include "support/modules.h"
#include "support/numbers.h"
#include "support/settings_block.h"
#include "support/strings.h"

namespace tarno::ballistics {
namespace {

namespace key = platform::key;

// The key arrays are scratch space for one command: slot i - 1 belongs to index i.
// TakeBackInsertedKeys reads new_keys, so the keys must stay there until the command has settled
// them.
struct CommandsState {
  RecordState record;
  std::array<std::string, kMaxIndexes> old_keys;
  std::array<std::string, kMaxIndexes> new_keys;
};

CommandsState& State() {
  static CommandsState state;
  return state;
}

void ResetCommands() { State() = CommandsState(); }

// The registration runs as the initialiser of a constant whose value nobody reads, hence
// maybe_unused.
[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kRecordList, ResetCommands);

constexpr double kMessageSeconds = 4.0;

FileState& Current() { return FileStateOf(State().record.current_file); }
int File() { return State().record.current_file; }
engine::IndexFile* Index() { return CurrentIndexOf(File()); }
// Callers use the count as the range 1 ... n, so the indexes in use must come first in the file's
// specification, with no gap of key length 0 between them.
int IndexCount(int file) {
  int n = 0;
  for (const IndexSpec& ix : FileSpecOf(file).indexes) n += ix.key_length > 0 ? 1 : 0;
  return n;
}

// A file without open data counts as empty, which spares the callers a null check of their own.
bool HoldsRecords() {
  const FileState& f = Current();
  return f.data != nullptr && engine::UsedRecordCount(*f.data) > 0;
}

void DrawForm() { ShowRecordForm(File(), State().record.current_page); }
void ShortTone() { screen::BeepKind(2); }

void ErrorBox(std::string_view text) {
  screen::BeepKind(1);
  fieldedit::MessageBox("ERROR", text, kMessageSeconds);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Loads the current record; when there is none the form is drawn cleared.
bool LoadOrShowCleared(int file) {
  if (LoadCurrentRecord(file)) return true;
  ShowRecordForm(file, 1);
  return false;
}

// Loads the record the index handed back; false when it could not be read. With `draw`
// the cleared form is drawn when it could not.
bool LoadFromIndex(int32_t record, const KeyBuffer& key, bool draw) {
  // The state is set before the load because LoadCurrentRecord is given only the file and finds
  // the record through it. The caller has to deal with a false result, as ShowFromIndex does by
  // going back to the remembered record.
  FileState& f = Current();
  f.current_record = record;
  f.has_record = true;
  f.last_key = key.str();
  return draw ? LoadOrShowCleared(File()) : LoadCurrentRecord(File());
}

// The first record in key order becomes current, none when the index yields no key; with
// `draw` the form shows the result.
void PositionFirst(bool draw) {
  // After ResetKeyPosition the next key read is the first in key order. Reading a previous key
  // instead would give the last one, which is how GoLast works.
  FileState& f = Current();
  engine::IndexFile* ix = Index();
  bool read = false;
  if (ix != nullptr) {
    engine::ResetKeyPosition(*ix);
    KeyBuffer k;
    int32_t ref = 0;
    engine::ReadNextKey(*ix, &ref, k.text);
    if (engine::EngineOk()) {
      read = true;
      LoadFromIndex(ref, k, draw);
    }
  }
  // This covers both a missing index and one without keys. The variables are cleared too, so that
  // no values of an earlier record stay behind in the form.
  if (!read) {
    f.has_record = false;
    f.current_record = 0;
    ClearRecordVariables();
  }
  if (draw) DrawForm();
}

// Takes back the keys of indexes 1 ... last that this pass inserted for the current
// record: no key may stay without its record.
void TakeBackInsertedKeys(int last, std::array<bool, kMaxIndexes>* inserted) {
  // Only flagged keys are removed, and each flag is dropped afterwards, so a second call cannot
  // remove a key twice. If index 2 refuses its key, the call comes with last = 1 and takes back
  // the key of index 1 alone.
  CommandsState& s = State();
  FileState& f = Current();
  for (int j = 1; j <= last; ++j) {
    if (!(*inserted)[j - 1]) continue;
    KeyBuffer back(s.new_keys[j - 1]);
    int32_t ref = f.current_record;
    engine::RemoveKey(*IndexOf(File(), j), &ref, back.text);
    (*inserted)[j - 1] = false;
  }
}

// The record a command comes back to when it fails: the current one, 0 for none.
int32_t RememberedRecord() {
  // The 0 can be handed to GoToRecord as it is, which then shows the first record.
  const FileState& f = Current();
  return f.has_record ? f.current_record : 0;
}

// Shows the record the index just handed back; when it cannot be read, the remembered one.
void ShowFromIndex(int32_t record, const KeyBuffer& key, int32_t remembered) {
  if (LoadFromIndex(record, key, true)) {
    DrawForm();
  } else {
    GoToRecord(remembered);
  }
}

// Re-position after a command: the current record's key under the current index.
void Reposition() {
  // Inserting and removing keys moves the index position, so after an edit, add or copy it is
  // looked up again. If the record has no entry under the current index, the first record is shown
  // instead.
  FileState& f = Current();
  if (!f.has_record ||
      !PositionIndex(File(), f.current_record, BuildIndexKey(File(), f.current_index))) {
    GoFirst();
  }
}

// The line builder sees the record; nothing is drawn under the list.
void LoadForList(int file, int32_t record) {
  // Building the list moves current_record from line to line. Whoever opens the list must set the
  // record again afterwards, as FindByKey does with GoToRecord.
  FileState& f = FileStateOf(file);
  f.current_record = record;
  f.has_record = true;
  LoadCurrentRecord(file);
}

}  // namespace

const RecordState& GetRecordState() { return State().record; }
int CurrentFile() { return State().record.current_file; }

void InstallRecordListHooks() {
  ListHooks h;
  h.key_builder = CopyKey;
  h.record_loader = LoadForList;
  h.line_builder = BuildListLine;
  SetListHooks(h);
}

// Every file starts on its first index with no record, but only the current file is positioned and
// drawn here. The others get their first position when CycleFile finds them without records, or
// through later commands.
void InitApplicationState() {
  State().record = RecordState();
  fieldedit::SetScreenSaveDelay(support::Settings().screen_save_delay);
  for (int n = 1; n <= kFileCount; ++n) {
    FileState& f = FileStateOf(n);
    f.current_index = 1;
    f.current_record = 0;
  }
  GoFirst();
  for (int n = 1; n <= kFileCount; ++n) RecordsExist(n);
}

void GoFirst() { PositionFirst(true); }

void GoLast() {
  if (!HoldsRecords()) {
    ShortTone();
    return;
  }
  const int32_t remembered = RememberedRecord();
  engine::IndexFile* ix = Index();
  engine::ResetKeyPosition(*ix);
  KeyBuffer k;
  int32_t ref = 0;
  engine::ReadPreviousKey(*ix, &ref, k.text);
  if (!engine::EngineOk()) {
    GoFirst();
  } else {
    ShowFromIndex(ref, k, remembered);
  }
}

// 'N' steps forward and any other character steps back. At either end the record stays as it is
// and a tone sounds.
void StepRecord(char direction) {
  if (!HoldsRecords()) {
    ShortTone();
    return;
  }
  const int32_t remembered = RememberedRecord();
  engine::IndexFile* ix = Index();
  const bool forward = direction == 'N';
  KeyBuffer k;
  int32_t ref = 0;
  if (forward) {
    engine::ReadNextKey(*ix, &ref, k.text);
  } else {
    engine::ReadPreviousKey(*ix, &ref, k.text);
  }
  if (!engine::EngineOk()) {
    // Past either end the position was cleared: one key the other way puts it back.
    KeyBuffer back;
    int32_t back_ref = 0;
    if (forward) {
      engine::ReadPreviousKey(*ix, &back_ref, back.text);
    } else {
      engine::ReadNextKey(*ix, &back_ref, back.text);
    }
    ShortTone();
  } else {
    ShowFromIndex(ref, k, remembered);
  }
  // When even the step the other way failed, the index has no usable position left, so the walk
  // starts again at the first record.
  if (!engine::EngineOk()) GoFirst();
}

// Several entries can begin with the same key, so the record number decides. With entries "308"
// for record 4 and "308W" for record 7, looking for record 7 with key "308" lands on 4 first, then
// reads on to 7 and returns true. The walk ends with false at the first entry that does not begin
// with the key. An empty key matches every entry, so the whole index may be read.
bool PositionIndex(int file, int32_t record, std::string_view key) {
  engine::IndexFile* ix = CurrentIndexOf(file);
  if (ix == nullptr) return false;
  // The engine writes the key it finds into k.text, so the wanted key needs a copy of its own for
  // the comparisons.
  const std::string wanted(key);
  KeyBuffer k(key);
  int32_t ref = 0;
  engine::FindKeyAtOrAfter(*ix, &ref, k.text);
  bool found = engine::EngineOk() && StartsWith(k.text, wanted);
  while (found && ref != record) {
    engine::ReadNextKey(*ix, &ref, k.text);
    found = engine::EngineOk() && StartsWith(k.text, wanted);
  }
  return found;
}

// A record of 0 or less means none, and the first in key order is taken. A record missing from the
// current index brings an error box and then also the first one.
void GoToRecord(int32_t record) {
  // The record is found without drawing; the form is painted once at the end.
  FileState& f = Current();
  f.current_record = record;
  if (record <= 0) {
    f.has_record = false;
  } else {
    f.has_record = true;
    LoadCurrentRecord(File());
  }
  if (f.has_record) {
    if (!PositionIndex(File(), record, BuildIndexKey(File(), f.current_index))) {
      ErrorBox(kMsgMismatch);
      PositionFirst(false);
    }
  } else {
    PositionFirst(false);
  }
  RedrawRecordForm(File(), State().record.current_page);
}

// New keys go in before the old ones come out. A duplicate is thus noticed while the old entries
// are still whole, and Esc can leave the indexes as they were. The record itself is stored only
// after all keys were accepted.
void EditRecord() {
  if (!HoldsRecords()) return;
  CommandsState& s = State();
  FileState& f = Current();
  LoadOrShowCleared(File());
  DrawForm();
  if (!f.has_record) return;
  const int indexes = IndexCount(File());
  for (int i = 1; i <= indexes; ++i) s.old_keys[i - 1] = BuildIndexKey(File(), i);
  std::array<uint8_t, kRecordLength> before;
  std::memcpy(before.data(), RecordBuffer(), kRecordLength);

  EditRecordForm(0);
  std::array<bool, kMaxIndexes> inserted{};
  if (FormLastKey() != key::kEsc) {
    int i = 1;
    while (i <= indexes && FormLastKey() != key::kEsc) {
      s.new_keys[i - 1] = BuildIndexKey(File(), i);
      if (s.new_keys[i - 1] != s.old_keys[i - 1]) {
        KeyBuffer k(s.new_keys[i - 1]);
        engine::InsertKey(*IndexOf(File(), i), f.current_record, k.text);
        if (!engine::EngineOk()) {
          TakeBackInsertedKeys(i - 1, &inserted);
          ErrorBox(kMsgDuplicate);
          EditRecordForm(FileSpecOf(File()).indexes[i - 1].resume_field);
          // The operator may have changed any field in the reopened form, and the earlier keys
          // were taken back, so checking starts again at index 1. Esc in that form ends the loop.
          i = 1;
          continue;
        }
        inserted[i - 1] = true;
      }
      ++i;
    }
  }
  if (FormLastKey() == key::kEsc) {
    TakeBackInsertedKeys(indexes, &inserted);
  } else {
    bool changed = std::memcmp(before.data(), RecordBuffer(), kRecordLength) != 0;
    for (int i = 1; i <= indexes; ++i) {
      if (s.new_keys[i - 1] == s.old_keys[i - 1]) continue;
      // The swap puts the replaced key into new_keys, from where it is removed. For a key changed
      // from "A" to "B", "B" is already in the index and "A" now goes.
      std::swap(s.old_keys[i - 1], s.new_keys[i - 1]);
      KeyBuffer old_key(s.new_keys[i - 1]);
      int32_t ref = f.current_record;
      engine::RemoveKey(*IndexOf(File(), i), &ref, old_key.text);
      changed = true;
    }
    // A record the operator did not change is not written (it may have come from elsewhere).
    if (changed) {
      StoreCurrentRecord(File());
      CommitFileSet();
    }
  }
  // Reading the record back from the file drops whatever was typed before an Esc.
  LoadOrShowCleared(File());
  DrawForm();
}

// 'A' starts with cleared variables; any other mode keeps the current record's values as the
// starting point of the copy.
void AddOrCopyRecord(char mode) {
  CommandsState& s = State();
  FileState& f = Current();
  if (f.data == nullptr) return;
  if (engine::UsedRecordCount(*f.data) >= FileSpecOf(File()).max_records) {
    fieldedit::MessageBox("", kMsgFileFull, kMessageSeconds);
    return;
  }
  const int32_t remembered = RememberedRecord();

  if (mode == 'A') ClearRecordVariables();
  DrawForm();

  EditRecordForm(0);
  bool added = false;
  if (FormLastKey() == key::kEsc) {
    f.current_record = remembered;
  } else {
    // The record is appended before its keys because each key is inserted with the record's
    // number, taken from f.current_record.
    AppendNewRecord(File());
    f.has_record = true;
    const int indexes = IndexCount(File());
    for (std::string& k : s.old_keys) k.clear();
    added = true;
    std::array<bool, kMaxIndexes> inserted{};
    int i = 1;
    while (i <= indexes && FormLastKey() != key::kEsc) {
      s.new_keys[i - 1] = BuildIndexKey(File(), i);
      KeyBuffer k(s.new_keys[i - 1]);
      engine::InsertKey(*IndexOf(File(), i), f.current_record, k.text);
      if (engine::EngineOk()) {
        inserted[i - 1] = true;
        ++i;
        continue;
      }
      TakeBackInsertedKeys(i - 1, &inserted);
      ErrorBox(kMsgDuplicate);
      EditRecordForm(FileSpecOf(File()).indexes[i - 1].resume_field);
      if (FormLastKey() == key::kEsc) {
        // No record may stay without its key: the abandoned add goes.
        engine::DeleteRecord(*f.data, f.current_record);
        f.current_record = remembered;
        added = false;
      } else {
        // The record was appended with the values that led to the refused key, so the corrected
        // ones are stored over them before all keys are tried again.
        StoreCurrentRecord(File());
        i = 1;
      }
    }
    CommitFileSet();
  }
  // After Esc in an empty file remembered is 0 and no record is current. After Esc with record 12
  // remembered, 12 is current again and is reloaded below.
  f.has_record = added || remembered > 0;
  LoadOrShowCleared(File());
  DrawForm();
}

void DeleteCurrentRecord() {
  if (!HoldsRecords()) {
    ShortTone();
    return;
  }
  FileState& f = Current();
  LoadOrShowCleared(File());
  DrawForm();
  if (!f.has_record) return;
  screen::KeyCode answer = 0;
  do {
    fieldedit::MessageBox("Warning !!", kMsgConfirmDelete, 0);
    answer = screen::ToUpperKey(screen::GetKey());
  } while (answer != 'Y' && answer != key::kEsc);
  if (answer == key::kEsc) return;

  // Reading one key back and one forward yields the neighbour to show afterwards and the current
  // entry's key as the index holds it. It also proves that the index stands on record r; if not,
  // the command ends before anything is deleted. On the first entry there is no neighbour, and the
  // forward read returns that entry itself.
  const int32_t r = f.current_record;
  engine::IndexFile* ix = Index();
  KeyBuffer neighbour;
  int32_t neighbour_ref = 0;
  engine::ReadPreviousKey(*ix, &neighbour_ref, neighbour.text);
  const bool has_neighbour = engine::EngineOk();
  KeyBuffer here;
  int32_t here_ref = 0;
  engine::ReadNextKey(*ix, &here_ref, here.text);
  if (!engine::EngineOk() || here_ref != r) {
    ErrorBox(kMsgBadIndex);
    LoadOrShowCleared(File());
    DrawForm();
    return;
  }

  screen::ShowBanner(nullptr, kMsgDeleting);
  engine::DeleteRecord(*f.data, r);
  for (int i = 1; i <= IndexCount(File()); ++i) {
    // The current index's entry is the one just read; it is the one that names r.
    KeyBuffer k(i == f.current_index ? here.str() : BuildIndexKey(File(), i));
    int32_t ref = r;
    engine::RemoveKey(*IndexOf(File(), i), &ref, k.text);
  }
  screen::ShowBanner(nullptr, "");
  CommitFileSet();

  // The previous record in key order takes the deleted one's place. With records 5, 9, 2 in key
  // order, deleting 9 shows 5, while deleting 5 leaves no neighbour and GoFirst shows 9.
  bool placed = false;
  if (has_neighbour) {
    f.current_record = neighbour_ref;
    f.has_record = true;
    placed = PositionIndex(File(), neighbour_ref, neighbour.str());
    if (placed) {
      placed = LoadOrShowCleared(File()) && HoldsRecords();
    }
  }
  if (!placed) GoFirst();
  DrawForm();
}

// One match is shown directly; several matches, no match or an empty key open the list. Esc and a
// list left without a choice both return to the remembered record.
void FindByKey() {
  CommandsState& s = State();
  FileState& f = Current();
  if (!HoldsRecords() || !FileSpecOf(File()).enabled) {
    ShortTone();
    return;
  }
  const int32_t remembered = RememberedRecord();
  const int indexes = IndexCount(File());
  if (s.record.search_index < 1 || s.record.search_index > indexes) s.record.search_index = 1;
  const int search = s.record.search_index;
  const IndexSpec& spec = FileSpecOf(File()).indexes[search - 1];

  const std::string title = std::string(" Enter Key : ") + support::TrimRight(spec.title) + " ";
  screen::TextWindow* w = screen::OpenWindow({.col = 2,
                                              .row = platform::ScreenRows() - 2,
                                              .width = 78,
                                              .height = 1,
                                              .fill_attr = screen::kWhiteOnBlue,
                                              .border_attr = screen::kWhiteOnBlue,
                                              .shadow_attr = screen::kShadowColour,
                                              .border = screen::kSingleBorder,
                                              .title_pos = screen::kTitleTopCentre},
                                             title);
  std::string search_key;
  // Esc is the preset, so a prompt window that could not be opened ends the search like an abort.
  screen::KeyCode ending = key::kEsc;
  if (w != nullptr) {
    const std::string prompt = std::string("\x11\xC4\xD9") + " for All, or ESC-Abort >";
    screen::WindowWrite(support::CenterText(prompt, 35), screen::kWhiteOnBlue, 1, 1, w);
    screen::SetWindowShown(true, w);
    const GlobalVarEntry& e = VarEntry(spec.key_var);
    std::string value = EmptyVarText(spec.key_var);
    fieldedit::EditField(36, 1, &value, e.type, e.picture, 0, 0, w);
    ending = fieldedit::EditExitKey();
    search_key = value.substr(0, spec.find_key_length);
    // A numeric field cannot be left blank in a telling way, so 0 counts as no key and asks for
    // all records.
    if (e.type == 'N' && support::TextToReal(value) == 0.0) search_key.clear();
    screen::CloseWindow(&w);
  }
  // This comes before the test for Esc, so the index may change even when the search is abandoned;
  // GoToRecord then positions by the new one.
  if (s.record.follow_search) f.current_index = search;
  if (ending == key::kEsc) {
    GoToRecord(remembered);
    return;
  }
  engine::IndexFile* ix = Index();
  const std::string typed = support::TrimRight(CopyKey(File(), search, search_key));
  KeyBuffer found(typed);
  int32_t found_ref = 0;
  engine::FindKeyAtOrAfter(*ix, &found_ref, found.text);
  const bool any = engine::EngineOk();
  const bool matches = any && StartsWith(found.text, typed);
  if (!any || (!typed.empty() && !matches)) {
    ShortTone();
    fieldedit::MessageBox("", (std::string(kMsgNoMatch) + typed).substr(0, 76), kMessageSeconds);
  }
  // Looking one key ahead tells whether the match is the only one. The read backwards returns to
  // the found entry, from which the list can start.
  bool next_matches = false;
  if (any) {
    KeyBuffer next;
    int32_t next_ref = 0;
    engine::ReadNextKey(*ix, &next_ref, next.text);
    next_matches = engine::EngineOk() && StartsWith(next.text, typed);
    KeyBuffer back;
    int32_t back_ref = 0;
    engine::ReadPreviousKey(*ix, &back_ref, back.text);
  }
  // Typing "308" where only "3081" begins that way goes straight to that record; with "3081" and
  // "3082" the list opens.
  if (!typed.empty() && matches && !next_matches) {
    GoToRecord(found_ref);
    return;
  }
  // No key lies at or after the typed one, so the index is placed on its last key before the list
  // opens.
  if (!any) {
    engine::ResetKeyPosition(*ix);
    KeyBuffer last;
    int32_t last_ref = 0;
    engine::ReadPreviousKey(*ix, &last_ref, last.text);
  }
  const int32_t picked =
      ListRecords(File(), search, matches ? typed : std::string(), ix, ListGeometry());
  GoToRecord(picked > 0 ? picked : remembered);
}

// The search turns round at either end and stops at an enabled file or back at the start. From
// file 2 of three with file 3 disabled, '+' passes 3, turns at 4, passes 3 again and ends on 2.
// Any character but '+' and '-' gives step 0, which keeps the file and just shows it.
void CycleFile(char direction) {
  RecordState& r = State().record;
  const int start = r.current_file;
  int step = direction == '+' ? 1 : direction == '-' ? -1 : 0;
  int n = start;
  // Bounded: every file is reached at most twice, once in each direction.
  for (int tries = 0; tries < 2 * kFileCount + 2; ++tries) {
    n += step;
    if (n < 1 || n > kFileCount) {
      step = -step;
      n += step;
      ShortTone();
    }
    if (FileSpecOf(n).enabled || n == start) break;
  }
  r.current_file = n;
  if (!HoldsRecords()) {
    GoFirst();
  } else {
    DrawForm();
  }
}

void RunRecordCommand(int number) {
  CommandsState& s = State();
  // Only these commands are checked here: the step, last, find and delete commands test for
  // records themselves, and adding must work in an empty file.
  const bool needs_records = number == kProcFirst || number == kProcEdit || number == kProcCopy;
  if (needs_records && !HoldsRecords()) {
    ShortTone();
    return;
  }
  switch (number) {
    case kProcNext:
      StepRecord('N');
      break;
    case kProcPrevious:
      StepRecord('P');
      break;
    case kProcFind:
      FindByKey();
      break;
    case kProcFirst:
      GoFirst();
      break;
    case kProcLast:
      GoLast();
      break;
    case kProcEdit:
      EditRecord();
      Reposition();
      // The explanation comes after Reposition because that may draw the form again, and the
      // window has to open on top of it.
      ShowWhyNoSolutionAfterForm();
      break;
    case kProcAdd:
      AddOrCopyRecord('A');
      Reposition();
      ShowWhyNoSolutionAfterForm();
      break;
    case kProcCopy:
      AddOrCopyRecord('C');
      Reposition();
      ShowWhyNoSolutionAfterForm();
      break;
    case kProcDelete:
      DeleteCurrentRecord();
      break;
    case kProcNextFile:
      CycleFile('+');
      break;
    case kProcPreviousFile:
      CycleFile('-');
      break;
    default:
      if (number > kProcSelectFile && number <= kProcSelectFile + kSelectableFiles) {
        const int file = number - kProcSelectFile;
        // The offset from kProcSelectFile is the file number, and a number past the last file
        // selects file 1. CycleFile(' ') then shows the choice without moving on.
        s.record.current_file = file > kFileCount ? 1 : file;
        CycleFile(' ');
      }
      break;
  }
}

void ResetRecordCommandsForTest() { ResetCommands(); }

}  // namespace tarno::ballistics
