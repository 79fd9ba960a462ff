// The shared global space a parent program hands to this one, and the environment
// values settled with it: the program path and the file search path.
//
// Block layout (539 bytes; the space proper starts at offset 13):
//   OFFSET SIZE DESCRIPTION
//   0      9    signature "FORMTIDE" and a zero byte (a length-prefixed parent writes
//               the byte 8 and the eight letters)
//   9      4    size of the whole block, little-endian; 539 when created here
//   13     526  the space: operator name (9), program name (9), access level (1),
//               company text (41), free text (80), unused (385), string form (1)
//
// A parent passes the block as the argument "FTGV" + 8 characters that encode a 32-bit
// value; the value names a POSIX shared-memory object holding the block.
#ifndef TARNO_APP_SHARED_SPACE_H_
#define TARNO_APP_SHARED_SPACE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarno::app {

inline constexpr int kBlockHeaderSize = 13;
inline constexpr int kBlockSize = 539;
static_assert(kBlockSize == kBlockHeaderSize + 526);

// The 8 characters of the hand-over token for a value: per byte (offset low, offset
// high, segment low, segment high), the low then the high four bits, each as 48 + n.
std::string EncodeSpaceAddress(uint32_t value);
// The value of 8 characters, using only the low four bits of each.
uint32_t DecodeSpaceAddress(std::string_view chars);

struct LocatedSpace {
  uint8_t* block = nullptr;  // null when no block could be had
  bool created = false;
};

// Scans the arguments (after argument 0) for "FTGV" tokens and accepts the first whose
// object holds the signature; otherwise creates a new block. The block stays owned by
// this module until ReleaseSharedSpace.
LocatedSpace LocateSharedSpace(const std::vector<std::string>& args, std::string_view signature,
                               int space_size);

// Points the process's shared space at block + 13 and fills the defaults (created) or
// converts length-prefixed texts in place (inherited).
void InitSharedSpace(uint8_t* block, bool created);

// Fills the program path and its pieces from the running executable.
void FindProgramPath();

// The file search path: FTPATH, PATH, the program's directory and the installed data
// directory, joined with ':'.
std::string BuildFileSearchPath(const char* ftpath, const char* path,
                                const std::string& program_dir, const std::string& data_dir);

// The file search path of this process: BuildFileSearchPath of FTPATH, PATH, the given
// program directory and the installed data directory beside it.
std::string ProcessFileSearchPath(const std::string& program_dir);

// Frees a block this program created; leaves an inherited one to its parent.
void ReleaseSharedSpace();

// The shared-space initialiser's own work: locate or end the program, program path,
// defaults, exit routine, search path.
void SharedSpaceModuleWork();

}  // namespace tarno::app

#endif  // TARNO_APP_SHARED_SPACE_H_
