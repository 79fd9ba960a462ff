// export: every record in use, in the order of the data file, as CSV or JSON lines.
#include <string>

#include "admin/command_steps.h"
#include "admin/commands.h"
#include "admin/csv.h"
#include "admin/json_lines.h"
#include "admin/load_rows.h"
#include "ballistics/record_layout.h"

namespace tarno::admin {
namespace {

using namespace tarno::ballistics;

// Walks the columns by the same index as CsvRow does, which keeps names and values aligned; column
// 0 is the name.
void CsvHeader(std::string* line) {
  for (int c = 0; c < kColumnCount; ++c) {
    if (c > 0) line->push_back(',');
    line->append(ColumnName(c));
  }
  line->append("\r\n");
}

// Takes its values from the shared record buffer, which must hold the record before the call.
void CsvRow(std::string* line) {
  const std::string name = NameForExport();
  const std::string guarded = ProtectFromFormulas(name);
  // A name changed by the formula guard is put in quotes even if it holds nothing that CSV needs
  // quoted.
  AppendCsvField(line, guarded, guarded != name);
  for (int c = 1; c < kColumnCount; ++c) {
    line->push_back(',');
    AppendCsvField(line, NumberForExport(ColumnVar(c)));
  }
  line->append("\r\n");
}

void JsonRow(std::string* line) {
  line->append("{\"NAME\":");
  AppendJsonString(line, NameForExport());
  for (int c = 1; c < kColumnCount; ++c) {
    line->append(",\"");
    line->append(ColumnName(c));
    line->append("\":");
    const std::string number = NumberForExport(ColumnVar(c));
    // A text that is no number (a damaged record) is kept, as a string.
    if (IsJsonNumber(number)) {
      line->append(number);
    } else {
      AppendJsonString(line, number);
    }
  }
  line->append("}\n");
}

}  // namespace

int ExportCommand(const std::string& data, const ExportOptions& options, TextSink& rows,
                  TextSink& err) {
  OpenedSet set;
  const int rc = OpenSetForCommand(data, DataSetHold::Mode::kRead, FolderUse::kExisting, &set, err);
  if (rc >= 0) return rc;
  const std::string note = JournalNote(set.journal);
  // The note goes to `err`, as `rows` must carry nothing but the exported data.
  if (!note.empty()) PutLine(err, note);
  RecordScan scan;
  std::string why;
  if (!scan.Open(set.paths.data, kRecordLength, &why)) {
    PutLine(err, why);
    return kExitFailed;
  }
  // Rows are gathered until 65536 bytes are reached, so memory stays near that size plus one row
  // however large the file is.
  constexpr size_t kChunk = 1 << 16;
  std::string chunk;
  // A CSV export of a file without records still has its header line; a JSON export of it is
  // empty.
  if (!options.json) CsvHeader(&chunk);
  int32_t r = 0;
  const uint8_t* bytes = nullptr;
  bool written = true;
  while (written && scan.Next(&r, &bytes)) {
    if (engine::DecodeInt32(bytes) != 0) continue;  // a free record
    // The row functions read the variables, not `bytes`, so the record is copied to where the
    // variables live first.
    std::copy(bytes, bytes + kRecordLength, RecordBuffer());
    options.json ? JsonRow(&chunk) : CsvRow(&chunk);
    if (chunk.size() >= kChunk) {
      written = rows.Put(chunk);
      chunk.clear();
    }
  }
  if (written && !chunk.empty()) written = rows.Put(chunk);
  // Next returns false both at the end and on a failed read; only error() tells them apart. If the
  // second block fails, rows from records 1 to 256 may already be written, and the exit code marks
  // the export as incomplete.
  if (scan.error() != 0) {
    PutLine(err, set.paths.data + " cannot be read to its end: " + DosErrorText(scan.error()));
    return kExitFailed;
  }
  if (!written) {
    PutLine(err, "the export could not be written");
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace tarno::admin
