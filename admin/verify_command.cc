// verify and info: the engine's structural verifier, then the records against the form's
// rules and the keys against the records they name.
#include <string>
#include <vector>

#include "admin/command_steps.h"
#include "admin/commands.h"
#include "admin/load_rows.h"
#include "ballistics/file_set.h"
#include "ballistics/record_layout.h"
#include "engine/index_page.h"
#include "engine/verify.h"
#include "platform/country.h"
#include "platform/files/host_paths.h"
#include "support/settings_block.h"

namespace tarno::admin {
namespace {

using namespace tarno::ballistics;

// The width of one slot in Checker::keys_. The verifier takes its key length from FileSpecOf(1)
// instead, so a change to one has to be made to the other.
constexpr int kKeyLength = 20;
// Bounds only the texts kept of record and key problems; record_problems counts on past it.
constexpr size_t kShownProblems = engine::VerifyResult::kMaxProblems;

// What one pass over a set found. The counts can be higher than the number of stored texts, and
// PutProblems reports the difference. contents_checked stays false when the data file could not be
// opened as records.
struct SetCheck {
  FileFigures data;
  FileFigures index;
  engine::VerifyResult structure;
  std::vector<std::string> problems;  // of the records and keys, after the structure's
  int64_t record_problems = 0;
  bool contents_checked = false;

  int64_t ProblemCount() const { return structure.problem_count + record_problems; }
};

// Checks contents in two phases that share keys_ and live_. ScanRecords has to run first and fills
// both; VisitKey then compares each key the verifier walks past with the remembered one, so that
// no record is read a second time. Findings go straight into the SetCheck, which has to outlive
// the checker.
class Checker {
 public:
  explicit Checker(SetCheck* check) : c_(check) {}

  void Problem(std::string text) {
    ++c_->record_problems;
    if (c_->problems.size() < kShownProblems) c_->problems.push_back(std::move(text));
  }

  // Every record in use (status field 0) against the form's rules; remembers its key.
  void ScanRecords(const std::string& path) {
    RecordScan scan;
    std::string why;
    if (!scan.Open(path, kRecordLength, &why)) return;  // the verifier has said why
    // One slot for each record number, record 0 included, so that a number is also an index: the
    // key of record 3 lies in bytes 60 to 79, and a file of 13 records takes 260 bytes.
    keys_.assign(static_cast<size_t>(scan.count()) * kKeyLength, '\0');
    live_.assign(static_cast<size_t>(scan.count()), 0);
    int32_t r = 0;
    const uint8_t* bytes = nullptr;
    while (scan.Next(&r, &bytes)) {
      if (engine::DecodeInt32(bytes) != 0) continue;  // free (or damage the verifier names)
      live_[static_cast<size_t>(r)] = 1;
      // CheckRecord and BuildIndexKey are handed no bytes: they work on the shared record buffer,
      // so the copy has to come before both. The next record in use overwrites it.
      std::copy(bytes, bytes + kRecordLength, RecordBuffer());
      CheckRecord(r);
      // This copy stops at kKeyLength and adds no zero byte, so a key cannot run into the next
      // record's slot.
      BuildIndexKey(1, 1).copy(&keys_[static_cast<size_t>(r) * kKeyLength], kKeyLength);
    }
    // Records after the failed read keep 0 in live_, so VisitKey passes over their keys, and the
    // failure itself counts as one problem.
    if (scan.error() != 0) {
      Problem("the data file cannot be read to its end: " + DosErrorText(scan.error()));
    }
    c_->contents_checked = true;
  }

  // Reports each rule the record breaks, not just the first. The three NAME rules are the same as
  // in NameDamage of rebuild-index, so a record with a NAME problem here is one that command
  // leaves out; a bad number does not keep a record out of the index. Change the NAME rules in
  // both places.
  void CheckRecord(int32_t r) {
    const std::string where = "record " + std::to_string(r) + ": ";
    const GlobalVarEntry& name = VarEntry(kVarName);
    if (name.storage[name.width] != 0) Problem(where + "NAME does not end in its zero byte");
    const std::string text = VarText(kVarName);
    for (char ch : text) {
      // Without the cast, characters from 0x80 up would be negative where char is signed, and
      // accented letters would pass for control characters.
      if (static_cast<uint8_t>(ch) < 0x20 || ch == 0x7F) {
        Problem(where + "NAME holds a control character");
        // One problem for the NAME, however many control characters it holds.
        break;
      }
    }
    // An empty NAME is caught here as well, since the search finds nothing in it either.
    if (text.find_first_not_of(' ') == std::string::npos) Problem(where + "NAME is blank");
    for (int var : {kVarPeak, kVarM, kVarCharge, kVarDiam, kVarFriction, kVarVel, kVarX,
                    kVarCaseLength, kVarSeatDepth}) {
      const GlobalVarEntry& e = VarEntry(var);
      const std::string value = VarText(var);
      // A missing zero byte and a text that is no number make one problem between them for a
      // field.
      if (e.storage[e.width] != 0 || !IsStoredNumber(var, value)) {
        Problem(where + e.name + " holds " + Quoted(value) + ", which the form shows as ERR");
      }
    }
  }

