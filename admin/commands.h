// The administration commands of tarno-admin, on a data folder without the screen. Each
// runs whole: it resolves the folder, keeps other programs off the set while it works
// (one that has the set open makes every command refuse and change nothing), recovers a
// journal left beside the files as the program's open would, and returns its exit code
// (admin/text_io.h). Reports go to `out`, refusals and problems to `err`.
#ifndef TARNO_ADMIN_COMMANDS_H_
#define TARNO_ADMIN_COMMANDS_H_

#include <cstdint>
#include <string>

#include "admin/text_io.h"

namespace tarno::admin {

// The engine's verifier over the data file and its index, then every record in use
// against the form's rules (a sound NAME, numbers the form can show) and every key against
// the NAME of the record it names. The report gives the counts, the free chains, the
// index depth and each problem by record or page number. 0 when nothing is wrong, 1 when
// something is.
int VerifyCommand(const std::string& data, TextSink& out, TextSink& err);

// A new index from the data file alone: the key of every record in use, in key order. A
// record that is damaged (a status field that is neither 0 nor on the free chain, a NAME
// that cannot be a key) or whose key repeats an earlier record's is listed by number and
// left out of the index, never out of the data file. The new index is written beside the
// old one as TARNO1.K1.NEW, made durable, and only then renamed over TARNO1.K1, so that a
// stop at any moment leaves one whole index.
int RebuildIndexCommand(const std::string& data, TextSink& out, TextSink& err);

struct ExportOptions {
  bool json = false;  // JSON lines instead of CSV
};
// Every record in use, in the order of the data file: CSV with a header line naming the
// 42 variables (CR LF line ends), or one JSON object a line; numbers with a point, as the
// form shows them; names in UTF-8, in CSV guarded against spreadsheet formulas.
int ExportCommand(const std::string& data, const ExportOptions& options, TextSink& rows,
                  TextSink& err);

struct ImportOptions {
  bool skip_bad = false;  // import the rows that pass and report the others
  bool replace = false;   // a name already in the file replaces that record
};
// Rows of CSV (with a header line naming the columns) or JSON lines (told by a first
// character '{') into the data folder, made when missing. Every row is checked as the
// form checks its fields and worked out as the form works it out; A, B and the velocities
// are never taken from the input. A refused row is reported with its line number and
// reason; unless skip_bad, nothing is written when any row is refused. All rows go in with
// one commit. `input_name` names the input in messages.
int ImportCommand(ByteSource& input, const std::string& input_name, const std::string& data,
                  const ImportOptions& options, TextSink& out, TextSink& err);

// The counts, sizes, free chains and index depth of the set, whether it is sound, and the
// settings in force (country, menu layout, screen-saver delay).
int InfoCommand(const std::string& data, TextSink& out, TextSink& err);

// The most rows one import takes, so that it runs in bounded memory; a longer input is
// refused whole.
inline constexpr int64_t kMaxImportRows = 200000;

// The name the rebuilt index is written under before it replaces the old one.
inline constexpr const char* kNewIndexSuffix = ".NEW";

}  // namespace tarno::admin

#endif  // TARNO_ADMIN_COMMANDS_H_
