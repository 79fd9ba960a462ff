// import: rows of CSV or JSON lines, each checked and worked out as the form does, into
// the data folder with one commit.
#include <string>
#include <unordered_map>
#include <vector>

#include "admin/command_steps.h"
#include "admin/commands.h"
#include "admin/csv.h"
#include "admin/json_lines.h"
#include "admin/load_rows.h"
#include "ballistics/file_set.h"
#include "ballistics/record_layout.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/journal.h"
#include "platform/files/host_paths.h"
#include "support/process_env.h"

namespace tarno::admin {
namespace {

using namespace tarno::ballistics;

// A row that passed its checks, on its way from RowReading to the writing loop of ImportCommand.
struct ImportRow {
  LoadRow row;
  int32_t replaces = 0;  // the record of the same name it replaces, 0 for a new one
};

// Reads and checks the rows of the input; reports each refused one as it goes.
class RowReading {
 public:
  // The name is copied but the sink is kept by reference, so `err` must outlive this object.
  RowReading(const std::string& input_name, TextSink& err) : name_(input_name), err_(err) {}

  std::vector<ImportRow> rows;
  // Also raised after Read has ended, when ImportCommand refuses names already in the file, so one
  // count covers both stages.
  int64_t refused = 0;

  // kExitOk when the input could be read through (rows refused or not), else the exit
  // code of a refusal of the whole input, reported.
  int Read(ByteSource& source) {
    ByteReader in(source);
    int64_t line = 1;
    if (!SkipLead(in, &line)) return kExitFailed;
    // Peek gives -1 at the end and on a read error alike. The error is tested first, or an
    // unreadable file would be reported as empty.
    if (in.Peek() == -1) {
      if (in.error() != 0) return ReadFailed(in.error());
      return Whole("the file is empty: there is no header line and no row");
    }
    // Peek leaves the '{' in place for the JSON reader. The line count goes along, so messages
    // number lines from the true start of the input.
    const int rc = in.Peek() == '{' ? ReadJson(in, line) : ReadCsv(in, line);
    if (rc != kExitOk) return rc;
    // Both readers take a failed read for the end of the input; without this test the rows before
    // the failure would be imported as if they were all.
    if (in.error() != 0) return ReadFailed(in.error());
    return kExitOk;
  }

  // Reports a row refused at `line`.
  void Refuse(int64_t line, const std::string& why) {
    ++refused;
    PutLine(err_, name_ + ":" + std::to_string(line) + ": " + why);
  }

 private:
  // Returns the exit code so that a caller can report and leave in one statement. SkipLead drops
  // it and returns false instead, which Read turns into the same code.
  int Whole(const std::string& why) {
    PutLine(err_, name_ + ": " + why + ": nothing was imported");
    return kExitFailed;
  }
  int ReadFailed(int code) { return Whole("cannot be read: " + DosErrorText(code)); }

  // A UTF-8 byte-order mark is passed over; blanks and empty lines before the first row
  // are counted and passed over too.
  bool SkipLead(ByteReader& in, int64_t* line) {
    const int first = in.Peek();
    if (first == 0xEF) {
      in.Get();
      if (in.Get() != 0xBB || in.Get() != 0xBF) {
        Whole("the file does not begin as UTF-8 text does");
        return false;
      }
    } else if (first == 0xFF || first == 0xFE) {
      // FF FE and FE FF are the UTF-16 byte-order marks, and neither byte can occur in UTF-8.
      Whole("the file is UTF-16 text (or not text at all): save it as UTF-8");
      return false;
    }
    for (int c = in.Peek(); c == ' ' || c == '\t' || c == '\r' || c == '\n'; c = in.Peek()) {
      // Counts the LF only, so CR LF makes one line.
      if (in.Get() == '\n') ++*line;
    }
    return true;
  }

