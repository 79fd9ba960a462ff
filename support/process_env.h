// Process-wide environment values settled at start-up: the shared global space, the
// program path, the file search path and the data path. The start-up code fills them;
// every module reads them here.
#ifndef TARNO_SUPPORT_PROCESS_ENV_H_
#define TARNO_SUPPORT_PROCESS_ENV_H_

#include <cstdint>
#include <string>

#include "support/dos_paths.h"

namespace tarno::support {

// Offsets of the fields of the 526-byte shared global space.
inline constexpr int kSharedSpaceSize = 526;
inline constexpr int kSpaceOperatorName = 0;  // 9 bytes
inline constexpr int kSpaceProgramName = 9;   // 9 bytes
inline constexpr int kSpaceAccessLevel = 18;  // 1 byte, 0..9
inline constexpr int kSpaceCompanyText = 19;  // 41 bytes
inline constexpr int kSpaceFreeText = 60;     // 80 bytes
inline constexpr int kSpaceStringForm = 525;  // 'C' or 'P'

// The shared global space in use, or null before start-up has settled it.
uint8_t* SharedSpace();
void SetSharedSpace(uint8_t* space);
// 1 when the space came from the command line, 0 when this program created it.
bool SharedSpaceInherited();
void SetSharedSpaceInherited(bool inherited);

// Texts of the shared space's fields (read as zero-terminated texts of their field).
std::string OperatorName();
uint8_t OperatorAccessLevel();

// The program's own path and its pieces: directory with its trailing '/', name (at
// most 8 characters) and extension (with its dot, possibly empty).
struct ProgramPathParts {
  std::string full;
  std::string dir;
  std::string name;
  std::string ext;
};
const ProgramPathParts& ProgramPath();
void SetProgramPath(ProgramPathParts parts);

// The directory list bare file names are looked for in ("a:b:c").
const std::string& FileSearchPath();
void SetFileSearchPath(std::string path);

// The directory of the application's data files, without a trailing '/' unless it is
// the root. A path longer than kDosPathMax is not taken (a cut path would name some
// other directory).
const std::string& DataPath();
void SetDataPath(std::string path);

void ResetProcessEnvForTest();

}  // namespace tarno::support

#endif  // TARNO_SUPPORT_PROCESS_ENV_H_
