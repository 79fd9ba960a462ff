#include "support/dates.h"

#include "platform/country.h"

namespace tarno::support {

// Placeholder until the date helpers are built: reading the country settings here
// already fixes them for the run, as the DOS initialiser did.
void DatesModuleWork() { platform::Country(); }

}  // namespace tarno::support
