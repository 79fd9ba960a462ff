// Operator access levels.
#ifndef TARNO_UTIL_ACCESS_H_
#define TARNO_UTIL_ACCESS_H_

namespace tarno::util {

// Placeholder for the access-level step: the initialiser has nothing of its own that
// this program uses beyond the modules it needs.
void AccessModuleWork();

}  // namespace tarno::util

#endif  // TARNO_UTIL_ACCESS_H_
