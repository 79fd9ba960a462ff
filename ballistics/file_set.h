// The application's file set: the record file and its name index.
#ifndef TARNO_BALLISTICS_FILE_SET_H_
#define TARNO_BALLISTICS_FILE_SET_H_

namespace tarno::ballistics {

// Placeholders for the file-set step: opening marks the set open without touching any
// file, closing marks it closed. The record layout step replaces both.
void OpenFileSet();
void CloseFileSet();
// True after the whole file set opened or was created.
bool FilesOpen();

}  // namespace tarno::ballistics

#endif  // TARNO_BALLISTICS_FILE_SET_H_
