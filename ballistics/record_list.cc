#include "ballistics/record_list.h"

namespace tarno::ballistics {

// Placeholders until the record list is built.
void RecordListModuleWork() {}
void InstallRecordListHooks() {}

}  // namespace tarno::ballistics
