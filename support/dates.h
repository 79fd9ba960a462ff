// Dates and times in the country's order.
#ifndef TARNO_SUPPORT_DATES_H_
#define TARNO_SUPPORT_DATES_H_

namespace tarno::support {

// Placeholder for the dates step: the initialiser will take the date order and the
// separators from the country settings (platform/country.h) once the date helpers exist.
void DatesModuleWork();

}  // namespace tarno::support

#endif  // TARNO_SUPPORT_DATES_H_
