/*
 * Puts one line of text in front of the operator, in a framed box when a window can be opened and
 * straight onto row 25 when it cannot. MessageBox takes its text from CentreMessage, so both paths
 * write the same 78 columns. ErrorMessage relies on the untimed wait, which leaves the key queued,
 * and then takes that key itself.
 */
#include "fieldedit/message_box.h"

#include "platform/video.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/text_window.h"
#include "support/console_helpers.h"

namespace tarno::fieldedit {

std::string CentreMessage(std::string_view message) {
  const size_t nul = message.find('\0');
  if (nul != std::string_view::npos) message = message.substr(0, nul);
  if (message.size() > kMessageWidth) message = message.substr(0, kMessageWidth);
  const size_t pad = kMessageWidth - message.size();
  // A 5-character message leaves 73 blanks: 37 go before it and 36 after, so the result is 78
  // characters long whatever the input.
  std::string line(pad - pad / 2, ' ');
  line.append(message);
  line.append(pad / 2, ' ');
  return line;
}

void MessageBox(std::string_view title, std::string_view message, double seconds) {
  screen::CursorState cursor;
  screen::ReadCursor(&cursor);
  // On a 25-row screen a cursor on row 20 puts the box on row 22, while one on row 21 sends it to
  // row 3.
  const int box_row = cursor.row > platform::ScreenRows() - 5 ? 3 : cursor.row + 2;
  std::string title_line;
  if (!title.empty()) {
    title_line.append(1, ' ').append(title).append(1, ' ');
  }
  const std::string text = CentreMessage(message);
  screen::TextWindow* box = screen::OpenWindow({.col = 2,
                                                .row = box_row,
                                                .width = kMessageWidth,
                                                .height = 1,
                                                .fill_attr = kMessageAttr,
                                                .border_attr = kMessageAttr,
                                                .shadow_attr = screen::kShadowColour,
                                                .border = screen::kSingleBorder,
                                                .title_pos = screen::kTitleTopCentre},
                                               title_line);
  if (box == nullptr) {
    // No room for a window: a plain line that the next screen redraw overwrites.
    const bool wrap = platform::LineWrap();
    platform::SetLineWrap(false);
    platform::GotoXY(2, 25);
    platform::ConsoleWrite(text);
    platform::SetLineWrap(wrap);
    screen::SetCursorPosition(cursor);
    return;
  }
  screen::SetWindowShown(true, box);
  screen::WindowWrite(text, kMessageAttr, 1, 1, box);
  if (seconds > 0.01) {
    screen::WaitKeySeconds(seconds);
  } else {
    while (!screen::KeyAvailable()) {
    }
  }
  screen::CloseWindow(&box);
}

void ErrorMessage(std::string_view message) {
  screen::BeepKind(1);
  // Zero seconds matters here: a timed box discards the key, and GetKey would then wait for a
  // second one.
  MessageBox("", message, 0);
  screen::GetKey();
}

}  // namespace tarno::fieldedit
