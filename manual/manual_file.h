// The on-line manual file.
#ifndef TARNO_MANUAL_MANUAL_FILE_H_
#define TARNO_MANUAL_MANUAL_FILE_H_

#include <string_view>

namespace tarno::manual {

// The manual initialiser's own work: registers the exit routine that closes the
// manual file. Placeholder for the manual step otherwise.
void ManualModuleWork();
// Placeholder for the manual step: finding and opening the manual file on the search
// path comes with it. Answers whether a manual is open.
bool LoadManual(std::string_view file_name);

}  // namespace tarno::manual

#endif  // TARNO_MANUAL_MANUAL_FILE_H_
