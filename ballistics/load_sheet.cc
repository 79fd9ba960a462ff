// The load sheet: the current load with its inputs, A, B, the pressure peak and the thirty
// velocities (or why there are none), printed through the output devices as the manual is,
// 60 lines to the page.
#include <string>
#include <vector>

#include "ballistics/curve_window.h"
#include "ballistics/file_set.h"
#include "ballistics/load_windows.h"
#include "ballistics/record_commands.h"
#include "ballistics/record_form.h"
#include "fieldedit/message_box.h"
#include "screen/sound.h"
#include "support/dates.h"
#include "util/output_device.h"

namespace tarno::ballistics {
namespace {

constexpr char kBanner[] = "Printing Load Sheet.  Please Wait...";
constexpr char kStopped[] = "Printing stopped: the load sheet is not complete";

// Characters below 32 print as blanks (the form-feed line stays as it is).
std::string Printable(std::string line) {
  if (line == "\x0C") return line;
  for (char& c : line) {
    if (static_cast<uint8_t>(c) < 32) c = ' ';
  }
  return line;
}

}  // namespace

void PrintLoadSheet() {
  if (!FileStateOf(CurrentFile()).has_record) {
    screen::BeepKind(2);
    return;
  }
  const std::vector<std::string> lines = PagedLines(LoadSheetLines(
      CurrentLoadName(), CurrentLoad(), CurveUnits(), support::LongDate(support::TodayText())));
  bool stopped = false;
  const bool printed = util::RunPrintJob(
      kBanner, FormWindow(),
      [&](platform::FileHandle handle) {
        for (const std::string& line : lines) {
          util::WriteOutputLine(handle, Printable(line), true);
          if (util::OutputStatus() > util::kOutputOk) {
            stopped = true;
            return;
          }
        }
      },
      [] { ShowCurveHelp(kLoadSheetHelp); });
  if (printed && stopped) fieldedit::MessageBox("", kStopped, 4.0);
}

}  // namespace tarno::ballistics
