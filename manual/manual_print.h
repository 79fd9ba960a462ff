// Printing the manual from the viewer (Ctrl-P): the overview, the index, a range of pages
// or a range of chapters, to a device or an existing file. While printing, every line the
// page reader and the section renderers produce goes to the output instead of the
// viewer's window, stripped of colour escapes.
#ifndef TARNO_MANUAL_MANUAL_PRINT_H_
#define TARNO_MANUAL_MANUAL_PRINT_H_

#include <string>
#include <string_view>

namespace tarno::manual {

inline constexpr int kPrintPageLines = 60;
inline constexpr int kPrintScreenRows = 66;

// The print dialogue: the four choices, the range and device prompts, then the run.
void PrintDialogue(int current_page);

// The printed form of a manual line: colour escapes removed, repeat escapes expanded
// (when whole), characters below 32 as blanks.
std::string PrintableLine(std::string_view line);

// The runs behind the dialogue's choices, to the device or file already open as the
// output (OpenManualOutput). Pages outside the manual are skipped.
bool OpenManualOutput(const std::string& name);
void CloseManualOutput();
void PrintOverview();
void PrintIndex();
void PrintPages(int first, int last);
// The page range of chapters first … last: the first page of `first` up to the page before
// the chapter after `last`; an end below the start becomes the start.
void ChapterPageRange(int first, int last, int* first_page, int* last_page);

void ResetPrintForTest();

}  // namespace tarno::manual

#endif  // TARNO_MANUAL_MANUAL_PRINT_H_
