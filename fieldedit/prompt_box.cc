/*
 * Asks one question in a one-line window and loops until the operator gives an acceptable answer
 * or presses Esc. PromptBox sizes the field from the picture, hands the text to EditField, reads
 * the ending key through EditExitKey, and then validates and redraws before deciding whether to go
 * round again. The cursor is read before the window opens and restored after it closes, and the
 * ending key is published last through SetLastEndingKey.
 */
#include "fieldedit/prompt_box.h"

#include <algorithm>

#include "fieldedit/line_editor.h"
#include "fieldedit/message_box.h"
#include "fieldedit/picture.h"
#include "platform/video.h"
#include "screen/choose_box.h"
#include "screen/cursor.h"
#include "screen/field_attributes.h"
#include "screen/text_window.h"

namespace tarno::fieldedit {
namespace {

namespace key = platform::key;

constexpr int kMaxBoxWidth = 78;
constexpr size_t kMaxAnswer = 255;

std::string_view UpToNul(std::string_view s) {
  const size_t nul = s.find('\0');
  return nul == std::string_view::npos ? s : s.substr(0, nul);
}

// Leading blanks dropped, then blank-padded or cut to n; with keep_longer a longer text
// is not cut.
std::string LeftJustify(std::string_view s, size_t n, bool keep_longer = false) {
  const size_t first = s.find_first_not_of(' ');
  std::string out(first == std::string_view::npos ? std::string_view() : s.substr(first));
  // Without keep_longer the result has exactly n characters: "  AB" with n 4 gives "AB  ", and
  // blank text gives 4 blanks.
  if (out.size() < n || !keep_longer) out.resize(n, ' ');
  return out;
}

}  // namespace

bool AcceptAnyAnswer(std::string_view /*answer*/) { return true; }

// Only the first character is looked at, so "YES" passes while "y" and " Y" are refused.
bool AcceptYesNo(std::string_view answer) {
  return !answer.empty() && (answer[0] == 'Y' || answer[0] == 'N');
}

std::string PromptBox(char type, std::string_view prompt, std::string_view default_answer,
                      std::string_view picture, std::string_view error_text,
                      const PromptValidate& validate, const PromptHelp& help) {
  prompt = UpToNul(prompt);
  default_answer = UpToNul(default_answer).substr(0, kMaxAnswer);
  picture = UpToNul(picture);
  const std::string prompt_line = " " + std::string(prompt.substr(0, kMaxPromptText)) + " : ";
  const int prompt_len = static_cast<int>(prompt_line.size());

  size_t n = PictureDataLength(picture, type);
  if (n == 0) n = default_answer.size();
  std::string pic(picture);
  if (pic.empty()) {
    // A question with neither a picture nor a default still takes one character.
    n = std::max<size_t>(n, 1);
    pic = std::to_string(n) + "X";
  }

  int width = prompt_len + static_cast<int>(n);
  int visible;
  int col;
  if (width <= kMaxBoxWidth) {
    visible = static_cast<int>(std::max(n, picture.size()));
    col = (platform::kScreenCols - width) / 2 + 1;
  } else {
    width = kMaxBoxWidth;
    // The prompt line is at most 70 + 4 characters, so at least 4 columns remain for the answer.
    visible = kMaxBoxWidth - prompt_len;
    col = 2;
  }

  std::string answer = type == 'N' ? FormatNumber(default_answer, static_cast<int>(n),
                                                  PictureDecimals(ExpandPicture(pic)))
                                   : LeftJustify(default_answer, n);

  screen::CursorState saved;
  screen::ReadCursor(&saved);
  // On 25 rows a cursor on row 22 puts the box on row 24, and one on row 23 puts it on row 21.
  const int row = saved.row >= platform::ScreenRows() - 2 ? saved.row - 2 : saved.row + 2;
  const uint8_t field_colour = screen::AV();
  screen::TextWindow* box = screen::OpenWindow({.col = col,
                                                .row = row,
                                                .width = width,
                                                .height = 1,
                                                .fill_attr = screen::IV(),
                                                .border_attr = field_colour,
                                                .shadow_attr = screen::kShadowColour,
                                                .border = screen::kSingleBorder,
                                                .title_pos = screen::kTitleTopCentre});
  // Stays 0 when no window opens, which skips the loop and the Esc branch and leaves the initial
  // answer as the result.
  screen::KeyCode key = 0;
  if (box != nullptr) {
    screen::WindowWrite(prompt_line, 0, 1, 1, box);
    screen::SetWindowShown(true, box);
    // The editor takes a number in its stored, right-aligned form; the left-justified
    // copy is what the operator sees after each try and what the caller gets.
    std::string edited = answer;
    for (;;) {
      bool valid = true;
      EditField(prompt_len + 1, 1, &edited, type, pic, visible, field_colour, box);
      key = EditExitKey();
      // Esc and F1 skip the check and the redraw. After F1 the edited text is kept, so the next
      // EditField resumes from it.
      if (key != key::kEsc && key != key::kF1) {
        valid = !validate || validate(edited);
        answer = LeftJustify(edited, n);
        if (type != 'N') edited = answer;
        // A number under a picture with 'Z' goes through FormatUnderPicture, which compares
        // against the right-aligned form; a short number passed left-justified would show as ERR
        // there.
        const bool shown_as_stored = type != 'N' || IsRawDisplay(type, pic);
        ShowField(prompt_len + 1, 1, shown_as_stored ? answer : edited, type, pic, 0, visible,
                  field_colour, box);
      }
      if (key == key::kF1) {
        if (help) help();
      } else if (!error_text.empty() && !valid && key != key::kEsc) {
        ErrorMessage(error_text);
      }
      if ((valid && (key == key::kEnter || key == key::kF10)) || key == key::kEsc) break;
    }
    screen::CloseWindow(&box);
  }
  screen::SetCursorShape(saved);
  screen::SetCursorPosition(saved);
  // Starts again from the caller's default, so whatever was typed or validated before Esc is
  // dropped.
  if (key == key::kEsc) answer = LeftJustify(default_answer, n, true);
  screen::SetLastEndingKey(key);
  return answer;
}

}  // namespace tarno::fieldedit
