/*
 * SharedSpaceModuleWork finds a parent's block through the arguments or allocates one, settles the
 * program path, fills or converts the texts, registers the release and builds the search path. The
 * program path has to be known before InitSharedSpace, which copies the program name from it, and
 * before the search path, which includes its directory. The module state owns the block as a
 * mapping or as a heap array, while the support code gets a pointer into it. ReleaseSharedSpace
 * therefore withdraws that pointer before it lets the block go.
 */
#include "app/shared_space.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/arguments.h"
#include "platform/exit.h"
#include "platform/files/host_paths.h"
#include "platform/shared_memory.h"
#include "platform/video.h"
#include "support/dos_paths.h"
#include "support/process_env.h"

namespace tarno::app {
namespace {

constexpr char kSignature[] = "FORMTIDE";
constexpr char kCompany[] = "Brisoke Software Pty. Ltd.";

// One search fills one of the two members, or neither when the allocation fails.
struct SharedSpaceModule {
  platform::SharedMapping inherited;   // a parent's block, mapped
  std::unique_ptr<uint8_t[]> created;  // a block of our own
};

SharedSpaceModule& State() {
  static SharedSpaceModule state;
  return state;
}

bool WellFormedToken(std::string_view arg) {
  // Four letters and eight characters make 12. The characters '0' to '?' have the codes 48 to 63,
  // the sixteen values that 48 + n can take for four bits.
  if (arg.size() != 12 || arg.substr(0, 4) != "FTGV") return false;
  for (char c : arg.substr(4)) {
    if (c < '0' || c > '?') return false;
  }
  return true;
}

// The signature either as a zero-terminated text or behind a length byte.
bool HasSignature(const uint8_t* block, std::string_view signature) {
  const size_t n = signature.size();
  // The comparisons read n + 1 bytes, so this limit keeps them inside the nine signature bytes.
  // For n = 8 the plain form has its letters at 0 to 7 and a zero at 8; the prefixed form has the
  // byte 8 at 0 and its letters at 1 to 8.
  if (n + 1 > 9) return false;
  const bool plain = std::memcmp(block, signature.data(), n) == 0 && block[n] == 0;
  const bool prefixed = block[0] == n && std::memcmp(block + 1, signature.data(), n) == 0;
  return plain || prefixed;
}

// The whole field is cleared first and at most width - 1 bytes are copied, so the text always ends
// in a zero and no old bytes remain: a 9-byte field keeps 8 characters. The width must be at least
// 1.
void PutText(uint8_t* field, size_t width, std::string_view text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

// A length-prefixed text made zero-terminated in place; too long a length empties it.
void UnprefixField(uint8_t* field, size_t longest) {
  // longest is the field size less one. A length of 8 in a 9-byte field moves bytes 1 to 8 down to
  // 0 to 7 and puts the zero at 8, the last byte. The two ranges overlap, hence memmove.
  const size_t len = field[0];
  if (len > longest) {
    field[0] = 0;
    return;
  }
  std::memmove(field, field + 1, len);
  field[len] = 0;
}

void AppendDirs(std::string* out, const char* list, bool semicolons_too) {
  if (list == nullptr) return;
  // Reading stops after 65536 bytes if no zero byte comes first.
  std::string_view rest(list, strnlen(list, 1 << 16));
  while (!rest.empty()) {
    // Empty entries are dropped and a colon is added only between entries, so "a::b" becomes
    // "a:b", and a second call continues the same list correctly.
    size_t cut = rest.find_first_of(semicolons_too ? ":;" : ":");
    std::string_view dir = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    // An entry too long to be a directory of ours is left out rather than cut.
    if (dir.empty() || dir.size() > support::kDosPathMax) continue;
    if (!out->empty()) out->push_back(':');
    out->append(dir);
  }
}

}  // namespace

// The lowest byte comes first, and within a byte the low half: 0x12345678 has the bytes 78, 56,
// 34, 12 and gives "87654321".
std::string EncodeSpaceAddress(uint32_t value) {
  std::string out;
  for (int i = 0; i < 4; ++i) {
    const uint8_t b = static_cast<uint8_t>(value >> (8 * i));
    out.push_back(static_cast<char>(48 + (b & 15)));
    out.push_back(static_cast<char>(48 + (b >> 4)));
  }
  return out;
}

// Stops at the last full pair and leaves the higher bytes zero, so "21" gives 0x12; characters
// after the eighth are ignored. The characters are not checked here, which is the task of
// WellFormedToken.
uint32_t DecodeSpaceAddress(std::string_view chars) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4 && 2 * i + 1 < chars.size(); ++i) {
    const uint32_t low = static_cast<uint8_t>(chars[2 * i]) & 15u;
    const uint32_t high = static_cast<uint8_t>(chars[2 * i + 1]) & 15u;
    value |= (low | (high << 4)) << (8 * i);
  }
  return value;
}

