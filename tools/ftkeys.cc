// ftkeys: the key and screen checker. It paints the 256 characters and the 256
// attributes of the text screen, then reports every key as the program would see it:
// its KeyCode, whether it is an extended key, and Ctrl and Alt as they were held.
// Esc twice ends it. Run it first when a key or a character does not look right.
//
//   ftkeys [-MOUSE] [-K]                     in this terminal
//   ftkeys --headless --keys FILE ...        scripted, like the program itself
#include <cstdio>
#include <deque>
#include <string>

#include "platform/exit.h"
#include "platform/front_end.h"
#include "platform/key_event.h"
#include "platform/launch.h"
#include "platform/video.h"

namespace {

using namespace tarno::platform;

constexpr char kUsage[] =
    "usage: ftkeys [-MOUSE] [-K]\n"
    "       ftkeys --headless [--keys FILE] [--rows 25..50] [--screen-out DIR]\n"
    "       ftkeys --help | --version\n";

std::string Help() {
  return "The key and screen checker: shows the 256 characters and attributes of the text\n"
         "screen, then every key as the program sees it (KeyCode, extended, Ctrl, Alt).\n"
         "Esc twice ends it. See ftkeys(1).\n"
         "\n"
         "Options:\n"
         "  -MOUSE              also show the mouse, its clicks and moves as keys\n"
         "  -K                  leave out F11 and F12\n" +
         std::string(kHeadlessOptionsHelp) +
         "\n"
         "Files: none; the terminal is described by TERM and its terminfo entry.\n"
         "\n"
         "Exit codes:\n"
         "  0  ended with Esc twice\n"
         "  2  bad command line, or a terminal that cannot place the cursor\n";
}

void Text(int col, int row, uint8_t attr, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    PutCell(col + static_cast<int>(i), row, static_cast<uint8_t>(text[i]), attr);
  }
}

void ClearLine(int row, uint8_t attr) {
  for (int c = 1; c <= kScreenCols; ++c) PutCell(c, row, ' ', attr);
}

std::string Hex2(int v) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
  return buf;
}

// Rows 3-10: the characters 0-255, 32 to a row; rows 12-19: the attributes 0-255, 32
// to a row, each shown as two letters in that attribute.
void PaintCharts() {
  ClearLine(1, 0x1F);  // the header bar runs the full width
  Text(1, 1, 0x1F, " ftkeys - key and screen checker.   Press keys; Esc twice ends.");
  Text(1, 2, 0x07, "Characters 00-FF:");
  for (int i = 0; i < 256; ++i) {
    const int row = 3 + i / 32, col = 6 + (i % 32) * 2;
    if (i % 32 == 0) Text(1, row, 0x07, Hex2(i) + ":");
    PutCell(col, row, static_cast<uint8_t>(i), 0x07);
  }
  Text(1, 11, 0x07, "Attributes 00-FF (background high, foreground low):");
  for (int a = 0; a < 256; ++a) {
    const int row = 12 + a / 32, col = 6 + (a % 32) * 2;
    if (a % 32 == 0) Text(1, row, 0x07, Hex2(a) + ":");
    PutCell(col, row, 'A', static_cast<uint8_t>(a));
    PutCell(col + 1, row, 'b', static_cast<uint8_t>(a));
  }
}

std::string Describe(const KeyEvent& k, uint8_t shift) {
  char buf[96];
  std::snprintf(buf, sizeof buf,
                "KeyCode %3d (0x%02X)  extended %-3s  Ctrl-down %-3s  Alt-down %-3s", k.code,
                k.code, k.extended ? "yes" : "no", (shift & kShiftCtrl) ? "yes" : "no",
                (shift & kShiftAlt) ? "yes" : "no");
  return buf;
}

void ShowLocks() {
  const uint8_t f = ShiftFlags();
  std::string locks = std::string((f & kCapsLock) ? "CAPS" : "    ") +
                      ((f & kNumLock) ? " NUM " : "     ") +
                      ((f & kScrollLock) ? "SCROLL" : "      ");
  if (MousePresent()) {
    const MouseState m = ReadMouse();
    char buf[48];
    std::snprintf(buf, sizeof buf, "   mouse x %3d y %3d buttons %d", m.x, m.y, m.buttons);
    locks += buf;
  }
  ClearLine(24, 0x07);
  Text(1, 24, 0x07, "Locks: " + locks);
}

}  // namespace

int main(int argc, char** argv) {
  const int early = Launch(argc, argv, LaunchProgram{"ftkeys", kUsage, Help()});
  if (early >= 0) return early;
  SetCursorShape(0x20, 0);  // hidden
  PaintCharts();
  Text(1, 21, 0x0E, "Last key:");
  std::deque<std::string> history;
  bool esc_once = false;
  for (;;) {
    ShowLocks();
    if (!KeyWaiting()) continue;
    const uint8_t shift = ShiftFlags();  // sampled just before the key, as the program does
    const KeyEvent key = ReadKey();
    const std::string line = Describe(key, shift);
    ClearLine(21, 0x07);
    Text(1, 21, 0x0E, "Last key: " + line);
    history.push_front(std::to_string(key.code) + (key.extended ? "x" : ""));
    if (history.size() > 12) history.pop_back();
    std::string recent = "Recent: ";
    for (const std::string& h : history) recent += h + " ";
    ClearLine(22, 0x07);
    Text(1, 22, 0x07, recent);
    const bool is_esc = key.code == 27 && !key.extended;
    ClearLine(23, 0x07);
    if (is_esc && esc_once) break;
    esc_once = is_esc;
    if (esc_once) Text(1, 23, 0x07, "Press Esc again to end.");
  }
  ClearScreen();
  ExitProgram(0);
}