  // Refused rows count too, so a file of bad rows is also cut off. The test comes after a record
  // is read and before it is counted: 200000 rows pass and the next one stops the import.
  bool TooMany() { return static_cast<int64_t>(rows.size()) + refused >= kMaxImportRows; }
  int TooManyRows() {
    return Whole("the file holds more than " + std::to_string(kMaxImportRows) +
                 " rows: import it in parts");
  }

  // Takes a row that parsed; refuses it when its name repeats an earlier row's.
  void Take(int64_t line, const InputValues& values) {
    ImportRow r;
    r.row.line = line;
    std::string why;
    if (!ParseLoadRow(values, &r.row, &why)) {
      Refuse(line, why);
      return;
    }
    const std::string key = LoadRowKey(r.row);
    // emplace keeps the first entry, so the message can name the earlier line. Only a row that
    // parsed claims its name: one refused above leaves it free for a later row.
    const auto [it, fresh] = lines_of_names_.emplace(key, line);
    if (!fresh) {
      Refuse(line, "the name " + Quoted(key) + " is already on line " + std::to_string(it->second));
      return;
    }
    rows.push_back(std::move(r));
  }

  // Maps the header both ways: column_of_field from field to column, field_of_input from input
  // column to field. If the third field names column 0, field_of_input[0] is 2 and fields[2] of
  // each row becomes values[0]. Any fault in the header refuses the whole input, since no row
  // could be read without the map.
  int ReadCsv(ByteReader& in, int64_t first_line) {
    CsvReader csv(in, first_line);
    CsvRecord record;
    if (!csv.Next(&record)) return Whole("the file holds no header line");
    if (!record.error.empty())
      return Whole("line " + std::to_string(record.line) + ": " + record.error);
    std::vector<int> column_of_field;  // -1: a column that is read but not taken
    std::vector<int> field_of_input(kInputColumns, -1);
    for (size_t f = 0; f < record.fields.size(); ++f) {
      std::string_view name = record.fields[f];
      while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
      while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
      const int c = ColumnOfName(name);
      if (c < 0) {
        return Whole("the header line names a column \"" + std::string(name.substr(0, 40)) +
                     "\" that no variable has");
      }
      // Compares with the earlier fields, worked-out columns included, so that one column cannot
      // have two sources.
      for (size_t g = 0; g < f; ++g) {
        if (column_of_field[g] == c) {
          return Whole(std::string("the header line names ") + ColumnName(c) + " twice");
        }
      }
      column_of_field.push_back(c);
      // Columns from kInputColumns on are accepted by name but not recorded, so a file with all
      // the exported columns can be imported and its worked-out values ignored.
      if (c < kInputColumns) field_of_input[static_cast<size_t>(c)] = static_cast<int>(f);
    }
    std::string missing;
    // Collects all the missing names, so that one message lists them together.
    for (int c = 0; c < kInputColumns; ++c) {
      if (field_of_input[static_cast<size_t>(c)] < 0) missing += std::string(" ") + ColumnName(c);
    }
    if (!missing.empty()) return Whole("the header line lacks the columns" + missing);
    while (csv.Next(&record)) {
      if (TooMany()) return TooManyRows();
      if (!record.error.empty()) {
        Refuse(record.line, record.error);
        continue;
      }
      // Must come before the fields are picked: field_of_input holds positions in the header,
      // which would lie outside a shorter row.
      if (record.fields.size() != column_of_field.size()) {
        Refuse(record.line, "the row has " + std::to_string(record.fields.size()) +
                                " fields, the header line names " +
                                std::to_string(column_of_field.size()));
        continue;
      }
      InputValues values;
      for (int c = 0; c < kInputColumns; ++c) {
        InputValue& v = values[static_cast<size_t>(c)];
        v.kind = InputValue::Kind::kCsvField;
        // Moving is fine because each input column has its own field and Next refills the record.
        v.text =
            std::move(record.fields[static_cast<size_t>(field_of_input[static_cast<size_t>(c)])]);
        // Takes back the guard that export puts before a name; only column 0 gets one. JSON names
        // are exported without it, so ReadJson has no such step.
        if (c == 0) v.text = std::string(UnprotectFromFormulas(v.text));
      }
      Take(record.line, values);
    }
    return kExitOk;
  }