LocatedSpace LocateSharedSpace(const std::vector<std::string>& args, std::string_view signature,
                               int space_size) {
  SharedSpaceModule& s = State();
  const size_t block_size = static_cast<size_t>(space_size) + kBlockHeaderSize;
  for (size_t i = 1; i < args.size(); ++i) {
    if (!WellFormedToken(args[i])) continue;
    platform::SharedMapping m = platform::OpenSharedObject(
        DecodeSpaceAddress(std::string_view(args[i]).substr(4)), block_size);
    if (m && HasSignature(m.data(), signature)) {
      // The mapping moves into the module state first, and the returned pointer is taken from
      // there, because m ends with this pass of the loop.
      s.inherited = std::move(m);
      return {s.inherited.data(), false};
    }
  }
  // A failed allocation gives null instead of an exception, and the caller reports it. The empty
  // parentheses zero the block, so the unused part starts as zeros.
  s.created.reset(new (std::nothrow) uint8_t[block_size]());
  if (!s.created) return {};
  uint8_t* block = s.created.get();
  std::memcpy(block, signature.data(), std::min<size_t>(signature.size(), 8));
  block[8] = 0;
  // For 539, which is 0x021B, the bytes at 9 to 12 are 1B, 02, 00, 00.
  for (int i = 0; i < 4; ++i) block[9 + i] = static_cast<uint8_t>(block_size >> (8 * i));
  return {block, true};
}

void InitSharedSpace(uint8_t* block, bool created) {
  using namespace support;
  uint8_t* space = block + kBlockHeaderSize;
  SetSharedSpace(space);
  SetSharedSpaceInherited(!created);
  if (created) {
    PutText(space + kSpaceOperatorName, 9, "********");
    PutText(space + kSpaceProgramName, 9, ProgramPath().name);
    space[kSpaceAccessLevel] = 0;
    PutText(space + kSpaceCompanyText, 41, kCompany);
    space[kSpaceFreeText] = 0;
    space[kSpaceStringForm] = 'C';
    return;
  }
  // Each limit is the field's size less its length byte. The mark is changed to 'C' afterwards,
  // because a second conversion would take the first letter of a text for a length.
  if (space[kSpaceStringForm] == 'P') {
    UnprefixField(space + kSpaceOperatorName, 8);
    UnprefixField(space + kSpaceProgramName, 8);
    UnprefixField(space + kSpaceCompanyText, 40);
    UnprefixField(space + kSpaceFreeText, 79);
    space[kSpaceStringForm] = 'C';
  }
}

void FindProgramPath() {
  std::string full = platform::ExecutablePath();
  support::ProgramPathParts parts;
  const size_t slash = full.rfind('/');
  parts.dir = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? full : full.substr(slash + 1);
  const size_t dot = file.rfind('.');
  // A dot in first place does not start an extension, so such a name stays whole.
  if (dot != std::string::npos && dot > 0) {
    parts.ext = file.substr(dot);
    file.resize(dot);
  }
  // Eight characters fit the 9-byte program-name field. "/opt/bin/longprogram.bin" gives the
  // directory "/opt/bin/", the name "longprog" and the extension ".bin"; full keeps the uncut
  // path.
  parts.name = file.substr(0, 8);
  parts.full = std::move(full);
  support::SetProgramPath(std::move(parts));
}

// The order of the calls is the order of the directories. Semicolons separate entries in ftpath
// only; elsewhere they stay part of a name. A null variable adds nothing, and repeated directories
// are kept.
std::string BuildFileSearchPath(const char* ftpath, const char* path,
                                const std::string& program_dir, const std::string& data_dir) {
  std::string out;
  AppendDirs(&out, ftpath, true);
  AppendDirs(&out, path, false);
  AppendDirs(&out, program_dir.c_str(), false);
  AppendDirs(&out, data_dir.c_str(), false);
  return out;
}

std::string ProcessFileSearchPath(const std::string& program_dir) {
  return BuildFileSearchPath(std::getenv("FTPATH"), std::getenv("PATH"), program_dir,
                             platform::InstalledDataDir());
}

void ReleaseSharedSpace() {
  SharedSpaceModule& s = State();
  support::SetSharedSpace(nullptr);
  s.inherited.Unmap();  // the parent's block stays for the parent
  s.created.reset();
}

void SharedSpaceModuleWork() {
  const LocatedSpace located =
      LocateSharedSpace(platform::ProgramArguments(), kSignature, support::kSharedSpaceSize);
  // Without a block the program ends here, so the steps below can rely on a non-null pointer.
  if (located.block == nullptr) {
    constexpr char kMessage[] = "Unable To Locate/Allocate The Requested Global Variable Space";
    platform::ConsoleWrite(std::string(kMessage) + "\n\r");
    // The screen goes when the terminal is given back; the message must stay readable.
    std::fprintf(stderr, "%s\n", kMessage);
    platform::ExitProgram(platform::kExitFatal);
  }
  FindProgramPath();
  InitSharedSpace(located.block, located.created);
  platform::RegisterExitRoutine("shared space", ReleaseSharedSpace);
  support::SetFileSearchPath(ProcessFileSearchPath(support::ProgramPath().dir));
}

}  // namespace tarno::app
