// The list of records: a scrolling window with one line per record in the order of an
// index, the highlighted line always in the middle. The operator scrolls, pages, jumps by
// typing the beginning of a key, shifts the text sideways, switches to a key-only view,
// zooms, resizes and moves the window, and picks a record with Enter.
//
// The list knows nothing of the records: each line and each record come through three hooks
// that the application installs at start-up; the list refuses to open while the record
// loader or the line builder is missing.
#ifndef TARNO_BALLISTICS_RECORD_LIST_H_
#define TARNO_BALLISTICS_RECORD_LIST_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/index_file.h"

namespace tarno::ballistics {

// A typed key turned into the key text the index holds.
using ListKeyBuilder = std::string (*)(int file, int index, std::string_view input);
// Loads record `record` of the file into the variables.
using ListRecordLoader = void (*)(int file, int32_t record);
// Kind 'H': the header line; kind 'D': the line of the loaded record. An empty line makes
// the list switch to the key-only view.
using ListLineBuilder = std::string (*)(char kind, int file, int index);

struct ListHooks {
  ListKeyBuilder key_builder = nullptr;
  ListRecordLoader record_loader = nullptr;
  ListLineBuilder line_builder = nullptr;
};
void SetListHooks(const ListHooks& hooks);
const ListHooks& GetListHooks();

struct ListGeometry {
  int col = 20;
  int row = 10;
  int width = 40;
  int lines = 11;
};

inline constexpr int kListRingSlots = 46;
inline constexpr int kListLineChars = 255;
inline constexpr int kListPatternChars = 41;
inline constexpr uint8_t kColumnSeparator = 179;
inline constexpr std::string_view kListTitle = " List of Records ";
// "Alt: B>rief Z>oom R>esize M>ove " and the Enter sign, " = Select".
std::string ListHelpLine();

// Shows the list around the record under the index position of `index_file` and returns
// the record picked with Enter or F10, 0 after Esc (or Enter on an empty line), -1 when the
// list could not be shown. The index position is left where scrolling left it.
int32_t ListRecords(int file, int index, std::string_view start_key, engine::IndexFile* index_file,
                    ListGeometry geometry);

// The geometry after the opening rules for a screen of `rows` rows.
ListGeometry ClampListGeometry(ListGeometry g, int rows);

// The application's line builder: kind 'H' "Displayed in Sequence : " and the index title;
// kind 'D' every variable the operator may see, each after " | ", up to 252 characters.
std::string BuildListLine(char kind, int file, int index);

// The list module's own work in the start-up table: cleared hooks.
void RecordListModuleWork();

// Back to the start-up state (tests).
void ResetRecordListForTest();

}  // namespace tarno::ballistics

#endif  // TARNO_BALLISTICS_RECORD_LIST_H_
