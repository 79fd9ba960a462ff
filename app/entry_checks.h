// The conditions under which the application may run at all.
#ifndef TARNO_APP_ENTRY_CHECKS_H_
#define TARNO_APP_ENTRY_CHECKS_H_

namespace tarno::app {

// When set, the program refuses to run unless a menu program started it and passed its
// shared global space. Off in this application.
inline constexpr bool kMustStartFromMenu = false;

// True when the program may go on: kMustStartFromMenu is off or the shared space was
// inherited. Otherwise sounds the error tone and shows the refusal for 4 seconds.
bool MustStartFromMenuCheck(bool must_start_from_menu);

// Takes the first argument as the data path unless it is an option (begins with '-');
// an absolute or relative path is normalised and becomes the data path. False, after
// the error tone and a 4-second message, when the path expands to nothing.
bool CheckDataPathArgument();

}  // namespace tarno::app

#endif  // TARNO_APP_ENTRY_CHECKS_H_
