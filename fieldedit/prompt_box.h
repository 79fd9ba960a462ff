// The prompt box: one question in a framed one-line box, answered in a field edited with
// the line editor, checked by the caller's validation, with the caller's help on F1 and
// the default answer back on Esc.
#ifndef TARNO_FIELDEDIT_PROMPT_BOX_H_
#define TARNO_FIELDEDIT_PROMPT_BOX_H_

#include <functional>
#include <string>
#include <string_view>

namespace tarno::fieldedit {

// Answers whether an answer may be accepted; an empty function accepts every answer.
using PromptValidate = std::function<bool(std::string_view answer)>;
// Shows help for the question; an empty function does nothing.
using PromptHelp = std::function<void()>;

inline constexpr int kMaxPromptText = 70;

// Accepts every answer.
bool AcceptAnyAnswer(std::string_view answer);
// Accepts an answer whose first character is 'Y' or 'N' (the confirmation questions).
bool AcceptYesNo(std::string_view answer);

// Asks the question and returns the answer, n characters long, left-justified and
// blank-padded, where n is the picture's data length (the default's length when that is
// 0). An empty picture stands for n free characters. Type 'N' shows the default as a
// number under the picture; any other type shows it as text.
//
// The box sits centred two rows below the cursor (two rows above it near the bottom of
// the screen), the prompt (cut to 70 characters) in the prompt colour IV and the answer
// and frame in the field colour AV. An answer the validation refuses keeps the box open,
// after error_text (when not empty) has been shown with ErrorMessage; Enter and F10 end
// it with a valid answer, F1 calls help, other exit keys edit again. Esc ends it and the
// answer becomes the default (padded to n; a longer default is kept whole). The caller
// tells Esc from an accepted answer by EditExitKey(), which the choose box's
// LastEndingKey() also holds afterwards. The cursor is put back as it was. When the box
// cannot be opened the initial answer is returned without asking and LastEndingKey() is
// 0.
std::string PromptBox(char type, std::string_view prompt, std::string_view default_answer,
                      std::string_view picture, std::string_view error_text,
                      const PromptValidate& validate, const PromptHelp& help);

}  // namespace tarno::fieldedit

#endif  // TARNO_FIELDEDIT_PROMPT_BOX_H_
