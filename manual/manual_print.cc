/*
 * Prints by diverting the manual's single line output: while a print line routine is set, the
 * renderers' lines reach PrintLine, which strips the escapes and writes to the handle kept in one
 * static state. The same routine is the run's on/off switch. An output status above 0 clears it,
 * and the printing loops test Printing() before they go on. A handle must be in the state before a
 * run starts, put there by OpenManualOutput or by the print job that PrintDialogue begins.
 */
#include "manual/manual_print.h"

#include <algorithm>
#include <vector>

#include "fieldedit/prompt_box.h"
#include "manual/manual_file.h"
#include "manual/manual_viewer.h"
#include "platform/key_event.h"
#include "screen/choose_box.h"
#include "screen/text_window.h"
#include "support/modules.h"
#include "support/strings.h"
#include "util/output_device.h"

namespace tarno::manual {
namespace {

struct PrintState {
  platform::FileHandle handle = platform::kNoHandle;
  bool paginate = false;  // overview and index: a form feed after every 60 lines
  int lines = 0;          // lines on the printed page so far
};

PrintState& State() {
  static PrintState state;
  return state;
}

void StopIfAsked() {
  if (util::OutputStatus() > 0) SetPrintLineRoutine(nullptr);
}

void FormFeedLine() {
  // After a stop the run ends without a form feed, since nothing more may go to the output.
  if (!Printing()) return;
  util::WriteOutputLine(State().handle, "\x0C", true);
  StopIfAsked();
}

// The print line routine: every line the manual would show goes here while printing.
void PrintLine(std::string_view text) {
  PrintState& s = State();
  util::WriteOutputLine(s.handle, PrintableLine(text), true);
  StopIfAsked();
  if (s.paginate && ++s.lines >= kPrintPageLines) {
    FormFeedLine();
    s.lines = 0;
  }
}

void StartRun(bool paginate) {
  State().paginate = paginate;
  // A run that was stopped leaves its count behind, so each run starts again from 0.
  State().lines = 0;
  SetPrintLineRoutine(PrintLine);
}

int NumberOf(std::string_view text) {
  const std::string t = support::RemoveBlanks(text);
  // 0 stands for "no number", which works because the accepted ranges start at 1. The limit of six
  // digits keeps std::stoi from overflowing.
  if (t.empty() || t.size() > 6) return 0;
  for (const char c : t) {
    if (c < '0' || c > '9') return 0;
  }
  return std::stoi(t);
}

// Asks for a number from 1 to `most`; 0 after Esc.
int AskInRange(const std::string& which, const std::string& what, int default_value, int most) {
  const std::string answer = fieldedit::PromptBox(
      'N', "Please Enter The " + which + " " + what, std::to_string(default_value), "4#",
      what + " Out Of Range.",
      [most](std::string_view a) {
        const int n = NumberOf(a);
        return n >= 1 && n <= most;
      },
      nullptr);
  // The ending key is tested before the answer, so Esc gives 0 even when the box holds a valid
  // number.
  if (screen::LastEndingKey() == platform::key::kEsc) return 0;
  return NumberOf(answer);
}

}  // namespace

std::string PrintableLine(std::string_view line) {
  std::string out;
  // The bytes 0xFF 0x02 0x1F A 0xFF 0x01 0x03 - come out as "A---": the colour goes, the repeat is
  // written out.
  for (size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<uint8_t>(line[i]);
    if (c == 0xFF && i + 2 < line.size() && line[i + 1] == 0x02) {
      i += 2;
      continue;
    }
    // Whole colour escapes were taken above, so this one lacks its attribute byte and is the end
    // of the line.
    if (c == 0xFF && i + 1 < line.size() && line[i + 1] == 0x02) break;  // cut short
    if (c == 0xFF && i + 3 < line.size() && line[i + 1] == 0x01) {
      const char repeated = static_cast<uint8_t>(line[i + 3]) < 32 ? ' ' : line[i + 3];
      out.append(static_cast<uint8_t>(line[i + 2]), repeated);
      i += 3;
      continue;
    }
    out.push_back(c < 32 ? ' ' : static_cast<char>(c));
  }
  // Trailing blanks (the padding of a screen row) carry nothing on paper.
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool OpenManualOutput(const std::string& name) {
  State().handle = util::OpenOutput(name);
  return State().handle != platform::kNoHandle;
}

void CloseManualOutput() {
  // The routine goes first, so that no line can be sent to a handle already closed.
  SetPrintLineRoutine(nullptr);
  util::CloseOutput(State().handle);
  State().handle = platform::kNoHandle;
}

void PrintOverview() {
  StartRun(true);
  uint32_t pos = OverviewScreenStart(1);
  if (pos != 0) {
    // The renderer answers where the next screen starts and takes at least one entry each time, so
    // the loop advances to the end.
    while (pos < OverviewEnd() && Printing())
      pos = RenderOverviewScreen(pos, kPrintScreenRows, true);
  }
  State().paginate = false;
  FormFeedLine();
  SetPrintLineRoutine(nullptr);
}

void PrintIndex() {
  StartRun(true);
  uint32_t pos = IndexScreenStart(1);
  if (pos != 0) {
    while (pos < IndexEnd() && Printing()) pos = RenderIndexScreen(pos, kPrintScreenRows, true);
  }
  State().paginate = false;
  FormFeedLine();
  SetPrintLineRoutine(nullptr);
}

void PrintPages(int first, int last) {
  // Pages are not counted: each ends with its own form feed, and a header plus 60 lines would
  // bring the counted feed before the last line.
  StartRun(false);
  first = std::max(first, 1);
  last = std::min(last, PageCount());
  for (int page = first; page <= last && Printing(); ++page) {
    const std::string header = "Page : " + support::PadText(std::to_string(page), 4, false);
    PrintLine(support::PadText(header, 77, false));
    if (!Printing()) break;
    ReadPage(page, kPrintPageLines);
    FormFeedLine();
  }
  SetPrintLineRoutine(nullptr);
}

void ChapterPageRange(int first, int last, int* first_page, int* last_page) {
  *first_page = ChapterFirstPage(first);
  *last_page = ChapterFirstPage(last + 1) - 1;
  // With chapters starting at pages 1, 5 and 9 and a closing entry of 12, chapters 1 to 2 give
  // pages 1 to 8 and chapter 3 gives 9 to 11. Past the closing entry the lookup answers 0, and the
  // end becomes the start.
  if (*last_page < *first_page) *last_page = *first_page;
}

void PrintDialogue(int current_page) {
  const int choice =
      PopUpMenu({"Print Overview", "Print Index", "Print by Pages", "Print by Chapters"});
  if (choice == 0) return;
  int first = 0, last = 0;
  if (choice == 3 || choice == 4) {
    const bool pages = choice == 3;
    const std::string what = pages ? "Page" : "Chapter";
    const int most = pages ? PageCount() : ChapterCount();
    // Chapters start from the current page's chapter: the page number itself is rarely one.
    const int start_default = pages ? current_page : std::max(1, ChapterOfPage(current_page));
    const int begin = AskInRange("Beginning", what, start_default, most);
    if (begin == 0) return;
    // The beginning is offered as the ending, so accepting it prints a single page or chapter.
    const int end = AskInRange("Ending", what, begin, most);
    if (end == 0 || end < begin) return;
    if (pages) {
      first = begin;
      last = end;
    } else {
      ChapterPageRange(begin, end, &first, &last);
    }
  }
  util::RunPrintJob("Printing Manual.  Please Wait...", ViewerStatusWindow(),
                    [&](platform::FileHandle handle) {
                      // The handle belongs to the print job and is only borrowed for the run; it
                      // is forgotten again before the job goes on.
                      State().handle = handle;
                      if (choice == 1) PrintOverview();
                      if (choice == 2) PrintIndex();
                      if (choice >= 3) PrintPages(first, last);
                      SetPrintLineRoutine(nullptr);
                      State().handle = platform::kNoHandle;
                    });
  SetPrintLineRoutine(nullptr);
}

void ResetPrintForTest() {
  CloseManualOutput();
  State() = PrintState{};
}

[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kManual, ResetPrintForTest);

}  // namespace tarno::manual
