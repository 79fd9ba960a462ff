#include "ballistics/file_set.h"

namespace tarno::ballistics {
namespace {

bool g_files_open = false;

}  // namespace

// Placeholder until the record file and index are built.
void OpenFileSet() { g_files_open = true; }
void CloseFileSet() { g_files_open = false; }
bool FilesOpen() { return g_files_open; }

}  // namespace tarno::ballistics
