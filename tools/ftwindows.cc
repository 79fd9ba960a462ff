// ftwindows: the window checker. Paints a patterned desktop and three overlapping framed,
// titled, shadowed windows; each key then moves the story on: the middle window moves,
// the top window closes, and the next key ends it. Esc ends it at any time. Run it when
// frames, shadows or colours do not look right in a terminal.
//
//   ftwindows                                 in this terminal
//   ftwindows --headless --keys FILE ...      scripted, like the program itself
#include <string>

#include "platform/exit.h"
#include "platform/launch.h"
#include "platform/video.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/text_window.h"

namespace {

using namespace tarno::screen;

constexpr char kUsage[] =
    "usage: ftwindows [-LCD]\n"
    "       ftwindows --headless [--keys FILE] [--rows 25..50] [--screen-out DIR]\n"
    "       ftwindows --help | --version\n";

std::string Help() {
  return "The window checker: a patterned desktop and three overlapping framed, titled,\n"
         "shadowed windows. Each key moves the story on (the middle window moves, the top\n"
         "one closes, the next key ends it); Esc ends it at any time. See ftwindows(1).\n"
         "\n"
         "Options:\n"
         "  -LCD                use the monochrome attribute table\n" +
         std::string(tarno::platform::kHeadlessOptionsHelp) +
         "\n"
         "Files: none; the terminal is described by TERM and its terminfo entry.\n"
         "\n"
         "Exit codes:\n"
         "  0  ended by a key\n"
         "  2  bad command line, or a terminal that cannot place the cursor\n";
}

TextWindow* Box(int col, int row, int width, int height, uint8_t fill, uint8_t border,
                const BorderChars& chars, uint8_t title_pos, const char* title, const char* line1,
                const char* line2) {
  TextWindow* w = OpenWindow({.col = col,
                              .row = row,
                              .width = width,
                              .height = height,
                              .fill_attr = fill,
                              .border_attr = border,
                              .shadow_attr = kShadowColour,
                              .border = chars,
                              .title_pos = title_pos},
                             title);
  if (w == nullptr) return nullptr;
  WindowWrite(line1, fill, 2, 2, w);
  WindowWrite(line2, fill, 2, 3, w);
  SetWindowShown(true, w);
  return w;
}

// False when the operator pressed Esc.
bool Next() { return GetKey() != 27; }

}  // namespace

int main(int argc, char** argv) {
  const int early = tarno::platform::Launch(
      argc, argv, tarno::platform::LaunchProgram{"ftwindows", kUsage, Help()});
  if (early >= 0) return early;
  CursorModuleWork();
  KeyboardModuleWork();
  WindowModuleWork();
  SetDesktopFill(0xB0, 0x07);
  RedrawScreen();
  TextWindow* header = OpenWindow({.col = 1,
                                   .row = 1,
                                   .width = 80,
                                   .height = 1,
                                   .fill_attr = kBlackOnGrey,
                                   .border_attr = kBlackOnGrey,
                                   .border = kNoBorder});
  WindowWrite(" ftwindows - window checker.  Any key: next step;  Esc: end.", 0x70, 1, 1, header);
  SetWindowShown(true, header);

  TextWindow* alpha = Box(5, 4, 30, 8, 0x1F, 0x1E, kSingleBorder, 1, "Alpha", "Bottom window",
                          "\xFF\x02\x1ESingle frame, title centred");
  TextWindow* beta = Box(22, 8, 34, 9, 0x2F, 0x2E, kDoubleTopBorder, 2, "Beta", "Middle window",
                         "\xFF\x01\x05\xCD double top edge");
  TextWindow* gamma = Box(42, 13, 30, 7, 0x4F, 0x4E, kSingleBorder, 4, "Gamma", "Top window",
                          "Title centred at the bottom");
  if (Next()) {
    MoveWindowTo(8, 15, beta);
    if (Next()) {
      CloseWindow(&gamma);
      Next();
    }
  }
  CloseAllWindows();
  (void)alpha;
  tarno::platform::ClearScreen();
  tarno::platform::ExitProgram(0);
}
