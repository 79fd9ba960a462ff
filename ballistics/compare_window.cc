// Two loads side by side: a second load picked from the list of records beside the current
// one, as a table of both velocity columns with the difference at each inch, or as both
// curves on one chart (Tab switches). The load picked is remembered: the next comparison's
// list opens on it, or on the current record with a word when it is no longer in the file.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "ballistics/curve_window.h"
#include "ballistics/file_set.h"
#include "ballistics/load_windows.h"
#include "ballistics/record_commands.h"
#include "ballistics/record_layout.h"
#include "ballistics/record_list.h"
#include "engine/data_file.h"
#include "fieldedit/message_box.h"
#include "platform/key_event.h"
#include "screen/keyboard.h"
#include "screen/sound.h"
#include "support/modules.h"
#include "support/strings.h"

namespace tarno::ballistics {
namespace {

constexpr char kTitle[] = " Compare Two Loads ";
constexpr double kMessageSeconds = 4.0;
constexpr uint8_t kFirstAttr = screen::kLightCyanOnBlue;  // as the first curve
constexpr uint8_t kSecondAttr = screen::kYellowOnBlue;     // as the second
constexpr uint8_t kCursorRowAttr = screen::kBlueOnGrey;

struct CompareState {
  int32_t second_record = 0;  // the load picked last, 0: none
  std::string second_key;
};

CompareState& State() {
  static CompareState state;
  return state;
}

[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kRecordList, [] { State() = CompareState(); });

struct Side {
  std::string name;
  Load load;
};

// The current record as it stands, put back (variables, record number, index position)
// when the comparison is done with the other records.
class KeepCurrentRecord {
 public:
  explicit KeepCurrentRecord(int file)
      : file_(file),
        current_record_(FileStateOf(file).current_record),
        has_record_(FileStateOf(file).has_record),
        last_key_(FileStateOf(file).last_key) {
    std::memcpy(image_.data(), RecordBuffer(), image_.size());
  }
  ~KeepCurrentRecord() {
    std::memcpy(RecordBuffer(), image_.data(), image_.size());
    FileState& f = FileStateOf(file_);
    f.current_record = current_record_;
    f.has_record = has_record_;
    f.last_key = last_key_;
    if (f.has_record) PositionIndex(file_, f.current_record, BuildIndexKey(file_, f.current_index));
  }
  KeepCurrentRecord(const KeepCurrentRecord&) = delete;
  KeepCurrentRecord& operator=(const KeepCurrentRecord&) = delete;

