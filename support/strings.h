// Text and number helpers.
#ifndef TARNO_SUPPORT_STRINGS_H_
#define TARNO_SUPPORT_STRINGS_H_

namespace tarno::support {

// Placeholder for the strings-and-numbers step: the module's initialiser (its character
// tables) has nothing to set up until the string helpers are built.
void StringsModuleWork();

}  // namespace tarno::support

#endif  // TARNO_SUPPORT_STRINGS_H_