  // There is no header to check, so an unknown or repeated member refuses only its own row. An
  // absent member leaves its value at the default for ParseLoadRow to judge.
  int ReadJson(ByteReader& in, int64_t first_line) {
    JsonLinesReader json(in, first_line);
    JsonRecord record;
    while (json.Next(&record)) {
      if (TooMany()) return TooManyRows();
      if (!record.error.empty()) {
        Refuse(record.line, record.error);
        continue;
      }
      InputValues values;
      // As long as all the columns, not just the inputs, so a worked-out member that stands twice
      // is caught before it is skipped.
      std::vector<bool> seen(kColumnCount, false);
      std::string why;
      for (JsonMember& m : record.members) {
        const int c = ColumnOfName(m.key);
        if (c < 0) {
          why = "the member \"" + m.key.substr(0, 40) + "\" is no variable";
          break;
        }
        if (seen[static_cast<size_t>(c)]) {
          why = std::string("the member ") + ColumnName(c) + " stands twice";
          break;
        }
        seen[static_cast<size_t>(c)] = true;
        if (c >= kInputColumns) continue;  // worked out, never taken from the input
        InputValue& v = values[static_cast<size_t>(c)];
        v.kind = m.value.kind == JsonValue::Kind::kString   ? InputValue::Kind::kJsonString
                 : m.value.kind == JsonValue::Kind::kNumber ? InputValue::Kind::kJsonNumber
                                                            : InputValue::Kind::kJsonLiteral;
        v.text = std::move(m.value.text);
      }
      // The breaks above leave only the loop over the members; this turns the first fault found
      // into a refusal of the row.
      if (!why.empty()) {
        Refuse(record.line, why);
        continue;
      }
      Take(record.line, values);
    }
    return kExitOk;
  }

