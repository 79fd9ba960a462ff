// Message boxes and prompts.
#ifndef TARNO_FIELDEDIT_MESSAGE_BOX_H_
#define TARNO_FIELDEDIT_MESSAGE_BOX_H_

#include <string_view>

namespace tarno::fieldedit {

// Placeholder for the message-box step: shows text in a framed box titled title,
// centred on the screen, until a key is pressed or seconds have passed, then puts back
// what lay beneath. The dialogue module replaces it.
void MessageBox(std::string_view title, std::string_view text, double seconds);

}  // namespace tarno::fieldedit

#endif  // TARNO_FIELDEDIT_MESSAGE_BOX_H_
