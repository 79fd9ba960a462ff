// The list of records.
#ifndef TARNO_BALLISTICS_RECORD_LIST_H_
#define TARNO_BALLISTICS_RECORD_LIST_H_

namespace tarno::ballistics {

// Placeholders for the record-list step: the initialiser (work buffer, cleared hooks)
// and the installation of the application's key builder, record loader and line
// builder into the list's three hooks.
void RecordListModuleWork();
void InstallRecordListHooks();

}  // namespace tarno::ballistics

#endif  // TARNO_BALLISTICS_RECORD_LIST_H_