  std::string name_;
  TextSink& err_;
  std::unordered_map<std::string, int64_t> lines_of_names_;
};

// Copies at most kKeyBufferChars characters and ends them with a NUL, for which the array has one
// place more. It returns the buffer so that the call can stand as an argument; each call
// overwrites the key before it.
char* KeyBuffer(const std::string& key, char (&buffer)[kKeyBufferChars + 1]) {
  buffer[key.copy(buffer, kKeyBufferChars)] = '\0';
  return buffer;
}

}  // namespace

// Works in stages: take the hold, read and check all rows, open the files, look up every name,
// store the rows, commit once. Nothing is stored until both rounds of refusals are over, so
// stopping in the earlier stages needs no undoing of rows.
int ImportCommand(ByteSource& input, const std::string& input_name, const std::string& data,
                  const ImportOptions& options, TextSink& out, TextSink& err) {
  OpenedSet set;
  int rc = OpenSetForCommand(data, DataSetHold::Mode::kWrite, FolderUse::kMayBeCreated, &set, err);
  if (rc >= 0) return rc;
  const std::string note = JournalNote(set.journal);
  if (!note.empty()) PutLine(out, note);

  // Every row is read and checked before anything of the set is made or opened.
  RowReading reading(input_name, err);
  rc = reading.Read(input);
  if (rc != kExitOk) return rc;
  // Leaves before the folder is made, so an input refused at this point does not create an empty
  // set.
  if (reading.refused > 0 && !options.skip_bad) {
    PutLine(err, "nothing was imported: " + std::to_string(reading.refused) +
                     (reading.refused == 1 ? " row was" : " rows were") + " refused");
    return kExitFailed;
  }

  // The parent of the data file is the data folder itself, so this makes the folder when it is
  // missing.
  if (!platform::EnsureParentDirectories(set.paths.data)) {
    PutLine(err, "the data folder " + set.paths.folder + " cannot be made");
    return kExitUnusable;
  }
  // OpenFileSet takes no path, so the folder has to be set before it is called.
  support::SetDataPath(set.paths.folder);
  OpenFileSet();
  if (!FilesOpen()) {
    PutLine(err, "the files in " + set.paths.folder +
                     " cannot be opened or made (an index missing beside its data file is made "
                     "again by tarno-admin rebuild-index)");
    return kExitFailed;
  }
  engine::IndexFile& index = *CurrentIndexOf(1);
  char key[kKeyBufferChars + 1];

  // Names already in the file: refused, or the records they name replaced.
  std::vector<ImportRow> rows;
  rows.reserve(reading.rows.size());
  for (ImportRow& r : reading.rows) {
    const std::string name = LoadRowKey(r.row);
    int32_t ref = 0;
    // The result is read from the engine's state just below, before another engine call can change
    // it; `ref` is used only when the key was found.
    engine::FindExactKey(index, &ref, KeyBuffer(name, key));
    if (engine::EngineOk()) {
      if (!options.replace) {
        reading.Refuse(r.row.line, "the name " + Quoted(name) +
                                       " is already in the data file (--replace replaces it)");
        continue;
      }
      r.replaces = ref;
    }
    // Names are now unique within the input, through Take, and each is either new to the index or
    // tied to the record it replaces. The loop that stores the rows relies on this.
    rows.push_back(std::move(r));
  }
  reading.rows.clear();
  // Without skip_bad the count was 0 before the lookups, so the refusals here are all names
  // already in the file. No row has been stored yet, and closing is enough.
  if (reading.refused > 0 && !options.skip_bad) {
    CloseFileSet();
    PutLine(err, "nothing was imported: " + std::to_string(reading.refused) +
                     (reading.refused == 1 ? " row was" : " rows were") + " refused");
    return kExitFailed;
  }

  FileState& file = FileStateOf(1);
  int64_t replaced = 0;
  for (const ImportRow& r : rows) {
    // The variables are shared: the row must be loaded before A is tested and before the record is
    // stored or its key built.
    LoadRowIntoVariables(r.row);
    // Only a note: a load without a solution is still imported.
    if (VarNumber(kVarA) == 0.0) {
      PutLine(out, input_name + ":" + std::to_string(r.row.line) +
                       ": note: the load has no solution (A, B and the velocities are 0)");
    }
    // Points the file at the existing record and overwrites it in place. The index is left as it
    // is, because the record was found under this same name and keeps its number.
    if (r.replaces != 0) {
      file.current_record = r.replaces;
      file.has_record = true;
      StoreCurrentRecord(1);
      ++replaced;
      continue;
    }
    AppendNewRecord(1);
    // Uses the number of the record just appended, so the append must come first; the key is built
    // from the variables loaded above.
    engine::InsertKey(index, file.current_record, KeyBuffer(BuildIndexKey(1, 1), key));
    if (!engine::EngineOk()) {
      // Every name was looked up first: the index disagrees with itself.
      engine::DiscardEngineChanges();
      // The changes are discarded before closing, so that rows stored in earlier rounds are
      // dropped along with this one.
      CloseFileSet();
      PutLine(err, input_name + ":" + std::to_string(r.row.line) +
                       ": the index takes the name twice; nothing was imported (tarno-admin "
                       "verify tells more)");
      return kExitFailed;
    }
  }
  CommitFileSet();  // all rows as one whole, or none of them
  CloseFileSet();
  // 10 rows of which 3 replaced a record make 7 new ones. Refused rows are not in `rows`; they are
  // added to the summary below, which is reached with refusals only under skip_bad.
  const int64_t added = static_cast<int64_t>(rows.size()) - replaced;
  std::string summary = std::to_string(rows.size()) + (rows.size() == 1 ? " row" : " rows") +
                        " imported into " + set.paths.folder + " (" + std::to_string(added) +
                        " new, " + std::to_string(replaced) + " replaced)";
  if (reading.refused > 0) summary += ", " + std::to_string(reading.refused) + " refused";
  PutLine(out, summary);
  return kExitOk;
}

}  // namespace tarno::admin