  // A key that names a record in use must be that record's NAME.
  void VisitKey(const std::string& key, int32_t r) {
    // r comes from the index file, and a damaged page can hold any number, so the range is tested
    // before live_ is indexed. Numbers below 1 are out because record 0 is the file's status
    // record.
    if (r < 1 || static_cast<size_t>(r) >= live_.size() || !live_[static_cast<size_t>(r)]) {
      return;  // the verifier names a key that refers to no record in use
    }
    const std::string own(&keys_[static_cast<size_t>(r) * kKeyLength], kKeyLength);
    if (key != own) {
      Problem("the key " + Quoted(key) + " refers to record " + std::to_string(r) +
              ", whose NAME is " + Quoted(own));
    }
  }

 private:
  SetCheck* c_;
  std::string keys_;  // kKeyLength bytes a record
  std::vector<uint8_t> live_;
};

// Scans the records before the verifier runs, because the verifier calls back into the checker for
// each key and needs keys_ and live_ filled by then. The callback holds the checker by reference,
// which is good only because VerifyFiles is called within this function.
SetCheck CheckSet(const DataSetPaths& p) {
  SetCheck check;
  check.data = ReadFileFigures(p.data);
  check.index = ReadFileFigures(p.index);
  Checker checker(&check);
  checker.ScanRecords(p.data);
  engine::VerifyOptions o;
  o.data_name = p.data;
  o.data_record_size = kRecordLength;
  o.index_name = p.index;
  o.key_length = FileSpecOf(1).indexes[0].key_length;
  o.allow_duplicates = FileSpecOf(1).indexes[0].allow_duplicates;
  o.every_record_indexed = true;
  // With no records read, live_ is empty and each visit would return at once, so no callback is
  // set.
  if (check.contents_checked) {
    o.visit_key = [&checker](const std::string& key, int32_t r) { checker.VisitKey(key, r); };
  }
  check.structure = engine::VerifyFiles(o);
  return check;
}

std::string Count(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// For a path without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path comes
// back.
std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// "TARNO1.DAT: 13 records of 269 bytes (3497 bytes), 12 in use, 0 on the free chain".
std::string DataLine(const std::string& path, const SetCheck& c) {
  std::string line = FileName(path) + ": ";
  if (!c.data.whole) return line + "shorter than its status record";
  // The record count includes the status record, so it is one more than the records in use and
  // free together in a sound file: 12 in use + 0 free + 1 = 13, and 13 * 269 = 3497 bytes.
  return line + Count(c.data.Records(), "record", "records") + " of " +
         std::to_string(c.data.status.record_size) + " bytes (" + std::to_string(c.data.size) +
         " bytes), " + std::to_string(c.structure.live_records) + " in use, " +
         std::to_string(c.data.status.free_count) + " on the free chain";
}

std::string IndexLine(const std::string& path, const SetCheck& c) {
  std::string line = FileName(path) + ": ";
  if (!c.index.exists) return line + "missing";
  if (!c.index.whole) return line + "shorter than its status record";
  // The first page count is of the pages in the tree; the second is of the whole file, so the two
  // normally differ.
  return line + Count(c.structure.keys, "key", "keys") + " on " +
         Count(c.structure.tree_pages, "page", "pages") + ", depth " +
         std::to_string(c.structure.depth) + "; " + Count(c.index.Records(), "page", "pages") +
         " of " + std::to_string(c.index.status.record_size) + " bytes (" +
         std::to_string(c.index.size) + " bytes), " + std::to_string(c.index.status.free_count) +
         " on the free chain";
}

void PutProblems(const SetCheck& c, TextSink& out) {
  for (const std::string& p : c.structure.problems) PutLine(out, "problem: " + p);
  for (const std::string& p : c.problems) PutLine(out, "problem: " + p);
  const int64_t shown = static_cast<int64_t>(c.structure.problems.size() + c.problems.size());
  // With 30 problems counted and 25 texts stored, the line reads "... and 5 more problems".
  if (c.ProblemCount() > shown) {
    PutLine(out, "... and " + std::to_string(c.ProblemCount() - shown) + " more problems");
  }
  if (!c.contents_checked) {
    PutLine(out, "the records were not checked: the data file cannot be read as this program's");
  }
}

std::string Verdict(const SetCheck& c) {
  return c.ProblemCount() == 0 ? "sound: no problems found"
                               : "damaged: " + Count(c.ProblemCount(), "problem", "problems") +
                                     " (tarno-admin rebuild-index mends an index; see the manual)";
}

}  // namespace

int VerifyCommand(const std::string& data, TextSink& out, TextSink& err) {
  OpenedSet set;
  const int rc = OpenSetForCommand(data, DataSetHold::Mode::kRead, FolderUse::kExisting, &set, err);
  // A negative rc means the set is open and the command goes on; anything else is the exit code to
  // end with.
  if (rc >= 0) return rc;
  const SetCheck c = CheckSet(set.paths);
  PutLine(out, "data folder " + set.paths.folder);
  const std::string note = JournalNote(set.journal);
  if (!note.empty()) PutLine(out, note);
  PutLine(out, DataLine(set.paths.data, c));
  PutLine(out, IndexLine(set.paths.index, c));
  PutProblems(c, out);
  PutLine(out, Verdict(c));
  return c.ProblemCount() == 0 ? kExitOk : kExitFailed;
}

// Runs the same full check as VerifyCommand, so it reads the whole set too, but gives only the
// number of problems and ends with kExitOk even when the set is damaged.
int InfoCommand(const std::string& data, TextSink& out, TextSink& err) {
  OpenedSet set;
  const int rc = OpenSetForCommand(data, DataSetHold::Mode::kRead, FolderUse::kExisting, &set, err);
  if (rc >= 0) return rc;
  const SetCheck c = CheckSet(set.paths);
  PutLine(out, "data folder      " + set.paths.folder);
  PutLine(out, "data file        " + DataLine(set.paths.data, c));
  PutLine(out, "index            " + IndexLine(set.paths.index, c));
  const std::string note = JournalNote(set.journal);
  if (!note.empty()) PutLine(out, "journal          " + note);
  PutLine(out, "state            " +
                   (c.ProblemCount() == 0
                        ? std::string("sound")
                        : "damaged, " + Count(c.ProblemCount(), "problem", "problems") +
                              ": tarno-admin verify lists them"));
  const platform::CountryInfo& country = platform::Country();
  // Indexed by date_order; a value outside 0 to 2 falls back to the first entry below.
  static constexpr const char* kOrders[] = {"month/day/year", "day/month/year", "year/month/day"};
  const bool overridden = !platform::ProcessEnvValue("FTCOUNTRY").empty();
  PutLine(out,
          std::string("country          decimal \"") + country.decimal + "\", thousands \"" +
              country.thousands + "\", time \"" + country.time_sep + "\", dates " +
              kOrders[country.date_order < 0 || country.date_order > 2 ? 0 : country.date_order] +
              (overridden ? " (from FTCOUNTRY)" : " (from the locale)"));
  const std::string settings_file = support::SettingsFileInUse();
  const support::SettingsBlock& s = support::Settings();
  // The settings file is named only when it is there as a regular file; otherwise the values are
  // shown as built in.
  const bool read =
      !settings_file.empty() && platform::PathKindOf(settings_file) == platform::PathKind::kFile;
  PutLine(out, "settings         menu layout " + std::to_string(s.layout_count) +
                   ", screen saver after " + std::to_string(s.screen_save_delay) + " s" +
                   (s.screen_save_delay == 0 ? " (off)" : "") +
                   (read ? " (from " + settings_file + ")" : " (built in)"));
  PutLine(out, "records          " + std::to_string(kRecordLength) + " bytes, key NAME of " +
                   std::to_string(FileSpecOf(1).indexes[0].key_length) +
                   " characters, single-user");
  return kExitOk;
}

}  // namespace tarno::admin