 private:
  int file_;
  int32_t current_record_;
  bool has_record_;
  std::string last_key_;
  std::array<uint8_t, kRecordLength> image_{};
};

// Reads record `record` into the variables; false when it is not a record of the file
// whose key its index still holds (deleted, or a number outside the file).
bool ReadListedRecord(int file, int32_t record, std::string* key) {
  FileState& f = FileStateOf(file);
  if (f.data == nullptr || record < 1 || record >= engine::FileRecordCount(*f.data)) return false;
  engine::ReadRecord(*f.data, record, RecordBuffer());
  *key = BuildIndexKey(file, f.current_index);
  return PositionIndex(file, record, *key);
}

RowText Names(const Side& first, const Side& second, bool swatches) {
  RowText row;
  row.Add(" ");
  if (swatches) row.Add("\xDB ", kFirstAttr);
  row.Add("1st ", kFirstAttr).Add(support::PadText(first.name, 23, true), kCurveHeadingAttr);
  if (swatches) row.Add("\xDF ", kSecondAttr);
  row.Add("2nd ", kSecondAttr).Add(second.name, kCurveHeadingAttr);
  return row;
}

// Each of the table's three groups is 25 cells: barrel 4, the two velocities 7 each and the
// difference 7, so the three fill the window's 76 inner columns less one.
constexpr int kDifferenceWidth = 7;

// The difference with a blank before it: in whole units when its decimal has no room (a
// metric difference of 1000 m/s or more).
std::string DifferenceText(const CompareRow& row, int decimals) {
  if (row.first_empty || row.second_empty) return "-";
  std::string t = SignedText(row.difference, decimals);
  if (static_cast<int>(t.size()) >= kDifferenceWidth) t = SignedText(row.difference, 0);
  return t;
}

void DrawTable(screen::TextWindow* w, const Side& first, const Side& second, int cursor) {
  const Units u = CurveUnits();
  const int decimals = FigureDecimals(Quantity::kVelocity, u);
  const auto rows = CompareLoads(first.load, second.load, u);
  PutRow(w, 1, Names(first, second, false));
  PutRow(w, 2, "");
  RowText head;
  for (int g = 0; g < 3; ++g) {
    head.Add(u == Units::kStored ? " in." : "  mm", kCurveUnitAttr)
        .Add(support::PadText("1st", 7, false), kFirstAttr)
        .Add(support::PadText("2nd", 7, false), kSecondAttr)
        .Add(support::PadText("diff", 7, false), kCurveUnitAttr);
  }
  PutRow(w, 3, head);
  constexpr int kRows = kBarrelSteps / 3;
  for (int r = 1; r <= kRows; ++r) {
    RowText line;
    for (int g = 0; g < 3; ++g) {
      const CompareRow& row = rows[static_cast<size_t>(r + g * kRows - 1)];
      const bool at_cursor = row.barrel == cursor;
      auto attr = [&](uint8_t a) { return at_cursor ? kCursorRowAttr : a; };
      const std::string barrel = u == Units::kStored
                                     ? support::PadText(std::to_string(row.barrel), 3, false) + "\""
                                     : FigureText(Quantity::kBarrel, row.barrel, u, 4);
      auto value = [&](bool empty, double v) {
        return support::PadText(empty ? "-" : FixedText(v, decimals), 7, false);
      };
      line.Add(barrel, attr(kCurveUnitAttr))
          .Add(value(row.first_empty, row.first), attr(kCurveFillAttr))
          .Add(value(row.second_empty, row.second), attr(kCurveFillAttr))
          .Add(support::PadText(DifferenceText(row, decimals), kDifferenceWidth, false),
               attr(kCurveHeadingAttr));
    }
    PutRow(w, 3 + r, line);
  }
  for (int r = 4 + kRows; r < kCurveHeight - 1; ++r) PutRow(w, r, "");
  PutRow(w, kCurveHeight - 2,
         " Velocities in " + std::string(UnitName(Quantity::kVelocity, u)) +
             ";  diff is the 1st less the 2nd;  - where a load has none.",
         kCurveUnitAttr);
  PutRow(w, kCurveHeight - 1, "");
  PutRow(w, kCurveHeight, KeyHints(true, "Tab Chart"));
}

void DrawChart(screen::TextWindow* w, const Side& first, const Side& second, int cursor) {
  const Units u = CurveUnits();
  PutRow(w, 1, Names(first, second, true));
  PutRow(w, 2, support::PadText(UnitName(Quantity::kVelocity, u), kPlotLabelWidth, false),
         kCurveUnitAttr);
  PlotSpec spec;
  spec.has_second = true;
  double largest = 0;
  for (int c = 0; c < kPlotColumns; ++c) {
    const double b = PlotBarrelOf(c);
    spec.first[static_cast<size_t>(c)] =
        FigureIn(Quantity::kVelocity, VelocityAtBarrel(first.load, b), u);
    spec.second[static_cast<size_t>(c)] =
        FigureIn(Quantity::kVelocity, VelocityAtBarrel(second.load, b), u);
    largest = std::max(
        {largest, spec.first[static_cast<size_t>(c)], spec.second[static_cast<size_t>(c)]});
  }
  spec.scale = NiceScale(largest);
  spec.cursor_barrel = cursor;
  SetBarrelLabels(&spec, u);
  PutChart(w, RenderPlot(spec));

  const CompareRow row = CompareLoads(first.load, second.load, u)[static_cast<size_t>(cursor - 1)];
  const int decimals = FigureDecimals(Quantity::kVelocity, u);
  RowText at = BarrelReadout(cursor, u);
  auto shown = [&](bool empty, double v) {
    return empty ? std::string("none") : FixedText(v, decimals);
  };
  at.Add(shown(row.first_empty, row.first), kFirstAttr)
      .Add(" and ")
      .Add(shown(row.second_empty, row.second), kSecondAttr)
      .Add(" " + std::string(UnitName(Quantity::kVelocity, u)));
  if (!row.first_empty && !row.second_empty) {
    at.Add(", difference " + SignedText(row.difference, decimals));
  }
  PutRow(w, kCurveHeight - 1, at);
  PutRow(w, kCurveHeight, KeyHints(true, "Tab Table"));
}

void RunCompare(const Side& first, const Side& second) {
  int cursor = FirstCursor(first.load.in);
  bool chart = false;
  screen::TextWindow* w = OpenLargeCurveWindow(kTitle);
  RunCurveWindow(
      w, &cursor, kCompareHelp,
      [&] {
        if (chart) {
          DrawChart(w, first, second, cursor);
        } else {
          DrawTable(w, first, second, cursor);
        }
      },
      [&](screen::KeyCode k) {
        if (screen::LastKeyExtended() || k != platform::key::kTab) return false;
        chart = !chart;
        return true;
      });
  screen::CloseWindow(&w);
}

}  // namespace

void CompareWithAnotherLoad() {
  const int file = CurrentFile();
  FileState& f = FileStateOf(file);
  engine::IndexFile* index = CurrentIndexOf(file);
  if (!f.has_record || index == nullptr) {
    screen::BeepKind(2);
    return;
  }
  Side first{CurrentLoadName(), CurrentLoad()};
  Side second;
  int32_t picked = 0;
  std::string picked_key;
  bool read = false;
  {
    KeepCurrentRecord keep(file);
    CompareState& s = State();
    // The list opens on the load compared last while it is still in the file.
    if (s.second_record != 0 && !PositionIndex(file, s.second_record, s.second_key)) {
      fieldedit::MessageBox("",
                            "The load compared last, " + support::TrimRight(s.second_key) +
                                ", is no longer in the file",
                            kMessageSeconds);
      s = CompareState();
    }
    if (s.second_record == 0)
      PositionIndex(file, f.current_record, BuildIndexKey(file, f.current_index));
    picked = ListRecords(file, f.current_index, "", index, ListGeometry{});
    if (picked > 0 && ReadListedRecord(file, picked, &picked_key)) {
      read = true;
      second = {CurrentLoadName(), CurrentLoad()};
    }
  }
  if (picked <= 0) return;
  if (!read) {
    screen::BeepKind(1);
    fieldedit::MessageBox("ERROR", "The load picked is no longer in the file", kMessageSeconds);
    return;
  }
  State().second_record = picked;
  State().second_key = picked_key;
  RunCompare(first, second);
}

}  // namespace tarno::ballistics
